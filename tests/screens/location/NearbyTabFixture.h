#pragma once
// The whole client against peers/ with the device at a position of the test's choosing, and what
// a person does with the nearby tab: its city button, its categories, the nearby-shop list.
#include "app/ClientServices.h"
#include "platform/foundation/Settings.h"
#include "platform/services/CLLocationManager.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/location/LBSShopViewController_Shop.h"
#include "tests/app/OnlineShellFixture.h"

#include <filesystem>
#include <string>

// A request argument as the server logged it: a text as it is, anything else as its description.
inline std::string text(const Value& v) { return v.is_string() ? v.get<std::string>() : value::description(v); }

class NearbyTabTest : public OnlineShellTest {
protected:
    using Tab = LBSViewController_Shop;
    using List = LBSShopViewController_Shop;

    // West Lake in Hangzhou, Tian'anmen in Beijing, Lhasa (no shops), the Yellow Sea (no city).
    static constexpr CLLocationCoordinate2D kHangzhou{30.2741, 120.1551};
    static constexpr CLLocationCoordinate2D kBeijing{39.9042, 116.4074};
    static constexpr CLLocationCoordinate2D kLhasa{29.6525, 91.1721};
    static constexpr CLLocationCoordinate2D kSea{35.0, 123.5};

    NearbyTabTest() { locationDevice::reset(); }
    ~NearbyTabTest() override { locationDevice::reset(); }

    // The nearby tab's root and navigation controller (the plain shell's tests have their own).
    virtual std::shared_ptr<Tab> tab() const { return root<Tab>(2); }
    virtual std::shared_ptr<UINavigationController> nav() const { return app->splashMenu()->controllers()[2]; }
    // The launch cover gone, the nearby tab tapped.
    virtual void showNearbyTab()
    {
        fadeCover();
        tapTab(2);
    }
    std::shared_ptr<UIViewController> top() const { return nav()->viewControllers().back(); }
    std::shared_ptr<List> list() const { return std::dynamic_pointer_cast<List>(top()); }

    // Launches at `position` (nothing: location services off) and shows the nearby tab.
    void launchAt(std::optional<CLLocationCoordinate2D> position)
    {
        if (position)
            locationDevice::setPosition(*position);
        else
            locationDevice::setServicesEnabled(false);
        if (!server)
            startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        showNearbyTab();
        driver.advance(1);
    }
    bool waitForCity(const std::string& name)
    {
        return driver.waitFor([&] { return tab()->bCitySelect()->currentTitle() == name; }, 20);
    }
    std::string stripFrameY() const { return std::to_string(int(app->splashMenu()->frame().origin.y)); }
    std::string cityTitle() const { return tab()->bCitySelect()->currentTitle(); }
    // Waits until every geocoding and request has come back.
    void settle() { driver.settle(10, 0.3); }

    // A tap on the category row of that name; the list is pushed and its first page arrives.
    bool openCategory(const std::string& name)
    {
        if (!driver.tap(host::ViewQuery::withText(name)))
            return false;
        driver.advance(1);
        return driver.waitFor([&] { return list() && !list()->dataSourceForShops().empty(); }, 20);
    }
    // The shops a list shows, in row order.
    std::vector<Value> rows() const
    {
        std::vector<Value> out;
        const Value& shops = list()->dataSourceForShops();
        for (std::size_t i = 0; shops.contains(std::to_string(i)); ++i)
            out.push_back(shops[std::to_string(i)]);
        return out;
    }

    std::vector<peers::RecordedRequest> newPortalRequests(const std::string& operate)
    {
        std::vector<peers::RecordedRequest> out;
        for (auto& r : server->requests().since(m_seen)) {
            m_seen = r.seq;
            if (r.operate == operate)
                out.push_back(r);
        }
        return out;
    }
    void forgetRequests()
    {
        for (auto& r : server->requests().since(m_seen))
            m_seen = r.seq;
    }

private:
    long long m_seen = 0;
};
