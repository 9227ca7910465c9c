#include "screens/pages/CommentsViewController.h"

#include "data/NSObjectAdditions.h"
#include "data/ServerReply.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UINavigationItem.h"
#include "screens/pages/PlainFamily.h"
#include "screens/pages/PagedRows.h"
#include "ui/WebViewController.h"

using NSObjectAdditions::objectForKey_inDictionary;

void CommentsViewController::setNavigationItem()
{
    navigationItem()->setTitle(localized("查看评论"));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x",
                                                               selfAs<CommentsViewController_Shop>(),
                                                               &CommentsViewController_Shop::back));
}

void CommentsViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<CommentsViewController>();
    m_tableView = alloc<KXTableView>();
    m_tableView->initWithFrame_style(CGRectMake(0, 0, 320, view()->frame().size.height - 44), UITableViewStyle::Plain);
    m_tableView->setBackgroundColor(UIColor::clearColor());
    m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
    m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
    m_tableView->setRefreshOrLoadMoreDelegate(std::static_pointer_cast<KXTableViewDelegate>(self));
    m_tableView->setPullDownToRefresh(true);
    m_tableView->setShouldLoadMore(true);
    view()->addSubview(m_tableView);
    sendRequestThatIsMore(false);
}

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

void CommentsViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter*,
                                                                                     const std::string& dataString,
                                                                                     const Value& userInfo)
{
    hideLoadingView();
    const ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    if (reply.operate != "getcomments")
        return;
    if (reply.succeeded())
        takeListPage(m_comments, m_page, reply.decodedMsg(), value::boolValue(objectForKey_inDictionary("more", userInfo)));
    // Also for a refused page: the reload ends the header's or footer's loading state.
    if (m_tableView)
        m_tableView->reloadData();
}

void CommentsViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo)
{
    KXViewController::kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
    if (m_tableView)
        m_tableView->reloadData();
}
