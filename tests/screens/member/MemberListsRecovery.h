#pragma once
// The member's paged lists getting over a failed or refused page, one table for both families:
// the favourites page on; the orders come whole (pulled down only); the cart is not pulled. Each
// family's test opens the lists its own way and goes back its own way.
#include "screens/commerce/FavorateViewController_Shop.h"
#include "tests/app/PagedListRecovery.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace member_lists {

struct Family {
    // Taps the member home's row `caption` and waits for the list's first `operate` answer.
    std::function<std::shared_ptr<FavorateViewController_Shop>(const char* caption, const char* operate)> open;
    // Back from the list to the member home.
    std::function<void()> back;
    // The start of the pictures' names: "recovery_" or "recovery_plain_".
    std::string shots;
};

inline void proveEveryFailedOrRefusedPageIsSaidAndAskedAgain(paged_list::Walker& walker, const Family& family)
{
    struct Case {
        const char* caption;
        const char* operate;
        const char* shot;
        bool pages;
    } cases[] = {{"产品收藏", "showcollection", "favourites_", true}, {"我的订单", "OrderLists", "orders_", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        auto list = family.open(c.caption, c.operate);
        ASSERT_TRUE(list);
        const paged_list::List rowsOf{c.operate, [list] { return list.get(); },
                                      [list] { return list->tableView().get(); },
                                      [list] { return std::size_t(list->dataSource().size()); }};
        for (auto fault : c.pages ? paged_list::everyFault() : paged_list::firstPageFaults())
            walker.prove(rowsOf, fault, family.shots + c.shot + paged_list::nameOf(fault) + ".png");
        family.back();
    }
}

}  // namespace member_lists
