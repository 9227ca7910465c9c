#pragma once
// The whole client against peers/ (or against nobody), with helpers for the home tab: its screen,
// its offline copies, menus of a test's own, and the state once its three replies are in.
#include "NavigationSupport.h"
#include "app/ClientServices.h"
#include "platform/foundation/Settings.h"
#include "platform/net/HttpRequest.h"
#include "tests/app/OnlineShellFixture.h"

#include <string>

class HomeTabTest : public OnlineShellTest {
protected:
    using Home = HomepageViewController_Shop_Template2;

    std::shared_ptr<Home> home() const { return root<Home>(0); }

    std::string copyPath(const std::string& folder) const { return outtimed() + "/" + folder + "/info"; }
    void writeCopy(const std::string& folder, const Value& info)
    {
        files::makeFolders(outtimed() + "/" + folder);
        ASSERT_TRUE(plist::writeFile(copyPath(folder), info));
    }

    // A menu configuration whose news section has these shortcuts and one news menu item.
    static Value menusWithShortcuts(const Value& shortcuts)
    {
        return {{"news",
                 {{"title", "资讯"},
                  {"id", "50"},
                  {"menus", Value::array({{{"id", "1"}, {"title", "首页"}, {"type", 1}}})},
                  {"shortcuts", shortcuts}}}};
    }
    static Value shortcuts(int n)
    {
        Value list = Value::array();
        for (int i = 0; i < n; ++i)
            list.push_back({{"title", "捷径" + std::to_string(i)}});
        return list;
    }
    static Value shops(std::initializer_list<const char*> levels)
    {
        Value list = Value::array();
        int i = 0;
        for (const char* level : levels)
            list.push_back({{"shopId", std::to_string(900 + i)},
                            {"name", "离线商铺" + std::to_string(i++)},
                            {"logoImageUrl", ""},
                            {"levelid", level}});
        return list;
    }
    static Value adverts(int top, int bottom)
    {
        Value list = {{"top", Value::array()}, {"bottom", Value::array()}};
        for (int i = 0; i < top; ++i)
            list["top"].push_back({{"imageUrl", "http://127.0.0.1:9/copy-top-" + std::to_string(i) + ".png"},
                                   {"url", ""},
                                   {"title", "copy"}});
        for (int i = 0; i < bottom; ++i)
            list["bottom"].push_back({{"imageUrl", "http://127.0.0.1:9/copy-bottom-" + std::to_string(i) + ".png"},
                                      {"url", ""},
                                      {"title", "copy"}});
        return list;
    }

    // The client with no server, the menus and copies from disk.
    void launchOffline(const Value& menus)
    {
        writeMenuCopy(menus);
        if (!server)
            peersDown();
        UIApplication::sharedApplication()->resetForTesting();
        launch();
        ASSERT_TRUE(waitForMenus());
    }
    // The client against peers/: menus and the home tab's answers in, the launch image gone.
    void launchAgainstPeers()
    {
        startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        ASSERT_TRUE(waitForHome());
        fadeCover();
    }
    // Until every request of the home screen has come back (each sets or fails once).
    bool settleHome() { return driver.settle(10, 0.3); }

    // Once adverts, shops and news from peers are all shown.
    bool waitForHome()
    {
        const bool shown = driver.waitFor(
            [&] {
                auto h = home();
                return h && h->images().size() == 4 && !h->shopTiles().empty() && !h->dataSourceForTable().empty();
            },
            20);
        // What was still missing, for a launch that never finished.
        if (!shown) {
            auto h = home();
            ADD_FAILURE() << "home " << (h ? "shown" : "missing") << ", adverts " << (h ? h->images().size() : 0)
                          << " of 4, shop tiles " << (h ? h->shopTiles().size() : 0) << ", news rows "
                          << (h ? h->dataSourceForTable().size() : 0) << ", requests unfinished "
                          << HttpRequest::unfinishedCount();
        }
        return shown;
    }

    // The operations the portal received since the last call, in order.
    std::vector<peers::RecordedRequest> portalRequests()
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : server->requests().since(m_seenRequests)) {
            m_seenRequests = r.seq;
            if (r.service == "portal")
                out.push_back(r);
        }
        return out;
    }

    std::string stripFrameY() const { return std::to_string(int(app->splashMenu()->frame().origin.y)); }

private:
    long long m_seenRequests = 0;
};
