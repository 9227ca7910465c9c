/*
 * Shows a read-only comment list by reusing the base page's table, rows and pull handling while
 * replacing its set-up, requests and reply handling. Loading the view builds the table and asks
 * for page 1; pulls arrive through the base's request method and end up in the same sender. A good
 * reply is merged into m_comments, and success and failure both reload the table.
 */
#include "screens/pages/CommentsViewController.h"

#include "data/NSObjectAdditions.h"
#include "data/ServerReply.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/pages/PlainFamily.h"
#include "screens/pages/PagedRows.h"

using NSObjectAdditions::objectForKey_inDictionary;

void CommentsViewController::setNavigationItem()
{
    navigationItem()->setTitle(localized("查看评论"));
    setBackItem();
}

void CommentsViewController::viewDidLoad()
{
    // Calls past the direct base, whose viewDidLoad would add the input bar and send a first
    // request of its own.
    KXViewController::viewDidLoad();
    setNavigationItem();
    makeTable(view()->frame().size.height - 44);
    sendRequestThatIsMore(false);
}

// The flag is dropped because each reply takes the overlay away here, whatever was asked.
void CommentsViewController::sendRequestThatIsMore_RemoveLoading(bool more, bool) { sendRequestThatIsMore(more); }

void CommentsViewController::sendRequestThatIsMore(bool more)
{
    if (!more)
        showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    PortalRequest request = plain_family::withoutVersion(PortalOperations::getcomments(
        objectForKey_inDictionary("id", m_detail), more ? m_page + 1 : m_page, m_type, more, true));
    request.userInfo = PortalOperations::moreUserInfo(more);
    if (auto centre = dataCenter())
        PortalOperations::send(*centre, request);
}

void CommentsViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                     const std::string& dataString,
                                                                                     const Value& userInfo)
{
    hideLoadingView();
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    if (reply.operate != "getcomments")
        return;
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    takeListPage(m_comments, m_page, reply.decodedMsg(), value::boolValue(objectForKey_inDictionary("more", userInfo)));
    if (m_tableView)
        m_tableView->reloadData();
}

void CommentsViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    // The direct base's handler acts on "operate" in the user info; these requests carry only
    // "more", so it would do nothing for them.
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    // Also for a refused page: the reload ends the header's or footer's loading state.
    if (m_tableView)
        m_tableView->reloadData();
    showLoadingFailed(userInfo);
}
