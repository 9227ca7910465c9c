/*
 * Shows a list of messages held in m_messages, which a successful reply replaces and which the
 * offline copy fills after a transport error. Loading the view and pulling down both go through
 * sendRequestThatIsMore, and the answer comes back to one of the two kxDataCenter handlers, which
 * reload the table. Row heights and label frames are worked out separately from the same
 * contentHeight, so their numbers have to change together. The scroll methods only record where a
 * movement began and pass the events on to the table.
 */
#include "screens/member/MessagesViewController_Shop.h"

#include "app/AppDelegate.h"
#include "data/KXCache.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Plist.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"
#include "ui/RowText.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kClassName = "MessagesViewController_Shop";

// Used both to dequeue and to create the cells; the two must match or no cell is reused.
constexpr const char* kCellIdentifier = "messageCell";

std::string recordText(const char* key, const Value& record)
{
    // Values that are not strings, such as a numeric id or time, are turned into text so that
    // labels can show them.
    Value v = NSObjectAdditions::objectForKey_inDictionary(key, record);
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

double screenWidth() { return UIScreen::mainScreen().bounds().size.width; }

std::shared_ptr<UIImageView> cellBackground(const char* name)
{
    auto image = UIImage::imageNamed(name);
    auto view = alloc<UIImageView>();
    view->initWithFrame(CGRectMake(0, 0, 320, 80));
    // The top and bottom 5 points keep their shape and the middle stretches, so one picture fits
    // rows of different heights. A missing picture leaves an empty view.
    view->setImage(image ? image->resizableImageWithCapInsets(UIEdgeInsetsMake(5, 0, 5, 0)) : nullptr);
    return view;
}

}  // namespace

// ---- the row ----------------------------------------------------------------------------------

void MessageCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    setBackgroundView(cellBackground("资讯单元格背景"));
    setSelectedBackgroundView(cellBackground("资讯单元格背景-被选中"));
    m_lContent = alloc<UILabel>();
    // The width must equal the one contentHeight measures with: 25 points off each side, 270 on a
    // 320-point screen. No font is set, as UIKit's default label font is the size 17 measured
    // there.
    m_lContent->initWithFrame(CGRectMake(25, 13, screenWidth() - 50, 15));
    m_lContent->setBackgroundColor(UIColor::clearColor());
    // Zero lifts the line limit; the frame set for each row decides how much shows.
    m_lContent->setNumberOfLines(0);
    contentView()->addSubview(m_lContent);
    m_lTime = alloc<UILabel>();
    m_lTime->initWithFrame(CGRectMake(25, 28, screenWidth() - 50, 35));
    m_lTime->setBackgroundColor(UIColor::clearColor());
    m_lTime->setTextColor(UIColor::darkGrayColor());
    m_lTime->setFont(UIFont::systemFontOfSize(13));
    m_lTime->setTextAlignment(NSTextAlignment::Right);
    contentView()->addSubview(m_lTime);
}

// ---- the screen ---------------------------------------------------------------------------------

std::string MessagesViewController_Shop::offlineCopyPath()
{
    return files::joinPath(AppDelegate::offlineFolder(), "messages");
}

double MessagesViewController_Shop::contentHeight(const std::string& content)
{
    return row_text::height(content, UIFont::systemFontOfSize(17), screenWidth() - 50, NSLineBreakMode::ByCharWrapping);
}

double MessagesViewController_Shop::rowHeight(const std::string& content)
{
    const double t = contentHeight(content);
    // Adds up the cell's layout: 13 above the text, the text plus 5, 35 for the time and 10 below,
    // so a text 40 high gives 103. A text of at most 15 takes 13 + 15 + 35 + 10 = 73.
    return t > 15 ? t + 63 : 73;
}

void MessagesViewController_Shop::init()
{
    KXViewController::init();
    m_messages = Value::array();
}

void MessagesViewController_Shop::setNavigationItem()
{
    setTitle(localized("通知消息"));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", selfAs<MessagesViewController_Shop>(), &MessagesViewController_Shop::back));
}

void MessagesViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<MessagesViewController_Shop>();
    const double h = view()->frame().size.height;
    m_tableView = makeListTable(CGRectMake(0, 0, 320, tableHeight(h)), self, {.loadMore = false});
    view()->addSubview(m_tableView);
    // Sent last, so that the table is in place when the reply reloads it.
    sendRequestThatIsMore(false);
}

double MessagesViewController_Shop::tableHeight(double h) const
{
    // A view 460 high gives a list of 411 from system 7 on and 416 before it.
    return UIDevice::currentDevice().systemVersionFloat() >= 7.0 ? h - 49 : h - 44;
}

void MessagesViewController_Shop::viewDidUnload()
{
    KXViewController::viewDidUnload();
    // Detached before the pointer is dropped, since a table still held elsewhere would go on
    // calling this screen. m_messages stays.
    if (m_tableView)
        m_tableView->detachDelegates();
    m_tableView.reset();
}

void MessagesViewController_Shop::back()
{
    // Holds the screen until the method ends, in case leaving it drops the last other reference.
    auto keep = selfAs<MessagesViewController_Shop>();
    if (m_tableView)
        m_tableView->detachDelegates();
    KXViewController::back();
}

// ---- requests ----------------------------------------------------------------------------------

void MessagesViewController_Shop::sendRequestThatIsMore(bool more)
{
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    const std::string token = KXCache::sharedCache()->getValueForKeyInUserinfoFile("UUID");
    PortalOperations::send(*dataCenter(), PortalOperations::msgGetmsg(token, more));
}

void MessagesViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                          const std::string& dataString,
                                                                                          const Value& userInfo)
{
    hideLoadingView();
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    // A refused request joins the failure path with its userInfo unchanged; unless that holds
    // "error", the offline copy is not read and the list stays as it was.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    // Comes before the operate check, so a successful "msg_clickurl" reply reaching this handler
    // clears the counts as well.
    if (auto app = AppDelegate::shared())
        app->setCountOfUnreadMessages(0);
    UIApplication::sharedApplication()->setApplicationIconBadgeNumber(0);
    if (reply.operate != "msg_getmsg")
        return;
    const Value list = reply.decodedMsg();
    // The flag is read from the reply's userInfo, not from a member. If it is set, the list and
    // its copy stay untouched.
    if (!value::boolValue(NSObjectAdditions::objectForKey_inDictionary("more", userInfo))) {
        m_messages = list.is_array() ? list : Value::array();
        // The copy is replaced atomically; a reply that is no list leaves no copy.
        if (list.is_array()) {
            // The folder has to exist before the copy can be written into it.
            files::makeFolders(AppDelegate::offlineFolder());
            NSFileManagerAdditions::writeInfo_toFileAtPath(list, offlineCopyPath());
        } else {
            files::removeFile(offlineCopyPath());
        }
    }
    if (m_tableView)
        m_tableView->reloadData();
}

void MessagesViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    const Value operate = NSObjectAdditions::objectForKey_inDictionary("operate", userInfo);
    // Other requests, such as a failed "msg_clickurl" report, leave the list alone and show no
    // failure view from here; the base class still hears of them.
    if (operate == Value("msg_getmsg")) {
        const bool transport = userInfo.is_object() && userInfo.contains("error");
        const bool more = value::boolValue(NSObjectAdditions::objectForKey_inDictionary("more", userInfo));
        // The copy stands in only for a whole-list request that failed in transport. If it cannot
        // be read or is no array, the messages already shown remain.
        if (transport && !more && files::exists(offlineCopyPath())) {
            const auto copy = plist::readFile(offlineCopyPath());
            if (copy && copy->is_array())
                m_messages = *copy;
        }
        if (m_tableView)
            m_tableView->reloadData();
    }
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    if (operate == Value("msg_getmsg"))
        showLoadingFailed(userInfo);
}

// ---- rows -------------------------------------------------------------------------------------------

long MessagesViewController_Shop::tableView_numberOfRowsInSection(UITableView*, long)
{
    return m_messages.is_array() ? long(m_messages.size()) : 0;
}

