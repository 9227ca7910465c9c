#pragma once
// How a person finds out that a paged list, or a list search, gets over a page it could not have:
// the page fails on its way or the portal refuses it; the spinner or footer closes and a notice
// says so; nothing is asked again until the user's next drag (counted in peers' request log while
// the list springs back and the notice fades); the next pull (or search) asks again, and once
// the portal answers, its rows arrive. Every paged list of both families runs these cases from
// its own screen tests, with its own way of getting there.
#include "peers/PeersServer.h"
#include "platform/host/ScriptedDriver.h"
#include "screens/catalogue/ListSearch.h"
#include "ui/KXTableView.h"
#include "ui/KXViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace paged_list {

enum class Fault { FailedNextPage, FailedFirstPage, RefusedNextPage, RefusedFirstPage };

// In this order a list needs only two pages: each next page is asked after a first page.
inline const std::vector<Fault>& everyFault()
{
    static const std::vector<Fault> all = {Fault::FailedNextPage, Fault::FailedFirstPage, Fault::RefusedNextPage,
                                           Fault::RefusedFirstPage};
    return all;
}
// The lists that come whole (one page, pulled down to refresh).
inline const std::vector<Fault>& firstPageFaults()
{
    static const std::vector<Fault> first = {Fault::FailedFirstPage, Fault::RefusedFirstPage};
    return first;
}

inline bool isNextPage(Fault f) { return f == Fault::FailedNextPage || f == Fault::RefusedNextPage; }
inline peers::FaultKind kindOf(Fault f)
{
    return f == Fault::FailedNextPage || f == Fault::FailedFirstPage ? peers::FaultKind::Drop : peers::FaultKind::Flag0;
}
inline std::string nameOf(Fault f)
{
    switch (f) {
    case Fault::FailedNextPage: return "failed_next_page";
    case Fault::FailedFirstPage: return "failed_first_page";
    case Fault::RefusedNextPage: return "refused_next_page";
    case Fault::RefusedFirstPage: return "refused_first_page";
    }
    return "";
}

// A paged list as the cases see it.
struct List {
    std::string operate;
    // The screen whose overlay says the failure.
    std::function<KXViewController*()> screen;
    std::function<KXTableView*()> table;
    std::function<std::size_t()> rows;
    // The list's page number, where a next page replaces the rows rather than adding to them.
    std::function<int()> page = {};
    // The list has one page only: a next page is asked for and comes back empty.
    bool onePage = false;
};

// A list search as the cases see it: `search` is the search again (the keyword typed into the bar
// and the search key), for a first results page.
struct Search {
    std::function<KXViewController*()> screen;
    std::function<ListSearch*()> list;
    std::function<void()> search;
};

class Walker {
public:
    using Shot = std::function<void(const std::string&)>;
    Walker(host::ScriptedDriver& driver, peers::PeersServer& server, Shot shot)
        : m_driver(driver), m_server(server), m_shot(std::move(shot))
    {
    }

    // Drags the content up to its end and lets it rest there, then once more from there past it
    // far enough for the footer, the finger resting before it lifts. Every pull up starts at the
    // end and goes as far as the one before.
    void pullUp(UIScrollView& table)
    {
        const CGPoint middle = host::ScriptedDriver::centerOnScreen(table);
        for (int i = 0; i < 30; ++i) {
            const double end = table.contentSize().height - table.frame().size.height;
            if (table.contentOffset().y >= end - 0.5)
                break;
            // A little past the end, where the content springs back to it.
            m_driver.drag(middle, 0, -std::min(300.0, end - table.contentOffset().y + 30), still());
            m_driver.advance(0.6);
        }
        m_driver.drag(middle, 0, -170, still());
    }
    // Drags the content to within a few rows of its end, then once from there to a little past
    // it: a search asks for its next results page on the way, once it comes within a few points of
    // the end, and only that last drag comes that near.
    void dragPastTheEnd(UIScrollView& table)
    {
        const CGPoint middle = host::ScriptedDriver::centerOnScreen(table);
        const auto remaining = [&] {
            return table.contentSize().height - table.frame().size.height - table.contentOffset().y;
        };
        for (int i = 0; i < 30 && remaining() > 200; ++i) {
            m_driver.drag(middle, 0, -std::min(300.0, remaining() - 150), still());
            m_driver.advance(0.6);
        }
        // The finger's first points only start the drag: the way is a little longer than the rest.
        m_driver.drag(middle, 0, -(std::max(0.0, remaining()) * 1.2 + 60), still());
    }
    // Drags the content down to its top and lets it rest there, then once more from there past it
    // far enough for the header.
    void pullDown(UIScrollView& table)
    {
        const CGPoint middle = host::ScriptedDriver::centerOnScreen(table);
        for (int i = 0; i < 30 && table.contentOffset().y > 0.5; ++i) {
            m_driver.drag(middle, 0, std::min(300.0, table.contentOffset().y + 30), still());
            m_driver.advance(0.6);
        }
        m_driver.drag(middle, 0, 180, still());
    }

    // One case on a paged list that shows its first page (and, for a next page, has a second).
    void prove(const List& list, Fault fault, const std::string& shotName)
    {
        SCOPED_TRACE(nameOf(fault));
        settle();
        const std::size_t before = list.rows();
        ASSERT_GT(before, 0u) << "the list shows no page to start from";
        addFault(list.operate, kindOf(fault));
        const long long asked = lastSeq();
        pull(list, fault);
        ASSERT_TRUE(untilAsked(list.operate, asked)) << "no request";
        ASSERT_TRUE(m_driver.waitFor([&] { return saysFailed(list.screen()); }, 20)) << "the failure was not said";
        const long long failed = lastSeq();
        m_driver.advance(0.5);
        auto* table = list.table();
        EXPECT_FALSE(table->reloading());
        if (auto header = table->refreshHeaderView()) {
            EXPECT_EQ(header->state(), PullState::Normal);
        }
        if (auto footer = table->loadMoreFooterView()) {
            EXPECT_EQ(footer->state(), PullState::Normal);
        }
        m_shot(shotName);
        // The list springs back and the notice fades, frame by frame: nothing is asked meanwhile.
        for (int i = 0; i < 30; ++i)
            m_driver.advance(0.1);
        EXPECT_EQ(requests(list.operate, failed).size(), 0u);
        EXPECT_FALSE(saysFailed(list.screen()));
        // The next pull asks again, and the portal's rows arrive.
        m_server.faults().clear();
        const std::size_t kept = list.rows();
        const int keptPage = list.page ? list.page() : 0;
        pull(list, fault);
        ASSERT_TRUE(untilAsked(list.operate, failed)) << "no second request";
        settle();
        if (isNextPage(fault) && list.onePage) {
            EXPECT_EQ(list.rows(), kept);
        } else if (isNextPage(fault) && list.page) {
            EXPECT_EQ(list.page(), keptPage + 1);
        } else if (isNextPage(fault)) {
            EXPECT_GT(list.rows(), kept);
        }
        EXPECT_GT(list.rows(), 0u);
        EXPECT_FALSE(list.table()->reloading());
    }

    // One case on a list search that shows a first results page (and, for a next page, has more).
    void prove(const Search& search, Fault fault, const std::string& shotName)
    {
        SCOPED_TRACE(nameOf(fault));
        settle();
        ListSearch& s = *search.list();
        ASSERT_EQ(s.searchState(), ListSearch::kResults);
        const std::size_t before = s.dataSourceForSearching().size();
        ASSERT_GT(before, 0u) << "the search shows no results to start from";
        addFault("searchs", kindOf(fault));
        const long long asked = lastSeq();
        ask(search, fault);
        ASSERT_TRUE(untilAsked("searchs", asked)) << "no request";
        ASSERT_TRUE(m_driver.waitFor([&] { return saysFailed(search.screen()); }, 20)) << "the failure was not said";
        const long long failed = lastSeq();
        m_driver.advance(0.5);
        EXPECT_EQ(s.searchState(), ListSearch::kResults);
        EXPECT_FALSE(hasOverlay(*s.resultsTable()));
        m_shot(shotName);
        for (int i = 0; i < 30; ++i)
            m_driver.advance(0.1);
        EXPECT_EQ(requests("searchs", failed).size(), 0u);
        EXPECT_FALSE(saysFailed(search.screen()));
        m_server.faults().clear();
        const std::size_t kept = s.dataSourceForSearching().size();
        ask(search, fault);
        ASSERT_TRUE(untilAsked("searchs", failed)) << "no second request";
        settle();
        ASSERT_TRUE(m_driver.waitFor([&] { return s.searchState() == ListSearch::kResults; }, 20));
        if (isNextPage(fault))
            EXPECT_GT(s.dataSourceForSearching().size(), kept);
        else
            EXPECT_GT(s.dataSourceForSearching().size(), 0u);
        EXPECT_FALSE(hasOverlay(*s.resultsTable()));
    }

