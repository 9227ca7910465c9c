#include "screens/catalogue/CategoryViewController_Shop.h"

#include "app/NavigationStrip.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

void CategoryViewController_Shop::init()
{
    KXViewController::init();
    m_menus = Value::array();
    m_page = 1;
}

void CategoryViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
}

void CategoryViewController_Shop::reloadMenus()
{
    if (!m_menus.empty())
        return;
    if (Value* items = navigation_strip::sectionMenus("supply_demand"))
        m_menus = *items;
}

void CategoryViewController_Shop::loadLinkerView(const Value& mapping)
{
    m_linkerMapping = mapping;
    m_selectedRow = m_selectedEntry = -1;
    const int index = navigation_strip::firstLevelIndex(mapping, m_menus);
    if (index < 0)
        return;
    const int ceng = value::intValue(mapping["ceng"]);
    long long key = 0;
    m_selectedIndex = index;
    // The first-level item's "sub" holds the rows, each row's "sub" the third-level entries.
    const Value& item = m_menus[std::size_t(index)];
    if (ceng < 2 || !navigation_strip::keyAtLevel(mapping, 1, key) || !item.contains("sub"))
        return;
    m_selectedRow = navigation_strip::indexOfItemWithId(item["sub"], key);
    if (m_selectedRow < 0)
        return;
    const Value& row = item["sub"][std::size_t(m_selectedRow)];
    if (ceng < 3 || !navigation_strip::keyAtLevel(mapping, 2, key) || !row.is_object() || !row.contains("sub"))
        return;
    m_selectedEntry = navigation_strip::indexOfItemWithId(row["sub"], key);
}

void CategoryViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }
