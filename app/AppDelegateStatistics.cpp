// Visit statistics: the public-address lookup, then "flowcount" with the menu entry's values.
// Nothing is shown and nothing waits for the outcome.
#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "data/DataUtil.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"

void AppDelegate::sendStatisticsRequestWithMenuId_name_parentId(const Value& menuId, const Value& name,
                                                                const Value& parentId)
{
    if (!m_networkQueue)
        return;
    auto request = HttpRequest::requestWithURL(settings::ipLookupURL());
    // An address is a few dozen characters; a longer answer fails as the look-up does.
    request->setMaxBodyBytes(4096);
    request->setUserInfo({{"menuId", menuId}, {"menuName", name}, {"parentId", parentId}});
    m_networkQueue->addRequest(request);
}

void AppDelegate::requestDidFinish(const HttpRequestPtr& request)
{
    const std::string answer = request->responseString();
    logging::debug("ip--->%@", answer);
    // Only an address is sent: an error or log-in page, an envelope or any other text in its
    // place, or an answer with an error status, counts as no address, as a failed look-up does.
    const bool answered = request->responseStatusCode() >= 200 && request->responseStatusCode() < 300;
    const Value& info = request->userInfo();
    sendStatisticsRequestWithMenuId_name_ip_parentId(NSObjectAdditions::objectForKey_inDictionary("menuId", info),
                                                     NSObjectAdditions::objectForKey_inDictionary("menuName", info),
                                                     answered ? DataUtil::publicAddressOf(answer) : std::string(),
                                                     NSObjectAdditions::objectForKey_inDictionary("parentId", info));
}

void AppDelegate::requestDidFail(const HttpRequestPtr& request)
{
    const Value& info = request->userInfo();
    sendStatisticsRequestWithMenuId_name_ip_parentId(NSObjectAdditions::objectForKey_inDictionary("menuId", info),
                                                     NSObjectAdditions::objectForKey_inDictionary("menuName", info), "",
                                                     NSObjectAdditions::objectForKey_inDictionary("parentId", info));
}

void AppDelegate::sendStatisticsRequestWithMenuId_name_ip_parentId(const Value& menuId, const Value& name,
                                                                   const std::string& ip, const Value& parentId)
{
    if (m_dataCenter)
        PortalOperations::send(*m_dataCenter,
                               PortalOperations::flowcount(menuId, name, parentId, ip, CalendarClock::now()));
}
