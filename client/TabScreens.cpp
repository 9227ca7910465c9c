#include "client/TabScreens.h"

#include "app/PlainTabs.h"
#include "app/SplashView.h"
#include "platform/uikit/Alloc.h"
#include "screens/catalogue/CategoryViewController.h"
#include "screens/catalogue/CategoryViewController_Shop.h"
#include "screens/commerce/FavorateViewController.h"
#include "screens/commerce/FavorateViewController_Shop.h"
#include "screens/commerce/PaywayViewController.h"
#include "screens/commerce/PropertyViewController.h"
#include "screens/catalogue/InformationViewController_Shop.h"
#include "screens/catalogue/ShopsViewController.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "screens/home/HomepageViewController.h"
#include "screens/home/HomepageViewController_Professional.h"
#include "screens/home/HomepageViewController_Shop.h"
#include "screens/home/HomepageViewController_Shop_Template1.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/location/LBSViewController.h"
#include "screens/location/LBSViewController_Shop.h"
#include "screens/member/MoreViewController.h"
#include "screens/member/MoreViewController_Shop.h"
#include "screens/member/UserViewController.h"
#include "screens/member/UserViewController_Shop.h"
#include "screens/member/ShareViewController.h"
#include "screens/member/SuggestViewController.h"
#include "screens/member/SuggestViewController_Shop.h"
#include "screens/member/WeiboViewController.h"
#include "screens/pages/DetailViewController.h"
#include "screens/pages/DetailViewController_Shop.h"
#include "screens/pages/MemberGate.h"
#include "screens/pages/ShareSheet.h"
#include "screens/pages/ShopViewController.h"

namespace {

template <class T> SplashView::TabScreenMaker maker() { return tabScreenMaker<T>(); }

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
    // The plain tab shell's roots (the other tabs register theirs beside this one).
    plain_tabs::setTabRootMaker(plain_tabs::kHomeTab, [] {
        auto home = alloc<HomepageViewController>();
        home->init();
        home->setShouldShowLoginButton(true);
        return std::static_pointer_cast<UIViewController>(home);
    });
    plain_tabs::setTabRootMaker(plain_tabs::kNearbyTab, maker<LBSViewController>());
    plain_tabs::setTabRootMaker(plain_tabs::kMoreTab, maker<MoreViewController>());
    // The plain screens' log-in page: the plain member centre, going back after the log-in. The
    // plain feedback form opens the same centre for a visitor.
    const auto plainLogInPage = [] {
        auto centre = alloc<UserViewController>();
        centre->init();
        centre->setWillGoToCenter(false);
        return std::static_pointer_cast<UIViewController>(centre);
    };
    plain_pages::setLogInPageMaker(plainLogInPage);
    SuggestViewController::setMemberCentreMaker(plainLogInPage);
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
    // The item page's buy-now and add-to-cart buttons open the buying road.
    DetailViewController_Shop::setPropertyScreenMaker([](const Value& product, bool payImmediately) {
        auto screen = alloc<PropertyViewController>();
        screen->initWithProduct(product);
        screen->setPayImmediately(payImmediately);
        return std::static_pointer_cast<UIViewController>(screen);
    });
    // The More tab's Weibo settings and feedback form; the member centre's Weibo buttons.
    MoreViewController_Shop::setPageMaker(MoreViewController_Shop::kWeiboSettings, [](const auto& more) {
        auto page = alloc<WeiboViewController>();
        page->init();
        page->setDelegate(std::static_pointer_cast<WeiboViewControllerDelegate>(more));
        return std::static_pointer_cast<UIViewController>(page);
    });
    MoreViewController_Shop::setPageMaker(MoreViewController_Shop::kFeedback, [](const auto& more) {
        auto page = alloc<SuggestViewController_Shop>();
        page->initWithSuggestType(0);
        page->setDelegate(std::static_pointer_cast<KXViewControllerDelegate>(more));
        return std::static_pointer_cast<UIViewController>(page);
    });
    UserViewController_Shop::setBindingPageMaker(
        [](int sharedType, bool sendable, std::weak_ptr<ShareViewControllerDelegate> delegate) {
            auto page = alloc<ShareViewController>();
            page->initWithSharedType_sendable(sharedType, sendable);
            page->setDelegate(std::move(delegate));
            return std::static_pointer_cast<UIViewController>(page);
        });
    // The share sheets' Weibo buttons: the composer for a bound account, else the binding page.
    share_sheet::setWeiboScreenMaker(
        [](const share_sheet::WeiboScreen& screen, const std::string& text, const share_sheet::SharePicture& picture) {
            if (screen.composer) {
                auto composer = alloc<SuggestViewController>();
                composer->initWithSuggestType(screen.type);
                composer->setNativeImageUrl(picture.path);
                composer->setImage(picture.image);
                composer->setContent(text);
                return std::static_pointer_cast<UIViewController>(composer);
            }
            auto page = alloc<ShareViewController>();
            page->initWithSharedType_sendable(screen.type, screen.sendable);
            page->setNativeImageUrl(picture.path);
            page->setImage(picture.image);
            page->setContent(text);
            return std::static_pointer_cast<UIViewController>(page);
        });
    // The member's lists: favourites, orders and the cart, from the member centre's rows and from
    // the pay-way screen's "查看订单".
    auto listMaker = [](long long userId, int favorateType) {
        auto list = alloc<FavorateViewController_Shop>();
        list->initWithUserId_favorateType(userId, favorateType);
        return list;
    };
    UserViewController_Shop::setListPageMaker([listMaker](long long userId, int favorateType) {
        return std::static_pointer_cast<KXViewController>(listMaker(userId, favorateType));
    });
    UserViewController::setPlainListPageMaker([](long long userId, int favorateType) {
        auto list = alloc<FavorateViewController>();
        list->initWithUserId_favorateType(userId, favorateType);
        return std::static_pointer_cast<KXViewController>(list);
    });
    PaywayViewController::setOrderListMaker([listMaker](long long userId, int favorateType) {
        return std::static_pointer_cast<UIViewController>(listMaker(userId, favorateType));
    });
}
