#pragma once
// The shop page the plain family of screens opens (`ShopViewController`, initWithShop). The plain
// page registers its maker here; until one is registered the live shop page serves, so a plain
// screen never opens nothing.
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>

class KXViewController;

namespace plain_shop_page {

using Maker = std::function<std::shared_ptr<KXViewController>(const Value& shop)>;
void setMaker(Maker maker);
// A new shop page for the ShopRecord, not yet pushed and without a delegate.
std::shared_ptr<KXViewController> make(const Value& shop);

}  // namespace plain_shop_page
