/*
 * Checks a table view against one object that is both its data source and its delegate: which rows
 * have cells, how cells are reused, how the content height adds up, and what taps, swipes and
 * updates do. That object keeps row counts and heights in plain fields, so a test changes a field,
 * has the table reload or update, and reads the geometry back. It also counts cell requests and
 * logs selections and commits. Content height is right as soon as a reload returns, while tests
 * that need cells after a reload lay the window out first.
 */
#include "UIKitTestSupport.h"

#include "platform/uikit/UITableView.h"

#include <set>

namespace {

// A data source and delegate of N rows in one section (or several), logging what the
// table asks.
class Rows : public UITableViewDataSource, public UITableViewDelegate, public UITableViewDataSourceEditing {
public:
    // One entry for each section, so the size of the vector is the number of sections.
    std::vector<long> rowsPerSection{1000};
    double height = 61;
    // Exceptions to the common height above; a row not listed here gets that one.
    std::map<NSIndexPath, double> heights;
    // Counts cells built new, while cellsAsked counts each request. The difference is the number
    // of times a cell was reused.
    int cellsMade = 0;
    int cellsAsked = 0;
    CallLog log;
    std::set<std::string> texts;  // texts of cells as configured
    // Empty by default, in which case the delegate offers no title of its own.
    std::optional<std::string> deleteTitle;

    long numberOfSectionsInTableView(UITableView*) override { return long(rowsPerSection.size()); }
    long tableView_numberOfRowsInSection(UITableView*, long s) override { return rowsPerSection[size_t(s)]; }
    // Takes a cell from the queue and builds one only when the queue has none. The text is set on
    // both paths, because a reused cell still carries the text of its former row.
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
    {
        ++cellsAsked;
        auto cell = t->dequeueReusableCellWithIdentifier("supplyCell");
        if (!cell) {
            ++cellsMade;
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Subtitle, "supplyCell");
        }
        cell->textLabel()->setText(std::to_string(p.section) + ":" + std::to_string(p.row));
        return cell;
    }
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath& p) override
    {
        auto it = heights.find(p);
        return it != heights.end() ? it->second : height;
    }
    void tableView_didSelectRowAtIndexPath(UITableView*, const NSIndexPath& p) override
    {
        log.add("select " + std::to_string(p.row));
    }
    void tableView_didDeselectRowAtIndexPath(UITableView*, const NSIndexPath& p) override
    {
        log.add("deselect " + std::to_string(p.row));
    }
    std::optional<std::string> tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView*,
                                                                                           const NSIndexPath&) override
    {
        return deleteTitle;
    }
    void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* t, UITableViewCellEditingStyle style,
                                                        const NSIndexPath& p) override
    {
        log.add("commit " + std::to_string(int(style)) + " " + std::to_string(p.row));
        // The count goes down before the table is told, since table and data source must agree
        // once the row is gone.
        --rowsPerSection[size_t(p.section)];
        t->deleteRowsAtIndexPaths_withRowAnimation({p}, UITableViewRowAnimation::Fade);
    }
};

class TableViewTest : public UIKitTest {
protected:
    void SetUp() override
    {
        window = makeWindow();
        table = alloc<UITableView>();
        table->initWithFrame_style(CGRectMake(0, 0, 320, 416), UITableViewStyle::Plain);
        rows = std::make_shared<Rows>();
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        // This layout pass makes the first cells, so each test starts with a table that already
        // shows rows.
        window->layoutIfNeeded();
    }
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UITableView> table;
    // Keeps the data source and delegate alive, which the table does not do. A test that brings
    // its own source has to hold it in a variable for as long as the table is used.
    std::shared_ptr<Rows> rows;
};

