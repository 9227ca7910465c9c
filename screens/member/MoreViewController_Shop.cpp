#include "screens/member/MoreViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

void MoreViewController_Shop::init()
{
    KXViewController::init();
    auto app = AppDelegate::shared();
    m_hasNewMessages = app && app->countOfUnreadMessages() > 0;
}

void MoreViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
}

void MoreViewController_Shop::reloadMenus()
{
    auto app = AppDelegate::shared();
    if (!app || !app->menus().is_object() || app->menus().empty())
        return;
    const Value& menus = app->menus();
    std::string title = "更多";
    if (menus.contains("more") && menus["more"].is_object() && menus["more"].contains("title") &&
        menus["more"]["title"].is_string() && !menus["more"]["title"].get<std::string>().empty())
        title = menus["more"]["title"].get<std::string>();
    setTitle(title);
}

void MoreViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }
