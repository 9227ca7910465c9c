#include "app/AppDelegate.h"

#include "app/KeywordHistory.h"
#include "app/PlainTabs.h"
#include "app/SplashView.h"
#include "app/SplashViewController.h"
#include "data/InputLimits.h"
#include "data/KXCache.h"
#include "data/NSFileManagerAdditions.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Settings.h"
#include "platform/services/SinaWeibo.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/BundleImages.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"

namespace {

// A menu configuration is a dictionary holding the section of at least one tab. Anything else
// ("{}", a list, a text) gives the tabs nothing to show and the offline folder nothing to keep.
bool hasTabSection(const Value& configuration)
{
    if (!configuration.is_object())
        return false;
    for (const auto& key : SplashView::tabKeys())
        if (auto section = configuration.find(key); section != configuration.end() && section->is_object())
            return true;
    return false;
}

}  // namespace

std::shared_ptr<AppDelegate> AppDelegate::shared()
{
    return std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate());
}

std::string AppDelegate::offlineFolder()
{
    return files::joinPath(KXCache::sharedCache()->pathFor(KXCacheFolderCacheOthers), "outtimed");
}

Value AppDelegate::readPlist(const std::string& path, bool wantArray)
{
    auto read = plist::readFile(path);
    if (read && (wantArray ? read->is_array() : read->is_object()) && !NSObjectAdditions::isEmpty(*read))
        return *read;
    return wantArray ? Value::array() : Value::object();
}

void AppDelegate::makeFolderIfMissing(const std::string& path)
{
    logging::debug("目录[%@]不存在，这里创建一个", path);
    if (files::makeFolders(path))
        logging::debug("%@创建成功了。。", path);
}

