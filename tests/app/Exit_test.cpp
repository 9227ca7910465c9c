// A run ends wherever a person ends it: on every kind of screen the tours reach, over an open
// alert, sheet, composer or player, with the keyboard up, and while pictures and replies are
// stalled. Each case walks there as a tour does and ends the way the client's own runs end
// (UIApplicationMain, when the host's loop returns); afterwards nothing of the application is
// left: no delegate, window, view, screen or alert, no observer, no waiting task, no picture load,
// and the end did not wait for what was in flight. Under the AddressSanitizer build a use of
// something already gone fails at once, and the leak check at the exit finds whatever else stayed.
#include "app/AppDelegate.h"
#include "app/ClientServices.h"
#include "client/TabScreens.h"
#include "data/KXCache.h"
#include "peers/PeersServer.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Threads.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/net/HttpRequest.h"
#include "platform/net/HttpTransport.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertWindow.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/KXImageLoadingOperation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

// The end may take this long at most: far more than it needs on a loaded machine (well under a
// second), and half the 20 seconds a stalled reply or picture is held below, so it cannot have
// waited for one.
constexpr double kLongestEnd = 10;
// The shared picture workers are at most this many.
constexpr long kMostPictureWorkers = 4;

struct EndCase {
    const char* name;
    // What is up when the run ends: the class of a screen, an alert, a sheet or a view.
    const char* endsOn;
    // Set for the client: the shell, the home template, the device's position.
    std::vector<std::pair<const char*, const char*>> env;
    // peers faults in the command line's form, TARGET=KIND[:MS].
    std::vector<const char*> faults;
    // "push": launched for a push message; "payment": launched by a payment result.
    const char* launch;
    // The walk, in the tours' script form; the run ends where it ends.
    const char* script;
    // The run ends only once replies are awaited and more pictures are on their way than the
    // picture workers (four at most) can fetch at once.
    bool whileLoading = false;
};

