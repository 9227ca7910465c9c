#pragma once
// Root screen of the category tab, the entry to the catalogue. The server's category menu of the
// "supply_demand" section has three levels: the first-level categories fill a title strip in the
// navigation bar, the children of the selected strip item are the rows of a table, and a row whose
// category has children of its own opens an inline grid of their titles under it (one row open at
// a time). A row without children, or a grid entry, pushes the supply and demand list of that
// category. The tab also walks a deep link of type "supply_demand" down these levels and has the
// list it pushed fetch the linked item; a level whose category is gone says "没有找到该信息".
//
// The tab sends no request of its own; the one it causes, the linked item of a deep link, goes
// out on the pushed list's request centre.
#include "app/TabRootScreen.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"
#include "screens/catalogue/CategoryCell.h"
#include "screens/catalogue/Level3CategoryCell.h"
#include "ui/KXViewController.h"
#include "ui/TitleStripMenu.h"

#include <memory>
#include <optional>

class CategoryViewController_Shop : public KXViewController,
                                    public TabRootScreen,
                                    public TitleStripMenuDataSource,
                                    public TitleStripMenuDelegate,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public KXViewControllerDelegate,
                                    public Level3CategoryCellDelegate {
public:
    static constexpr double kRowHeight = 61;
    // The width the row heights are computed for (the grid itself is laid out 312 wide).
    static constexpr int kHeightWidth = 300;
    static constexpr double kOpenDuration = 0.314;
    static constexpr double kRestoreDuration = 0.25;

    void init() override;
    void setNavigationItem() override;
    void viewDidLoad() override;

    // ---- the strip's tab root ------------------------------------------------------------------
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    void setBarHided(bool hided) override;

    // ---- pushed lists --------------------------------------------------------------------------
    void kxViewControllerWillBePopped(KXViewController* controller) override;
    void kxViewControllerWillLinkerNewViewData(KXViewController* controller) override;

    // ---- the title strip -------------------------------------------------------------------------
    long numberOfItemsForMenu(TitleStripMenu* menu) override;
    std::string titleStripMenu_titleForItemAtIndex(TitleStripMenu* menu, unsigned long index) override;
    UIColor backgroundColorForMenu(TitleStripMenu* menu) override;
    std::shared_ptr<UIImage> selectedItemImageForMenu(TitleStripMenu* menu) override;
    void titleStripMenu_itemSelectedAtIndex(TitleStripMenu* menu, unsigned long index) override;

    // ---- rows and the grid -----------------------------------------------------------------------
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;
    void itemSelectedAtIndex(unsigned int index) override;

    // ---- state -----------------------------------------------------------------------------------
    // The first-level categories (`dataSourceForMenu`); empty until the menus arrive.
    const Value& menus() const { return m_dataSourceForMenu; }
    int page() const { return m_page; }
    const Value& linkerMapping() const { return m_linkerDic; }
    // The selected strip item (`selectedIndexForHorizontedMenu`).
    int selectedIndex() const { return m_selectedIndexForHorizontedMenu; }
    // The level-1 row and the grid entry the last deep link chose (-1 for a level it did not reach).
    int selectedRow() const { return m_linkerRow; }
    int selectedEntry() const { return m_linkerEntry; }
    // The open row (`lastSelect`).
    const std::optional<NSIndexPath>& lastSelect() const { return m_lastSelect; }
    int indexSelect3Category() const { return m_indexSelect3Category; }
    const std::shared_ptr<TitleStripMenu>& titleStrip() const { return m_titleStrip; }
    const std::shared_ptr<UITableView>& tableView() const { return m_tableView; }

protected:
    // Where the plain tab differs: its row height, its rows' look (plain rows, and an open row
    // without a frame), where its grid lies under a row (and on what ground), and the list a row
    // pushes.
    virtual double rowHeight() const { return kRowHeight; }
    virtual bool plainLook() const { return false; }
    virtual void showGrid(CategoryCell& cell, bool open, double tableWidth);
    virtual UIColor gridBackground() const;
    std::shared_ptr<CategoryCell> makeCell(bool withChildren, const char* identifier);
    virtual std::shared_ptr<KXViewController> makeList(const Value& category);

    // The plain table of the rows at `frame`.
    void makeTable(CGRect frame);
    // The rows of the selected strip item ("sub"), or an empty array.
    const Value& rows() const;
    void pushList(const Value& category);
    void forgetLink();
    // A level of the link names a category the menus no longer hold: the walk stops there and the
    // tab says that the linked item was not found.
    void linkedCategoryIsGone();

    Value m_dataSourceForMenu = Value::array();
    int m_selectedIndexForHorizontedMenu = 0;
    std::optional<NSIndexPath> m_lastSelect;
    int m_indexSelect3Category = 0;
    Value m_linkerDic;
    int m_linkerRow = -1;
    int m_linkerEntry = -1;
    int m_page = 1;
    std::shared_ptr<TitleStripMenu> m_titleStrip;
    std::shared_ptr<UITableView> m_tableView;
};
