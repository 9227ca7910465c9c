#pragma once
// Until the plain tab shell hosts them, the plain family's tab roots are tried in the live strip:
// the strip's tab makers with one root replaced by its plain twin.
#include "app/SplashView.h"
#include "platform/uikit/Alloc.h"
#include "screens/catalogue/CategoryViewController_Shop.h"
#include "screens/catalogue/InformationViewController_Shop.h"
#include "screens/catalogue/ShopsViewController_Shop.h"
#include "screens/home/HomepageViewController_Shop_Template2.h"
#include "screens/location/LBSViewController_Shop.h"
#include "screens/member/MoreViewController_Shop.h"

namespace plain_tab_roots {

template <class T>
SplashView::TabScreenMaker maker()
{
    return [] {
        auto screen = alloc<T>();
        screen->init();
        return std::static_pointer_cast<UIViewController>(screen);
    };
}

// The live strip's six roots, the nearby and More tabs as given.
template <class Nearby, class More>
void install()
{
    SplashView::setTabScreenMakers({maker<HomepageViewController_Shop_Template2>(), maker<CategoryViewController_Shop>(),
                                    maker<Nearby>(), maker<ShopsViewController_Shop>(),
                                    maker<InformationViewController_Shop>(), maker<More>()});
}

}  // namespace plain_tab_roots