const EndCase kCases[] = {
    // The strip shell.
    {"CommentPage",
     "CommentsViewController_Shop",
     {},
     {},
     "",
     "tap 供求\nexpect 绿茶\ntap 绿茶\nexpect 西湖龙井\ntap 西湖龙井\nexpect 西湖龙井 特级 250克\n"
     "tap 西湖龙井 特级 250克\nexpect 价格：\ntap #311\nexpect 查看评论\n"},
    {"VideoPlayer",
     "DirectionMPMoviePlayerViewController",
     {},
     {},
     "",
     "tap 供求\nexpect 绿茶\ntap 绿茶\nexpect 西湖龙井\ntap 西湖龙井\nexpect 西湖龙井 明前 500克\n"
     "tap 西湖龙井 明前 500克\nexpect 价格：\ntap #303\nwait 1\n"},
    {"WeiboComposer",
     "ShareViewController",
     {},
     {},
     "",
     "tap 供求\nexpect 绿茶\ntap 绿茶\nexpect 西湖龙井\ntap 西湖龙井\nexpect 西湖龙井 特级 250克\n"
     "tap 西湖龙井 特级 250克\nexpect 价格：\ntap #312\ntap 分享到新浪微博\nexpect 新浪微博 - 应用授权\n"
     "tap 帐号\ntype weibo_tester\ntap 密码\ntype wb123456\ntap 登录\nexpect 完成\n"},
    {"ShopPageItemWithTheShareSheetOpen",
     "UIActionSheet",
     {},
     {},
     "",
     "tap #13\nexpect 名茶专营\ntap 名茶专营\nexpect 杭州紫竹茶行\ntap .ShopCell\nexpect 简 介\ntap 我的产品\n"
     "tap .ProductCell\nexpect 价格：\ntap #312\nexpect 分享到微信朋友圈\n"},
    {"ItemPageAskingBeforeItCalls",
     "KXAlertView",
     {},
     {},
     "",
     "tap 供求\nexpect 绿茶\ntap 绿茶\nexpect 西湖龙井\ntap 西湖龙井\nexpect 西湖龙井 特级 250克\n"
     "tap 西湖龙井 特级 250克\nexpect 价格：\ntap #302\nexpect 呼叫\n"},
    {"HomeSearchResultPage",
     "DetailViewController_Shop",
     {},
     {},
     "",
     "expect 今日热门\ndrag 292,42 292,42\ntap .UISearchBarTextField\ntype 龙井\\n\nexpect 西湖龙井\n"
     "tap 西湖龙井 一级 250克\nexpect 价格：\n"},
    {"AdvertWebPage",
     "WebViewController",
     {},
     {},
     "",
     "expect 今日热门\ndrag 160,130 160,130\nexpect 中国茶叶商贸网\n"},
    {"NewsItem",
     "DetailViewController_Shop",
     {},
     {},
     "",
     "tap #14\nexpect 最新资讯 · 第\ntap 行业动态\nexpect 行业动态 · 第1期\ntap 行业动态 · 第1期\n"
     "expect 来源：中国茶叶商贸网\n"},
    {"NearbyShopPage",
     "ShopViewController_Shop",
     {{"TRADEPORTAL_DEFAULT_LATITUDE", "30.2741"}, {"TRADEPORTAL_DEFAULT_LONGITUDE", "120.1551"}},
     {},
     "",
     "tap #12\nexpect 茶叶店\ntap 茶叶店\nexpect km\ntap .ShopCell\nexpect 简 介\n"},
    {"CityChooser",
     "CitySeletct",
     {{"TRADEPORTAL_DEFAULT_LATITUDE", "30.2741"}, {"TRADEPORTAL_DEFAULT_LONGITUDE", "120.1551"}},
     {},
     "",
     "tap #12\nexpect 杭州市\ntap 杭州市\nexpect 选择地区\ntap 北京市\n"},
    {"FeedbackFormWithTheKeyboardUp",
     "SuggestViewController_Shop",
     {},
     {},
     "",
     "tap #15\nexpect version:2.0.2\ntap #1003\nexpect 在线反馈\ntype 希望能增加普洱茶的分类。\n"},
    {"WeiboSettings", "WeiboViewController", {}, {}, "", "tap #15\nexpect version:2.0.2\ntap #1002\nexpect 微博设置\n"},
    {"Inbox",
     "MessagesViewController_Shop",
     {},
     {},
     "",
     "tap #15\nexpect version:2.0.2\ntap #1004\nexpect 春茶预售开始，会员可享九折优惠。\n"},
    {"AboutUs", "UsViewController", {}, {}, "", "tap #15\nexpect version:2.0.2\ntap #1001\nexpect 400-800-1234\n"},
    // A twelfth digit: the log-in form's alert, over the keyboard.
    {"LogInAlert",
     "UIAlertView",
     {},
     {},
     "",
     "tap #15\nexpect version:2.0.2\ntap #1000\nexpect 登 录\ntap #10000\ntype 13312345678\ntype 9\n"
     "expect 手机号11位哦\n"},
    {"OrderDetail",
     "OrderViewController",
     {},
     {},
     "",
     "tap #15\nexpect version:2.0.2\ntap #1000\nexpect 登 录\ntap #10000\ntype 13800138000\ntap #10001\n"
     "type demo123456\ntap #1001\nexpect 茶香会员\nwait 2\ntap 我的订单\nexpect 订单编号：TP20261122000024\n"
     "tap .AlixPayCell\nexpect 订单详情\n"},
    // The cart's check-out: the address form with the area picker up.
    {"CartAddressFormWithThePickerUp",
     "KXPickerView",
     {},
     {},
     "",
     "tap #15\nexpect version:2.0.2\ntap #1000\nexpect 登 录\ntap #10000\ntype 13800138000\ntap #10001\n"
     "type demo123456\ntap #1001\nexpect 茶香会员\nwait 2\ntap 购物车\nexpect 碧螺春 明前 500克\ntap 结算(3)\n"
     "expect 选择配送地址\ntap 选择配送省市区\nexpect 完成\n"},
    // The buy-now road to the payment application, over the pay-way screen.
    {"PaymentApplication",
     "PaywayViewController",
     {},
     {},
     "",
     "tap 供求\nexpect 绿茶\ntap 绿茶\nexpect 西湖龙井\ntap 西湖龙井\nexpect 西湖龙井 一级 250克\n"
     "tap 西湖龙井 一级 250克\nexpect 价格：\ndrag 200,455 200,455\nexpect 选择商品属性\ntap 250克\ntap 礼盒装\n"
     "tap #8103\nexpect 登 录\ntap #10000\ntype 13800138000\ntap #10001\ntype demo123456\ntap #1001\n"
     "expect 选择商品属性\ntap #8103\nexpect 选择配送地址\ntap #10000\ntype 王小明\ntap #10001\ntype 13800138000\n"
     "tap 选择配送省市区\nexpect 完成\ndrag 300,242 300,242\nexpect 北京市北京市东城区\ntap #30000\ntype 龙井路1号\n"
     "tap #30001\ntype 310000\ntap Done\ntap #8105\nexpect 请选择支付方式\ndrag 82,155 82,155\nexpect 金额:\n"},
    {"NoLabelsHome",
     "HomepageViewController_Shop",
     {{"TRADEPORTAL_HOME_TEMPLATE", "no_labels"}},
     {},
     "",
     "expect 龙井上新\n"},
    {"ProfessionalTopicPage",
     "HomepageViewControllerDetail_Professional",
     {{"TRADEPORTAL_HOME_TEMPLATE", "professional"}},
     {},
     "",
     "expect 龙井之乡\ndrag 160,300 160,300\nexpect 1/5\n"},
    {"PushAlert", "UIAlertView", {}, {}, "push", "expect 您有新的消息！\n"},
    {"PaymentAlert", "UIAlertView", {}, {}, "payment", "expect 用户中途取消\n"},
    // The pictures of the home tab (template 1 shows more of them than there are picture workers)
    // and its news are held far longer than the end may take; the run ends while they are on
    // their way, some of the pictures still waiting in their queues.
    {"StalledPicturesAndReplies",
     "HomepageViewController_Shop_Template1",
     {{"TRADEPORTAL_HOME_TEMPLATE", "template1"}},
     {"/pictures/*=stall:20000", "getmessinfo=stall:20000"},
     "",
     "",
     true},
    // The plain shell.
    {"PlainItemPage",
     "DetailViewController",
     {{"TRADEPORTAL_SHELL", "plain"}},
     {},
     "",
     "tap 商铺\nexpect 名茶专营\ntap .ShopCell\nexpect 我的产品\ntap 我的产品\nexpect 祁门红茶 明前 散装\n"
     "tap .ProductCell\nexpect 联系电话：\n"},
    {"PlainCommentPage",
     "CommentsViewController",
     {{"TRADEPORTAL_SHELL", "plain"}},
     {},
     "",
     "tap 供求\nexpect 茶叶\ntap 绿茶\nexpect 西湖龙井\ntap 西湖龙井\nexpect 西湖龙井 特级 250克\n"
     "tap .ProductCell\nexpect 详 情\ntap #311\nexpect 查看评论\n"},
    {"PlainHomeNewsList",
     "HomepageViewController",
     {{"TRADEPORTAL_SHELL", "plain"}},
     {},
     "",
     "expect 商圈\ndrag 86,188 86,188\nexpect 最新资讯 · 第1期\ntap 行业动态\nexpect 行业动态 · 第1期\n"},
    {"PlainMemberFavourites",
     "FavorateViewController",
     {{"TRADEPORTAL_SHELL", "plain"}},
     {},
     "",
     "tap #104\nexpect 联盟认证\ntap 会员\nexpect 快速注册新用户\ntap #10000\ntype 13800138000\ntap #10001\n"
     "type demo123456\ntap #1001\nexpect 茶香会员\nwait 2\ntap 产品收藏\nexpect 黄山毛峰 老树 散装\n"},
    {"PlainNearbyShopPage",
     "LBSShopViewController",
     {{"TRADEPORTAL_SHELL", "plain"},
      {"TRADEPORTAL_DEFAULT_LATITUDE", "30.2741"},
      {"TRADEPORTAL_DEFAULT_LONGITUDE", "120.1551"}},
     {},
     "",
     "tap #103\nexpect 茶叶店\ntap 茶叶店\nexpect km\ntap .ShopCell\nexpect 商铺详情\n"},
};