TEST_F(TableViewTest, OnlyVisibleRowsHaveCells)
{
    auto paths = table->indexPathsForVisibleRows();
    ASSERT_EQ(paths.size(), 7u);  // 416 / 61 → rows 0…6
    EXPECT_EQ(paths.front().row, 0);
    EXPECT_EQ(paths.back().row, 6);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 3})->textLabel()->text(), "0:3");
    // Row 20 exists but lies off screen, so it has no cell and the answer is null.
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 20}), nullptr);
    // Three rows of 61 lie above row 3, which puts its top at 183.
    EXPECT_TRUE(RectNear(table->cellForRowAtIndexPath({0, 3})->frame(), CGRectMake(0, 183, 320, 61)));
}

TEST_F(TableViewTest, ScrollingAThousandRowsReusesAHandfulOfCells)
{
    double maxY = table->maximumContentOffset().y;
    EXPECT_DOUBLE_EQ(table->contentSize().height, 61000);
    // A step of 37 is shorter than a row of 61, so no row is jumped over and each gets asked for
    // at least once.
    for (double y = 0; y <= maxY; y += 37) {
        table->setContentOffset({0, y});
        window->layoutIfNeeded();
    }
    // The loop stops at 1637 × 37 = 60569, which is 15 short of the end at 60584, so the last
    // offset is set by hand.
    table->setContentOffset({0, maxY});
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 999})->textLabel()->text(), "0:999");
    // On screen at once: 416 / 61 rounded up, plus one row cut at each edge.
    EXPECT_LE(rows->cellsMade, 9);
    EXPECT_GE(rows->cellsAsked, 1000);
    // Each cell made is either on screen or waiting in a queue; none is lost or counted twice.
    EXPECT_EQ(table->visibleCells().size() + table->cellsInReuseQueues(), size_t(rows->cellsMade));
}

TEST_F(TableViewTest, DragsScrollTheTableThroughTheWindow)
{
    drag({160, 300}, 0, -250, false);
    EXPECT_NEAR(table->contentOffset().y, 225, 1e-6);  // 250 less the first 25-point move
    auto paths = table->indexPathsForVisibleRows();
    // 225 / 61 is about 3.69: row 3 is cut by the top edge and still counts as visible.
    EXPECT_EQ(paths.front().row, 3);  // 225 / 61
    EXPECT_EQ(rows->log.joined(), "");  // a drag selects nothing
}

