/*
 * Lays out sections and rows from the answers of a data source and delegate, and keeps cells for
 * just the rows that cross the visible bounds. computeGeometry turns the answers into stored y
 * positions, which the lookup, scrolling and cell code all read. layoutVisibleCells then matches
 * m_visible to those positions and moves cells to and from reuse queues. Two flags defer work:
 * m_needsReload asks for everything to be read again, and m_needsCells for a new pass over the
 * cells. Touches lead to selection, and a left swipe leads to a delete button whose tap is handed
 * to the data source.
 */
#include "platform/uikit/UITableView.h"

#include <algorithm>

void UITableView::initWithFrame(CGRect frame) { initWithFrame_style(frame, UITableViewStyle::Plain); }

void UITableView::initWithFrame_style(CGRect frame, UITableViewStyle style)
{
    UIScrollView::initWithFrame(frame);
    m_style = style;
    setAlwaysBounceVertical(true);
    if (style == UITableViewStyle::Grouped) {
        // Grouped tables leave a margin above and below each section by default, even where it has
        // no title or view.
        m_sectionHeaderHeight = m_sectionFooterHeight = kGroupedMargin;
        setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(0.84, 0.86, 0.89, 1));
    } else {
        setBackgroundColor(UIColor::whiteColor());
    }
    m_swipe = std::make_shared<UISwipeGestureRecognizer>();
    m_swipe->setDirection(UISwipeGestureRecognizerDirectionLeft);
    m_swipe->addTarget_action(selfAs<UITableView>(), &UITableView::handleSwipe);
    addGestureRecognizer(m_swipe);
}

void UITableView::setDelegate(std::weak_ptr<UITableViewDelegate> delegate)
{
    m_tableDelegate = delegate;
    // The base class gets the same object as its scroll delegate. Locking an expired pointer gives
    // null, which leaves the base with no delegate.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(delegate.lock()));
}

void UITableView::setBackgroundView(std::shared_ptr<UIView> view)
{
    // The superview check leaves a view alone that has since been moved into some other view.
    if (m_backgroundView && m_backgroundView->superview().get() == this)
        m_backgroundView->removeFromSuperview();
    m_backgroundView = std::move(view);
    if (m_backgroundView) {
        // The background takes no touches and goes in at index 0, beneath cells and headers.
        m_backgroundView->setUserInteractionEnabled(false);
        insertSubview_atIndex(m_backgroundView, 0);
    }
    setNeedsLayout();
}

// Shared by the table header and footer; slot refers to the member being replaced, so assigning to
// it changes the table itself.
void UITableView::replaceTableView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view)
{
    if (slot && slot->superview().get() == this)
        slot->removeFromSuperview();
    slot = std::move(view);
    if (slot)
        addSubview(slot);
    // The header's height shifts every section and the footer's height changes the content size,
    // so the geometry is computed again. With a reload pending this is skipped, as the reload does
    // it anyway.
    if (!m_needsReload) {
        computeGeometry();
        m_needsCells = true;
    }
    setNeedsLayout();
}

void UITableView::setTableHeaderView(std::shared_ptr<UIView> view) { replaceTableView(m_tableHeader, std::move(view)); }

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) { replaceTableView(m_tableFooter, std::move(view)); }

// --- geometry --------------------------------------------------------------------------------------

namespace {
std::shared_ptr<UIView> titleHeader(const std::string& title, UITableViewStyle style, double width, double height)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectMake(0, 0, width, height));
    // The leading spaces indent the title from the left edge.
    label->setText(style == UITableViewStyle::Plain ? "  " + title : "   " + title);
    if (style == UITableViewStyle::Plain) {
        label->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(0.6, 0.66, 0.72, 0.9));
        label->setTextColor(UIColor::whiteColor());
        label->setFont(UIFont::boldSystemFontOfSize(18));
    } else {
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextColor(UIColor::colorWithRed_green_blue_alpha(0.3, 0.34, 0.42, 1));
        label->setFont(UIFont::boldSystemFontOfSize(17));
    }
    return label;
}
}  // namespace

