#pragma once
// Root screen of the news tab: the "news" section's menu items in its title strip (without the
// first item of type 1, which the home tab shows), and the walk of a deep link to a news item.
// The news lists and their offline copies come with the catalogue screens.
#include "app/TabRootScreen.h"
#include "ui/KXViewController.h"

class InformationViewController_Shop : public KXViewController, public TabRootScreen {
public:
    void init() override;
    void viewDidLoad() override;
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    // Also takes the strip out of the window while it is hidden.
    void setBarHided(bool hided) override;

    const Value& menus() const { return m_menus; }
    int selectedIndex() const { return m_selectedIndex; }
    int page() const { return m_page; }
    const Value& linkerMapping() const { return m_linkerMapping; }

private:
    Value m_menus = Value::array();
    Value m_linkedItems = Value::array();
    int m_selectedIndex = 0;
    int m_page = 1;
    Value m_linkerMapping;
};