// Everything of the application on screen, by name: the delegate, every window with every view
// in it, every screen those views belong to (with what each presents) and the keyboard's window.
struct Living {
    std::vector<std::pair<std::string, std::weak_ptr<const void>>> objects;

    void add(const std::string& what, const std::shared_ptr<const void>& object)
    {
        if (object)
            objects.emplace_back(what, object);
    }
    // Whether an object of the class is among them (views go by their class name, screens by
    // their type's name, which is the class name after its length).
    bool holds(const std::string& className) const
    {
        const std::string typeName = std::to_string(className.size()) + className;
        return std::any_of(objects.begin(), objects.end(),
                           [&](const auto& o) { return o.first == className || o.first == typeName; });
    }
    void addViews(const std::shared_ptr<UIView>& view)
    {
        add(view->className(), view);
        if (auto controller = view->viewControllerForView()) {
            std::vector<std::shared_ptr<UIViewController>> tree;
            controller->collectControllerTree(tree);
            for (auto& c : tree)
                add(typeid(*c).name(), c);
        }
        for (auto& subview : view->subviews())
            addViews(subview);
    }
    static Living now()
    {
        Living living;
        living.add("the application delegate", UIApplication::sharedApplication()->delegate());
        for (auto& window : UIApplication::sharedApplication()->windows()) {
            if (auto root = window->rootViewController()) {
                std::vector<std::shared_ptr<UIViewController>> tree;
                root->collectControllerTree(tree);
                for (auto& c : tree)
                    living.add(typeid(*c).name(), c);
            }
            living.addViews(window);
        }
        return living;
    }
};