// Walks down the table with a running y and stores where each part starts. With a table header 50
// high, a section header of 22 and two rows of 44, headerTop is 50, rowTops is {72, 116, 160} and
// the section footer starts at 160.
void UITableView::computeGeometry()
{
    // The old header and footer views must leave the table before m_sections is cleared, because
    // the delegate may supply different ones and nothing else would remove these.
    for (auto& s : m_sections) {
        for (auto* v : {&s.headerView, &s.footerView}) {
            if (*v && (*v)->superview().get() == this)
                (*v)->removeFromSuperview();
        }
    }
    m_sections.clear();
    auto ds = dataSource();
    auto del = delegate();
    double width = bounds().size.width;
    double y = m_tableHeader ? m_tableHeader->frame().size.height : 0;
    // Without a data source the table has no sections, and negative counts are treated as zero.
    long count = ds ? std::max(0L, ds->numberOfSectionsInTableView(this)) : 0;
    m_sections.resize(size_t(count));
    for (long s = 0; s < count; ++s) {
        Section& sec = m_sections[size_t(s)];
        sec.headerView = del ? del->tableView_viewForHeaderInSection(this, s) : nullptr;
        sec.headerTitle = ds->tableView_titleForHeaderInSection(this, s);
        auto hh = del ? del->tableView_heightForHeaderInSection(this, s) : std::nullopt;
        bool hasHeader = sec.headerView || sec.headerTitle;
        // A height from the delegate wins. Otherwise the default applies if there is a header or
        // the style is grouped, and a plain section without a header gets 0.
        sec.headerHeight = hh ? *hh : hasHeader || m_style == UITableViewStyle::Grouped ? m_sectionHeaderHeight : 0;
        // A view from the delegate takes precedence over the title, and a header without height
        // gets no label.
        if (!sec.headerView && sec.headerTitle && sec.headerHeight > 0)
            sec.headerView = titleHeader(*sec.headerTitle, m_style, width, sec.headerHeight);
        sec.headerTop = y;
        y += sec.headerHeight;

        long rows = std::max(0L, ds->tableView_numberOfRowsInSection(this, s));
        sec.rowsTop = y;
        // There is one entry more than there are rows: the last one is the bottom of the last row.
        // An empty section therefore still has one entry, and rowTops.back() is valid for every
        // section.
        sec.rowTops.reserve(size_t(rows) + 1);
        for (long r = 0; r < rows; ++r) {
            sec.rowTops.push_back(y);
            auto h = del ? del->tableView_heightForRowAtIndexPath(this, {s, r}) : std::nullopt;
            // Negative heights count as zero, which keeps rowTops in ascending order for the
            // binary searches.
            y += std::max(0.0, h ? *h : m_rowHeight);
        }
        sec.rowTops.push_back(y);

        sec.footerView = del ? del->tableView_viewForFooterInSection(this, s) : nullptr;
        sec.footerTitle = ds->tableView_titleForFooterInSection(this, s);
        auto fh = del ? del->tableView_heightForFooterInSection(this, s) : std::nullopt;
        bool hasFooter = sec.footerView || sec.footerTitle;
        sec.footerHeight = fh ? *fh : hasFooter || m_style == UITableViewStyle::Grouped ? m_sectionFooterHeight : 0;
        if (!sec.footerView && sec.footerTitle && sec.footerHeight > 0)
            sec.footerView = titleHeader(*sec.footerTitle, m_style, width, sec.footerHeight);
        y += sec.footerHeight;
    }
    if (m_tableFooter)
        y += m_tableFooter->frame().size.height;
    setContentSize({width, y});
    layoutSupplementaryViews();
}