bool AppDelegate::application_didFinishLaunchingWithOptions(UIApplication* application, const Value& launchOptions)
{
    const unsigned types =
        UIRemoteNotificationTypeBadge | UIRemoteNotificationTypeSound | UIRemoteNotificationTypeAlert;
    // 1–2: push registration and the status bar.
    application->registerForRemoteNotificationTypes(types);
    application->setStatusBarStyle(UIStatusBarStyle::LightContent);
    // 3–8: the shared state.
    m_menus = Value::object();
    m_shop = Value();
    m_applicationLocks = std::make_shared<ApplicationLocks>();
    auto cache = KXCache::sharedCache();
    const std::string documents = cache->pathFor(KXCacheFolderDocuments);
    m_order = readPlist(files::joinPath(documents, "paying.order"), false);
    m_areas = Value::array();
    m_availableAreas = Value::array();
    m_afterlaunching = true;
    m_gotoMessageCenterDirectly = false;
    m_countOfUnreadMessages = 0;
    m_keywords = KeywordHistory::empty();
    m_showAlert = true;
    // 9–10: the offline folder and the keyword history's folder.
    const std::string others = cache->pathFor(KXCacheFolderCacheOthers);
    const std::string outtimed = files::joinPath(others, "outtimed");
    recoverOfflineFolder();
    if (!files::isFolder(outtimed))
        makeFolderIfMissing(outtimed);
    readMenuCopyAhead();
    const std::string keywordsFolder = files::joinPath(others, "keywords");
    if (files::isFolder(keywordsFolder)) {
        logging::debug("目录[%@]已存在", keywordsFolder);
        m_keywords = KeywordHistory::load(keywordsFolder);
    } else {
        makeFolderIfMissing(keywordsFolder);
    }
    // 11: the Sina Weibo engine.
    m_engine = std::make_shared<SinaWeibo>();
    m_engine->initWithAppKey_appSecret_appRedirectURI(settings::sinaWeiboAppKey(), settings::sinaWeiboAppSecret(),
                                                      settings::sinaWeiboRedirectURL());
    // 12: the first URL scheme of the information property list names us to the WeChat kit.
    std::string scheme;
    const Value urlTypes = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleURLTypes");
    if (urlTypes.is_array() && !urlTypes.empty() && urlTypes[0].is_object()) {
        auto schemes = urlTypes[0].find("CFBundleURLSchemes");
        if (schemes != urlTypes[0].end() && schemes->is_array() && !schemes->empty() && (*schemes)[0].is_string()) {
            scheme = (*schemes)[0].get<std::string>();
            WXApi::registerApp(scheme);
        }
    }
    if (scheme.empty())
        logging::info("未设置本应用的appScheme，在成功完成淘宝快捷支付后，将不会返回到当前软件");
    // 13: the queue of the public-address lookups of the visit statistics.
    m_networkQueue = HttpRequestQueue::queue();
    m_networkQueue->setDelegate(
        HttpDelegate::of(selfAs<AppDelegate>(), &AppDelegate::requestDidFinish, &AppDelegate::requestDidFail));
    m_networkQueue->go();
    // 14: the Tencent Weibo values.
    loadTencentValues();
    // 15–17: window, request centre, pending order reports.
    const CGRect screen = UIScreen::mainScreen().bounds();
    m_window = alloc<UIWindow>();
    m_window->initWithFrame(screen);
    m_window->setBackgroundColor(UIColor::whiteColor());
    const bool plain = plain_tabs::plainShellChosen();
    if (!plain) {
        // The tab views go into the window directly, but the device's other applications (the
        // payment client) open over the key window's root controller: give the window an empty
        // one whose view stays out of the window, so the window holds exactly the tab views and
        // the strip.
        auto root = alloc<UIViewController>();
        root->init();
        m_window->setRootViewController(root);
        root->view()->removeFromSuperview();
    }
    m_dataCenter = alloc<DataCenter>();
    m_dataCenter->init();
    m_dataCenter->setDelegate(selfAs<AppDelegate>());
    m_unupdatedOrderIds = readPlist(files::joinPath(documents, "unupdatedOrderIds.alix"), true);
    recoverPaymentRecord();
    // 18: the menus; the reply arrives after the launch sequence has ended.
    sendMenuRequest();
    const double height = screen.size.height;
    if (plain) {
        // 19–20, plain shell: the tab-bar shell is the window's root and brings its own launch
        // picture and fade.
        m_splashController = alloc<SplashViewController>();
        m_splashController->init();
        m_window->setRootViewController(m_splashController);
    } else {
        // 19: the navigation strip and the six tab screens.
        m_splashMenu = alloc<SplashView>();
        m_splashMenu->initWithFrame(CGRectMake(0, height - 53, screen.size.width, 53));
        m_window->addSubview(m_splashMenu);
        m_splashMenu->setHomepage();
        // 20: the launch cover, above everything; it takes every touch until it has faded.
        m_defaultiMageView = alloc<UIView>();
        m_defaultiMageView->initWithFrame(CGRectMake(0, 0, 320, height));
        m_defaultiMageView->setBackgroundColor(UIColor::whiteColor());
        auto cover = alloc<UIImageView>();
        cover->initWithFrame(CGRectMake(0, 0, 320, height));
        cover->setImage(UIImage::imageNamed(launchCoverImageName(height)));
        m_defaultiMageView->addSubview(cover);
        m_window->addSubview(m_defaultiMageView);
    }
    // 21: every navigation bar's background.
    if (UIDevice::currentDevice().systemVersionFloat() >= 5.0)
        UINavigationBar::appearance().setBackgroundImage_forBarMetrics(UIImage::imageNamed("Shop分类栏 背景@2x"),
                                                                       UIBarMetrics::Default);
    // 22–23.
    m_window->makeKeyAndVisible();
    application->registerForRemoteNotificationTypes(types);
    // 24: launched for a push message, or with a badge on the icon.
    const Value payload =
        launchOptions.is_object() && launchOptions.contains(UIApplicationLaunchOptionsRemoteNotificationKey)
        ? launchOptions[UIApplicationLaunchOptionsRemoteNotificationKey]
        : Value();
    if (!payload.is_null() || application->applicationIconBadgeNumber() >= 1)
        application_didReceiveRemoteNotification(application, payload);
    // 25: launched by a return URL.
    if (launchOptions.is_object() && launchOptions.contains(UIApplicationLaunchOptionsURLKey) &&
        launchOptions[UIApplicationLaunchOptionsURLKey].is_string())
        parseURL(launchOptions[UIApplicationLaunchOptionsURLKey].get<std::string>());
    // 26: paid orders the server has not confirmed yet (a report already on its way from step 25
    // is not sent twice).
    reportPendingOrders();
    return true;
}

unsigned AppDelegate::application_supportedInterfaceOrientationsForWindow(UIApplication*, UIWindow*) const
{
    return UIInterfaceOrientationMaskPortrait | UIInterfaceOrientationMaskLandscape;
}

long long AppDelegate::userId() const
{
    return m_shop.is_object() ? value::integerValue(NSObjectAdditions::objectForKey_inDictionary("userId", m_shop)) : 0;
}

long long AppDelegate::shopId() const
{
    return m_shop.is_object() ? value::integerValue(NSObjectAdditions::objectForKey_inDictionary("shopId", m_shop)) : 0;
}

std::string AppDelegate::username() const
{
    if (!m_shop.is_object())
        return "";
    Value name = NSObjectAdditions::objectForKey_inDictionary("username", m_shop);
    return name.is_string() ? name.get<std::string>() : "";
}

// ---- menus ----------------------------------------------------------------------------------

void AppDelegate::sendMenuRequest()
{
    // The old centre forgets us first, so a request still pending on it reaches nobody.
    if (m_dataCenter)
        m_dataCenter->setDelegate({});
    // The old centre goes with the reports it still carries: their answers reach nobody, so
    // they count as not sent, and the next occasion sends them again.
    m_reportsInFlight.clear();
    m_dataCenter = alloc<DataCenter>();
    m_dataCenter->init();
    m_dataCenter->setDelegate(selfAs<AppDelegate>());
    ++m_menuRequestsSent;
    PortalOperations::send(*m_dataCenter, PortalOperations::gettype());
}

void AppDelegate::reloadStripMenus()
{
    if (m_splashMenu)
        m_splashMenu->reloadMenu();
    if (m_splashController)
        m_splashController->reload();
}

bool AppDelegate::shellShown() const
{
    if (m_splashController)
        return m_splashController->launchFinished();
    return m_splashMenu && !m_defaultiMageView;
}

void AppDelegate::menuReplyArrived(const Value& configuration)
{
    m_menus = menusKeepingWhatTheReplyLacks(configuration);
    // The rest waits for the next turn, so that the frame showing the new menus can be drawn
    // first: none of it changes what that frame shows, and it took 2.2 ms of the launch. It is
    // posted, and before the screens take the menus: the replies to what they ask for are posted
    // after it, even one that comes in while a later tab still asks (over loopback a list can),
    // so every list they write finds the rebuilt folder.
    performSelectorOnMainThread(selfAs<AppDelegate>(), &AppDelegate::menusTaken, false);
    reloadStripMenus();
}

void AppDelegate::menusTaken()
{
    // After the tab screens have taken their menus, so the copy holds them as the screens left them.
    createDirectionaries();
    sendAreasRequest();
    reportPendingOrders();
}

void AppDelegate::menuRequestFailed()
{
    auto copy = plist::readFile(files::joinPath(offlineFolder(), "info"));
    if (copy && copy->is_object()) {
        m_menus = *copy;
        reloadStripMenus();
        return;
    }
    // No copy: ask again until it works. The launch cover stays meanwhile.
    if (m_menuRetryTimer)
        m_menuRetryTimer->invalidate();
    m_menuRetryTimer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
        kMenuRetryInterval, selfAs<AppDelegate>(), &AppDelegate::sendMenuRequest, Value(), false);
}

// ---- dispatch -------------------------------------------------------------------------------

void AppDelegate::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                          const std::string& dataString,
                                                                          const Value& userInfo)
{
    const ServerReply reply = ServerReply::decode(dataString, userInfo, "AppDelegate");
    if (!reply.succeeded()) {
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    if (reply.operate == "gettype") {
        const Value& configuration = reply.decodedMsg();
        // More folders than a real portal ever asks for: the reply counts as failed, before any
        // screen builds a strip of 100,000 titles or the offline folder is touched.
        // One that the offline copy cannot hold (nested past what a stored copy may be) would
        // leave the next offline launch without menus: it counts as failed too.
        if (configuration.is_object() &&
            (offlineFoldersFor(configuration).size() > input_limits::foldersPerReply() ||
             plist::holdsUnwritable(configuration))) {
            logging::warning("a menu configuration past the limits (at most %@ folders) is refused",
                             input_limits::foldersPerReply());
            kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
            return;
        }
        if (!hasTabSection(configuration)) {
            // A reply without a section is a failed reply: the menus in use and every offline
            // copy stay, and a good copy of the menus is shown. Without one the tabs start with
            // empty menus and the cover lifts, rather than the request repeating for ever under
            // the cover; the offline folder is still left as it is.
            if (hasMenuCopy()) {
                menuRequestFailed();
            } else {
                m_menus = Value::object();
                reloadStripMenus();
            }
            return;
        }
        menuReplyArrived(configuration);
    } else if (reply.operate == "PcdJson") {
        areasReplyArrived(reply.decodedMsg());
    } else if (reply.operate == "Upgradeorders") {
        upgradeOrdersReplyArrived(userInfo);
    }
}

void AppDelegate::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    const Value operate = userInfo.is_object() && userInfo.contains("operate") ? userInfo["operate"] : Value();
    if (operate == "gettype")
        menuRequestFailed();
    else if (operate == "Upgradeorders")
        upgradeOrdersFailed(userInfo);
}

// ---- launch cover ---------------------------------------------------------------------------

std::string AppDelegate::launchCoverImageName(double screenHeight)
{
    // The platform's rule: the cover shows the picture the host showed before the launch.
    return BundleImages::launchImageName(screenHeight);
}

void AppDelegate::removeDefaultImage()
{
    if (!m_defaultiMageView)
        return;
    auto self = selfAs<AppDelegate>();
    std::weak_ptr<AppDelegate> weak = self;
    m_defaultiMageView->setAlpha(1);
    UIView::animateWithDuration_animations_completion(
        0.3, [cover = m_defaultiMageView] { cover->setAlpha(0.2); },
        [weak](bool) {
            if (auto strong = weak.lock())
                strong->finishedFading();
        });
}

void AppDelegate::finishedFading()
{
    if (!m_defaultiMageView)
        return;
    m_defaultiMageView->removeFromSuperview();
    m_defaultiMageView.reset();
}
