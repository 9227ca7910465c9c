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
#include "platform/services/WXApi.h"
#include "ui/ApplicationLocks.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

class SplashView;
class SplashViewController;
class SinaWeibo;

class AppDelegate : public UIApplicationDelegate,
                    public KXDataCenterDelegate,
                    public UIAlertViewDelegate,
                    public ApplicationLocksOwner,
                    public WXApiDelegate,
                    public UIResponder {
public:
    AppDelegate() = default;
    // Waits for area-tree builds still running (they hold no reference to the delegate).
    ~AppDelegate() override;

    // The shared application's delegate, when it is an AppDelegate.
    static std::shared_ptr<AppDelegate> shared();

    // ---- life cycle ----------------------------------------------------------------------
    bool application_didFinishLaunchingWithOptions(UIApplication* application, const Value& launchOptions) override;
    void applicationWillResignActive(UIApplication*) override { }
    // The exit, while the application object and the statics are still whole: the picture loads
    // and every transfer are cancelled, the picture workers stopped and joined, the request
    // queues cancelled and the area-tree builds joined, so nothing runs or writes after this
    // returns, and nothing in flight is waited for.
    void applicationWillTerminate(UIApplication* application) override;
    void application_didFailToRegisterForRemoteNotificationsWithError(UIApplication*, const std::string&) override { }
    unsigned application_supportedInterfaceOrientationsForWindow(UIApplication*, UIWindow*) const;

    // ---- the application's own requests ---------------------------------------------------
    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    // ---- menu configuration and offline folder --------------------------------------------
    void sendMenuRequest();
    // Rebuilds the offline folder from `menus` beside the old one and swaps it in whole; the
    // copies of sections the new menus still have are carried over until a fresh reply
    // replaces each one. Both folders stay complete at every moment.
    void createDirectionaries();
    // Caches/others/outtimed.
    static std::string offlineFolder();
    // The folders below outtimed that a configuration makes (already encoded, relative).
    static std::vector<std::string> offlineFoldersFor(const Value& menus);
    // Puts the offline folder back in order after a run that ended half-way through a rebuild:
    // a missing outtimed comes back from the set-aside copy; leftover .old-/.new- folders go.
    static void recoverOfflineFolder();
    // The configuration a successful menus reply leaves in use: the reply's sections, except
    // that a tab whose section the reply lacks or gives without menus keeps the section it had
    // (from `menus`, or from the offline copy at launch), and so keeps its offline copies.
    Value menusKeepingWhatTheReplyLacks(const Value& reply);
    // Reads the offline copy of the menus on a worker, for menusKeepingWhatTheReplyLacks to take
    // when the first reply comes instead of reading it then (unless the copy changed meanwhile).
    void readMenuCopyAhead();
    // True when outtimed/info holds a menu configuration.
    static bool hasMenuCopy();
    // Tests stop a rebuild after a named step ("built", "set-aside", "swapped") as a crash
    // would, or make it take the two-rename path that file systems without an atomic
    // exchange need.
    struct OfflineRebuildTesting {
        std::string crashAfter;
        bool withoutExchange = false;
    };
    static OfflineRebuildTesting& offlineRebuildTesting();
    // Seconds between two menu requests while they fail and no copy exists. The request is sent
    // again and again until it succeeds; the pause keeps a server that is down from being
    // hammered in a tight loop.
    static constexpr double kMenuRetryInterval = 3.0;

    // ---- area tree ---------------------------------------------------------------------------
    // Posts "PcdJson"; sent after every successful menu reply.
    void sendAreasRequest();
    // Builds the AreaTree of `availableAreas` on a background thread and publishes it as `areas`
    // on the main loop. The build reads a snapshot taken now; a build started earlier never
    // replaces the result of one started later (nor an `areas` set directly since).
    void categorifyAreas();
    // Area trees published so far in this run (tests wait on it).
    int areaTreesPublished() const { return m_areaTreesPublished; }
    // Builds whose thread has not finished yet; what a finished build posted may still wait on the loop.
    std::size_t areaBuildsRunning() const;

    // ---- push messages and device registration ------------------------------------------------
    void application_didRegisterForRemoteNotificationsWithDeviceToken(UIApplication* application,
                                                                      const std::vector<std::uint8_t>& token) override;
    void applicationWillEnterForeground(UIApplication* application) override;
    void applicationDidBecomeActive(UIApplication* application) override;
    void application_didReceiveRemoteNotification(UIApplication* application, const Value& userInfo) override;
    void alertView_clickedButtonAtIndex(UIAlertView*, long) override { }

    // ---- visit statistics ------------------------------------------------------------------------
    void sendStatisticsRequestWithMenuId_name_parentId(const Value& menuId, const Value& name, const Value& parentId);
    void sendStatisticsRequestWithMenuId_name_ip_parentId(const Value& menuId, const Value& name, const std::string& ip,
                                                          const Value& parentId);
    void requestDidFinish(const HttpRequestPtr& request);
    void requestDidFail(const HttpRequestPtr& request);

    // ---- return URLs and paid-order reports -------------------------------------------------------
    std::optional<bool> application_handleOpenURL(UIApplication* application, const std::string& url) override;
    std::optional<bool> application_openURL_sourceApplication_annotation(UIApplication* application,
                                                                         const std::string& url,
                                                                         const std::string& sourceApplication,
                                                                         const Value& annotation) override;
    // YES when the URL carries a payment result with status 9000. A verified payment is stored
    // before it is reported, in this order: the order's id joins the pending list
    // (unupdatedOrderIds.alix), its number joins the paid orders (paidOrders.plist), and
    // paying.order is marked paid. From the first write on, what is stored says "paid and still
    // to report"; before it, "not yet paid here". A launch completes a record cut short.
    bool parseURL(const std::string& url);
    // Reports the order paid with "Upgradeorders", unless its report is on its way already, a
    // refused report of it waits out its pause, or it is no longer pending (the portal accepted
    // it): one report per order at a time, and none after the portal's yes.
    void updateOrderWithId(long long orderId);
    long indexOfOrderIdInUnupdatedOrderIds(long long orderId) const;
    // The order (a PayingOrder or a listed order) was paid on this device: its number is among
    // the paid orders, its id waits to be reported, or it is the PayingOrder recorded paid.
    // Screens ask this before they offer to pay an order.
    bool isPaidHere(const Value& order) const;
    // The portal's order list as it came: a listed order the portal no longer asks to be paid
    // ("paystatus" false) leaves the paid orders, since the portal now knows it itself.
    void portalListedOrders(const Value& rows);
    const Value& paidOrders() const { return m_paidOrders; }
    // Reports on their way, by order id (tests).
    bool reportInFlight(long long orderId) const { return m_reportsInFlight.count(orderId) > 0; }
    // Seconds before a failed report of an order is sent again: doubles with each failure of that
    // order in a row, from kReportRetryFirstPause up to kReportRetryLongestPause. The order is
    // never given up; the pause only keeps a server that is down from being flooded.
    double reportRetryPause(long long orderId) const;
    static constexpr double kReportRetryFirstPause = 2.0;
    static constexpr double kReportRetryLongestPause = 300.0;
    // Documents/unupdatedOrderIds.alix.
    static std::string unupdatedOrderIdsPath();

    // ---- Tencent Weibo values -----------------------------------------------------------------------
    void parseTokenKeyWithResponseThenSave(const std::string& response);
    bool tencentIsLogIn();
    // Stores the four values as they stand (the Weibo-settings screen empties them, then calls this).
    void saveTencentValues();

    // ---- picture loading ----------------------------------------------------------------------------
    std::shared_ptr<ApplicationLocks> applicationLocks() const override { return m_applicationLocks; }

    // ---- launch cover ----------------------------------------------------------------------
    // The bundle picture the launch cover shows on a screen `screenHeight` points high.
    static std::string launchCoverImageName(double screenHeight);
    void removeDefaultImage();
    void finishedFading();

    // ---- state -----------------------------------------------------------------------------
    const std::shared_ptr<UIWindow>& window() const { return m_window; }
    const std::shared_ptr<SplashView>& splashMenu() const { return m_splashMenu; }
    // The plain tab shell, the window's root when the "shell" setting is "plain"; null otherwise
    // (then the navigation strip `splashMenu` serves).
    const std::shared_ptr<SplashViewController>& splashController() const { return m_splashController; }
    // Set for a launch that should end in the message centre; the plain shell clears it.
    bool gotoMessageCenterDirectly() const { return m_gotoMessageCenterDirectly; }
    void setGotoMessageCenterDirectly(bool go) { m_gotoMessageCenterDirectly = go; }
    // The shell is on screen: the launch cover has gone (strip) or the plain shell's launch
    // picture has (plain).
    bool shellShown() const;
    const std::shared_ptr<DataCenter>& dataCenter() const { return m_dataCenter; }
    // The MenuConfiguration; an empty dictionary until the first reply or copy. Screens read it
    // directly and the news tab edits its own section in place.
    Value& menus() { return m_menus; }
    // The KeywordHistory: "product" and "shop" arrays of texts. Search screens change it with
    // KeywordHistory::remember / forget, which keep the marker files in step.
    Value& keywords() { return m_keywords; }
    const Value& shop() const { return m_shop; }
    void setShop(Value shop) { m_shop = std::move(shop); }
    Value& order() { return m_order; }
    Value& unupdatedOrderIds() { return m_unupdatedOrderIds; }
    const Value& areas() const { return m_areas; }
    // The cart check-out and the address form put the cached full tree here.
    void setAreas(Value areas);
    Value& availableAreas() { return m_availableAreas; }
    const std::shared_ptr<SinaWeibo>& engine() const { return m_engine; }
    // The Tencent Weibo log-in; empty texts while none is bound.
    std::string tokenKeyForTencent, tokenSecretForTencent, usernameForTencent, expireTimeForTencent;
    // The picture-loading locks (ui/ApplicationLocks.h); they live in applicationLocks().
    NSLock& lock() const { return m_applicationLocks->lock(); }
    NSLock& reqLock() const { return m_applicationLocks->reqLock(); }
    long countOfUnreadMessages() const { return m_countOfUnreadMessages; }
    // Stores a count that differs from the current one and mirrors it in the icon's badge.
    void setCountOfUnreadMessages(long count);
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

private:
    void menuReplyArrived(const Value& configuration);
    // What a menus reply starts once the screens have taken the menus: the offline folder's
    // rebuild, the areas' request and the reports of pending orders.
    void menusTaken();
    void areasReplyArrived(const Value& msg);
    void publishAreas(std::uint64_t build, Value tree);
    void joinFinishedAreaBuilders();
    void upgradeOrdersReplyArrived(const Value& userInfo);
    void upgradeOrdersFailed(const Value& userInfo);
    bool writeUnupdatedOrderIds();
    // At launch: removes what writes cut short left of the payment files, reads the paid orders
    // and completes the record of a payment whose id was stored as pending before the run ended.
    void recoverPaymentRecord();
    // Reports of every pending order not already on its way or waiting out a pause.
    void reportPendingOrders();
    void loadTencentValues();
    void showPaymentAlert(const std::string& message);
    void menuRequestFailed();
    void reloadStripMenus();
    static Value readPlist(const std::string& path, bool wantArray);
    static void makeFolderIfMissing(const std::string& path);

    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<SplashView> m_splashMenu;
    std::shared_ptr<SplashViewController> m_splashController;
    std::shared_ptr<DataCenter> m_dataCenter;
    Value m_menus = Value::object();
    Value m_keywords = Value::object();
    Value m_shop;  // null: nobody logged in
    Value m_order = Value::object();
    Value m_unupdatedOrderIds = Value::array();
    Value m_paidOrders = Value::object();
    Value m_areas = Value::array();
    Value m_availableAreas = Value::array();
    std::shared_ptr<SinaWeibo> m_engine;
    std::shared_ptr<ApplicationLocks> m_applicationLocks = std::make_shared<ApplicationLocks>();
    long m_countOfUnreadMessages = 0;
    std::shared_ptr<HttpRequestQueue> m_networkQueue;
    std::shared_ptr<UIView> m_defaultiMageView;
    bool m_afterlaunching = true;
    bool m_gotoMessageCenterDirectly = false;
    bool m_showAlert = true;
    int m_menuRequestsSent = 0;
    // The tab keys whose sections the last menus reply left as they were.
    std::vector<std::string> m_sectionsKept;
    struct MenuCopyAhead;
    std::shared_ptr<MenuCopyAhead> m_menuCopyAhead;  // until the first reply takes it
    std::shared_ptr<NSTimer> m_menuRetryTimer;

    // Area-tree builds: numbered as they start; the highest number published so far wins.
    struct AreaBuilder {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<AreaBuilder> m_areaBuilders;
    std::uint64_t m_areaBuildsStarted = 0;
    std::uint64_t m_areaBuildPublished = 0;
    int m_areaTreesPublished = 0;

    // Failed reports in a row, by order id; the pending re-sends, by order id.
    std::map<long long, int> m_reportFailures;
    std::map<long long, std::shared_ptr<NSTimer>> m_reportRetryTimers;
    // Reports sent and not yet answered, by order id.
    std::set<long long> m_reportsInFlight;
};