void UITableView::layoutSupplementaryViews()
{
    double width = bounds().size.width;
    // The origin of bounds() is the scroll offset, so the background covers the part of the
    // content visible at this layout.
    if (m_backgroundView)
        m_backgroundView->setFrame(bounds());
    if (m_tableHeader) {
        CGRect f = m_tableHeader->frame();
        m_tableHeader->setFrame({{0, 0}, {width, f.size.height}});
    }
    for (auto& sec : m_sections) {
        if (sec.headerView) {
            sec.headerView->setFrame({{0, sec.headerTop}, {width, sec.headerHeight}});
            // Views already in the table are just moved; adding them again could change their
            // place in the stacking order.
            if (sec.headerView->superview().get() != this)
                addSubview(sec.headerView);
        }
        if (sec.footerView) {
            sec.footerView->setFrame({{0, sec.rowTops.back()}, {width, sec.footerHeight}});
            if (sec.footerView->superview().get() != this)
                addSubview(sec.footerView);
        }
    }
    if (m_tableFooter) {
        // The footer follows the last section, or the table header if there are no sections, or
        // starts at 0 if there is neither.
        double top = m_sections.empty() ? (m_tableHeader ? m_tableHeader->frame().size.height : 0)
                                        : m_sections.back().rowTops.back() + m_sections.back().footerHeight;
        CGRect f = m_tableFooter->frame();
        m_tableFooter->setFrame({{0, top}, {width, f.size.height}});
    }
}

long UITableView::numberOfRowsInSection(long section) const
{
    if (section < 0 || section >= long(m_sections.size()))
        return 0;
    // Leaves out the closing entry, so rowTops {72, 116, 160} means two rows.
    return long(m_sections[size_t(section)].rowTops.size()) - 1;
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& p) const
{
    // An unknown section has zero rows, so this one test covers bad sections as well as bad rows.
    if (p.row < 0 || p.row >= numberOfRowsInSection(p.section))
        return CGRectZero;
    const Section& sec = m_sections[size_t(p.section)];
    double top = sec.rowTops[size_t(p.row)], bottom = sec.rowTops[size_t(p.row) + 1];
    return {{0, top}, {bounds().size.width, bottom - top}};
}

CGRect UITableView::rectForSection(long section) const
{
    if (section < 0 || section >= long(m_sections.size()))
        return CGRectZero;
    const Section& sec = m_sections[size_t(section)];
    return {{0, sec.headerTop}, {bounds().size.width, sec.rowTops.back() + sec.footerHeight - sec.headerTop}};
}

CGRect UITableView::rectForHeaderInSection(long section) const
{
    if (section < 0 || section >= long(m_sections.size()))
        return CGRectZero;
    const Section& sec = m_sections[size_t(section)];
    return {{0, sec.headerTop}, {bounds().size.width, sec.headerHeight}};
}

CGRect UITableView::rectForFooterInSection(long section) const
{
    if (section < 0 || section >= long(m_sections.size()))
        return CGRectZero;
    const Section& sec = m_sections[size_t(section)];
    return {{0, sec.rowTops.back()}, {bounds().size.width, sec.footerHeight}};
}

CGRect UITableView::cellFrame(const NSIndexPath& path) const
{
    CGRect r = rectForRowAtIndexPath(path);
    // Grouped cells are inset by the margin on both sides; rectForRowAtIndexPath keeps the full
    // width.
    if (m_style == UITableViewStyle::Grouped)
        r = {{kGroupedMargin, r.origin.y}, {r.size.width - 2 * kGroupedMargin, r.size.height}};
    return r;
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point)
{
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().size.width)
        return std::nullopt;
    for (size_t s = 0; s < m_sections.size(); ++s) {
        const auto& tops = m_sections[s].rowTops;
        // Each section's rows run from the first top up to but not including the last bottom, so
        // points on headers and footers belong to no row.
        if (tops.size() < 2 || point.y < tops.front() || point.y >= tops.back())
            continue;
        // Finds the first top beyond the point and steps back one. With tops {72, 116, 160}, y =
        // 116 finds index 2 and gives row 1. Zero-height rows are passed over: with {72, 72, 116},
        // y = 72 also gives row 1.
        auto it = std::upper_bound(tops.begin(), tops.end(), point.y);
        long row = long(it - tops.begin()) - 1;
        return NSIndexPath{long(s), row};
    }
    return std::nullopt;
}

