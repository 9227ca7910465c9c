// Push messages, the unread count with the icon badge, and the device registration
// ("devicebook") on every return to the foreground.
#include "app/AppDelegate.h"

#include "app/CalendarClock.h"
#include "app/DeviceToken.h"
#include "app/SplashViewController.h"
#include "data/KXCache.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "platform/foundation/Log.h"

// The token is stored as hex text under "UUID" first, because the foreground handler called next
// reads it back from that store; a new token is thus registered at once instead of at the next
// return to the foreground.
void AppDelegate::application_didRegisterForRemoteNotificationsWithDeviceToken(UIApplication* application,
                                                                               const std::vector<std::uint8_t>& token)
{
    Value info = Value::object();
    info["UUID"] = DeviceToken::hexText(token);
    KXCache::sharedCache()->addIntoUserinfoFileWithInfo(info);
    applicationWillEnterForeground(application);
}

void AppDelegate::applicationWillEnterForeground(UIApplication*)
{
    // Cleared ahead of the early return, so that applicationDidBecomeActive can act on the badge
    // even when there is no token to register.
    m_afterlaunching = false;
    const std::string token = KXCache::sharedCache()->getValueForKeyInUserinfoFile("UUID");
    if (token.empty() || !m_dataCenter)
        return;
    // The reply and any failure are ignored; the next return to the foreground registers again.
    PortalOperations::send(*m_dataCenter, PortalOperations::devicebook(token, CalendarClock::now()));
}

void AppDelegate::applicationDidBecomeActive(UIApplication* application)
{
    if (application->applicationIconBadgeNumber() < 1 || m_afterlaunching)
        return;
    // The count follows the badge the system kept while we were away, without an alert.
    m_showAlert = false;
    // The null userInfo has no "aps", so the count comes from the badge: a badge of 3 gives a
    // count of 3. As the badge is at least 1 here, the handler passes its early return and sets
    // m_showAlert again.
    application_didReceiveRemoteNotification(application, Value());
}

void AppDelegate::application_didReceiveRemoteNotification(UIApplication* application, const Value& userInfo)
{
    if (userInfo.is_object())
        for (const auto& [key, value] : userInfo.items())
            logging::debug("remote.notification.key[%@].value[%@]", key, value);
    const Value aps = NSObjectAdditions::objectForKey_inDictionary("aps", userInfo);
    const bool noAps = NSObjectAdditions::isEmpty(aps);
    if (noAps && application->applicationIconBadgeNumber() == 0)
        return;
    // A non-empty "aps" wins over the icon: its badge of 5 gives 5 even when the icon shows 2.
    const long count = noAps
        ? application->applicationIconBadgeNumber()
        : static_cast<long>(value::integerValue(NSObjectAdditions::objectForKey_inDictionary("badge", aps)));
    setCountOfUnreadMessages(count);
    // The alert does not depend on the count having changed.
    if (m_showAlert) {
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "", "您有新的消息！", selfAs<AppDelegate>(), "取消", {"打开"});
        alert->show();
    }
    // Suppression lasts for one message only.
    m_showAlert = true;
}

void AppDelegate::setCountOfUnreadMessages(long count)
{
    if (count == m_countOfUnreadMessages)
        return;
    m_countOfUnreadMessages = count;
    UIApplication::sharedApplication()->setApplicationIconBadgeNumber(count);
    if (m_splashController)
        m_splashController->refreshUnreadMark();
}
