#pragma once
// The rows every keyword search shows in its search display's results table, shared by the home
// tab's search and the catalogue lists' search: a remembered keyword with its delete button, a
// product or shop result, and the results table's "no results" text.
#include "platform/foundation/Value.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UITableView.h"

#include <functional>
#include <memory>
#include <string>

class UIButton;

namespace search_rows {

// A history row ("keywordCell"): the keyword on a clear row, the delete button "删除@2x" as its
// accessory, tagged with the row. A new row's button calls `deleteTapped`.
std::shared_ptr<UITableViewCell> keywordCell(UITableView& table, const NSIndexPath& indexPath, const Value& keyword,
                                             const std::function<void(UIButton*)>& deleteTapped);

// A result row: a shop row ("shopCell") for a ShopRecord or a product row ("supplyCell") for an
// ItemRecord, on a clear background; in the card look, or with `plainLook` in the plain look (the
// product row with its favourite count). A shop row shows name and phone, never the address.
std::shared_ptr<UITableViewCell> resultCell(UITableView& table, const Value& record, bool shops,
                                            bool plainLook = false);

// Every label directly inside the results table shows "没有搜索结果" when `noResults`, else " ".
void showResultLabel(UITableView* results, bool noResults);

}  // namespace search_rows