    // Flicks the content up `times` times, as a person scrolls far down a list.
    void flickUp(UIScrollView& table, int times)
    {
        const CGPoint middle = host::ScriptedDriver::centerOnScreen(table);
        for (int i = 0; i < times; ++i) {
            m_driver.drag(middle, 0, -200);
            m_driver.advance(1.5);
            m_driver.settleWithRequests(20, 0.1);
        }
    }
    // The table shows rows, from its first one.
    static bool showsRowsFromTheTop(UITableView& table)
    {
        table.layoutIfNeeded();
        const auto rows = table.indexPathsForVisibleRows();
        return !rows.empty() && rows.front().row == 0 && table.contentOffset().y <= 0;
    }

    // The portal requests of `operate` after request number `seq`.
    std::vector<peers::RecordedRequest> requests(const std::string& operate, long long seq) const
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : m_server.requests().since(seq))
            if (r.operate == operate)
                out.push_back(std::move(r));
        return out;
    }
    long long lastSeq() const
    {
        const auto all = m_server.requests().since(0);
        return all.empty() ? 0 : all.back().seq;
    }
    static bool saysFailed(KXViewController* screen)
    {
        auto hud = screen ? screen->loadingView() : nullptr;
        return hud && hud->isShowing() && hud->labelText() == "加载失败";
    }

private:
    static host::ScriptedDriver::DragOptions still()
    {
        host::ScriptedDriver::DragOptions options;
        options.fling = false;
        return options;
    }
    // Lets the list spring back after the finger lifts, frame by frame, until it has asked for
    // `operate` (after request number `seq`); false when a second of that asks nothing.
    bool untilAsked(const std::string& operate, long long seq)
    {
        for (int frame = 0; frame < 60; ++frame) {
            if (m_driver.waitFor([&] { return !requests(operate, seq).empty(); }, frame == 59 ? 20 : 0.05))
                return true;
            m_driver.advance(1.0 / 60);
        }
        return false;
    }
    void settle()
    {
        m_driver.settleWithRequests(20, 0.2);
        // A notice of an earlier case fades.
        m_driver.advance(2.5);
    }
    void addFault(const std::string& operate, peers::FaultKind kind)
    {
        peers::Fault f;
        f.target = operate;
        f.kind = kind;
        // Until cleared: libcurl sends a request again once when a kept-alive connection drops it.
        f.times = 0;
        m_server.faults().add(f);
    }
    void pull(const List& list, Fault fault)
    {
        if (isNextPage(fault))
            pullUp(*list.table());
        else
            pullDown(*list.table());
    }
    void ask(const Search& search, Fault fault)
    {
        if (isNextPage(fault))
            dragPastTheEnd(*search.list()->resultsTable());
        else
            search.search();
    }
    static bool hasOverlay(UIView& table)
    {
        for (const auto& v : table.subviews())
            if (v->tag() == ProgressHUD::kSearchOverlayTag && !v->isHidden() && v->alpha() > 0.01)
                return true;
        return false;
    }

    host::ScriptedDriver& m_driver;
    peers::PeersServer& m_server;
    Shot m_shot;
};

}  // namespace paged_list
