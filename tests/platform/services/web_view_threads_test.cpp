// The web view against peers/' pages over loopback: the delegate hears every
// navigation in order.

#include "platform/services/Outbox.h"
#include "platform/services/UIWebView.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "tests/platform/services/PeersServicesFixture.h"

#include <vector>

namespace {

// Turns each delegate call into a string, so that one vector comparison checks the order, the
// number and the arguments of the calls together.
struct WebRecorder : UIWebViewDelegate {
    std::vector<std::string> events;
    // The answer given to every should-start question; a test sets it to false to refuse a load.
    bool allow = true;
    bool webView_shouldStartLoadWithRequest_navigationType(UIWebView*, const NSURLRequest& request,
                                                           UIWebViewNavigationType type) override
    {
        events.push_back("should " + request.URL + " " + std::to_string(static_cast<int>(type)));
        return allow;
    }
    void webViewDidStartLoad(UIWebView*) override { events.push_back("start"); }
    void webViewDidFinishLoad(UIWebView*) override { events.push_back("finish"); }
    void webView_didFailLoadWithError(UIWebView*, const ServiceError& error) override
    {
        events.push_back("fail " + std::to_string(error.code));
    }
    // Looks only at the last event, so the events of an earlier load would count as the end of a
    // new one unless they are cleared first. An empty list has not ended.
    bool ended() const { return !events.empty() && (events.back() == "finish" || events.back().rfind("fail", 0) == 0); }
};

constexpr int kOther = static_cast<int>(UIWebViewNavigationType::Other);
constexpr int kLink = static_cast<int>(UIWebViewNavigationType::LinkClicked);
constexpr int kBack = static_cast<int>(UIWebViewNavigationType::BackForward);

// Puts a web view with the recorder as its delegate into the fixture's window. The test owns the
// recorder and reads it after driving the main loop.
class WebViewTest : public PeersServicesTest {
protected:
    WebViewTest()
    {
        web = alloc<UIWebView>();
        web->initWithFrame(CGRectMake(0, 0, 320, 416));
        web->setTransport(transport);
        web->setDelegate(recorder);
        web->setScalesPageToFit(true);
        window->addSubview(web);
    }
    std::string page(const std::string& name) { return server->baseUrl() + "/pages/" + name; }
    void load(const std::string& url,
              NSURLRequestCachePolicy policy = NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData)
    {
        // Cleared before the request, because the should event can be recorded inside loadRequest
        // and because waitForEnd would otherwise stop at once on the previous finish.
        recorder->events.clear();
        web->loadRequest(NSURLRequest::requestWithURL_cachePolicy_timeoutInterval(url, policy, 30));
    }
    bool waitForEnd()
    {
        // Runs the main loop until the load has finished or failed; the limit of 20 turns a load
        // that never ends into a false result, which the tests assert on.
        return main.loop.runUntil([&] { return recorder->ended(); }, 20);
    }

    std::shared_ptr<UIWebView> web;
    std::shared_ptr<WebRecorder> recorder = std::make_shared<WebRecorder>();
};

TEST_F(WebViewTest, APageLoadsAndShowsItsBlocks)
{
    load(page("about.html"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(
        recorder->events,
        (std::vector<std::string>{"should " + page("about.html") + " " + std::to_string(kOther), "start", "finish"}));
    EXPECT_EQ(web->page().title, "关于我们 - 中国茶叶商贸网");
    ASSERT_GE(web->page().blocks.size(), 3u);
    EXPECT_EQ(web->page().blocks[0].text, "中国茶叶商贸网");
    EXPECT_TRUE(web->page().blocks[0].bold);
    EXPECT_EQ(web->page().blocks[0].fontSize, 24);
    EXPECT_EQ(web->page().blocks[1].text, "关于我们");
    // Checked from the back, since only a minimum of three blocks is required above.
    EXPECT_EQ(web->page().blocks.back().text, "好茶好器，尽在茶商网。");
    EXPECT_EQ(web->currentURL(), page("about.html"));
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, AFailingPageReportsFailureAndAnErrorPageStillFinishes)
{
    // The failure comes after the load has begun, so the order is should, start, fail.
    answerWith("/pages/broken.html", peers::FaultKind::Drop);
    load(page("broken.html"));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(recorder->events.size(), 3u);
    EXPECT_EQ(recorder->events[1], "start");
    // Finding the text at position 0 means the event begins with it. The minus sign is part of the
    // check: the code must be negative, but its exact value is left open.
    EXPECT_EQ(recorder->events[2].rfind("fail -", 0), 0u) << recorder->events[2];

    load(page("missing.html"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(recorder->events.back(), "finish") << "a 404 answer is a page";
}

TEST_F(WebViewTest, OnlyHttpAndHttpsAreLoaded)
{
    // The delegate is asked first and then told of the failure. There is no start between the two,
    // because the scheme is refused before loading begins.
    for (const char* url : {"ftp://127.0.0.1/file", "javascript:alert(1)", "file:///etc/passwd"}) {
        load(url);
        main.loop.runUntilIdle();
        EXPECT_EQ(recorder->events,
                  (std::vector<std::string>{std::string("should ") + url + " " + std::to_string(kOther),
                                            "fail " + std::to_string(NSURLErrorUnsupportedURL)}))
            << url;
    }
    load("tel:0571-88886666");
    // The one event is the should question; neither start nor fail follows when the URL is handed
    // on.
    EXPECT_EQ(recorder->events.size(), 1u) << "the telephone takes it, the page stays";
    EXPECT_EQ(outbox::entries("call").size(), 1u);

    // Here not even the should question is asked, so the list stays as load cleared it.
    load("");
    EXPECT_TRUE(recorder->events.empty()) << "no URL, no load";
    recorder->allow = false;
    load(page("about.html"));
    // The condition is never true, so the loop runs for the whole 0.2 and a load started in spite
    // of the refusal would have time to show itself.
    main.loop.runUntil([] { return false; }, 0.2);
    EXPECT_EQ(recorder->events.size(), 1u) << "the delegate said no";
    // Still empty at the end, since none of the loads in this test became a page.
    EXPECT_TRUE(web->currentURL().empty());
}

TEST_F(WebViewTest, ATappedLinkGoesThroughTheDelegateAndBackComesBack)
{
    // This page is loaded first to give goBack somewhere to return to.
    load(page("first.html"));
    ASSERT_TRUE(waitForEnd());
    recorder->events.clear();
    // Loading from a string does not ask the delegate, so only start and finish are expected. The
    // base URL is what turns the relative about.html into the full URL that the tapped link
    // requests below.
    web->loadHTMLString_baseURL(
        "<html><body><p>茶叶</p><p>Read <a href=\"about.html\">关于我们</a> now</p></body></html>", page("index.html"));
    main.loop.runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"start", "finish"}));
    auto links = web->visibleLinks();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].second, "about.html");

    recorder->events.clear();
    CGRect frame = links[0].first;
    // The link's rectangle comes from the view itself, and the point lies 4 in from its left edge
    // at half its height, so the test does not depend on where the text is laid out.
    ASSERT_TRUE(web->tapAtPoint({frame.origin.x + 4, frame.origin.y + frame.size.height / 2}));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(
        recorder->events,
        (std::vector<std::string>{"should " + page("about.html") + " " + std::to_string(kLink), "start", "finish"}));
    // A point with no link under it reports false.
    EXPECT_FALSE(web->tapAtPoint({1, 400}));

    ASSERT_TRUE(web->canGoBack());
    recorder->events.clear();
    web->goBack();
    ASSERT_TRUE(waitForEnd());
    // Back leads from about.html to first.html and passes over the page made from the string,
    // which was shown between them.
    EXPECT_EQ(recorder->events[0], "should " + page("first.html") + " " + std::to_string(kBack));
    EXPECT_EQ(web->currentURL(), page("first.html"));
    EXPECT_TRUE(web->canGoForward());
}

TEST_F(WebViewTest, StopLoadingEndsTheLoadAsCancelled)
{
    // The server holds its answer back, so the load is surely still running when it is stopped.
    answerWith("/pages/slow.html", peers::FaultKind::Stall);
    load(page("slow.html"));
    EXPECT_TRUE(web->isLoading());
    web->stopLoading();
    // Read without turning the loop: the cancel is reported inside stopLoading.
    EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(NSURLErrorCancelled));
    // Lets the late answer go out now. The wait after it gives that answer time to arrive, and it
    // must not add a finish to should, start and fail.
    server->releaseStalled();
    main.loop.runUntil([] { return false; }, 0.3);
    EXPECT_EQ(recorder->events.size(), 3u) << "nothing after the cancel";
    EXPECT_FALSE(web->isLoading());
}

TEST_F(WebViewTest, AFieldThatHeldTheKeyboardTakesItAlongWhenItsPageGoes)
{
    recorder->events.clear();
    web->loadHTMLString_baseURL("<html><body><form action=\"/go\"><input type=\"text\" name=\"userId\">"
                                "<input type=\"submit\" value=\"登录\"></form></body></html>",
                                page("form.html"));
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(web->formFields().size(), 1u);
    // This shared pointer keeps the field alive after the page has dropped it, so its responder
    // state can still be asked for below.
    auto field = web->formFields()[0];
    ASSERT_TRUE(field->becomeFirstResponder());
    ASSERT_TRUE(UIKeyboard::sharedKeyboard().isVisible());

    // The next page has no fields: no field is left holding the keyboard.
    load(page("about.html"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(web->formFields().empty());
    EXPECT_FALSE(field->isFirstResponder());
    // The keyboard gets time to go away before its visibility is checked; the responder state
    // above is checked without this wait.
    main.loop.runUntil([] { return false; }, 0.5);
    EXPECT_FALSE(UIKeyboard::sharedKeyboard().isVisible());
}

}  // namespace
