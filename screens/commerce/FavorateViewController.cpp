/*
 * Adapts the inherited list screen to plain rows: its own heights, cells, cart amounts and delete
 * requests, with the remaining work left to the base class. A cart delete takes three steps that
 * share the deleting group: the swipe stores the section, the request looks up that group's shop,
 * and the reply removes the group and recomputes the total. Replies to fetches and to deletes
 * outside the cart go to the base handler. m_sending is opened before a delete is sent and closed
 * when its reply arrives, so a second one cannot start in between.
 */
#include "screens/commerce/FavorateViewController.h"

#include "app/PlainTabs.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "payment/Money.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/commerce/RecordFields.h"
#include "ui/HomepageCell.h"
#include "ui/ProductCell.h"
#include "ui/ShopCell.h"
#include "ui/ThemedImage.h"

namespace {

using RecordFields::entry;

using RecordFields::count;

// The cast yields null both when the table has no cell to reuse and when the cell is of another
// class; either way a new one is made under the same identifier.
template <class Cell> std::shared_ptr<Cell> plainCell(UITableView* tableView, const char* identifier)
{
    auto cell = std::dynamic_pointer_cast<Cell>(tableView->dequeueReusableCellWithIdentifier(identifier));
    if (!cell) {
        cell = alloc<Cell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, identifier);
    }
    return cell;
}

}  // namespace

// Everything except demands and shops gets 80, which equals AlixPayCell::kRowHeight, so order and
// cart cells fill their rows exactly.
double FavorateViewController::plainRowHeightFor(int favorateType)
{
    return favorateType == kDemands ? 63 : favorateType == kShops ? ShopCell::kPlainHeight : 80;
}

std::int64_t FavorateViewController::cartRowAmount(const Value& row) const
{
    // The plain cart shows the goods alone: the portal adds the delivery fee to the order.
    const std::int64_t price = Money::hundredthsFromValue(entry("goods_price", row)).value_or(0);
    // The quantity is read in hundredths too, which keeps fractions: a price of 12.50 and a
    // quantity of 2 are 1250 and 200, and the amount is 2500, or 25.00. A value that can't be read
    // counts as 0, so the row adds nothing.
    const std::int64_t number = Money::hundredthsFromValue(entry("goods_number", row)).value_or(0);
    return Money::multiplyHundredths(price, number).value_or(0);
}

std::string FavorateViewController::cartHeaderText(const Value& group) const
{
    // A shop with three rows reads as its name, a space and "3".
    return FavorateViewController_Shop::cartHeaderText(group) + " " + std::to_string(count(entry("shopItems", group)));
}

// In the cart the row is relative to the group in deletingGroup(), which must be set before the
// call. In the other lists it indexes the records directly.
void FavorateViewController::sendDeleteFavorationRequestWithIndex(int row)
{
    Value subject;
    if (isCart()) {
        // The row's shop: every line of a group carries its shop's "company_id".
        const long group = deletingGroup();
        // The row may no longer exist. The group is then reset to -1, the value for no delete
        // under way, so nothing later acts on it.
        const Value* line = cartRow({group, row});
        if (!line) {
            setDeletingGroup(-1);
            return;
        }
        subject = entry("company_id", *line);
    } else {
        // Negative rows are refused before the cast to size_t, which would turn them into huge
        // indexes.
        if (row < 0 || row >= count(dataSource()))
            return;
        const Value& record = dataSource()[std::size_t(row)];
        // Each kind of record names its key differently: orders use "orderid", shops "shopId", and
        // products, demands and news "id".
        subject = entry(type() == kOrders ? "orderid" : type() == kShops ? "shopId" : "id", record);
    }
    // A false result means a delete is still waiting for its reply, so this one is dropped without
    // a message.
    if (!m_sending.begin("delcollection"))
        return;
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
    PortalOperations::send(*dataCenter(), PortalOperations::delcollection(subject, type(), userId(), row));
}

void FavorateViewController::tableView_commitEditingStyle_forRowAtIndexPath(UITableView*,
                                                                            UITableViewCellEditingStyle style,
                                                                            const NSIndexPath& indexPath)
{
    // The group of a delete on its way stays its own.
    if (style != UITableViewCellEditingStyle::Delete || m_sending.isSendingAny())
        return;
    // Has to come before the send, which reads the group back to find the shop.
    if (isCart())
        setDeletingGroup(indexPath.section);
    sendDeleteFavorationRequestWithIndex(int(indexPath.row));
}

void FavorateViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                     const std::string& dataString,
                                                                                     const Value& userInfo)
{
    // The base handler closes the pending operation itself, so the replies passed on must not be
    // closed here first.
    const Value operate = entry("operate", userInfo);
    if (operate == Value("showcollection") || operate == Value("OrderLists") || operate == Value("ShopCarList") ||
        (operate == Value("delcollection") && !isCart())) {
        FavorateViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(center, dataString,
                                                                                             userInfo);
        return;
    }
    // Only the cart's own delete gets past this point; replies to other operations are ignored.
    if (operate != Value("delcollection"))
        return;
    // Closed before the reply is decoded, so a refused delete also frees the list for the next
    // attempt.
    m_sending.end("delcollection");
    // A cart delete: the group the deleted row stood in goes, and the total follows it.
    const long group = deletingGroup();
    // The group is copied and cleared before the outcome is known, so neither path leaves an old
    // group behind.
    setDeletingGroup(-1);
    ServerReply reply = ServerReply::decode(dataString, userInfo, "FavorateViewController");
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交成功"), "");
    hideLoadingViewAutomaticallyAfterDelay(2);
    // The bounds are checked because the groups can have been replaced while the request was out;
    // -1 fails the test as well.
    if (group >= 0 && group < count(dataSource()))
        mutableDataSource().erase(std::size_t(group));
    // Must follow the erase: it recomputes total, count and select-all state from the groups that
    // remain.
    setNavigationItem();
    if (tableView())
        tableView()->reloadData();
}

// ---- rows --------------------------------------------------------------------------------------------------

std::optional<double> FavorateViewController::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return plainRowHeightFor(type());
}

std::shared_ptr<UITableViewCell> FavorateViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                         const NSIndexPath& indexPath)
{
    const int kind = type();
    // Demands, orders and the cart keep the inherited cells, which take their background height
    // from the override in this class.
    if (kind != kProducts && kind != kNews && kind != kShops)
        return FavorateViewController_Shop::tableView_cellForRowAtIndexPath(tableView, indexPath);
    // An index outside the list gives an empty record, so the cell is still built, without reading
    // past the end.
    const Value record = indexPath.row >= 0 && indexPath.row < count(dataSource())
        ? dataSource()[std::size_t(indexPath.row)]
        : Value::object();
    if (kind == kProducts) {
        auto cell = plainCell<ProductCell>(tableView, "supplyCell");
        cell->showRecord(record);
        return cell;
    }
    if (kind == kNews) {
        auto cell = plainCell<HomepageCell>(tableView, HomepageCell::kReuseIdentifier);
        cell->showRecord(record);
        // The plain row marks a headline with its picture; any non-zero "headed" is one.
        cell->ivMark()->setImage(value::integerValue(entry("headed", record)) != 0 ? themedImageNamed("头条@2x")
                                                                                   : nullptr);
        return cell;
    }
    auto cell = plainCell<ShopCell>(tableView, ShopCell::kReuseIdentifier);
    cell->showRecord(record);
    auto arrow = alloc<UIImageView>();
    arrow->initWithImage(UIImage::imageNamed("推荐商铺-右箭头"));
    cell->setAccessoryView(arrow);
    return cell;
}

void FavorateViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // The base method also takes out-of-range rows: it deselects them and opens nothing.
    if (type() != kShops || indexPath.row < 0 || indexPath.row >= count(dataSource())) {
        FavorateViewController_Shop::tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    auto page = plain_pages::makeShopPage(dataSource()[std::size_t(indexPath.row)]);
    // Without a plain page the inherited shop page opens instead.
    if (!page) {
        FavorateViewController_Shop::tableView_didSelectRowAtIndexPath(tableView, indexPath);
        return;
    }
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}
