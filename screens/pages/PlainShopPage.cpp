/*
 * Makes a shop page through the registered maker, or builds the live page itself.
 */
#include "screens/pages/PlainShopPage.h"

#include "platform/uikit/Alloc.h"
#include "screens/pages/ShopViewController_Shop.h"

namespace plain_shop_page {

namespace {
Maker& maker()
{
    static Maker m;
    return m;
}
}  // namespace

void setMaker(Maker m) { maker() = std::move(m); }

std::shared_ptr<KXViewController> make(const Value& shop)
{
    // An unset maker and one that returns null both fall through to the live page.
    if (maker())
        if (auto page = maker()(shop))
            return page;
    auto page = alloc<ShopViewController_Shop>();
    page->initWithShop(shop);
    return page;
}

}  // namespace plain_shop_page
