#pragma once
// The table of every paged list: a UITableView with a pull-down refresh header
// above its first row and a pull-up load-more footer below its last, switched
// by two flags. When the user pulls far enough it asks its screen for page 1
// (kxTableViewWillRefresh) or for the next page (kxTableViewWillLoadMore).
//
// The contract with the owning screen, which is the table's scroll delegate:
// 1. At creation it sets refreshOrLoadMoreDelegate to itself, switches
//    pullDownToRefresh and shouldLoadMore on (and maybe pullUpToLoadMore).
// 2. It passes the table's scroll events on: from scrollViewDidScroll to
//    refreshHeaderViewDidScroll (while pullDownToRefresh is on) or
//    loadMoreFooterViewDidScroll (while pullUpToLoadMore is on), and from
//    scrollViewDidEndDragging the matching ...DidEndDragging. The table does not
//    watch its own scrolling. Which of the two hears depends on the offset the
//    screen remembered (forwardScrollFrom): it remembers it both where a
//    deceleration begins and where a drag begins. After a pull past the end
//    that failed or came back empty the list decelerates from past its end; a
//    point kept from there would read the next pull just as far as a pull down,
//    and the footer would never hear of it again.
// 3. When a page has arrived, or failed, it updates its rows and calls
//    reloadData; that alone closes the header or footer 0.02 seconds later. A
//    screen that forgets leaves them loading, and nothing triggers again.
// 4. Starting its list over, it switches pullUpToLoadMore off, empties its rows
//    and calls reloadData; the footer returns once the rows fill the table.

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UITableView.h"
#include "ui/PullStatusView.h"

#include <memory>

class KXTableView;

struct KXTableViewDelegate {
    virtual ~KXTableViewDelegate() = default;
    // Load page 1 again (list screens also switch pullUpToLoadMore off).
    virtual void kxTableViewWillRefresh(KXTableView* tableView) = 0;
    // Load the next page.
    virtual void kxTableViewWillLoadMore(KXTableView* tableView) = 0;
};

class KXTableView : public UITableView, public PullStatusViewDelegate {
public:
    ~KXTableView() override;

    bool pullDownToRefresh() const { return m_pullDownToRefresh; }
    void setPullDownToRefresh(bool on);
    bool pullUpToLoadMore() const { return m_pullUpToLoadMore; }
    // On also switches shouldLoadMore on; off leaves it as it is.
    void setPullUpToLoadMore(bool on);
    // reloadData also closes the footer and re-places it.
    bool shouldLoadMore() const { return m_shouldLoadMore; }
    void setShouldLoadMore(bool on) { m_shouldLoadMore = on; }
    std::shared_ptr<KXTableViewDelegate> refreshOrLoadMoreDelegate() const
    {
        return m_refreshOrLoadMoreDelegate.lock();
    }
    void setRefreshOrLoadMoreDelegate(std::weak_ptr<KXTableViewDelegate> delegate)
    {
        m_refreshOrLoadMoreDelegate = std::move(delegate);
    }

    std::shared_ptr<PullRefreshHeaderView> refreshHeaderView() const { return m_refreshHeaderView; }
    std::shared_ptr<LoadMoreFooterView> loadMoreFooterView() const { return m_loadMoreFooterView; }
    // A refresh or load-more was triggered and is not closed yet.
    bool reloading() const { return m_reloading; }

    void refreshHeaderViewDidScroll();
    void loadMoreFooterViewDidScroll();
    void refreshHeaderViewDidEndDragging();
    void loadMoreFooterViewDidEndDragging();
    // The list screens' forwarding rule, for a table scrolled further down than `point` (its
    // offset when it last began to decelerate): the footer hears of it while pullUpToLoadMore is
    // on; otherwise the header does while pullDownToRefresh is on.
    void forwardScrollFrom(CGPoint point);
    void forwardEndDraggingFrom(CGPoint point);
    // Clears the data source, the delegate and the refresh/load-more delegate, before the screen
    // that set them goes.
    void detachDelegates();

    // Closes the header (refreshOver) and the footer (loadMoreOver) 0.02 seconds
    // later, once the new rows and content size are in place, and reloads the rows.
    void reloadData() override;
    void refreshOver();
    // A list shorter than the table loses its footer; a longer one gets it back
    // below its last row, 320 by 65.
    void loadMoreOver();

    // The header's and footer's questions and trigger.
    void pullStatusViewDidTrigger(PullStatusView* view) override;
    bool pullStatusViewDataSourceIsLoading(PullStatusView* view) override;
    std::time_t pullStatusViewDataSourceLastUpdated(PullStatusView* view) override;

    static constexpr double kCloseDelay = 0.02;
    static constexpr double kFooterHeight = 65;
    static constexpr double kFooterWidth = 320;

private:
    bool m_pullUpToLoadMore = false;
    bool m_pullDownToRefresh = false;
    bool m_shouldLoadMore = false;
    std::shared_ptr<PullRefreshHeaderView> m_refreshHeaderView;
    std::shared_ptr<LoadMoreFooterView> m_loadMoreFooterView;
    bool m_reloading = false;
    std::weak_ptr<KXTableViewDelegate> m_refreshOrLoadMoreDelegate;
};

// Which pulls a list table answers.
struct ListTablePulls {
    // Pulled down from its top, it asks for page 1 again.
    bool refresh = true;
    // The load-more footer below the last row once the rows fill the table (the table's reloads
    // bring it and take it away).
    bool loadMore = true;
};

// The paged list of a screen: clear, without separators, `screen` its data source, delegate and
// refresh/load-more delegate, answering `pulls`. The screen places it and adds it to its view.
template <class Screen>
std::shared_ptr<KXTableView> makeListTable(CGRect frame, const std::shared_ptr<Screen>& screen,
                                           ListTablePulls pulls = {})
{
    auto table = alloc<KXTableView>();
    table->initWithFrame(frame);
    table->setBackgroundColor(UIColor::clearColor());
    table->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    table->setDataSource(std::static_pointer_cast<UITableViewDataSource>(screen));
    table->setDelegate(std::static_pointer_cast<UITableViewDelegate>(screen));
    table->setRefreshOrLoadMoreDelegate(std::static_pointer_cast<KXTableViewDelegate>(screen));
    table->setPullDownToRefresh(pulls.refresh);
    table->setShouldLoadMore(pulls.loadMore);
    return table;
}