// --- cells -----------------------------------------------------------------------------------------

bool UITableView::ensureLoaded()
{
    if (m_needsReload)
        reloadData();
    return true;
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell)
{
    // The cell is off the table and no longer highlighted while it waits. Its selected state is
    // set again when layoutVisibleCells next uses it.
    cell->removeFromSuperview();
    cell->setHighlighted(false);
    m_reuse[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::dropAllCells()
{
    // Takes the cells out of m_visible first, so no cell is listed as visible and queued at the
    // same time.
    auto visible = std::move(m_visible);
    m_visible.clear();
    for (auto& [path, cell] : visible)
        enqueue(cell);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    // Null tells the data source to make a new cell. A cell handed out leaves its queue, so it
    // cannot be given to two rows.
    auto it = m_reuse.find(identifier);
    if (it == m_reuse.end() || it->second.empty())
        return nullptr;
    auto cell = std::move(it->second.back());
    it->second.pop_back();
    cell->prepareForReuse();
    return cell;
}

size_t UITableView::cellsInReuseQueues() const
{
    size_t n = 0;
    for (auto& [id, cells] : m_reuse)
        n += cells.size();
    return n;
}

void UITableView::layoutVisibleCells()
{
    // Callbacks and subview changes below can ask for layout again. A nested call returns at once,
    // so it cannot change m_visible while the loops hold iterators into it.
    if (m_layingOut)
        return;
    m_layingOut = true;
    auto ds = dataSource();
    auto del = delegate();
    CGRect b = bounds();
    double top = b.origin.y, bottom = b.origin.y + b.size.height;

    // Rows that left the visible area give their cells back first, so the new rows can reuse them.
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        CGRect r = rectForRowAtIndexPath(it->first);
        // Rows that merely touch an edge are out: with top at 100, a row from 56 to 100 gives its
        // cell back.
        bool stillThere = r.size.height > 0 && r.origin.y < bottom && CGRectGetMaxY(r) > top;
        if (!stillThere) {
            // The local pointer keeps the cell alive once its map entry is erased.
            auto cell = it->second;
            it = m_visible.erase(it);
            if (m_deleteRow && cell->showingDeleteConfirmation())
                hideDeleteConfirmation();
            enqueue(cell);
        } else {
            ++it;
        }
    }
    if (ds) {
        // New cells go in just above the background, and so beneath the headers and footers
        // already in the table.
        long insertAt = m_backgroundView ? 1 : 0;
        for (size_t s = 0; s < m_sections.size(); ++s) {
            const auto& tops = m_sections[s].rowTops;
            if (tops.size() < 2 || tops.back() <= top || tops.front() >= bottom)
                continue;
            // Starts at the row containing the top edge. With tops {72, 116, 160}, top = 120 gives
            // row 1, while top = 0 gives -1, which is raised to row 0.
            auto first = std::upper_bound(tops.begin(), tops.end(), top);
            long row = std::max(0L, long(first - tops.begin()) - 1);
            long rows = long(tops.size()) - 1;
            for (; row < rows && tops[size_t(row)] < bottom; ++row) {
                NSIndexPath path{long(s), row};
                if (tops[size_t(row) + 1] <= tops[size_t(row)])
                    continue;  // zero-height rows get no cell
                auto found = m_visible.find(path);
                if (found != m_visible.end()) {
                    // The row keeps its cell, but its place may have changed since the last pass.
                    found->second->setFrame(cellFrame(path));
                    continue;
                }
                auto cell = ds->tableView_cellForRowAtIndexPath(this, path);
                // The row stays blank and, having no entry in m_visible, is asked for again on the
                // next pass.
                if (!cell)
                    continue;
                cell->setFrame(cellFrame(path));
                // A recycled cell still has the settings of its former row, so separator and
                // selection are set afresh here.
                cell->setSeparatorInternal(m_separatorStyle != UITableViewCellSeparatorStyle::None, m_separatorColor);
                cell->setSelected(m_selected && *m_selected == path);
                // The table holds the cell and the cell holds this handler, so a strong pointer
                // would form a cycle and keep the table alive.
                std::weak_ptr<UITableView> weak = selfAs<UITableView>();
                cell->setAccessoryTapHandler([weak, path] {
                    auto self = weak.lock();
                    if (!self)
                        return;
                    if (auto d = self->delegate())
                        d->tableView_accessoryButtonTappedForRowWithIndexPath(self.get(), path);
                });
                if (cell->superview().get() != this)
                    insertSubview_atIndex(cell, insertAt);
                // Stored before the delegate is told, so a call to cellForRowAtIndexPath from that
                // callback finds the cell.
                m_visible[path] = cell;
                if (del)
                    del->tableView_willDisplayCell_forRowAtIndexPath(this, cell.get(), path);
            }
        }
    }
    m_needsCells = false;
    m_layingOut = false;
}

void UITableView::reloadData()
{
    // Cleared first, because callbacks made further down may call methods that use ensureLoaded,
    // which would start the reload over again.
    m_needsReload = false;
    // Comes before dropAllCells, since it looks for the cell with the delete button in m_visible.
    hideDeleteConfirmation();
    dropAllCells();
    m_selected.reset();
    // A touch in progress forgets its row, so lifting the finger does not select whatever row has
    // taken that place.
    m_touchRow.reset();
    computeGeometry();
    m_needsCells = true;
    setNeedsLayout();
}

// Returns the cells of the given sections to the queues; the next layout pass asks the data source
// for new ones. The other cells stay as they are.
void UITableView::refreshCellsIn(const std::vector<long>& sections)
{
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (std::find(sections.begin(), sections.end(), it->first.section) != sections.end()) {
            auto cell = it->second;
            it = m_visible.erase(it);
            enqueue(cell);
        } else {
            ++it;
        }
    }
    m_needsCells = true;
    setNeedsLayout();
}

