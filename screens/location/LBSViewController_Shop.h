#pragma once
// Root screen of the nearby tab: the "lbs" section's categories (LbsMenuItem) as its rows and its
// "pic" list as adverts, and the walk of a deep link to a category. The position fix, the city
// chooser and the nearby-shop lists come with the location screens.
#include "app/TabRootScreen.h"
#include "ui/KXViewController.h"

class LBSViewController_Shop : public KXViewController, public TabRootScreen {
public:
    void init() override;
    void viewDidLoad() override;
    void reloadMenus() override;
    void loadLinkerView(const Value& mapping) override;
    void setBarHided(bool hided) override;

    const Value& menus() const { return m_menus; }
    const Value& adverts() const { return m_adverts; }
    int page() const { return m_page; }
    const Value& linkerMapping() const { return m_linkerMapping; }
    // The category row a deep link selected; -1 before any.
    int selectedRow() const { return m_selectedRow; }

private:
    Value m_menus = Value::array();
    Value m_adverts = Value::array();
    int m_page = 1;
    Value m_linkerMapping;
    int m_selectedRow = -1;
};
