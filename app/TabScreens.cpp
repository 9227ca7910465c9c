#include "app/TabScreens.h"

#include "app/SplashView.h"
#include "platform/uikit/Alloc.h"
#include "screens/catalogue/CategoryViewController_Shop.h"
#include "screens/commerce/FavorateViewController_Shop.h"
#include "screens/commerce/PaywayViewController.h"
#include "screens/commerce/PropertyViewController.h"
#include "screens/catalogue/InformationViewController_Shop.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "screens/home/HomepageViewController_Professional.h"
#include "screens/home/HomepageViewController_Shop.h"
#include "screens/home/HomepageViewController_Shop_Template1.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/location/LBSViewController_Shop.h"
#include "screens/member/MoreViewController_Shop.h"
#include "screens/member/UserViewController_Shop.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/MemberGate.h"

namespace {

template <class T>
SplashView::TabScreenMaker maker()
{
    return [] {
        auto screen = alloc<T>();
        screen->init();
        return std::static_pointer_cast<UIViewController>(screen);
    };
}

// Tab 0's screen by the setting home_template, read when the strip makes its screens; the home tab
// itself when the setting is unset or unknown.
SplashView::TabScreenMaker homeTemplateMaker()
{
    return [] {
        const std::string name = settings::text("home_template");
        if (name == "no_labels")
            return maker<HomepageViewController_Shop>()();
        if (name == "template1")
            return maker<HomepageViewController_Shop_Template1>()();
        if (name == "professional")
            return maker<HomepageViewController_Professional>()();
        if (!name.empty() && name != "template2")
            logging::warning("home_template \"%@\" is none of template2, no_labels, template1, professional: "
                             "the home tab stays template2",
                             name);
        return maker<HomepageViewController_Shop_Template2>()();
    };
}

}  // namespace

void registerTabScreens()
{
    // In tab order: home, category, nearby, shops, news, more.
    SplashView::setTabScreenMakers({homeTemplateMaker(), maker<CategoryViewController_Shop>(),
                                    maker<LBSViewController_Shop>(), maker<ShopsViewController_Shop>(),
                                    maker<InformationViewController_Shop>(), maker<MoreViewController_Shop>()});
    // The gates of the pages push the member centre, set to go back after the log-in.
    member_gate::setLogInScreenMaker([] {
        auto centre = alloc<UserViewController_Shop>();
        centre->init();
        centre->setWillGoToCenter(false);
        return std::static_pointer_cast<UIViewController>(centre);
    });
    // The item page's buy-now and add-to-cart buttons open the buying road.
    DetailViewController_Shop::setPropertyScreenMaker([](const Value& product, bool payImmediately) {
        auto screen = alloc<PropertyViewController>();
        screen->initWithProduct(product);
        screen->setPayImmediately(payImmediately);
        return std::static_pointer_cast<UIViewController>(screen);
    });
    // The member's lists: favourites, orders and the cart, from the member centre's rows and from
    // the pay-way screen's "查看订单".
    auto listMaker = [](long long userId, int favorateType) {
        auto list = alloc<FavorateViewController_Shop>();
        list->initWithUserId_favorateType(userId, favorateType);
        return list;
    };
    UserViewController_Shop::setListPageMaker(
        [listMaker](long long userId, int favorateType) { return std::static_pointer_cast<KXViewController>(listMaker(userId, favorateType)); });
    PaywayViewController::setOrderListMaker(
        [listMaker](long long userId, int favorateType) { return std::static_pointer_cast<UIViewController>(listMaker(userId, favorateType)); });
}