void UITableView::reloadSections_withRowAnimation(const std::vector<long>& sections, UITableViewRowAnimation)
{
    // A pending reload covers the named sections, so it replaces the partial one.
    if (m_needsReload) {
        reloadData();
        return;
    }
    computeGeometry();
    refreshCellsIn(sections);
    // Every row below may have moved too.
    for (auto& [path, cell] : m_visible)
        cell->setFrame(cellFrame(path));
}

void UITableView::reloadRowsAtIndexPaths_withRowAnimation(const std::vector<NSIndexPath>& paths,
                                                          UITableViewRowAnimation)
{
    ensureLoaded();
    // The heights are read again first, because a reloaded row may have grown or shrunk and moved
    // the rows below it. Paths without a visible cell need nothing more.
    computeGeometry();
    for (auto& p : paths) {
        auto it = m_visible.find(p);
        if (it != m_visible.end()) {
            auto cell = it->second;
            m_visible.erase(it);
            enqueue(cell);
        }
    }
    m_needsCells = true;
    setNeedsLayout();
}

void UITableView::insertRowsAtIndexPaths_withRowAnimation(const std::vector<NSIndexPath>&, UITableViewRowAnimation)
{
    // The paths are not used: the table drops its cells and selection and reads all counts and
    // heights again. The data source must therefore already reflect the change when this is
    // called.
    if (m_updateDepth > 0)
        return;  // endUpdates re-reads everything
    ensureLoaded();
    hideDeleteConfirmation();
    dropAllCells();
    m_selected.reset();
    computeGeometry();
    m_needsCells = true;
    setNeedsLayout();
}

void UITableView::deleteRowsAtIndexPaths_withRowAnimation(const std::vector<NSIndexPath>& paths,
                                                          UITableViewRowAnimation animation)
{
    // A deletion needs no separate handling, as the layout comes from the data source's new counts
    // in either case.
    insertRowsAtIndexPaths_withRowAnimation(paths, animation);
}

void UITableView::beginUpdates()
{
    // A pending reload is carried out before the batch starts, so that endUpdates has existing
    // cells to move.
    ensureLoaded();
    ++m_updateDepth;
}

void UITableView::endUpdates()
{
    // Only the outermost end does the work: going from 2 to 1 returns, going from 1 to 0
    // continues. An end without a begin is ignored.
    if (m_updateDepth == 0 || --m_updateDepth > 0)
        return;
    hideDeleteConfirmation();
    // Rows keep their cells; the cells move to their new places in one animation.
    computeGeometry();
    UIView::animateWithDuration_animations(kUpdateDuration, [&] {
        for (auto it = m_visible.begin(); it != m_visible.end();) {
            // If a section shrinks from five rows to three, the cells of rows 3 and 4 go back to
            // the queue. A section that no longer exists has zero rows, so its cells go back as
            // well.
            if (it->first.row >= numberOfRowsInSection(it->first.section)) {
                auto cell = it->second;
                it = m_visible.erase(it);
                enqueue(cell);
                continue;
            }
            it->second->setFrame(cellFrame(it->first));
            ++it;
        }
    });
    // Fills rows that have come into view. It runs outside the animation block, so new cells do
    // not slide in from an old frame.
    layoutVisibleCells();
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& indexPath)
{
    ensureLoaded();
    // Runs an outstanding cell pass first, so the answer matches the current geometry. Rows
    // outside the visible area have no cell and give null.
    if (m_needsCells)
        layoutVisibleCells();
    auto it = m_visible.find(indexPath);
    return it == m_visible.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells()
{
    ensureLoaded();
    if (m_needsCells)
        layoutVisibleCells();
    std::vector<std::shared_ptr<UITableViewCell>> out;
    for (auto& [path, cell] : m_visible)
        out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows()
{
    ensureLoaded();
    if (m_needsCells)
        layoutVisibleCells();
    std::vector<NSIndexPath> out;
    for (auto& [path, cell] : m_visible)
        out.push_back(path);
    return out;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell* cell)
{
    // Compares pointers and does not trigger a load, so a cell waiting in a reuse queue is not
    // found.
    for (auto& [path, c] : m_visible) {
        if (c.get() == cell)
            return path;
    }
    return std::nullopt;
}

void UITableView::layoutSubviews()
{
    // A pending reload has to come first, because the two steps after it place views and cells
    // from the geometry it computes.
    ensureLoaded();
    layoutSupplementaryViews();
    layoutVisibleCells();
}

void UITableView::boundsOriginDidChange()
{
    // Dragging the table puts an open delete button away, while a scroll made from code leaves it.
    if (m_deleteRow && isDragging())
        hideDeleteConfirmation();
    // Cells are updated as soon as the offset moves, so rows appear during the scroll. While a
    // reload is pending this is left to layoutSubviews.
    if (!m_needsReload)
        layoutVisibleCells();
    UIScrollView::boundsOriginDidChange();
}

void UITableView::boundsSizeDidChange(CGSize)
{
    // Section titles are built to the table's width and the delegate may base row heights on it,
    // so a new size needs new geometry.
    if (!m_needsReload) {
        computeGeometry();
        m_needsCells = true;
    }
}

// --- selection and scrolling ---------------------------------------------------------------------------

void UITableView::selectRowAtIndexPath_animated_scrollPosition(const NSIndexPath& indexPath, bool animated,
                                                               UITableViewScrollPosition position)
{
    ensureLoaded();
    if (indexPath.row < 0 || indexPath.row >= numberOfRowsInSection(indexPath.section))
        return;
    if (m_selected && *m_selected != indexPath) {
        if (auto old = cellForRowAtIndexPath(*m_selected))
            old->setSelected_animated(false, animated);
    }
    m_selected = indexPath;
    // Scrolling comes before the cell lookup, since a row out of view has no cell. If it still has
    // none, layoutVisibleCells marks it selected when it appears, using m_selected.
    if (position != UITableViewScrollPosition::None)
        scrollToRowAtIndexPath_atScrollPosition_animated(indexPath, position, animated);
    if (auto cell = cellForRowAtIndexPath(indexPath))
        cell->setSelected_animated(true, animated);
}

void UITableView::deselectRowAtIndexPath_animated(const NSIndexPath& indexPath, bool animated)
{
    // Does nothing unless this row is the selected one.
    if (!m_selected || *m_selected != indexPath)
        return;
    m_selected.reset();
    // Looks in m_visible directly: a row without a cell needs no visual change.
    auto it = m_visible.find(indexPath);
    if (it != m_visible.end())
        it->second->setSelected_animated(false, animated);
}

void UITableView::scrollToRowAtIndexPath_atScrollPosition_animated(const NSIndexPath& indexPath,
                                                                   UITableViewScrollPosition position, bool animated)
{
    ensureLoaded();
    CGRect r = rectForRowAtIndexPath(indexPath);
    if (r.size.height <= 0 && numberOfRowsInSection(indexPath.section) <= indexPath.row)
        return;
    CGRect b = bounds();
    CGPoint target = b.origin;
    // For a view 400 high and a row from 1000 to 1044, Top gives 1000, Middle 1022 - 200 = 822 and
    // Bottom 1044 - 400 = 644. None scrolls just far enough to show a row that sticks out, and not
    // at all if it fits.
    switch (position) {
    case UITableViewScrollPosition::Top: target.y = r.origin.y; break;
    case UITableViewScrollPosition::Middle: target.y = CGRectGetMidY(r) - b.size.height / 2; break;
    case UITableViewScrollPosition::Bottom: target.y = CGRectGetMaxY(r) - b.size.height; break;
    case UITableViewScrollPosition::None:
        if (r.origin.y < b.origin.y)
            target.y = r.origin.y;
        else if (CGRectGetMaxY(r) > CGRectGetMaxY(b))
            target.y = CGRectGetMaxY(r) - b.size.height;
        break;
    }
    // Keeps the target within the scrollable range, so a row near the end may stop short of the
    // requested position.
    target.y = std::clamp(target.y, minimumContentOffset().y, maximumContentOffset().y);
    if (!(target == b.origin))
        setContentOffset_animated(target, animated);
}

// --- touches -----------------------------------------------------------------------------------------

void UITableView::touchesBegan_withEvent(const UITouchSet& touches, UIEvent*)
{
    m_touchRow.reset();
    m_touchDismissedConfirmation = false;
    // m_touchRow stays empty on this path, so touchesEnded returns early and the touch selects
    // nothing.
    if (m_deleteRow) {
        // A touch anywhere else only puts the delete button away.
        hideDeleteConfirmation();
        m_touchDismissedConfirmation = true;
        return;
    }
    auto touch = touches.anyObject();
    if (!m_allowsSelection || !touch)
        return;
    m_touchRow = indexPathForRowAtPoint(touch->locationInView(this));
    if (m_touchRow) {
        if (auto cell = cellForRowAtIndexPath(*m_touchRow))
            cell->setHighlighted(true);
    }
}

// Movement leaves the highlight alone; it goes when the touch ends or is cancelled.
void UITableView::touchesMoved_withEvent(const UITouchSet&, UIEvent*) { }

void UITableView::touchesEnded_withEvent(const UITouchSet&, UIEvent*)
{
    if (!m_touchRow)
        return;
    // Keeps the table alive if a delegate callback releases it.
    auto self = selfAs<UITableView>();
    // The path is copied and the member cleared before any callback, so a callback that reloads
    // the table cannot disturb this touch.
    NSIndexPath path = *m_touchRow;
    m_touchRow.reset();
    if (auto cell = cellForRowAtIndexPath(path))
        cell->setHighlighted(false);
    auto del = delegate();
    // The delegate may return another row to select instead, or nothing to refuse the tap. Without
    // a delegate the touched row is used.
    std::optional<NSIndexPath> target = del ? del->tableView_willSelectRowAtIndexPath(this, path) : path;
    if (!target)
        return;
    // The old row is deselected here so that the delegate can be told;
    // selectRowAtIndexPath_animated_scrollPosition makes the same change without telling it.
    if (m_selected && *m_selected != *target) {
        NSIndexPath old = *m_selected;
        deselectRowAtIndexPath_animated(old, false);
        if (del)
            del->tableView_didDeselectRowAtIndexPath(this, old);
    }
    selectRowAtIndexPath_animated_scrollPosition(*target, false, UITableViewScrollPosition::None);
    if (del)
        del->tableView_didSelectRowAtIndexPath(this, *target);
}

void UITableView::touchesCancelled_withEvent(const UITouchSet&, UIEvent*)
{
    if (!m_touchRow)
        return;
    // A cancelled touch just loses its highlight; the selection stays and the delegate is not
    // called.
    if (auto cell = cellForRowAtIndexPath(*m_touchRow))
        cell->setHighlighted(false);
    m_touchRow.reset();
}

// --- swipe to delete -------------------------------------------------------------------------------------

void UITableView::handleSwipe(UIGestureRecognizer* recognizer)
{
    if (recognizer->state() != UIGestureRecognizerState::Ended)
        return;
    auto ds = dataSource();
    // Swiping works only if the data source also implements the editing interface. The cast gives
    // null for a missing data source too, so ds can be used below.
    auto* editing = dynamic_cast<UITableViewDataSourceEditing*>(ds.get());
    if (!editing)
        return;
    auto path = indexPathForRowAtPoint(recognizer->locationInView(this));
    if (!path || !ds->tableView_canEditRowAtIndexPath(this, *path))
        return;
    auto del = delegate();
    if (del && del->tableView_editingStyleForRowAtIndexPath(this, *path) != UITableViewCellEditingStyle::Delete)
        return;
    auto cell = cellForRowAtIndexPath(*path);
    if (!cell)
        return;
    // Closes the button on an earlier row while m_deleteRow still names that row.
    hideDeleteConfirmation();
    std::string title = "删除";
    if (del) {
        if (auto t = del->tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(this, *path))
            title = *t;
    }
    // Set before the delegate hears that editing begins, so hideDeleteConfirmation can already end
    // it from within that callback.
    m_deleteRow = path;
    if (del)
        del->tableView_willBeginEditingRowAtIndexPath(this, *path);
    // The cell may hold this callback for a while, so it refers to the table weakly and carries
    // its own copy of the path.
    std::weak_ptr<UITableView> weak = selfAs<UITableView>();
    NSIndexPath row = *path;
    cell->showDeleteConfirmation(title, [weak, row] {
        if (auto self = weak.lock())
            self->commitDelete(row);
    });
}

void UITableView::commitDelete(const NSIndexPath& path)
{
    auto self = selfAs<UITableView>();
    // The button goes away before the data source acts, while the path still names the same row.
    // The table does not remove the row itself: the data source changes its data and then has to
    // tell the table.
    hideDeleteConfirmation();
    auto ds = dataSource();
    if (auto* editing = dynamic_cast<UITableViewDataSourceEditing*>(ds.get()))
        editing->tableView_commitEditingStyle_forRowAtIndexPath(this, UITableViewCellEditingStyle::Delete, path);
}

void UITableView::hideDeleteConfirmation()
{
    if (!m_deleteRow)
        return;
    NSIndexPath path = *m_deleteRow;
    // Cleared before the delegate is called, so a nested call returns at once instead of reporting
    // the end of editing twice.
    m_deleteRow.reset();
    auto it = m_visible.find(path);
    // The cell may already have left the visible area; the delegate is told in either case.
    if (it != m_visible.end())
        it->second->hideDeleteConfirmation();
    if (auto del = delegate())
        del->tableView_didEndEditingRowAtIndexPath(this, path);
}
