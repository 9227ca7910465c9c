#pragma once
// The whole client against peers/ with the More tab in front: helpers to open its pages, to type
// into the member centre's fields as a person does (tap the field, then type), and to read what
// the portal received.
#include "app/ClientServices.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/member/MessagesViewController_Shop.h"
#include "screens/member/MoreViewController_Shop.h"
#include "screens/member/UsViewController.h"
#include "screens/member/UserViewController_Shop.h"
#include "tests/app/AppShellFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class MemberTest : public AppShellTest {
protected:
    static constexpr int kMoreTab = 5;

    MemberTest()
    {
        settings::reload();
        ClientServices::install(*UIApplication::sharedApplication());
    }

    // peers up, the client launched, the menus in and the cover gone, the More tab in front.
    void launchOnMoreTab()
    {
        if (!server)
            startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        fadeCover();
        tapTab(kMoreTab);
        driver.settle(2);
    }
    // The client started again in the same home, against the same peers (a restart of the client).
    void relaunchOnMoreTab()
    {
        dismissAlerts();
        UIApplication::sharedApplication()->resetForTesting();
        app.reset();
        main.loop.runUntilIdle();
        registerTabScreens();
        ClientServices::install(*UIApplication::sharedApplication());
        launchOnMoreTab();
    }

    std::shared_ptr<MoreViewController_Shop> more() const { return root<MoreViewController_Shop>(kMoreTab); }
    std::shared_ptr<UINavigationController> moreNav() const { return app->splashMenu()->controllers()[kMoreTab]; }
    std::shared_ptr<UIViewController> top() const { return moreNav()->topViewController(); }
    template <class T>
    std::shared_ptr<T> topAs() const
    {
        return std::dynamic_pointer_cast<T>(top());
    }

    // Taps a grid entry of the More tab and lets the push finish.
    void openEntry(int tag)
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(tag)));
        driver.advance(1);
    }
    std::shared_ptr<UserViewController_Shop> openMemberCentre()
    {
        openEntry(MoreViewController_Shop::kMember);
        return topAs<UserViewController_Shop>();
    }
    // The navigation bar's back button of the page on top.
    void tapBack()
    {
        ASSERT_TRUE(driver.back());
        driver.advance(1);
    }

    // Scrolls a row of a list into view and taps it.
    void tapTableRow(UITableView& table, const NSIndexPath& path)
    {
        table.scrollToRowAtIndexPath_atScrollPosition_animated(path, UITableViewScrollPosition::Middle, false);
        driver.advance(0.5);
        auto cell = table.cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        driver.tap(host::ScriptedDriver::centerOnScreen(*cell));
        driver.advance(1);
    }
    // Swipes a row of a list sideways and taps its delete button, which must carry `title`.
    void swipeDeleteRow(UITableView& table, const NSIndexPath& path, const std::string& title)
    {
        auto cell = table.cellForRowAtIndexPath(path);
        ASSERT_TRUE(cell);
        const CGRect f = cell->convertRect_toView(cell->bounds(), nullptr);
        host::ScriptedDriver::DragOptions options;
        options.steps = 5;
        options.seconds = 0.1;
        driver.drag({CGRectGetMaxX(f) - 70, CGRectGetMidY(f)}, -80, 0, options);
        auto button = cell->deleteConfirmationButton();
        if (!button) {
            auto window = UIApplication::sharedApplication()->keyWindow();
            auto hit = window ? window->hitTest_withEvent({CGRectGetMaxX(f) - 70, CGRectGetMidY(f)}, nullptr) : nullptr;
            ADD_FAILURE() << "frame " << f.origin.x << "," << f.origin.y << " " << f.size.width << "x" << f.size.height
                          << " hit " << (hit ? typeid(*hit).name() : "none");
        }
        ASSERT_TRUE(button);
        EXPECT_EQ(button->currentTitle(), title);
        driver.tap(host::ScriptedDriver::centerOnScreen(*button));
        driver.advance(0.5);
    }

    // Taps a field and types into it, replacing what it held.
    void typeInto(const std::shared_ptr<UITextField>& field, const std::string& text)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(*field));
        ASSERT_TRUE(field->isFirstResponder()) << "the field did not take the keyboard";
        while (field->hasText())
            driver.type("\b");
        driver.type(text);
    }
    void tapTag(int tag)
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withTag(tag))) << tag;
        driver.advance(0.5);
    }
    // Fills the log-in form and submits it, then waits for the answer.
    void logIn(const std::shared_ptr<UserViewController_Shop>& centre, const std::string& number,
               const std::string& password)
    {
        typeInto(centre->tfAccount(), number);
        typeInto(centre->tfPassword(), password);
        const auto before = requestsFor("chklogin").size();
        tapTag(UserViewController_Shop::kTagLogin);
        ASSERT_TRUE(waitForRequests("chklogin", before + 1));
        ASSERT_TRUE(waitForAnswer(*centre));
    }
    // Until the page's request has been answered: its overlay shows what came back, or the page
    // has gone back. (The portal hashes passwords, which a slow build feels.)
    bool waitForAnswer(UserViewController_Shop& centre)
    {
        const bool answered = driver.waitFor(
            [&] {
                const std::string text = overlayText(centre);
                return !centre.navigationController() || (text != "正在登录..." && text != "正在提交...");
            },
            30);
        driver.settle(2);
        return answered;
    }
    // The overlay's current text on a screen.
    static std::string overlayText(KXViewController& screen)
    {
        auto hud = screen.loadingView();
        return hud && hud->alpha() > 0 ? hud->labelText() : "";
    }

    std::string stripY() const { return std::to_string(int(app->splashMenu()->frame().origin.y)); }
    std::string home() const { return (m_root / "home").string(); }

    // Every file under the application home whose name or content holds `text`.
    std::vector<std::string> filesHolding(const std::string& text) const
    {
        std::vector<std::string> out;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_root / "home")) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            if (content.find(text) != std::string::npos || entry.path().filename().string().find(text) != std::string::npos)
                out.push_back(entry.path().string());
        }
        return out;
    }

    void screenshot(const std::string& name)
    {
        std::filesystem::create_directories(TP_SCREENSHOT_DIR);
        std::string error;
        ASSERT_TRUE(driver.screenshot(std::string(TP_SCREENSHOT_DIR) + "/" + name, &error)) << error;
    }
};
