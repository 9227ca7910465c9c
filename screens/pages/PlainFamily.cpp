/*
 * Strips two arguments from the plain pages' requests and supplies their product rows, reusing
 * table cells where it can.
 */
#include "screens/pages/PlainFamily.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UITableView.h"
#include "ui/ProductCell.h"

namespace plain_family {

// Works on its own copy, so the caller's request keeps both keys.
PortalRequest withoutVersion(PortalRequest request)
{
    if (request.args.is_object()) {
        request.args.erase("ver");
        request.args.erase("os");
    }
    return request;
}

std::shared_ptr<UITableViewCell> productRow(UITableView& table, const Value& item)
{
    auto cell =
        std::dynamic_pointer_cast<ProductCell>(table.dequeueReusableCellWithIdentifier(ProductCell::kReuseIdentifier));
    // Null when the table had no cell to reuse or the cell was of another type.
    if (!cell) {
        cell = alloc<ProductCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, ProductCell::kReuseIdentifier);
    }
    cell->showRecord(item);
    return cell;
}

}  // namespace plain_family
