#include "app/TabScreens.h"

#include "app/PlainTabs.h"
#include "app/SplashView.h"
#include "platform/uikit/Alloc.h"
#include "screens/catalogue/CategoryViewController.h"
#include "screens/catalogue/CategoryViewController_Shop.h"
#include "screens/catalogue/InformationViewController_Shop.h"
#include "screens/catalogue/ShopsViewController.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "screens/home/HomepageViewController.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/location/LBSViewController_Shop.h"
#include "screens/member/MoreViewController_Shop.h"
#include "screens/member/UserViewController_Shop.h"
#include "screens/pages/DetailViewController.h"
#include "screens/pages/MemberGate.h"
#include "screens/pages/ShopViewController.h"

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

}  // namespace

void registerTabScreens()
{
    // In tab order: home, category, nearby, shops, news, more.
    SplashView::setTabScreenMakers({maker<HomepageViewController_Shop_Template2>(), maker<CategoryViewController_Shop>(),
                                    maker<LBSViewController_Shop>(), maker<ShopsViewController_Shop>(),
                                    maker<InformationViewController_Shop>(), maker<MoreViewController_Shop>()});
    // The plain tab shell's roots (the other tabs register theirs beside this one).
    plain_tabs::setTabRootMaker(plain_tabs::kHomeTab, [] {
        auto home = alloc<HomepageViewController>();
        home->init();
        home->setShouldShowLoginButton(true);
        return std::static_pointer_cast<UIViewController>(home);
    });
    // The plain tab shell's catalogue tabs.
    plain_tabs::setTabRootMaker(plain_tabs::kCategoryTab, maker<CategoryViewController>());
    plain_tabs::setTabRootMaker(plain_tabs::kShopsTab, maker<ShopsViewController>());
    // The plain item and shop pages that the plain screens open.
    plain_pages::setItemPageMaker([](int detailType, const Value& record) {
        auto page = alloc<DetailViewController>();
        page->initWithType_detail(detailType, record);
        return std::static_pointer_cast<UIViewController>(page);
    });
    plain_pages::setShopPageMaker([](const Value& shop) {
        auto page = alloc<ShopViewController>();
        page->initWithShop(shop);
        return std::static_pointer_cast<UIViewController>(page);
    });
    // The gates of the pages push the member centre, set to go back after the log-in.
    member_gate::setLogInScreenMaker([] {
        auto centre = alloc<UserViewController_Shop>();
        centre->init();
        centre->setWillGoToCenter(false);
        return std::static_pointer_cast<UIViewController>(centre);
    });
}
