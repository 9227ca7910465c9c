#include "screens/location/LBSViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

void LBSViewController_Shop::init()
{
    KXViewController::init();
    m_menus = Value::array();
    m_adverts = Value::array();
    m_page = 1;
}

void LBSViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
}

void LBSViewController_Shop::reloadMenus()
{
    auto app = AppDelegate::shared();
    if (!app || !app->menus().is_object() || app->menus().empty())
        return;
    if (Value* items = navigation_strip::sectionMenus("lbs"))
        m_menus = *items;
    const Value& menus = app->menus();
    if (menus.contains("lbs") && menus["lbs"].is_object() && menus["lbs"].contains("pic") && menus["lbs"]["pic"].is_array())
        m_adverts = menus["lbs"]["pic"];
}

void LBSViewController_Shop::loadLinkerView(const Value& mapping)
{
    m_linkerMapping = mapping;
    if (!navigation_strip::linkCanBeFollowed(mapping))
        return;
    long long key = 0;
    if (navigation_strip::keyAtLevel(mapping, 0, key))
        m_selectedRow = navigation_strip::indexOfItemWithId(m_menus, key);
}

void LBSViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }
