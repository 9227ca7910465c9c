/*
 * Lists an item's comments page by page and posts new ones. Both kinds of request go through the
 * page's own request centre, and their replies come back to one callback, told apart by "operate".
 * m_page and m_comments hold the state of the list: a request for more asks for m_page + 1, while
 * a refresh or a posted comment first sets m_page back to 1. Posting runs from the input bar
 * through an address look-up held in m_request to sendCommentRequest, which reads the bar again.
 * The init method must run before the view loads, because loading sends the first request from
 * m_type and m_detail.
 */
#include "screens/pages/CommentsViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/Alloc.h"
#include "screens/pages/MemberGate.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStringDrawing.h"
#include "screens/pages/CommentCell.h"
#include "screens/pages/CommentPost.h"
#include "screens/pages/PagedRows.h"
#include "ui/RowText.h"
#include "ui/WebViewController.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

using NSObjectAdditions::textOf;

std::string recordText(const Value& record, std::string_view key)
{
    return textOf(objectForKey_inDictionary(key, record));
}

}  // namespace

// Ends what could still call into the page: the keyboard notifications, a running look-up, the
// table's callbacks and the bar's delegate.
CommentsViewController_Shop::~CommentsViewController_Shop()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    dropLookUp();
    cutTableLoose();
    if (m_growingTextView)
        m_growingTextView->setDelegate({});
}

void CommentsViewController_Shop::initWithCommentType_detail(int type, const Value& detail)
{
    init();
    m_type = type;
    m_detail = detail;
    m_comments = Value::array();
    m_page = 1;
    auto self = selfAs<CommentsViewController_Shop>();
    // A request centre of the page's own in place of the base screen's.
    if (auto old = dataCenter())
        old->setDelegate({});
    // The old centre lost its delegate first, so a reply to it no longer reaches this page; from
    // here on replies come from the new one.
    auto centre = alloc<DataCenter>();
    centre->init();
    centre->setDelegate(std::static_pointer_cast<KXDataCenterDelegate>(self));
    setDataCenter(centre);
    // The virtual call works here because the object is already fully constructed: a subclass that
    // returns false is never registered for the keyboard.
    if (listensToKeyboard())
        comment_post::observeKeyboard(self, &CommentsViewController_Shop::keyboardWillShow,
                                      &CommentsViewController_Shop::keyboardWillHide);
}

void CommentsViewController_Shop::setNavigationItem()
{
    navigationItem()->setTitle(localized("查看评论"));
    // The white title stays on the tab's bar for the screens shown after this one.
    if (auto nav = navigationController()) {
        UITextAttributes attributes;
        attributes.textColor = UIColor::colorWithRed_green_blue_alpha(1, 1, 1, 1);
        attributes.textShadowColor = UIColor::whiteColor();
        attributes.textShadowOffset = CGSizeMake(0, 0);
        attributes.font = UIFont::fontWithName_size("Arial-Bold", 0);
        nav->navigationBar()->setTitleTextAttributes(attributes);
    }
    setBackItem();
}

void CommentsViewController_Shop::setBackItem()
{
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", selfAs<CommentsViewController_Shop>(), &CommentsViewController_Shop::back));
}

void CommentsViewController_Shop::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto v = view();
    auto self = selfAs<CommentsViewController_Shop>();
    const double height = v->frame().size.height;

    // The table ends above the bar: a view 460 high gives 460 - 44 - 40 = 376.
    makeTable(height - 44 - kBarHeight);

    m_growingTextView = comment_post::addBar(*v, std::static_pointer_cast<KXGrowingTextViewDelegate>(self));

    // Sent last, once the table that the reply reloads exists.
    sendRequestThatIsMore_RemoveLoading(false, true);
}

void CommentsViewController_Shop::makeTable(double height)
{
    auto self = selfAs<CommentsViewController_Shop>();
    m_tableView = makeListTable(CGRectMake(0, 0, 320, height), self);
    view()->addSubview(m_tableView);
}

void CommentsViewController_Shop::viewDidUnload()
{
    // The table is detached while the pointer is still held; after the reset cutTableLoose would
    // find nothing to detach.
    cutTableLoose();
    m_tableView.reset();
    KXViewController::viewDidUnload();
}

void CommentsViewController_Shop::cutTableLoose()
{
    if (m_tableView)
        m_tableView->detachDelegates();
}

void CommentsViewController_Shop::dropLookUp() { comment_post::dropLookUp(m_request); }

void CommentsViewController_Shop::back()
{
    // No comment may go out for a page the user has left.
    dropLookUp();
    cutTableLoose();
    KXViewController::back();
}

// ---- requests ------------------------------------------------------------------------------------

