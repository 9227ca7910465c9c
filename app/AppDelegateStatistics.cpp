// Visit statistics: the public-address lookup, then "flowcount" with the menu entry's values.
// Nothing is shown and nothing waits for the outcome.
#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"

void AppDelegate::sendStatisticsRequestWithMenuId_name_parentId(const Value& menuId, const Value& name,
                                                                const Value& parentId)
{
    if (!m_networkQueue)
        return;
    auto request = HttpRequest::requestWithURL(settings::ipLookupURL());
    request->setUserInfo({{"menuId", menuId}, {"menuName", name}, {"parentId", parentId}});
    m_networkQueue->addRequest(request);
}

void AppDelegate::requestDidFinish(const HttpRequestPtr& request)
{
    const std::string answer = request->responseString();
    logging::debug("ip--->%@", answer);
    // An error or log-in page in place of an address (any answer holding "html"), or an answer
    // with an error status, is no address.
    const bool isAddress = request->responseStatusCode() >= 200 && request->responseStatusCode() < 300 &&
                           !text::contains(answer, "html");
    const Value& info = request->userInfo();
    sendStatisticsRequestWithMenuId_name_ip_parentId(NSObjectAdditions::objectForKey_inDictionary("menuId", info),
                                                     NSObjectAdditions::objectForKey_inDictionary("menuName", info),
                                                     isAddress ? answer : std::string(),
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
