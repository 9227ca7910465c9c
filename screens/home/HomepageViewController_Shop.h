#pragma once
// The home template without section labels: the home tab's data, requests, offline copies,
// advert pagers and search in a plainer layout. Shortcut and recommended-shop tiles are picture-
// and-caption tiles in two columns without captions or lines; the bottom pager stays at the top
// of the footer with the shop tiles below it; and at rest the table lists the news of the first
// news menu item, each row opening that item's page.
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/home/LinkerView.h"

class HomepageViewController_Shop : public HomepageViewController_Shop_Template2, public LinkerOtherDelegate {
public:
    void viewDidLoad() override;
    void reloadTopView() override;
    void reloadButtonView() override;
    void LinkerViewWithType_didSelectItemAtIndex(long type, long index) override;

    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView* tableView,
                                                            const NSIndexPath& indexPath) override;
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // The tiles' `type`: what the tile stands for.
    enum TileType : long { kShopTile = 0, kShortcutTile = 1 };

    const std::vector<std::shared_ptr<LinkerView>>& shortcutLinkers() const { return m_shortcutLinkers; }
    const std::vector<std::shared_ptr<LinkerView>>& shopLinkers() const { return m_shopLinkers; }

private:
    // The news rows of the resting state (the main table only; the search owns the rest).
    bool showsNews(const UITableView* tableView) const;

    std::vector<std::shared_ptr<LinkerView>> m_shortcutLinkers, m_shopLinkers;
};
