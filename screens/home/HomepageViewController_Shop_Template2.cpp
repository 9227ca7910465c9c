#include "screens/home/HomepageViewController_Shop_Template2.h"

#include "app/NavigationStrip.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

void HomepageViewController_Shop_Template2::init() { UIViewController::init(); }

void HomepageViewController_Shop_Template2::viewDidLoad() { view()->setBackgroundColor(UIColor::whiteColor()); }

void HomepageViewController_Shop_Template2::reloadMenus() { ++m_menuReloads; }

void HomepageViewController_Shop_Template2::setBarHided(bool hided) { navigation_strip::slide(hided); }
