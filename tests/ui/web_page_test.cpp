/*
 * Opens web pages in a navigation controller against a local test server and checks the address
 * loaded, the spinner, the requests the server saw and the way back. The fixture's open() creates
 * a page, attaches a delegate that counts pops, pushes it and lets a second pass, so each test
 * starts from a page already on screen. Loading runs through the main loop, and tests that need
 * its end wait there until the web view is idle. In directions mode the website text is a
 * destination, and the page loads a route once a position is known.
 */
#include "tests/ui/pages/PagePeers.h"

#include "platform/services/CLLocationManager.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "ui/WebViewController.h"

#include <cstdlib>

namespace {

TEST(WebPageAddress, OnlyAddressesWithoutASchemeGetTheHttpPrefix)
{
    struct Case {
        const char* given;
        const char* loaded;
    } cases[] = {
        {"www.a.cn", "http://www.a.cn"},
        {"  www.a.cn/p?q=1 \n", "http://www.a.cn/p?q=1"},
        {"www.a.cn:8080/x", "http://www.a.cn:8080/x"},
        {"http://www.a.cn", "http://www.a.cn"},
        {"https://www.a.cn/s", "https://www.a.cn/s"},
        {"javascript:alert(1)", "javascript:alert(1)"},
        {"tel:10086", "tel:10086"},
        {"localhost:8080/a", "http://localhost:8080/a"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WebViewController::addressForWebsite(c.given), c.loaded) << c.given;
}

// Counts the calls, so that a test can tell one notice from none or two.
struct PopLog : WebViewControllerDelegate {
    int popped = 0;
    void webViewControllerWillBePopped(WebViewController*) override { ++popped; }
};

class WebPageTest : public PagePeers {
protected:
    // The delegate is set before the push, so no notice can be missed. The second that passes
    // afterwards gives the animated push time to end; a load begun by the page may run on
    // meanwhile.
    std::shared_ptr<WebViewController> open(const std::string& website, bool pathable = false)
    {
        auto page = alloc<WebViewController>();
        page->initWithTitle_website_pathable("关于我们", website, pathable);
        page->setDelegate(log);
        nav->pushViewController_animated(page, true);
        advance(1);
        return page;
    }
    // Picks from the server's whole log. rfind with start 0 can match at position 0 alone, which
    // makes it a test for paths that begin with the prefix.
    std::vector<peers::RecordedRequest> pageRequests(const std::string& prefix) const
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : server->requests().since(0))
            if (r.path.rfind(prefix, 0) == 0)
                out.push_back(r);
        return out;
    }
    std::shared_ptr<PopLog> log = std::make_shared<PopLog>();
};

TEST_F(WebPageTest, LoadsTheTrimmedPageWithTheSpinnerWhileLoading)
{
    // Held back long enough that the page is still loading when it has been pushed, on a loaded machine too.
    addFault(peers::FaultKind::Normal, "/pages/*", 0, 1000);
    auto page = open("  " + server->baseUrl() + "/pages/missing.html\n");
    EXPECT_EQ(page->navigationItem()->title(), "关于我们");
    EXPECT_TRUE(page->indicatorView()->isAnimating());
    EXPECT_DOUBLE_EQ(page->indicatorView()->alpha(), 1);
    // The wait ends when the web view stops loading; running the loop until idle then handles what
    // is still queued before the spinner is read.
    ASSERT_TRUE(main.loop.runUntil([&] { return !page->webView()->isLoading(); }));
    main.loop.runUntilIdle();
    EXPECT_FALSE(page->indicatorView()->isAnimating());
    EXPECT_DOUBLE_EQ(page->indicatorView()->alpha(), 0);
    EXPECT_EQ(page->webView()->currentURL(), server->baseUrl() + "/pages/missing.html");
}

TEST_F(WebPageTest, OtherSchemesNeverLoadAPage)
{
    std::string dialled;
    // Returning true reports the address as handled; the test keeps it to see that the page passed
    // it on unchanged.
    UIApplication::sharedApplication()->setURLHandlerForScheme("tel", [&](const std::string& url) {
        dialled = url;
        return true;
    });
    auto tel = open("tel:10086");
    EXPECT_EQ(dialled, "tel:10086");
    EXPECT_FALSE(tel->webView()->isLoading());
    EXPECT_DOUBLE_EQ(tel->indicatorView()->alpha(), 0);
    // Leaves the first page and lets the pop finish before the next one is pushed.
    tel->back();
    advance(1);
    auto script = open("javascript:alert(1)");
    main.loop.runUntilIdle();
    EXPECT_FALSE(script->webView()->isLoading());
    EXPECT_DOUBLE_EQ(script->indicatorView()->alpha(), 0);
    // Covers both pages at once: the log is read from its start, so one request from either would
    // fail here.
    EXPECT_TRUE(server->requests().since(0).empty());
}

TEST_F(WebPageTest, BackDuringALoadPopsAtOnceAndTellsTheOpener)
{
    peers::Fault stall;
    stall.target = "/pages/*";
    stall.kind = peers::FaultKind::Stall;
    stall.delayMs = 5000;
    server->faults().add(stall);
    auto page = open(server->baseUrl() + "/pages/missing.html");
    // Without a load in progress, the checks after back() would prove nothing.
    ASSERT_TRUE(page->webView()->isLoading());
    page->back();
    // Read before any time passes: the opener is told within back() itself, and the load has ended
    // by then too.
    EXPECT_EQ(log->popped, 1);
    EXPECT_FALSE(page->webView()->isLoading());
    EXPECT_DOUBLE_EQ(page->indicatorView()->alpha(), 0);
    advance(1);
    // After the animation only the controller's first page is left.
    EXPECT_EQ(nav->viewControllers().size(), 1u);
}

TEST_F(WebPageTest, DirectionsModeLoadsTheRouteOnceFromTheFirstFix)
{
    // The position known at the start differs from both fixes played later, so the route shows
    // which one was used.
    locationDevice::setPosition({31.2304, 121.4737});
    auto page = open(" 杭州 西湖&龙井 ", true);
    // Blanks around the destination are cut and the one inside stays.
    EXPECT_EQ(page->website(), "杭州 西湖&龙井");
    // Two more fixes follow, and the three seconds give both time to arrive; still, exactly one
    // route request may reach the server.
    locationDevice::playFixes({{31.3, 121.5}, {31.4, 121.6}}, 1);
    advance(3);
    ASSERT_TRUE(main.loop.runUntil([&] { return !page->webView()->isLoading(); }));
    auto routes = pageRequests("/maps");
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(page->webView()->currentURL(), WebViewController::directionsURL(31.2304f, 121.4737f, "杭州 西湖&龙井"));
    // The "&" must be escaped in the address, or the server would end the value at "西湖".
    EXPECT_EQ(routes[0].query.value("daddr", ""), "杭州 西湖&龙井");
    // Coordinates travel as floats: the nearest float to 121.4737 prints as 121.473701 with six
    // decimals.
    EXPECT_EQ(routes[0].query.value("saddr", ""), "31.230400,121.473701");
    // Once the route is chosen, no further positions are asked for.
    EXPECT_FALSE(page->locationManager()->isUpdating());
}

}  // namespace
