#pragma once
// Root screen of the category tab: the first-level categories of the menu configuration's
// "supply_demand" section in its title strip, and the walk of a deep link down to a category.
// The category lists themselves come with the catalogue screens.
#include "app/TabRootScreen.h"
#include "ui/KXViewController.h"

class CategoryViewController_Shop : public KXViewController, public TabRootScreen {
public:
    void init() override;
    void viewDidLoad() override;
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    void setBarHided(bool hided) override;

    const Value& menus() const { return m_menus; }
    int page() const { return m_page; }
    const Value& linkerMapping() const { return m_linkerMapping; }
    // The title-strip item, the level-1 row and the third-level entry a deep link selected
    // (-1 for a level it did not reach).
    int selectedIndex() const { return m_selectedIndex; }
    int selectedRow() const { return m_selectedRow; }
    int selectedEntry() const { return m_selectedEntry; }

private:
    Value m_menus = Value::array();
    int m_page = 1;
    Value m_linkerMapping;
    int m_selectedIndex = 0;
    int m_selectedRow = -1;
    int m_selectedEntry = -1;
};
