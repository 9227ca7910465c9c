#pragma once
// Tables of sections and rows. Only the rows inside the visible bounds have cells:
// a row scrolled out gives its cell back to the reuse queue of its identifier, and
// dequeueReusableCellWithIdentifier hands it out again. Row, header and footer
// heights come from the delegate (or the table's defaults); reloadData recomputes
// them and the content size at once, and cells follow at the next layout or when
// asked for. Taps select rows; a sideways swipe shows a delete button on rows the
// data source lets the user delete.

#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITableViewCell.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UITableView;

enum class UITableViewStyle { Plain = 0, Grouped = 1 };
enum class UITableViewCellSeparatorStyle { None = 0, SingleLine, SingleLineEtched };
enum class UITableViewScrollPosition { None = 0, Top, Middle, Bottom };
enum class UITableViewRowAnimation { Fade = 0, Right, Left, Top, Bottom, None, Middle, Automatic = 100 };

struct UITableViewDataSource {
    virtual ~UITableViewDataSource() = default;
    virtual long tableView_numberOfRowsInSection(UITableView* tableView, long section) = 0;
    virtual std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                             const NSIndexPath& indexPath) = 0;
    virtual long numberOfSectionsInTableView(UITableView*) { return 1; }
    virtual std::optional<std::string> tableView_titleForHeaderInSection(UITableView*, long) { return std::nullopt; }
    virtual std::optional<std::string> tableView_titleForFooterInSection(UITableView*, long) { return std::nullopt; }
    virtual bool tableView_canEditRowAtIndexPath(UITableView*, const NSIndexPath&) { return true; }
};

// A data source that answers this can delete rows by swiping, as on the platform
// where answering commitEditingStyle switches swipe-to-delete on.
struct UITableViewDataSourceEditing {
    virtual ~UITableViewDataSourceEditing() = default;
    virtual void tableView_commitEditingStyle_forRowAtIndexPath(UITableView* tableView,
                                                                UITableViewCellEditingStyle style,
                                                                const NSIndexPath& indexPath) = 0;
};

struct UITableViewDelegate : UIScrollViewDelegate {
    virtual std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
    {
        return std::nullopt;
    }
    virtual std::optional<double> tableView_heightForHeaderInSection(UITableView*, long) { return std::nullopt; }
    virtual std::optional<double> tableView_heightForFooterInSection(UITableView*, long) { return std::nullopt; }
    virtual std::shared_ptr<UIView> tableView_viewForHeaderInSection(UITableView*, long) { return nullptr; }
    virtual std::shared_ptr<UIView> tableView_viewForFooterInSection(UITableView*, long) { return nullptr; }
    virtual void tableView_willDisplayCell_forRowAtIndexPath(UITableView*, UITableViewCell*, const NSIndexPath&) { }
    // Answer another path to select that one, or nothing to refuse the selection.
    virtual std::optional<NSIndexPath> tableView_willSelectRowAtIndexPath(UITableView*, const NSIndexPath& indexPath)
    {
        return indexPath;
    }
    virtual void tableView_didSelectRowAtIndexPath(UITableView*, const NSIndexPath&) { }
    virtual void tableView_didDeselectRowAtIndexPath(UITableView*, const NSIndexPath&) { }
    virtual void tableView_accessoryButtonTappedForRowWithIndexPath(UITableView*, const NSIndexPath&) { }
    virtual std::optional<std::string> tableView_titleForDeleteConfirmationButtonForRowAtIndexPath(UITableView*,
                                                                                                   const NSIndexPath&)
    {
        return std::nullopt;
    }
    virtual UITableViewCellEditingStyle tableView_editingStyleForRowAtIndexPath(UITableView*, const NSIndexPath&)
    {
        return UITableViewCellEditingStyle::Delete;
    }
    virtual void tableView_willBeginEditingRowAtIndexPath(UITableView*, const NSIndexPath&) { }
    virtual void tableView_didEndEditingRowAtIndexPath(UITableView*, const NSIndexPath&) { }
};

class UITableView : public UIScrollView {
public:
    void initWithFrame(CGRect frame) override;
    virtual void initWithFrame_style(CGRect frame, UITableViewStyle style);

