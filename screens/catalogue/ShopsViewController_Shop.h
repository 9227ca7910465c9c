#pragma once
// Root screen of the shops tab: the "shop" section's menu items in its title strip, opening on its
// home item (the first of type 2), and the walk of a deep link to a shop. The shop lists come
// with the catalogue screens.
#include "app/TabRootScreen.h"
#include "ui/KXViewController.h"

class ShopsViewController_Shop : public KXViewController, public TabRootScreen {
public:
    void init() override;
    void viewDidLoad() override;
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    void setBarHided(bool hided) override;

    const Value& menus() const { return m_menus; }
    int menuIndex() const { return m_menuIndex; }
    int page() const { return m_page; }
    const Value& linkerMapping() const { return m_linkerMapping; }

private:
    void takeMenus();
    Value m_menus = Value::array();
    int m_menuIndex = -1;
    int m_page = 1;
    Value m_linkerMapping;
};