TEST_F(TableViewTest, ContentHeightFollowsReloadAtOnce)
{
    struct Case {
        const char* name;
        std::vector<long> sections;
        double height;
        // Runs before the reload and may change the source or the table. Null means the case needs
        // nothing more.
        std::function<void(Rows&, UITableView&)> extra;
        double expected;
    };
    auto header = [](double h) {
        auto v = alloc<UIView>();
        v->initWithFrame(CGRectMake(0, 0, 320, h));
        return v;
    };
    const Case cases[] = {
        {"empty", {0}, 61, nullptr, 0},
        {"ten rows of 80", {10}, 80, nullptr, 800},
        {"two sections, no headers", {3, 2}, 95, nullptr, 475},
        {"per-row heights",
         {3},
         61,
         [](Rows& r, UITableView&) {
             r.heights[{0, 1}] = 100;
         },
         61 + 100 + 61},
        {"table header and footer",
         {2},
         61,
         [&](Rows&, UITableView& t) {
             t.setTableHeaderView(header(44));
             t.setTableFooterView(header(30));
         },
         44 + 122 + 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rows->rowsPerSection = c.sections;
        rows->height = c.height;
        // One table and one source serve all the cases, so row heights and both end views are
        // cleared first. A header of 44 left from one case would add to the next sum.
        rows->heights.clear();
        table->setTableHeaderView(nullptr);
        table->setTableFooterView(nullptr);
        if (c.extra)
            c.extra(*rows, *table);
        table->reloadData();
        EXPECT_DOUBLE_EQ(table->contentSize().height, c.expected);
    }
}

TEST_F(TableViewTest, SectionHeadersAndFooters)
{
    // Section 0 has only a title and section 1 only a footer. Where a method answers with nothing,
    // the section gets no header or footer and no height for it.
    struct Sections : Rows {
        std::optional<std::string> tableView_titleForHeaderInSection(UITableView*, long s) override
        {
            return s == 0 ? std::optional<std::string>("热门") : std::nullopt;
        }
        std::shared_ptr<UIView> tableView_viewForFooterInSection(UITableView*, long s) override
        {
            if (s != 1)
                return nullptr;
            auto v = alloc<UIView>();
            v->initWithFrame(CGRectMake(0, 0, 320, 30));
            return v;
        }
        std::optional<double> tableView_heightForFooterInSection(UITableView*, long s) override
        {
            return s == 1 ? std::optional<double>(30) : std::nullopt;
        }
    };
    auto s = std::make_shared<Sections>();
    s->rowsPerSection = {2, 2};
    s->height = 50;
    // The new object takes both roles because, as in UIKit, header titles come from the data
    // source while footer views and heights come from the delegate.
    table->setDataSource(s);
    table->setDelegate(s);
    table->reloadData();
    // A title header takes 22 points and each section 2 × 50. Section 1 has no header, so its
    // first row starts at 22 + 100 = 122 and its footer at 222, for a total of 252.
    EXPECT_DOUBLE_EQ(table->contentSize().height, 22 + 100 + 100 + 30);
    EXPECT_TRUE(RectNear(table->rectForHeaderInSection(0), CGRectMake(0, 0, 320, 22)));
    EXPECT_TRUE(RectNear(table->rectForRowAtIndexPath({1, 0}), CGRectMake(0, 122, 320, 50)));
    EXPECT_TRUE(RectNear(table->rectForFooterInSection(1), CGRectMake(0, 222, 320, 30)));
}

TEST_F(TableViewTest, GroupedTablesInsetTheirCells)
{
    auto grouped = alloc<UITableView>();
    grouped->initWithFrame_style(CGRectMake(0, 0, 320, 416), UITableViewStyle::Grouped);
    rows->rowsPerSection = {2};
    rows->height = 44;
    grouped->setDataSource(rows);
    grouped->setDelegate(rows);
    window->addSubview(grouped);
    window->layoutIfNeeded();
    // A grouped table adds 10 points above and below the section, and insets cells by 10 at each
    // side: 320 - 20 = 300 wide.
    EXPECT_DOUBLE_EQ(grouped->contentSize().height, 10 + 88 + 10);
    EXPECT_TRUE(RectNear(grouped->cellForRowAtIndexPath({0, 0})->frame(), CGRectMake(10, 10, 300, 44)));
}

TEST_F(TableViewTest, TapSelectsAndReportsInOrder)
{
    // 100 / 61 is about 1.6 and 200 / 61 about 3.3, which gives rows 1 and 3.
    tap({160, 100});  // row 1
    tap({160, 200});  // row 3
    // The old row's deselect is reported before the new row's select.
    EXPECT_EQ(rows->log.joined(), "select 1 deselect 1 select 3");
    EXPECT_EQ(table->indexPathForSelectedRow(), (NSIndexPath{0, 3}));
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 3})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 1})->isSelected());

    // Programmatic selection with scroll position none moves nothing and tells nobody.
    rows->log.clear();
    table->selectRowAtIndexPath_animated_scrollPosition({0, 5}, false, UITableViewScrollPosition::None);
    EXPECT_EQ(rows->log.joined(), "");
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
    EXPECT_TRUE(table->cellForRowAtIndexPath({0, 5})->isSelected());
    EXPECT_FALSE(table->cellForRowAtIndexPath({0, 3})->isSelected());

    // Animated deselect: the model at once, the selected look fades out.
    auto cell = table->cellForRowAtIndexPath({0, 5});
    table->deselectRowAtIndexPath_animated({0, 5}, true);
    EXPECT_FALSE(table->indexPathForSelectedRow().has_value());
    EXPECT_FALSE(cell->isSelected());
    // The log is read after the fade has had time to end, so a late report to the delegate would
    // show up as well.
    advance(1);
    EXPECT_EQ(rows->log.joined(), "");
}

TEST_F(TableViewTest, SelectedBackgroundViewSwapsInOnSelection)
{
    auto cell = table->cellForRowAtIndexPath({0, 0});
    auto background = make(CGRectZero), selected = make(CGRectZero);
    cell->setBackgroundView(background);
    cell->setSelectedBackgroundView(selected);
    // The selected background is in the view tree only while the cell is selected. The normal one
    // stays in the tree and is just hidden.
    cell->setSelected(true);
    EXPECT_EQ(selected->superview(), cell);
    EXPECT_TRUE(background->isHidden());
    cell->setSelected(false);
    EXPECT_EQ(selected->superview(), nullptr);
    EXPECT_FALSE(background->isHidden());
    // With this style the cell can still be set selected, but its selected background is not put
    // in.
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->setSelected(true);
    EXPECT_EQ(selected->superview(), nullptr);
}

TEST_F(TableViewTest, ScrollARowToTheTop)
{
    table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 10}, UITableViewScrollPosition::Top, false);
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 610);
    EXPECT_EQ(table->indexPathsForVisibleRows().front().row, 10);
    // Never past the end.
    table->scrollToRowAtIndexPath_atScrollPosition_animated({0, 999}, UITableViewScrollPosition::Top, false);
    // Row 999 starts at 60939, but the offset stops at 60584, where the last row touches the
    // bottom edge.
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 61000 - 416);
}

TEST_F(TableViewTest, BeginEndUpdatesReadsNewHeightsAndKeepsCells)
{
    auto cell2 = table->cellForRowAtIndexPath({0, 2});
    // Only the stored height changes. The empty update block that follows is what makes the table
    // ask for heights again, without replacing the cells it shows.
    rows->heights[{0, 1}] = 200;
    table->beginUpdates();
    table->endUpdates();
    EXPECT_DOUBLE_EQ(table->contentSize().height, 61000 - 61 + 200);
    EXPECT_EQ(table->cellForRowAtIndexPath({0, 2}), cell2);
    // The frame has its final y of 61 + 200 = 261 at once, while the presentation frame starts
    // from the old 122 and moves there.
    EXPECT_TRUE(RectNear(cell2->frame(), CGRectMake(0, 261, 320, 61)));
    EXPECT_NEAR(cell2->presentationFrame().origin.y, 122, 1e-6);  // moving there
    advance(1);
    EXPECT_TRUE(RectNear(cell2->presentationFrame(), cell2->frame()));
}

TEST_F(TableViewTest, ReloadOfOneSectionAsksOnlyForItsCells)
{
    rows->rowsPerSection = {2, 3};
    table->reloadData();
    window->layoutIfNeeded();
    // Remembered so that the difference counts only requests caused by the section reload. Section
    // 1 now has one row, so it is 1; asking for section 0 as well would make it 3.
    int asked = rows->cellsAsked;
    rows->rowsPerSection[1] = 1;
    table->reloadSections_withRowAnimation({1}, UITableViewRowAnimation::None);
    window->layoutIfNeeded();
    EXPECT_EQ(rows->cellsAsked - asked, 1);
    EXPECT_DOUBLE_EQ(table->contentSize().height, 3 * 61);
}

TEST_F(TableViewTest, SwipeToDeleteWithACustomTitle)
{
    rows->rowsPerSection = {5};
    rows->deleteTitle = "删除收藏";
    table->reloadData();
    window->layoutIfNeeded();
    // A sideways swipe on row 2 shows the button instead of scrolling or selecting.
    drag({250, 150}, -80, 0, true, 5, 0.1);
    // 150 / 61 is about 2.46, so the swipe is in row 2.
    ASSERT_EQ(table->rowShowingDeleteConfirmation(), (NSIndexPath{0, 2}));
    auto cell = table->cellForRowAtIndexPath({0, 2});
    auto button = cell->deleteConfirmationButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->currentTitle(), "删除收藏");
    EXPECT_DOUBLE_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(rows->log.joined(), "");

    // The button sits inside a cell, so its bounds are converted to window coordinates to find the
    // point to tap.
    CGRect inWindow = button->convertRect_toView(button->bounds(), nullptr);
    tap({CGRectGetMidX(inWindow), CGRectGetMidY(inWindow)});
    EXPECT_EQ(rows->log.joined(), "commit 1 2");
    window->layoutIfNeeded();
    // The commit callback took one row away, and 5 × 61 = 305 became 244.
    EXPECT_DOUBLE_EQ(table->contentSize().height, 4 * 61);
    EXPECT_FALSE(table->rowShowingDeleteConfirmation().has_value());
}

