#pragma once
// The whole client against peers/, driven on the category tab: its root screen, the list it
// pushed, the page on top, what the portal received, and screenshots.
#include "platform/foundation/Settings.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/catalogue/CategoryViewController_Shop.h"
#include "screens/catalogue/SupplyViewController_Shop.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "tests/app/OnlineShellFixture.h"

#include <string>
#include <vector>

class CatalogueTest : public OnlineShellTest {
protected:
    using Category = CategoryViewController_Shop;
    using Supply = SupplyViewController_Shop;

    // Peers up, the client launched with its menus, the cover gone, the category tab in front.
    void openCategoryTab()
    {
        launchOnline();
        tapTab(1);
        driver.settle(2);
        seen = lastSeq();
    }

    std::shared_ptr<Category> category() const { return root<Category>(1); }
    std::shared_ptr<UINavigationController> nav() const { return app->splashMenu()->controllers()[1]; }
    std::vector<std::shared_ptr<UIViewController>> stack() const { return nav()->viewControllers(); }
    template <class T> std::shared_ptr<T> top() const
    {
        return std::dynamic_pointer_cast<T>(nav()->viewControllers().back());
    }
    std::shared_ptr<Supply> list() const { return top<Supply>(); }

    // Lets pushes, pops and slides finish.
    void settleAnimations() { driver.advance(1); }
    bool tapText(const std::string& text)
    {
        const bool tapped = driver.tap(host::ViewQuery::withText(text));
        driver.advance(0.5);
        return tapped;
    }
    // Until the list on top shows `rows` rows and its overlays are gone.
    bool waitForRows(std::size_t rows)
    {
        return driver.waitFor([&] {
            auto l = list();
            return l && l->dataSourceForTable().size() == rows;
        });
    }

    std::string stripY() const { return std::to_string(int(app->splashMenu()->frame().origin.y)); }

    long long lastSeq() const
    {
        auto all = server->requests().since(0);
        return all.empty() ? 0 : all.back().seq;
    }
    // The portal requests of one operation that arrived since the last call, in order.
    std::vector<peers::RecordedRequest> newRequests(const std::string& operate)
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : server->requests().since(seen)) {
            seen = r.seq;
            if (r.operate == operate)
                out.push_back(r);
        }
        return out;
    }
    // The common keys every operation of these screens starts with, then its own.
    static Value expectedArgs(std::initializer_list<std::pair<const char*, Value>> own)
    {
        Value args = {{"AccountID", "450"}, {"keycode", settings::keycode()}, {"ver", "2.0.2"}, {"os", "ios"}};
        for (const auto& [k, v] : own)
            args[k] = v;
        return args;
    }

    long long seen = 0;
};
