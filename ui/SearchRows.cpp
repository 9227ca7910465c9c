/*
 * Builds and fills the rows of a search results table, for remembered keywords and for found shops
 * or products. Each row function first asks the table for a reusable cell and creates one only
 * when none fits, then writes the content that depends on the row. What is set at creation, such
 * as the look or the button's handler, therefore stays with a cell through later reuse.
 */
#include "ui/SearchRows.h"

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

namespace search_rows {

std::shared_ptr<UITableViewCell> keywordCell(UITableView& table, const NSIndexPath& indexPath, const Value& keyword,
                                             const std::function<void(UIButton*)>& deleteTapped)
{
    auto cell = table.dequeueReusableCellWithIdentifier("keywordCell");
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "keywordCell");
        auto picture = themedImageNamed("删除@2x");
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        // Without the picture, the button gets a zero size instead of failing.
        button->setFrame(CGRectMake(0, 0, picture ? picture->size().width : 0, picture ? picture->size().height : 0));
        button->setBackgroundImage_forState(picture, UIControlStateNormal);
        // The callback is copied into the button once. A reused row keeps the copy it was created
        // with, so what the callback captures must stay valid as long as the cell does.
        button->addHandler_forControlEvents(
            [deleteTapped](UIControl* sender) { deleteTapped(dynamic_cast<UIButton*>(sender)); },
            UIControlEventTouchUpInside);
        cell->setAccessoryView(button);
    }
    // The tag is renewed on each call, because a cell built for row 5 may come back for row 2, and
    // its button has to report 2.
    if (auto accessory = cell->accessoryView())
        accessory->setTag(int(indexPath.row));
    cell->textLabel()->setBackgroundColor(UIColor::clearColor());
    if (cell->detailTextLabel())
        cell->detailTextLabel()->setBackgroundColor(UIColor::clearColor());
    // A keyword that is not a string is shown by its description, as get would throw on it.
    cell->textLabel()->setText(keyword.is_string() ? keyword.get<std::string>() : value::description(keyword));
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

std::shared_ptr<UITableViewCell> resultCell(UITableView& table, const Value& record, bool shops, bool plainLook)
{
    std::shared_ptr<UITableViewCell> cell;
    if (shops) {
        // The cast gives null both when there is nothing to reuse and when the cell is of another
        // type; a new cell is made in either case.
        auto shopCell = std::dynamic_pointer_cast<ShopCell>(table.dequeueReusableCellWithIdentifier("shopCell"));
        if (!shopCell) {
            shopCell = alloc<ShopCell>();
            // Both looks share one reuse identifier, so plainLook affects new cells only. A table
            // should keep to one value.
            if (plainLook)
                shopCell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "shopCell");
            else
                shopCell->initWithStyleForShop_reuseIdentifier(UITableViewCellStyle::Default, "shopCell");
        }
        // Filling comes before the address is blanked, so that the blank text is what remains.
        shopCell->showRecord(record);
        // A search result shows the shop's name and phone; its address is left to the shop page.
        if (shopCell->lAddress())
            shopCell->lAddress()->setText("");
        cell = shopCell;
    } else {
        auto productCell =
            std::dynamic_pointer_cast<ProductCell>(table.dequeueReusableCellWithIdentifier("supplyCell"));
        if (!productCell) {
            productCell = alloc<ProductCell>();
            if (plainLook)
                productCell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "supplyCell");
            else
                productCell->initWithStyleForProduct_reuseIdentifier(UITableViewCellStyle::Default, "supplyCell");
        }
        productCell->showRecord(record);
        cell = productCell;
    }
    cell->setBackgroundColor(UIColor::clearColor());
    return cell;
}

void showResultLabel(UITableView* results, bool noResults)
{
    if (!results)
        return;
    const std::string text = noResults ? localized("没有搜索结果") : std::string(" ");
    // Only direct subviews are visited, so labels nested inside the cells keep their text.
    for (const auto& v : results->subviews())
        if (auto label = std::dynamic_pointer_cast<UILabel>(v))
            label->setText(text);
}

}  // namespace search_rows
