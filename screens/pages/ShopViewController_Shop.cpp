#include "screens/pages/ShopViewController_Shop.h"

#include "platform/foundation/Log.h"
#include "screens/pages/ItemPictures.h"

void ShopViewController_Shop::initWithShop(const Value& shop)
{
    init();
    m_shop = shop;
    if (shop.is_object())
        for (auto it = shop.begin(); it != shop.end(); ++it)
            logging::debug("shop.key[%@]value[%@]", it.key(), it.value());
    m_selectedSegment = -1;
    m_page = 1;
    m_pictures = picturesOfRecord(shop);
}

void ShopViewController_Shop::back()
{
    if (m_tableView) {
        m_tableView->setDelegate({});
        m_tableView->setDataSource({});
        m_tableView->setRefreshOrLoadMoreDelegate({});
    }
    KXViewController::back();
}