    UITableViewStyle style() const { return m_style; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    std::shared_ptr<UITableViewDelegate> delegate() const { return m_tableDelegate.lock(); }
    // The same object is also the scroll delegate.
    void setDelegate(std::weak_ptr<UITableViewDelegate> delegate);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height) { m_rowHeight = height; }
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double height) { m_sectionHeaderHeight = height; }
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double height) { m_sectionFooterHeight = height; }
    UITableViewCellSeparatorStyle separatorStyle() const { return m_separatorStyle; }
    void setSeparatorStyle(UITableViewCellSeparatorStyle style)
    {
        m_separatorStyle = style;
        setNeedsDisplay();
    }
    const UIColor& separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(const UIColor& color)
    {
        m_separatorColor = color;
        setNeedsDisplay();
    }
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    std::shared_ptr<UIView> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);

    std::shared_ptr<UIView> tableHeaderView() const { return m_tableHeader; }
    void setTableHeaderView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> tableFooterView() const { return m_tableFooter; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    // Drops every cell, asks the data source and delegate again, and sets the content
    // size at once. Overridable; overrides call the base.
    virtual void reloadData();
    void reloadSections_withRowAnimation(const std::vector<long>& sections, UITableViewRowAnimation animation);
    void reloadRowsAtIndexPaths_withRowAnimation(const std::vector<NSIndexPath>& paths,
                                                 UITableViewRowAnimation animation);
    void insertRowsAtIndexPaths_withRowAnimation(const std::vector<NSIndexPath>& paths,
                                                 UITableViewRowAnimation animation);
    void deleteRowsAtIndexPaths_withRowAnimation(const std::vector<NSIndexPath>& paths,
                                                 UITableViewRowAnimation animation);
    // Between begin and end, changes collect; end re-reads the heights and moves the
    // cells to their new places in a short animation.
    void beginUpdates();
    void endUpdates();

    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);
    // The cell showing the row, or null when the row is not visible.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell* cell);
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint point);

    long numberOfSections() const { return long(m_sections.size()); }
    long numberOfRowsInSection(long section) const;
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath) const;
    CGRect rectForSection(long section) const;
    CGRect rectForHeaderInSection(long section) const;
    CGRect rectForFooterInSection(long section) const;

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return m_selected; }
    // Selection by code tells the delegate nothing, as on the platform.
    void selectRowAtIndexPath_animated_scrollPosition(const NSIndexPath& indexPath, bool animated,
                                                      UITableViewScrollPosition position);
    void deselectRowAtIndexPath_animated(const NSIndexPath& indexPath, bool animated);
    void scrollToRowAtIndexPath_atScrollPosition_animated(const NSIndexPath& indexPath,
                                                          UITableViewScrollPosition position, bool animated);

    // The delete confirmation showing, if any.
    std::optional<NSIndexPath> rowShowingDeleteConfirmation() const { return m_deleteRow; }
    void hideDeleteConfirmation();

    // How many cells were ever made for this table (reuse tests and benchmarks).
    size_t cellsInReuseQueues() const;

    void layoutSubviews() override;

    void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event) override;

    static constexpr double kPlainHeaderHeight = 22;
    static constexpr double kGroupedMargin = 10;
    static constexpr double kUpdateDuration = 0.3;

protected:
    void boundsOriginDidChange() override;
    void boundsSizeDidChange(CGSize oldSize) override;

private:
    struct Section {
        double headerTop = 0, headerHeight = 0;
        double rowsTop = 0;
        std::vector<double> rowTops;  // row i spans rowTops[i] .. rowTops[i+1]
        double footerHeight = 0;
        std::shared_ptr<UIView> headerView, footerView;
        std::optional<std::string> headerTitle, footerTitle;
    };
    // Puts a table header or footer view in place of the old one and re-reads the geometry.
    void replaceTableView(std::shared_ptr<UIView>& slot, std::shared_ptr<UIView> view);
    void computeGeometry();
    void layoutVisibleCells();
    void layoutSupplementaryViews();
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void dropAllCells();
    void refreshCellsIn(const std::vector<long>& sections);
    CGRect cellFrame(const NSIndexPath& path) const;
    void handleSwipe(UIGestureRecognizer* recognizer);
    void commitDelete(const NSIndexPath& path);
    bool ensureLoaded();

    UITableViewStyle m_style = UITableViewStyle::Plain;
    std::weak_ptr<UITableViewDataSource> m_dataSource;
    std::weak_ptr<UITableViewDelegate> m_tableDelegate;
    double m_rowHeight = UITableViewCell::kDefaultHeight;
    double m_sectionHeaderHeight = kPlainHeaderHeight;
    double m_sectionFooterHeight = kPlainHeaderHeight;
    UITableViewCellSeparatorStyle m_separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    UIColor m_separatorColor = UIColor::colorWithWhite_alpha(224 / 255.0, 1);
    bool m_allowsSelection = true;
    std::shared_ptr<UIView> m_backgroundView, m_tableHeader, m_tableFooter;

    std::vector<Section> m_sections;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> m_visible;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> m_reuse;
    bool m_needsReload = true;
    bool m_needsCells = true;
    int m_updateDepth = 0;
    bool m_layingOut = false;
    std::optional<NSIndexPath> m_selected;
    std::optional<NSIndexPath> m_touchRow;
    std::optional<NSIndexPath> m_deleteRow;
    bool m_touchDismissedConfirmation = false;
    std::shared_ptr<UISwipeGestureRecognizer> m_swipe;
};