void CommentsViewController_Shop::sendRequestThatIsMore_RemoveLoading(bool more, bool removeLoading)
{
    // Only a request for the first page covers the list with the overlay; loading more leaves the
    // rows in view.
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    // m_page is not advanced here: with m_page at 3, loading more asks for page 4 and leaves
    // m_page at 3. A request with `more` false sends m_page as it is, so callers set it to 1
    // beforehand.
    if (auto centre = dataCenter())
        PortalOperations::send(*centre,
                               PortalOperations::getcomments(objectForKey_inDictionary("id", m_detail),
                                                             more ? m_page + 1 : m_page, m_type, more, removeLoading));
}

void CommentsViewController_Shop::sendCommentRequest()
{
    auto centre = dataCenter();
    if (!centre)
        return;
    // The text is read when the look-up has ended, not taken from the send tap, so the bar must
    // not be cleared before this point.
    const std::string message = m_growingTextView ? m_growingTextView->text() : std::string();
    PortalOperations::send(
        *centre, comment_post::submitRequest(objectForKey_inDictionary("id", m_detail), m_type, message, m_ip));
}

void CommentsViewController_Shop::requestDidFinish(const HttpRequestPtr& request)
{
    logging::debug("ip--->%@", request->responseString());
    // The look-up is over, so its handle is released before the comment is sent; a later drop then
    // has nothing left to cancel.
    m_request.reset();
    // The comment goes out with an empty address whatever the service answered; the portal
    // files comments without it.
    m_ip = "";
    sendCommentRequest();
}

void CommentsViewController_Shop::requestDidFail(const HttpRequestPtr&)
{
    m_request.reset();
    m_ip = "";
    sendCommentRequest();
}

// ---- the input bar ---------------------------------------------------------------------------------

std::optional<bool> CommentsViewController_Shop::kxGrowingTextViewShouldBeginEditing(KXGrowingTextView*)
{
    // The gate's answer decides whether typing may begin, so the login check comes before any text
    // is entered.
    return member_gate::requireMember(*this);
}

void CommentsViewController_Shop::kxGrowingTextView_didEndInputWithText(KXGrowingTextView*, const std::string& text)
{
    // m_request goes in by reference: begin() drops the look-up it holds and stores the new one
    // there. An empty text returns before that, leaving m_request untouched. Both outcomes of the
    // look-up lead to sendCommentRequest.
    comment_post::begin(selfAs<CommentsViewController_Shop>(), text, m_request,
                        &CommentsViewController_Shop::requestDidFinish, &CommentsViewController_Shop::requestDidFail);
}

// ---- keyboard ----------------------------------------------------------------------------------------

void CommentsViewController_Shop::moveBarForKeyboardHeight(const NSNotification& notification, double keyboardHeight)
{
    // The loaded check comes before view(), since in UIKit asking for the view would load it; a
    // keyboard notification can arrive before the page is shown or after its view is unloaded.
    if (m_growingTextView && isViewLoaded())
        comment_post::moveBarWithKeyboard(*m_growingTextView, *view(), notification, keyboardHeight);
}

void CommentsViewController_Shop::keyboardWillShow(const NSNotification& notification)
{
    moveBarForKeyboardHeight(notification, comment_post::keyboardHeightOf(notification));
}

void CommentsViewController_Shop::keyboardWillHide(const NSNotification& notification)
{
    // Height 0 puts the bar's bottom edge back on the bottom of the view.
    moveBarForKeyboardHeight(notification, 0);
}

// ---- replies -------------------------------------------------------------------------------------------

void CommentsViewController_Shop::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                          const std::string& dataString,
                                                                                          const Value& userInfo)
{
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    // Failures of both operations are sorted in the failure handler, so the branches below deal
    // with accepted replies only.
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    if (reply.operate == "getcomments") {
        // The flag travels with the request. It is false for the reload after a posted comment,
        // whose overlay holds the success message and has to stay.
        if (value::boolValue(objectForKey_inDictionary("removeloading", userInfo)))
            hideLoadingView();
        // "more" also comes back from the request, so the page is merged according to what was
        // asked and not according to the table's present state.
        takeListPage(m_comments, m_page, reply.decodedMsg(),
                     value::boolValue(objectForKey_inDictionary("more", userInfo)));
        if (m_tableView)
            m_tableView->reloadData();
    } else if (reply.operate == "submitcomments") {
        m_page = 1;
        // The order matters: this call puts up the blank loading overlay, and the success message
        // below then takes its place. With removeLoading false the list's reply does not hide that
        // message, which goes by itself after 2 seconds.
        sendRequestThatIsMore_RemoveLoading(false, false);
        if (m_growingTextView)
            m_growingTextView->setText("");
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("评论成功"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
        if (m_tableView)
            m_tableView->reloadData();
    }
}

void CommentsViewController_Shop::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    // The operation is read from the request's user info, which is there even when no reply could
    // be decoded. Other operations are ignored.
    const std::string operate = recordText(userInfo, "operate");
    if (operate == "submitcomments") {
        // The text stays in the bar, so the member can send it again.
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("评论失败"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
    } else if (operate == "getcomments") {
        // The rows are unchanged; the reload is for the table's header and footer, which would
        // otherwise stay in their loading state.
        if (m_tableView)
            m_tableView->reloadData();
        showLoadingFailed(userInfo);
    }
}

// ---- pulling ---------------------------------------------------------------------------------------------

void CommentsViewController_Shop::kxTableViewWillRefresh(KXTableView* tableView)
{
    logging::debug("[%@] will refresh!!!", kClassName);
    if (tableView)
        tableView->setPullUpToLoadMore(false);
    // Must come before the request, which sends m_page unchanged when `more` is false.
    m_page = 1;
    sendRequestThatIsMore_RemoveLoading(false, true);
}

void CommentsViewController_Shop::kxTableViewWillLoadMore(KXTableView*)
{
    logging::debug("[%@] will load more!!!", kClassName);
    sendRequestThatIsMore_RemoveLoading(true, true);
}

void CommentsViewController_Shop::scrollViewWillBeginDecelerating(UIScrollView* scrollView)
{
    // m_point is the offset at which the latest movement began, be it a drag or the glide after
    // it. The two scroll callbacks below hand it to the table, so both starts have to be recorded.
    m_point = scrollView->contentOffset();
}

void CommentsViewController_Shop::scrollViewWillBeginDragging(UIScrollView* scrollView)
{
    m_point = scrollView->contentOffset();
}

void CommentsViewController_Shop::scrollViewDidScroll(UIScrollView* scrollView)
{
    // The callback is given a plain UIScrollView; one that is not a KXTableView is ignored.
    if (auto* table = dynamic_cast<KXTableView*>(scrollView))
        table->forwardScrollFrom(m_point);
}

void CommentsViewController_Shop::scrollViewDidEndDragging_willDecelerate(UIScrollView* scrollView, bool)
{
    if (auto* table = dynamic_cast<KXTableView*>(scrollView))
        table->forwardEndDraggingFrom(m_point);
}

// ---- rows -------------------------------------------------------------------------------------------------

double CommentsViewController_Shop::contentHeight(const std::string& content)
{
    return row_text::height(content, UIFont::systemFontOfSize(15), 300, NSLineBreakMode::ByWordWrapping);
}

// 70 is the height of a row with one line of 15 points; taller text adds just its excess. A text
// 36 high gives 70 + 21 = 91, and an empty one stays at 70.
double CommentsViewController_Shop::rowHeightForContentHeight(double t) { return t > 15 ? 70 + (t - 15) : 70; }

long CommentsViewController_Shop::tableView_numberOfRowsInSection(UITableView*, long)
{
    return long(m_comments.size());
}

std::optional<double> CommentsViewController_Shop::tableView_heightForRowAtIndexPath(UITableView*,
                                                                                     const NSIndexPath& indexPath)
{
    // A row beyond the list gets the one-line height instead of an out-of-range read. A negative
    // row turns into a huge unsigned number and is caught by the same test.
    if (std::size_t(indexPath.row) >= m_comments.size())
        return 70;
    return rowHeightForContentHeight(contentHeight(recordText(m_comments[indexPath.row], "content")));
}

std::shared_ptr<UITableViewCell>
CommentsViewController_Shop::tableView_cellForRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<CommentCell>(
        tableView->dequeueReusableCellWithIdentifier(CommentCell::kReuseIdentifier));
    if (!cell) {
        cell = alloc<CommentCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, CommentCell::kReuseIdentifier);
    }
    // Same guard as for the height; the table still has to be given a cell, so it gets one without
    // filling it.
    if (std::size_t(indexPath.row) >= m_comments.size())
        return cell;
    const Value& comment = m_comments[indexPath.row];
    const std::string content = recordText(comment, "content");
    const double t = contentHeight(content);
    CGRect frame = cell->lContent()->frame();
    // Set for short texts too, because a reused cell keeps the height of the comment it showed
    // before. A text 36 high gets a label of 41 in a row of 91; one of 15 or less gets 15.
    frame.size.height = t > 15 ? t + 5 : 15;
    cell->lContent()->setFrame(frame);
    cell->lName()->setText(recordText(comment, "username"));
    cell->lTime()->setText(recordText(comment, "time"));
    cell->lContent()->setText(row_text::excerpt(content));
    return cell;
}

void CommentsViewController_Shop::tableView_didSelectRowAtIndexPath(UITableView* tableView,
                                                                    const NSIndexPath& indexPath)
{
    // Rows lead nowhere, so a tap only flashes the selection.
    tableView->deselectRowAtIndexPath_animated(indexPath, true);
}
