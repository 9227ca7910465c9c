#pragma once
// Root screen of the home tab, as far as the navigation strip needs it: it takes the menus when
// the strip tells it and slides the strip away while it has a page pushed. The adverts, tiles,
// recommended shops and search come with the home screen itself.
#include "app/TabRootScreen.h"
#include "platform/uikit/UIViewController.h"

class HomepageViewController_Shop_Template2 : public UIViewController, public TabRootScreen {
public:
    void init() override;
    void viewDidLoad() override;
    void reloadMenus() override;
    void setBarHided(bool hided) override;

    // How many times the menus were handed over (the strip and deep links of type "page").
    int menuReloads() const { return m_menuReloads; }

private:
    int m_menuReloads = 0;
};