TEST_F(TableViewTest, TapElsewhereOnlyPutsTheDeleteButtonAway)
{
    rows->rowsPerSection = {5};
    table->reloadData();
    window->layoutIfNeeded();
    drag({250, 150}, -80, 0, true, 5, 0.1);
    ASSERT_TRUE(table->rowShowingDeleteConfirmation().has_value());
    // This point is in row 0, which an ordinary tap would select. With the button showing, the
    // touch only dismisses it and the log stays empty.
    tap({160, 20});
    EXPECT_FALSE(table->rowShowingDeleteConfirmation().has_value());
    EXPECT_EQ(rows->log.joined(), "");
}

TEST_F(TableViewTest, NoSwipeDeleteWithoutCommitEditing)
{
    // Does not implement UITableViewDataSourceEditing, which Rows does. The same swipe that brings
    // up the button for Rows brings up none here.
    struct ReadOnly : UITableViewDataSource, UITableViewDelegate {
        long tableView_numberOfRowsInSection(UITableView*, long) override { return 5; }
        std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView*, const NSIndexPath&) override
        {
            auto c = alloc<UITableViewCell>();
            c->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "c");
            return c;
        }
    };
    auto ro = std::make_shared<ReadOnly>();
    table->setDataSource(ro);
    table->setDelegate(ro);
    table->reloadData();
    window->layoutIfNeeded();
    drag({250, 150}, -80, 0, true, 5, 0.1);
    EXPECT_FALSE(table->rowShowingDeleteConfirmation().has_value());
}

TEST_F(TableViewTest, DetailDisclosureButtonReportsTheAccessoryTap)
{
    struct Accessory : Rows {
        std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* t, const NSIndexPath& p) override
        {
            // The base method still dequeues, counts and fills in the cell; only the accessory
            // type is added on top.
            auto c = Rows::tableView_cellForRowAtIndexPath(t, p);
            c->setAccessoryType(UITableViewCellAccessoryType::DetailDisclosureButton);
            return c;
        }
        void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView*, const NSIndexPath& p) override
        {
            log.add("accessory " + std::to_string(p.row));
        }
    };
    auto a = std::make_shared<Accessory>();
    table->setDataSource(a);
    table->setDelegate(a);
    table->reloadData();
    window->layoutIfNeeded();
    auto cell = table->cellForRowAtIndexPath({0, 1});
    // The cell is laid out first so that the accessory has its place before its bounds are
    // converted to a tap point.
    cell->layoutIfNeeded();
    auto accessory = cell->builtInAccessoryView();
    ASSERT_TRUE(accessory);
    CGRect r = accessory->convertRect_toView(accessory->bounds(), nullptr);
    tap({CGRectGetMidX(r), CGRectGetMidY(r)});
    // The tap is reported as an accessory tap alone, without a select entry for row 1.
    EXPECT_EQ(a->log.joined(), "accessory 1");
}

TEST_F(TableViewTest, DataSourceGoneLeavesAnEmptyTable)
{
    // Drops the last owner, so data source and delegate vanish together. The reload must then find
    // no rows instead of calling an object that is gone.
    rows.reset();
    table->reloadData();
    EXPECT_DOUBLE_EQ(table->contentSize().height, 0);
    EXPECT_TRUE(table->visibleCells().empty());
}

}  // namespace
