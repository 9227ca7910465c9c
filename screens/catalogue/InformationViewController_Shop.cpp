#include "screens/catalogue/InformationViewController_Shop.h"

#include "app/NavigationStrip.h"
#include "data/PortalOperations.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

void InformationViewController_Shop::init()
{
    KXViewController::init();
    m_linkedItems = Value::array();
    m_page = 1;
}

void InformationViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
}

void InformationViewController_Shop::reloadMenus()
{
    if (!m_menus.empty())
        return;
    Value* items = navigation_strip::sectionMenus("news");
    if (!items)
        return;
    // The first item of type 1 belongs to the home tab. It goes out of the application
    // delegate's own array, so the offline copy written next holds the menus without it.
    for (auto it = items->begin(); it != items->end(); ++it)
        if (it->is_object() && it->contains("type") && value::intValue((*it)["type"]) == 1) {
            items->erase(it);
            break;
        }
    m_menus = *items;
}

void InformationViewController_Shop::loadLinkerView(const Value& mapping)
{
    m_linkerMapping = mapping;
    const int index = navigation_strip::firstLevelIndex(mapping, m_menus);
    if (index < 0)
        return;
    m_selectedIndex = index;
    if (value::intValue(mapping["ceng"]) < 2)
        return;
    const Value title = mapping.contains("title") ? mapping["title"] : Value("");
    PortalOperations::send(*dataCenter(), PortalOperations::getmessinfoLinker(m_menus[std::size_t(index)]["id"], title));
}

void InformationViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided, true); }
