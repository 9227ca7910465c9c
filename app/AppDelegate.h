#pragma once
// The application delegate: builds the window in code, holds the state that more than one screen
// shares, runs the launch sequence, owns the request centre of the application's own requests
// (menus, areas, statistics, device registration, paid-order reports) and covers the window with
// the launch image until the menus are shown. Screens reach it with AppDelegate::shared().
#include "data/DataCenter.h"
#include "data/KXDataCenterDelegate.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Value.h"
#include "platform/net/HttpRequestQueue.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIWindow.h"

#include <memory>
#include <string>

class SplashView;
class SinaWeibo;

class AppDelegate : public UIApplicationDelegate,
                    public KXDataCenterDelegate,
                    public UIAlertViewDelegate,
                    public UIResponder {
public:
    // The shared application's delegate, when it is an AppDelegate.
    static std::shared_ptr<AppDelegate> shared();

    // ---- life cycle ----------------------------------------------------------------------
    bool application_didFinishLaunchingWithOptions(UIApplication* application, const Value& launchOptions) override;
    void applicationWillResignActive(UIApplication*) override {}
    void applicationWillTerminate(UIApplication*) override {}
    void application_didFailToRegisterForRemoteNotificationsWithError(UIApplication*, const std::string&) override {}
    unsigned application_supportedInterfaceOrientationsForWindow(UIApplication*, UIWindow*) const;

    // ---- the application's own requests ---------------------------------------------------
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- menu configuration and offline folder --------------------------------------------
    void sendMenuRequest();
    void createDirectionaries();
    // Caches/others/outtimed.
    static std::string offlineFolder();
    // Seconds between two menu requests while they fail and no copy exists. The request is sent
    // again and again until it succeeds; the pause keeps a server that is down from being
    // hammered in a tight loop.
    static constexpr double kMenuRetryInterval = 3.0;

    // ---- launch cover ----------------------------------------------------------------------
    void removeDefaultImage();
    void finishedFading();

    // ---- state -----------------------------------------------------------------------------
    const std::shared_ptr<UIWindow>& window() const { return m_window; }
    const std::shared_ptr<SplashView>& splashMenu() const { return m_splashMenu; }
    const std::shared_ptr<DataCenter>& dataCenter() const { return m_dataCenter; }
    // The MenuConfiguration; an empty dictionary until the first reply or copy. Screens read it
    // directly and the news tab edits its own section in place.
    Value& menus() { return m_menus; }
    Value& keywords() { return m_keywords; }
    const Value& shop() const { return m_shop; }
    void setShop(Value shop) { m_shop = std::move(shop); }
    Value& order() { return m_order; }
    Value& unupdatedOrderIds() { return m_unupdatedOrderIds; }
    Value& areas() { return m_areas; }
    Value& availableAreas() { return m_availableAreas; }
    const std::shared_ptr<SinaWeibo>& engine() const { return m_engine; }
    std::string tokenKeyForTencent, tokenSecretForTencent, usernameForTencent, expireTimeForTencent;
    const std::shared_ptr<NSLock>& lock() const { return m_lock; }
    const std::shared_ptr<NSLock>& reqLock() const { return m_reqLock; }
    long countOfUnreadMessages() const { return m_countOfUnreadMessages; }
    void setCountOfUnreadMessages(long count) { m_countOfUnreadMessages = count; }
    const std::shared_ptr<HttpRequestQueue>& networkQueue() const { return m_networkQueue; }
    const std::shared_ptr<UIView>& defaultiMageView() const { return m_defaultiMageView; }
    bool afterlaunching() const { return m_afterlaunching; }
    bool showAlert() const { return m_showAlert; }

    // Derived member values: 0 / "" while nobody is logged in.
    long long userId() const;
    long long shopId() const;
    std::string username() const;

    // How many times "gettype" has been sent in this run.
    int menuRequestsSent() const { return m_menuRequestsSent; }

protected:
    // Call points of the launch sequence and the reply dispatch for the area tree, push messages,
    // paid-order reports, the keyword history and the Tencent Weibo values. Until those parts
    // are in they do nothing.
    virtual void loadKeywordHistory() {}
    virtual void loadTencentValues() {}
    virtual void sendAreasRequest() {}
    virtual void areasReplyArrived(const Value& msg) { (void)msg; }
    virtual void updateOrderWithId(long long orderId) { (void)orderId; }
    virtual void upgradeOrdersReplyArrived(const Value& userInfo) { (void)userInfo; }
    virtual void upgradeOrdersFailed(const Value& userInfo) { (void)userInfo; }
    virtual void parseURL(const std::string& url) { (void)url; }
    virtual void handleLaunchNotification(UIApplication* application, const Value& payload)
    {
        (void)application, (void)payload;
    }

private:
    void menuReplyArrived(const Value& configuration);
    void menuRequestFailed();
    void reloadStripMenus();
    static Value readPlist(const std::string& path, bool wantArray);
    static void makeFolderIfMissing(const std::string& path);

    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<SplashView> m_splashMenu;
    std::shared_ptr<DataCenter> m_dataCenter;
    Value m_menus = Value::object();
    Value m_keywords = Value::object();
    Value m_shop;  // null: nobody logged in
    Value m_order = Value::object();
    Value m_unupdatedOrderIds = Value::array();
    Value m_areas = Value::array();
    Value m_availableAreas = Value::array();
    std::shared_ptr<SinaWeibo> m_engine;
    std::shared_ptr<NSLock> m_lock;
    std::shared_ptr<NSLock> m_reqLock;
    long m_countOfUnreadMessages = 0;
    std::shared_ptr<HttpRequestQueue> m_networkQueue;
    std::shared_ptr<UIView> m_defaultiMageView;
    bool m_afterlaunching = true;
    bool m_gotoMessageCenterDirectly = false;
    bool m_showAlert = true;
    int m_menuRequestsSent = 0;
    std::shared_ptr<NSTimer> m_menuRetryTimer;
};
