/*
 * Adds a refresh strip above a table's rows and a load-more strip below them. Scroll events are
 * forwarded to one strip or the other by direction; a strip that triggers calls back into
 * pullStatusViewDidTrigger, which marks the table as loading and tells the delegate. reloadData
 * then schedules the delayed calls that clear the mark and close the strips. Both strips share the
 * single m_reloading flag.
 */
#include "ui/KXTableView.h"

#include "platform/foundation/PerformRequests.h"

KXTableView::~KXTableView()
{
    m_refreshOrLoadMoreDelegate.reset();
    if (m_refreshHeaderView)
        m_refreshHeaderView->setDelegate({});
    if (m_loadMoreFooterView)
        m_loadMoreFooterView->setDelegate({});
    // Drops the delayed refreshOver and loadMoreOver calls still waiting for this table.
    cancelPreviousPerformRequests(this);
}

void KXTableView::setPullDownToRefresh(bool on)
{
    m_pullDownToRefresh = on;
    if (on) {
        if (m_refreshHeaderView)
            return;
        const CGRect f = frame();
        m_refreshHeaderView = alloc<PullRefreshHeaderView>();
        // The strip ends where the rows begin: for a table 400 high it starts at -400, out of
        // sight until the content is pulled down.
        m_refreshHeaderView->initWithFrame(CGRectMake(0, -f.size.height, f.size.width, bounds().size.height));
        m_refreshHeaderView->setDelegate(selfAs<KXTableView>());
        addSubview(m_refreshHeaderView);
        m_refreshHeaderView->refreshLastUpdatedDate();
    } else if (m_refreshHeaderView) {
        m_refreshHeaderView->removeFromSuperview();
        m_refreshHeaderView->setDelegate({});
        m_refreshHeaderView.reset();
    }
}

void KXTableView::setPullUpToLoadMore(bool on)
{
    m_pullUpToLoadMore = on;
    if (on) {
        // Switching the strip off leaves this flag set, so later reloads still run loadMoreOver,
        // which can bring the strip back once the rows fill the table.
        m_shouldLoadMore = true;
        if (m_loadMoreFooterView)
            return;
        m_loadMoreFooterView = alloc<LoadMoreFooterView>();
        m_loadMoreFooterView->initWithFrame(
            CGRectMake(0, contentSize().height, frame().size.width, bounds().size.height));
        m_loadMoreFooterView->setDelegate(selfAs<KXTableView>());
        addSubview(m_loadMoreFooterView);
    } else if (m_loadMoreFooterView) {
        m_loadMoreFooterView->removeFromSuperview();
        m_loadMoreFooterView->setDelegate({});
        m_loadMoreFooterView.reset();
    }
}

void KXTableView::refreshHeaderViewDidScroll()
{
    if (m_refreshHeaderView)
        m_refreshHeaderView->scrollViewDidScroll(this);
}

void KXTableView::loadMoreFooterViewDidScroll()
{
    if (m_loadMoreFooterView)
        m_loadMoreFooterView->scrollViewDidScroll(this);
}

void KXTableView::refreshHeaderViewDidEndDragging()
{
    if (m_refreshHeaderView)
        m_refreshHeaderView->scrollViewDidEndDragging(this);
}

void KXTableView::loadMoreFooterViewDidEndDragging()
{
    if (m_loadMoreFooterView)
        m_loadMoreFooterView->scrollViewDidEndDragging(this);
}

void KXTableView::forwardScrollFrom(CGPoint point)
{
    // An offset that grew, say from 100 to 140, goes to the load-more strip. One that shrank or
    // stayed at 100 goes to the refresh strip.
    if (contentOffset().y > point.y) {
        if (m_pullUpToLoadMore)
            loadMoreFooterViewDidScroll();
    } else if (m_pullDownToRefresh) {
        refreshHeaderViewDidScroll();
    }
}

void KXTableView::forwardEndDraggingFrom(CGPoint point)
{
    if (contentOffset().y > point.y) {
        if (m_pullUpToLoadMore)
            loadMoreFooterViewDidEndDragging();
    } else if (m_pullDownToRefresh) {
        refreshHeaderViewDidEndDragging();
    }
}

void KXTableView::detachDelegates()
{
    setDelegate({});
    setDataSource({});
    setRefreshOrLoadMoreDelegate({});
}

void KXTableView::reloadData()
{
    auto self = selfAs<KXTableView>();
    if (m_pullDownToRefresh)
        performAfterDelay(self, "refreshOver", kCloseDelay, &KXTableView::refreshOver);
    // Tests m_shouldLoadMore rather than m_pullUpToLoadMore, because the strip may be off only for
    // want of rows. The call is delayed so that loadMoreOver measures the content after the
    // reload.
    if (m_shouldLoadMore)
        performAfterDelay(self, "loadMoreOver", kCloseDelay, &KXTableView::loadMoreOver);
    UITableView::reloadData();
}

void KXTableView::refreshOver()
{
    // Cleared even when the strip was removed during the delay; otherwise the table would go on
    // answering that it is loading.
    m_reloading = false;
    if (m_refreshHeaderView)
        m_refreshHeaderView->scrollViewDataSourceDidFinishedLoading(this);
}

void KXTableView::loadMoreOver()
{
    m_reloading = false;
    // Rows that don't fill the table get no load-more strip: 132 points of content in a table 400
    // high switches it off, 440 switches it on. Switching on also creates a missing strip, which
    // the lines below rely on.
    if (contentSize().height >= frame().size.height) {
        setPullUpToLoadMore(true);
    } else {
        setPullUpToLoadMore(false);
        return;
    }
    // The content may have grown, so the strip moves to its new end.
    m_loadMoreFooterView->setFrame(CGRectMake(0, contentSize().height, kFooterWidth, kFooterHeight));
    m_loadMoreFooterView->scrollViewDataSourceDidFinishedLoading(this);
}

void KXTableView::pullStatusViewDidTrigger(PullStatusView* view)
{
    // Set before the delegate is called, so a strip that asks during that call already hears that
    // loading is under way.
    m_reloading = true;
    auto d = refreshOrLoadMoreDelegate();
    if (!d)
        return;
    // The table is made delegate of just the two strips, so a view that isn't the header is taken
    // for the footer.
    if (view == m_refreshHeaderView.get())
        d->kxTableViewWillRefresh(this);
    else
        d->kxTableViewWillLoadMore(this);
}

bool KXTableView::pullStatusViewDataSourceIsLoading(PullStatusView*) { return m_reloading; }

// Answers with the moment of asking; no time of the last update is stored.
std::time_t KXTableView::pullStatusViewDataSourceLastUpdated(PullStatusView*) { return std::time(nullptr); }
