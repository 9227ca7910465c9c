/*
 * Shows two rows, one for each Weibo account, and lets the user bind or unbind them with a switch.
 * prepare() turns the current bindings into two records, the table callbacks draw cells from those
 * records, and each switch carries its row number as its tag so that valueChanged() can find the
 * record again. Turning a switch on leads to the binding page, whose return runs prepare() once
 * more; turning it off clears the binding and edits the record in place. The row number ties
 * everything together: 0 is Sina and 1 is Tencent in the records, the icons, the tags and the
 * binding page's type.
 */
#include "screens/member/WeiboViewController.h"

#include "app/AppDelegate.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/services/SinaWeibo.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/member/ShareViewController.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kWeiboCellIdentifier = "moreCell";
// Indexed by row, so the order must match the records put together in prepare().
constexpr const char* kIcons[] = {"微博设置-新浪微博图标@2x", "微博设置-腾讯微博图标@2x"};

}  // namespace

void WeiboViewController::initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle)
{
    UIViewController::initWithNibName_bundle(nibName, bundle);
    // The records exist before the view does, so the table has its rows on its first load.
    prepare();
}

// Touches only the records, never the table, so a caller with a table on screen has to reload it
// afterwards.
void WeiboViewController::prepare()
{
    m_dataSource.clear();
    auto app = AppDelegate::shared();
    auto engine = app ? app->engine() : nullptr;
    Value sina = Value::object();
    if (engine && engine->isLoggedIn()) {
        // A bound account shows its stored user ID as the title; if the keychain has no entry, the
        // title is empty but the row still counts as bound.
        sina["title"] = keychain::read(engine->keychainService(), "WeiBoUserID").value_or("");
        sina["logined"] = "1";
    } else {
        sina["title"] = localized("新浪微博");
        sina["logined"] = "0";
    }
    Value tencent = Value::object();
    if (app && app->tencentIsLogIn()) {
        tencent["title"] = app->usernameForTencent;
        tencent["logined"] = "1";
    } else {
        tencent["title"] = localized("腾讯微博");
        tencent["logined"] = "0";
    }
    // The position in this list is the row number that valueChanged() compares with 0, so swapping
    // the two would unbind the wrong account.
    m_dataSource = {sina, tencent};
}

bool WeiboViewController::shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation)
{
    return orientation == UIInterfaceOrientation::Portrait;
}

void WeiboViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto self = selfAs<WeiboViewController>();
    setTitle(localized("微博设置"));
    navigationItem()->setLeftBarButtonItem(
        themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", self, &WeiboViewController::back));
    view()->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(226 / 255.0, 226 / 255.0, 226 / 255.0, 1));
    m_tableView = alloc<UITableView>();
    m_tableView->initWithFrame(CGRectMake(0, 0, 320, view()->frame().size.height - 44 - 49));
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    // An empty, transparent header leaves 15 points of the page's grey above the first row.
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, 320, 15));
    header->setBackgroundColor(UIColor::clearColor());
    m_tableView->setTableHeaderView(header);
    m_tableView->setRowHeight(54);
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    view()->addSubview(m_tableView);
}

void WeiboViewController::viewDidUnload()
{
    UIViewController::viewDidUnload();
    // The table is detached before it is released, so that it can't call back into this page if
    // something else still holds it. Later code checks m_tableView for null because of this reset.
    if (m_tableView) {
        m_tableView->setDelegate({});
        m_tableView->setDataSource({});
    }
    m_tableView.reset();
}

void WeiboViewController::back()
{
    // Popping may drop the navigation stack's reference to this page, so a local one keeps it
    // alive until the method ends.
    auto keep = selfAs<WeiboViewController>();
    if (m_tableView) {
        m_tableView->setDelegate({});
        m_tableView->setDataSource({});
    }
    // The delegate is held weakly and may be gone; it is told before the pop, while this page is
    // still on the stack.
    if (auto delegate = m_delegate.lock())
        delegate->weiboViewControllerWillBePopped(this);
    if (auto nav = navigationController())
        nav->popViewControllerAnimated(true);
}

long WeiboViewController::tableView_numberOfRowsInSection(UITableView*, long)
{
    return static_cast<long>(m_dataSource.size());
}

std::shared_ptr<UITableViewCell> WeiboViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                      const NSIndexPath& indexPath)
{
    // The cast gives null both when no cell is waiting for reuse and when the cell is of another
    // type; either way a new one is made.
    auto cell = std::dynamic_pointer_cast<MoreCell>(tableView->dequeueReusableCellWithIdentifier(kWeiboCellIdentifier));
    if (!cell) {
        cell = alloc<MoreCell>();
        cell->initWithHeight_style_reuseIdentifier(54, UITableViewCellStyle::Default, kWeiboCellIdentifier);
    }
    const std::size_t row = static_cast<std::size_t>(indexPath.row);
    const Value& record = m_dataSource[row];
    cell->setIndexPath(indexPath);
    cell->setDelegate(std::static_pointer_cast<MoreCellDelegate>(selfAs<WeiboViewController>()));
    if (auto icon = themedImageNamed(kIcons[row < 2 ? row : 1])) {
        // Setting the frame at origin 0,0 moves the icon, so its centre is read first and put back
        // after. A 30 x 30 image in a view centred at (27, 27) would otherwise end up centred at
        // (15, 15).
        const CGPoint centre = cell->ivIcon()->center();
        cell->ivIcon()->setImage(icon);
        cell->ivIcon()->setFrame(CGRectMake(0, 0, icon->size().width, icon->size().height));
        cell->ivIcon()->setCenter(centre);
    }
    cell->lTitle()->setText(record.value("title", ""));
    const bool logined = record.value("logined", "0") != "0";
    // Each call makes a fresh switch, so a reused cell doesn't keep the state, tag or target of
    // the row it showed before.
    auto toggle = alloc<UISwitch>();
    toggle->initWithFrame(CGRectMake(0, 0, 80, 36));
    toggle->setOn(logined);
    // valueChanged() gets only the switch, and this tag is how it learns the row.
    toggle->setTag(static_cast<int>(row));
    toggle->addTarget_action_forControlEvents(selfAs<WeiboViewController>(), &WeiboViewController::valueChanged,
                                              UIControlEventValueChanged);
    cell->setAccessoryView(toggle);
    logging::debug("row[%d]logined[%d]", static_cast<int>(row), logined ? 1 : 0);
    return cell;
}

void WeiboViewController::valueChanged(UISwitch* sender)
{
    const int row = sender->tag();
    const bool on = sender->isOn();
    logging::debug("indexPath.row[%d]isOn[%d]", row, on ? 1 : 0);
    // The tag is checked before it is used as an index.
    if (row < 0 || row >= static_cast<int>(m_dataSource.size()))
        return;
    // A reference, not a copy: the changes below must land in m_dataSource, which the reload
    // reads.
    Value& record = m_dataSource[static_cast<std::size_t>(row)];
    auto app = AppDelegate::shared();
    if (row == 0) {
        if (on) {
            if (record.value("logined", "0") == "0")
                openBindingPage(0);
        } else {
            if (app && app->engine())
                app->engine()->logOut();
            // The record is reset even when there is no engine to log out, so the row goes back to
            // its unbound title.
            record["title"] = localized("新浪微博");
            record["logined"] = "0";
        }
    } else if (on) {
        openBindingPage(1);
    } else {
        if (app) {
            app->tokenKeyForTencent.clear();
            app->tokenSecretForTencent.clear();
            app->usernameForTencent.clear();
            app->expireTimeForTencent.clear();
            // Saving comes after the four values are emptied; the other way round, the old binding
            // would be what gets saved.
            app->saveTencentValues();
        }
        record["title"] = localized("腾讯微博");
        record["logined"] = "0";
    }
    // Opening the binding page leaves the record at "0", so the redrawn switch falls back to off.
    // It shows on only after a binding has succeeded and prepare() has read it.
    if (m_tableView)
        m_tableView->reloadData();
}

void WeiboViewController::openBindingPage(int type)
{
    auto page = alloc<ShareViewController>();
    page->initWithSharedType_sendable(type, false);
    // Set before the push, so that the page's return reaches shareViewControllerWillBePopped() and
    // the rows are refreshed.
    page->setDelegate(std::static_pointer_cast<ShareViewControllerDelegate>(selfAs<WeiboViewController>()));
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

void WeiboViewController::shareViewControllerWillBePopped(UIViewController*)
{
    // Runs whether or not the account was bound, since the records are read afresh from the engine
    // and the application delegate. The records come first because the reload draws from them.
    prepare();
    if (m_tableView)
        m_tableView->reloadData();
}