// The host of a walk: the headless host's screen, launched with the case's options, whose loop is
// the walk; it returns when the walk has ended, and the application's end follows.
class WalkingHost : public UIApplicationHost {
public:
    WalkingHost(host::HeadlessHost& headless, Value options, std::vector<host::ScriptStep> steps, bool whileLoading)
        : m_headless(headless), m_options(std::move(options)), m_steps(std::move(steps)), m_whileLoading(whileLoading)
    {
    }
    CGSize screenSize() const override { return m_headless.screenSize(); }
    Value launchOptions() const override { return m_options; }
    int run(UIApplication&) override
    {
        host::ScriptedDriver driver(m_headless);
        driver.setBackgroundWork([] { return KXImageLoadingOperation::loadsInFlight(); });
        if (!driver.waitFor([] { return AppDelegate::shared() && AppDelegate::shared()->shellShown(); }, 60)) {
            failure = "the menus were not shown";
            return 1;
        }
        host::ScriptRunner runner(driver, {});
        const auto result = runner.run(m_steps);
        if (!result.ok) {
            failure = "line " + std::to_string(result.line) + ": " + result.message;
            return 1;
        }
        if (m_whileLoading && !driver.waitFor([] {
                return KXImageLoadingOperation::loadsInFlight() > kMostPictureWorkers &&
                    HttpRequest::unfinishedCount() > 0;
            })) {
            failure = "no picture on its way or no reply awaited at the end";
            return 1;
        }
        living = Living::now();
        ended = std::chrono::steady_clock::now();
        return 0;
    }

    std::string failure;
    Living living;
    std::chrono::steady_clock::time_point ended;

private:
    host::HeadlessHost& m_headless;
    Value m_options;
    std::vector<host::ScriptStep> m_steps;
    bool m_whileLoading;
};