std::shared_ptr<UITableViewCell>
MessagesViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // Null when nothing waits for reuse or the cell is of another type; a new one is made in both
    // cases.
    auto cell = std::dynamic_pointer_cast<MessageCell>(tableView->dequeueReusableCellWithIdentifier(kCellIdentifier));
    if (!cell) {
        cell = alloc<MessageCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, kCellIdentifier);
    }
    // Relies on the row lying within the count last given to the table, so any change to
    // m_messages needs a reload after it.
    const Value& m = m_messages.at(std::size_t(indexPath.row));
    const std::string content = recordText("content", m);
    const double t = contentHeight(content);
    CGRect f = cell->lContent()->frame();
    // Set for every row because a reused cell keeps its last frame. A text 40 high gets 45, which
    // puts the time at 13 + 45 = 58; these figures must agree with rowHeight.
    f.size.height = t > 15 ? t + 5 : 15;
    cell->lContent()->setFrame(f);
    CGRect time = cell->lTime()->frame();
    time.origin.y = CGRectGetMaxY(f);
    cell->lTime()->setFrame(time);
    cell->lTime()->setText(recordText("time", m));
    cell->lContent()->setText(row_text::excerpt(content));
    // The arrow follows the same test that decides whether a tap opens anything, and is cleared on
    // reused cells.
    cell->setAccessoryType(recordText("url", m).empty() ? UITableViewCellAccessoryType::None
                                                        : UITableViewCellAccessoryType::DisclosureIndicator);
    return cell;
}

std::optional<double> MessagesViewController_Shop::tableView_heightForRowAtIndexPath(UITableView*,
                                                                                     const NSIndexPath& indexPath)
{
    // The negative test comes before the cast, which would turn -1 into a huge index. A row
    // outside the list gets the height of a one-line message.
    if (!m_messages.is_array() || indexPath.row < 0 || std::size_t(indexPath.row) >= m_messages.size())
        return 73;
    return rowHeight(recordText("content", m_messages[std::size_t(indexPath.row)]));
}

void MessagesViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath)
{
    // Done before the checks, so the highlight also fades on rows that open nothing.
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
    if (!m_messages.is_array() || indexPath.row < 0 || std::size_t(indexPath.row) >= m_messages.size())
        return;
    const Value& m = m_messages[std::size_t(indexPath.row)];
    std::string url = recordText("url", m);
    if (url.empty())
        return;
    // The report goes out first and its reply is not waited for.
    PortalOperations::send(*dataCenter(),
                           PortalOperations::msgClickurl(NSObjectAdditions::objectForKey_inDictionary("id", m)));
    // Searching back from position 0 tests only the beginning of the text, so "https" addresses
    // pass unchanged as well.
    if (url.rfind("http", 0) != 0)
        url = "http://" + url;
    auto page = alloc<WebViewController>();
    page->initWithTitle_website_pathable("", url, false);
    // With no navigation controller the page is simply dropped, though the report has been sent.
    if (auto nav = navigationController())
        nav->pushViewController_animated(page, true);
}

// ---- pull to refresh -----------------------------------------------------------------------------------

void MessagesViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kClassName);
    // Keeps the footer off before the whole list is asked for again.
    tableView->setPullUpToLoadMore(false);
    sendRequestThatIsMore(false);
}

void MessagesViewController_Shop::kxTableViewWillLoadMore(KXTableView*)
{
    // The footer never shows (shouldLoadMore stays off): there is no next page to ask for.
    logging::debug("[%@] will load more!!!", kClassName);
}

void MessagesViewController_Shop::scrollViewWillBeginDecelerating(UIScrollView*)
{
    // Replaces the point stored when the drag began, so the coasting phase is judged from its own
    // start.
    if (m_tableView)
        m_point = m_tableView->contentOffset();
}

void MessagesViewController_Shop::scrollViewWillBeginDragging(UIScrollView*)
{
    if (m_tableView)
        m_point = m_tableView->contentOffset();
}

void MessagesViewController_Shop::scrollViewDidScroll(UIScrollView*)
{
    // Depends on the begin handlers having stored m_point; before the first drag it is
    // CGPointZero. After the view is unloaded there is no table and the event is ignored.
    if (m_tableView)
        m_tableView->forwardScrollFrom(m_point);
}

void MessagesViewController_Shop::scrollViewDidEndDragging_willDecelerate(UIScrollView*, bool)
{
    if (m_tableView)
        m_tableView->forwardEndDraggingFrom(m_point);
}
