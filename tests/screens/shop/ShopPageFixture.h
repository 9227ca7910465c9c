#pragma once
// The whole client against peers/, opened on a shop page from the home tab's recommended shops,
// with helpers for the shop and comment pages: the pages on the home tab's stack, the portal
// requests one operation received, a member logged in, and taps on the views a person sees.
#include "../home/HomeTabFixture.h"
#include "platform/foundation/Log.h"
#include "tests/app/NewRequests.h"
#include "tests/app/ScreenTaps.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITableView.h"
#include "screens/pages/CommentsViewController_Shop.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/member/UserViewController_Shop.h"
#include "screens/pages/ShopViewController_Shop.h"

#include <string>
#include <vector>

class ShopPageTest : public HomeTabTest {
protected:
    ShopPageTest() { logging::setMinimumLevel(LogLevel::Warning); }
    ~ShopPageTest() override { logging::setMinimumLevel(LogLevel::Debug); }

    // Launches against peers and waits for the home tab's shops.
    void launchHome()
    {
        if (!server)
            startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        ASSERT_TRUE(waitForHome());
        fadeCover();
    }

    std::vector<std::shared_ptr<UIViewController>> stack() const { return navtest::stackOf(*home()); }
    template <class T> std::shared_ptr<T> top() const
    {
        auto s = stack();
        return s.empty() ? nullptr : std::dynamic_pointer_cast<T>(s.back());
    }

    // Scrolls the home tab down to its recommended shops, taps the first and waits for its page.
    std::shared_ptr<ShopViewController_Shop> openFirstShop()
    {
        const auto& tile = *home()->shopTiles()[0];
        host::ScriptedDriver::DragOptions slow;
        slow.fling = false;
        for (int i = 0; i < 10 && host::ScriptedDriver::centerOnScreen(tile).y > 400; ++i) {
            driver.drag(CGPointMake(160, 380), 0, -250, slow);
            driver.advance(1);
        }
        driver.tap(host::ScriptedDriver::centerOnScreen(tile));
        driver.advance(1);
        auto page = top<ShopViewController_Shop>();
        if (page)
            waitForReplies(*page);
        return page;
    }

    // Until every request of the page's request centre has been answered and handled.
    bool waitForReplies(const KXViewController& page)
    {
        auto queue = page.dataCenter()->networkQueue();
        return driver.waitFor([queue] { return queue->runningCount() == 0 && queue->waitingCount() == 0; }, 30);
    }

    // Taps a segment by its caption and waits for its first page.
    bool tapSegment(const std::string& caption)
    {
        if (!driver.tap(host::ViewQuery::withText(caption)))
            return false;
        auto page = top<ShopViewController_Shop>();
        if (!page || !waitForReplies(*page))
            return false;
        driver.advance(0.5);
        return true;
    }

    void tapView(const UIView& view)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(view));
        driver.advance(0.5);
    }

    // Taps the visible row `row` of a table.
    bool tapRow(UITableView& table, long row) { return screen_taps::tapRow(driver, table, row, 0.5); }

    // The demo member of peers, logged in as the member centre would leave it.
    void logInDemoMember() { app->setShop({{"userId", "1"}, {"shopId", "0"}, {"username", "13800138000"}}); }

    // The portal requests for one operation since the last call for it.
    std::vector<peers::RecordedRequest> newRequestsFor(const std::string& operate)
    {
        return m_new.since(*server, operate);
    }
    static std::string arg(const peers::RecordedRequest& r, const char* key) { return NewRequests::arg(r, key); }

    // Pushes the comment page of an item as the item page's comments button does.
    std::shared_ptr<CommentsViewController_Shop> openComments(int type, const Value& item)
    {
        auto page = alloc<CommentsViewController_Shop>();
        page->initWithCommentType_detail(type, item);
        home()->navigationController()->pushViewController_animated(page, true);
        driver.advance(1);
        waitForReplies(*page);
        driver.advance(0.5);
        return page;
    }

    // Types into the comment bar (tapping its field first) and taps send.
    void typeComment(CommentsViewController_Shop& page, const std::string& text)
    {
        tapView(*page.growingTextView()->textView());
        driver.type(text);
        driver.advance(0.5);
    }
    void tapSend(CommentsViewController_Shop& page)
    {
        tapView(*page.growingTextView()->viewWithTag(KXGrowingTextView::kSendButtonTag));
    }
    // Until the posting ends: the look-up, the post and the reload.
    bool waitForPost(CommentsViewController_Shop& page, std::size_t posts)
    {
        return driver.waitFor([&] { return requestsFor("submitcomments").size() >= posts && !page.request(); }, 30) &&
            waitForReplies(page);
    }

private:
    NewRequests m_new;
};