class ExitTest : public ::testing::TestWithParam<EndCase> {
protected:
    ExitTest()
    {
        std::random_device rd;
        m_root = std::filesystem::temp_directory_path() / ("exit-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_root / "home");
        ::setenv("TRADEPORTAL_HOME", (m_root / "home").c_str(), 1);
        peers::PeersOptions options;
        options.dataDir = (m_root / "peers").string();
        options.logRequests = false;
        m_server = std::make_unique<peers::PeersServer>(options);
        m_server->start();
        setEnv("TRADEPORTAL_ROOT_URL", m_server->baseUrl());
        setEnv("TRADEPORTAL_SINA_WEIBO_URL", m_server->tlsBaseUrl());
        setEnv("TRADEPORTAL_TENCENT_WEIBO_URL", m_server->tlsBaseUrl());
        setEnv("TRADEPORTAL_CA_FILE", m_server->caFile());
        setEnv("TRADEPORTAL_PAYMENT_CLIENT_KEY_FILE", (m_root / "peers" / "keys" / "payclient.pem").string());
        SharedInstance<KXCache>::reset();
        UIApplication::sharedApplication()->resetForTesting();
        registerTabScreens();
    }
    ~ExitTest() override
    {
        m_server->stop();
        for (const auto& name : m_set)
            ::unsetenv(name.c_str());
        ::unsetenv("TRADEPORTAL_HOME");
        UIApplication::sharedApplication()->resetForTesting();
        SharedInstance<KXCache>::reset();
        // The end shut the shared picture workers and transport down; a later test of this process
        // starts with new ones.
        Executor::setShared(nullptr);
        HttpTransport::setShared(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    void setEnv(const std::string& name, const std::string& value)
    {
        ::setenv(name.c_str(), value.c_str(), 1);
        m_set.push_back(name);
    }

    std::filesystem::path m_root;
    std::unique_ptr<peers::PeersServer> m_server;
    std::vector<std::string> m_set;
};

Value launchOptions(const std::string& kind)
{
    Value options = Value::object();
    if (kind == "push") {
        options[UIApplicationLaunchOptionsRemoteNotificationKey] = {{"aps", {{"alert", "新消息"}, {"badge", 2}}}};
    } else if (kind == "payment") {
        options[UIApplicationLaunchOptionsURLKey] =
            "wxtradeportal0450://safepay/"
            "?resultStatus=6001&memo=%E7%94%A8%E6%88%B7%E4%B8%AD%E9%80%94%E5%8F%96%E6%B6%88";
        options[UIApplicationLaunchOptionsSourceApplicationKey] = "com.alipay.iphoneclient";
    }
    return options;
}

TEST_P(ExitTest, NothingIsLeftAndNothingIsWaitedFor)
{
    const EndCase& c = GetParam();
    for (const auto& [name, value] : c.env)
        setEnv(name, value);
    for (const char* spec : c.faults) {
        std::string error;
        auto fault = peers::faultFromSpec(spec, error);
        ASSERT_TRUE(fault) << spec << ": " << error;
        m_server->faults().add(*fault);
    }
    host::ScriptError error;
    auto steps = host::parseScript(c.script, error);
    ASSERT_TRUE(steps) << "line " << error.line << ": " << error.reason;

    host::HeadlessHost headless({320, 480});
    WalkingHost walk(headless, launchOptions(c.launch), *steps, c.whileLoading);
    ClientServices::install(*UIApplication::sharedApplication());
    const int status = UIApplicationMain(0, nullptr, alloc<AppDelegate>(), walk);
    const double endSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - walk.ended).count();
    ASSERT_EQ(status, 0) << walk.failure;

    EXPECT_LT(endSeconds, kLongestEnd);
    ASSERT_TRUE(walk.living.holds(c.endsOn)) << "the walk did not end on " << c.endsOn;
    std::map<std::string, int> outlived;
    for (const auto& [what, object] : walk.living.objects)
        if (!object.expired())
            ++outlived[what];
    EXPECT_TRUE(outlived.empty()) << ::testing::PrintToString(outlived) << " outlived the end";
    EXPECT_TRUE(UIApplication::sharedApplication()->windows().empty());
    EXPECT_TRUE(UIAlertWindow::presented().empty());
    EXPECT_FALSE(UIKeyboard::sharedKeyboard().window());
    EXPECT_EQ(NSNotificationCenter::defaultCenter().observerCount(), 0u);
    EXPECT_EQ(RunLoop::main().postedCount(), 0u);
    EXPECT_EQ(RunLoop::main().scheduledCount(), 0u);
    EXPECT_EQ(KXImageLoadingOperation::loadsInFlight(), 0);
}

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(EveryEnd, ExitTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
