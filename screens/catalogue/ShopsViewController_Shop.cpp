#include "screens/catalogue/ShopsViewController_Shop.h"

#include "app/NavigationStrip.h"
#include "data/PortalOperations.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

void ShopsViewController_Shop::init()
{
    KXViewController::init();
    m_menuIndex = -1;
    m_page = 1;
    takeMenus();
}

void ShopsViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
}

void ShopsViewController_Shop::takeMenus()
{
    if (Value* items = navigation_strip::sectionMenus("shop"))
        m_menus = *items;
}

void ShopsViewController_Shop::reloadMenus()
{
    if (!m_menus.empty())
        return;
    takeMenus();
    for (std::size_t i = 0; i < m_menus.size(); ++i)
        if (m_menus[i].is_object() && m_menus[i].contains("type") && value::intValue(m_menus[i]["type"]) == 2) {
            m_menuIndex = int(i);
            break;
        }
}

void ShopsViewController_Shop::loadLinkerView(const Value& mapping)
{
    m_linkerMapping = mapping;
    const int index = navigation_strip::firstLevelIndex(mapping, m_menus);
    if (index < 0)
        return;
    m_menuIndex = index;
    if (value::intValue(mapping["ceng"]) < 2)
        return;
    const Value title = mapping.contains("title") ? mapping["title"] : Value("");
    PortalOperations::send(*dataCenter(), PortalOperations::shopinfoLinker(m_menus[std::size_t(index)]["id"], title));
}

void ShopsViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }
