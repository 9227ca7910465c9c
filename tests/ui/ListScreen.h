#pragma once
// A list screen as the list screens use KXTableView: rows of 44 points, the
// table's scroll events passed to the header or footer, and a record of the
// refresh and load-more requests.

#include "platform/uikit/UITableView.h"
#include "ui/KXTableView.h"

#include <memory>
#include <string>
#include <vector>

struct ListScreen : UITableViewDataSource, UITableViewDelegate, KXTableViewDelegate {
    long rows = 0;
    std::vector<std::string> requests;
    std::shared_ptr<KXTableView> table;

    long tableView_numberOfRowsInSection(UITableView*, long) override { return rows; }
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath&) override
    {
        auto cell = tableView->dequeueReusableCellWithIdentifier("row");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "row");
        }
        return cell;
    }
    void scrollViewDidScroll(UIScrollView* scrollView) override
    {
        if (scrollView->contentOffset().y < 0) {
            if (table->pullDownToRefresh())
                table->refreshHeaderViewDidScroll();
        } else if (table->pullUpToLoadMore()) {
            table->loadMoreFooterViewDidScroll();
        }
    }
    void scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool) override
    {
        if (scrollView->contentOffset().y < 0) {
            if (table->pullDownToRefresh())
                table->refreshHeaderViewDidEndDragging();
        } else if (table->pullUpToLoadMore()) {
            table->loadMoreFooterViewDidEndDragging();
        }
    }
    void kxTableViewWillRefresh(KXTableView*) override { requests.push_back("refresh"); }
    void kxTableViewWillLoadMore(KXTableView*) override { requests.push_back("more"); }

    // Makes the table with the list screens' own factory (contract step 1).
    static std::shared_ptr<ListScreen> make(CGRect frame, long rows, bool footerAtOnce = false)
    {
        auto screen = std::make_shared<ListScreen>();
        screen->rows = rows;
        screen->table = makeListTable(frame, screen);
        if (footerAtOnce)
            screen->table->setPullUpToLoadMore(true);
        return screen;
    }
};
