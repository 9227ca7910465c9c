// The Weibo screens against peers/ playing both open platforms over TLS: binding from a shop's
// share sheet and from the Weibo settings (the platform's log-in form in the web view, typed and
// submitted as a person does), posting with and without the picture, unbinding, the five-day
// Tencent expiry on the manual clock, the platforms' refusals and failures, and the More tab's
// feedback form. What the platforms received is read from peers' own record.
#include "../shop/ShopPageFixture.h"
#include "app/CalendarClock.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Keychain.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Plist.h"
#include "platform/net/HttpTransport.h"
#include "platform/uikit/UIActionSheet.h"
#include "platform/uikit/UISwitch.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UITextField.h"
#include "peers/MapService.h"
#include "peers/PortalStore.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UINavigationItem.h"
#include "peers/TlsAuthority.h"
#include "peers/WeiboService.h"
#include "screens/member/ShareViewController.h"
#include "screens/pages/ShareSheet.h"
#include "screens/member/SuggestViewController_Shop.h"
#include "screens/member/WeiboViewController.h"
#include "tests/screens/member/MemberFixture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

constexpr const char* kAccount = "weibo_tester";
constexpr const char* kPassword = "wb123456";

// What a driver does on the platform's log-in page, for either flow.
struct PlatformLogIn {
    AppShellTest& test;
    host::ScriptedDriver& driver;

    bool waitForForm(ShareViewController& page)
    {
        return driver.waitFor([&] { return page.webView() && page.webView()->formFields().size() == 2; }, 20);
    }
    void type(const std::shared_ptr<UITextField>& field, const std::string& text)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(*field));
        driver.type(text);
    }
    // Types the account and password and taps the given button of the form.
    void submit(ShareViewController& page, const std::string& password, const std::string& button = "登录")
    {
        auto fields = page.webView()->formFields();
        type(fields[0], kAccount);
        type(fields[1], password);
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(button)));
        driver.settle(5);
    }
    // Taps the form's cancel button (the keyboard is not up, so the button is in reach).
    void deny()
    {
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("取消")));
        driver.settle(5);
    }
};

std::vector<std::string> weiboPaths(peers::PeersServer& server)
{
    std::vector<std::string> out;
    for (const auto& r : server.requests().since(0))
        if (r.service == "weibo")
            out.push_back(r.method + " " + r.path);
    return out;
}

std::optional<peers::RecordedRequest> lastWeiboRequest(peers::PeersServer& server, const std::string& path)
{
    std::optional<peers::RecordedRequest> found;
    for (const auto& r : server.requests().since(0))
        if (r.service == "weibo" && r.path == path)
            found = r;
    return found;
}

// ---- pure rules --------------------------------------------------------------------------------

TEST(ShareViewControllerRules, ValueForKeyOfQueryTakesTheFirstPartOfExactlyTwoPieces)
{
    struct Case {
        const char* query;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"oauth_token=t&oauth_verifier=123456&openid=x", "123456"},
        {"oauth_verifier=", ""},  // empty: the caller counts it as none
        {"oauth_verifier=a=b&x=1", std::nullopt},  // a second "=" breaks the part
        {"oauth_verifier=a=b&oauth_verifier=9", "9"},
        {"oauth_verifier=%41", "%41"},  // not decoded
        {"verifier=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShareViewController::valueForKey_ofQuery("oauth_verifier", c.query), c.want) << c.query;
}

TEST(ShareViewControllerRules, OnlyTheRegisteredRedirectAddressItselfCounts)
{
    const std::string redirect = "http://127.0.0.1:8080/weibo/sina/callback";
    struct Case {
        std::string url;
        bool taken;
    };
    const Case cases[] = {
        {redirect + "?code=abc", true},
        {redirect, true},
        {redirect + "#code=abc", true},
        {"http://127.0.0.1:8080/weibo/sina/callback2?code=abc", false},
        {"http://127.0.0.1:8080/weibo/sina?code=abc", false},
        {"http://127.0.0.1.evil.example:8080/weibo/sina/callback?code=abc", false},
        {"http://127.0.0.1:8081/weibo/sina/callback?code=abc", false},
        {"https://127.0.0.1:8080/weibo/sina/callback?code=abc", false},
        {"http://evil.example/?u=" + redirect + "?code=abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ShareViewController::isAtRedirectAddress(c.url, redirect), c.taken) << c.url;
    EXPECT_FALSE(ShareViewController::isAtRedirectAddress(redirect, ""));
}

TEST(ShareViewControllerRules, OAuthSignaturesOfClientAndPlatformAgree)
{
    // The client's signer and the platform's checker are separate code; the well-known published
    // OAuth 1 signing example holds for both.
    const tencent_weibo::Params params = {{"oauth_consumer_key", "dpf43f3p2l4k3l03"},
                                          {"oauth_token", "nnch734d00sl2jdk"},
                                          {"oauth_signature_method", "HMAC-SHA1"},
                                          {"oauth_timestamp", "1191242096"},
                                          {"oauth_nonce", "kllo9940pd9333jh"},
                                          {"oauth_version", "1.0"},
                                          {"file", "vacation.jpg"},
                                          {"size", "original"}};
    const std::string url = "http://photos.example.net/photos";
    EXPECT_EQ(tencent_weibo::signature("GET", url, params, "kd94hf93k423kf44", "pfkkdhi9sl3r4s00"),
              "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
    EXPECT_EQ(peers::oauth1Signature("GET", url, params, "kd94hf93k423kf44", "pfkkdhi9sl3r4s00"),
              "tR3+Ty81lMeYAr/Fid0kMTYa/WM=");
}

TEST(SuggestViewControllerRules, RefusalTextsFollowThePlatformsCodes)
{
    EXPECT_EQ(SuggestViewController::sinaErrorMessage(20012), "输入文字太长，请确认不超过140个字符");
    EXPECT_EQ(SuggestViewController::sinaErrorMessage(20032), "发布成功，目前服务器可能会有延迟，请耐心等待1-2分钟");
    EXPECT_EQ(SuggestViewController::sinaErrorMessage(0), "");
    EXPECT_EQ(SuggestViewController::sinaErrorMessage(21327), "");
    EXPECT_EQ(SuggestViewController::tencentErrorMessage(13), "提交了相同内容的信息。");
    EXPECT_EQ(SuggestViewController::tencentErrorMessage(14), "该账号尚未实名认证");
    EXPECT_EQ(SuggestViewController::tencentErrorMessage(99), "分享失败！");
}

// ---- sharing from a shop page ---------------------------------------------------------------------

class WeiboShareTest : public ShopPageTest {
protected:
    void SetUp() override
    {
        // A keyboard an earlier test left up (its composer's) goes down first.
        UIKeyboard::sharedKeyboard().resetForTesting();
        launchHome();
        page = openFirstShop();
        ASSERT_TRUE(page);
        // The shop's logo is what a Weibo post carries; it is in the image cache once shown.
        const std::string logo = page->shareContent().pictureSource;
        ASSERT_FALSE(logo.empty());
        driver.drawFrame();
        ASSERT_TRUE(driver.waitFor([&] { return share_sheet::pictureForSource(logo).image != nullptr; }, 20));
    }
    // The share sheet's button for a channel, tapped as a person does.
    void share(const std::string& channel)
    {
        tapView(*page->shareButton());
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText(channel)));
        driver.advance(1);
    }
    std::shared_ptr<ShareViewController> bindingPage()
    {
        driver.advance(1);
        return top<ShareViewController>();
    }
    std::shared_ptr<SuggestViewController> waitForComposer()
    {
        driver.waitFor([&] { return top<SuggestViewController>() != nullptr; }, 20);
        driver.advance(1);
        return top<SuggestViewController>();
    }
    // The channel's binding page once the platform's log-in form is on it (null if it never came).
    std::shared_ptr<ShareViewController> openBindingForm(const std::string& channel)
    {
        share(channel);
        auto binding = bindingPage();
        return binding && platform.waitForForm(*binding) ? binding : nullptr;
    }
    // Logs in on the binding page's form; the composer it goes on to (null if none came).
    std::shared_ptr<SuggestViewController> logInToComposer(ShareViewController& binding)
    {
        platform.submit(binding, kPassword);
        return waitForComposer();
    }
    void tapSend(SuggestViewController& composer)
    {
        ASSERT_EQ(top<SuggestViewController>().get(), &composer) << "the composer is not in front";
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
        driver.waitFor([&] { return !alertMessages().empty(); }, 20);
        driver.advance(0.5);
    }
    // Sends the composer's text and expects it posted: the success alert, the shop page in front
    // again, and one status on the platform, which comes back (nothing on a failure).
    std::optional<peers::WeiboStatus> sendAndReturnToShop(SuggestViewController& composer)
    {
        tapSend(composer);
        EXPECT_THAT(alertMessages(), ElementsAre("分享成功！"));
        dismissAlerts();
        driver.advance(1);
        EXPECT_EQ(top<ShopViewController_Shop>(), page);
        auto statuses = server->weibo().statuses();
        EXPECT_EQ(statuses.size(), 1u);
        if (statuses.size() != 1)
            return std::nullopt;
        return statuses[0];
    }
    // No line of `log`, at any level, holds any of `secrets`.
    static void expectNoLineHolds(const logging::Capture& log, const std::vector<std::string>& secrets)
    {
        for (const auto& line : log.lines())
            for (const auto& secret : secrets)
                EXPECT_EQ(line.find(secret), std::string::npos) << secret << " in: " << line;
    }

    // A binding that did not come about: the alert with its reason, the spinner stopped, the
    // keyboard down, the page still in front.
    void expectFailureSaid(ShareViewController& binding, const std::string& message)
    {
        driver.settle(2);
        driver.advance(0.5);  // the keyboard's way down
        EXPECT_THAT(alertMessages(), ElementsAre(message));
        auto alerts = UIAlertView::visibleAlertViews();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back()->title(), "登录失败");
        EXPECT_FALSE(binding.indicatorView()->isAnimating());
        EXPECT_EQ(binding.indicatorView()->alpha(), 0);
        EXPECT_FALSE(UIKeyboard::sharedKeyboard().isVisible());
        EXPECT_EQ(top<ShareViewController>().get(), &binding);
    }

    std::shared_ptr<ShopViewController_Shop> page;
    PlatformLogIn platform{*this, driver};
};

TEST_F(WeiboShareTest, SinaBindingGoesOnToTheComposerAndPostsTheShopWithItsPicture)
{
    logging::Capture log;
    auto binding = openBindingForm("分享到新浪微博");
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->type(), 0);
    screenshot("weibo_login.png");
    // The authorize page was asked for with the application's key, our redirect and code.
    auto authorize = lastWeiboRequest(*server, "/oauth2/authorize");
    ASSERT_TRUE(authorize);
    EXPECT_EQ(authorize->query["client_id"], "2870112233");
    EXPECT_EQ(authorize->query["redirect_uri"], server->baseUrl() + "/weibo/sina/callback");
    EXPECT_EQ(authorize->query["response_type"], "code");
    EXPECT_EQ(authorize->query["display"], "mobile");

    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->type(), 1);
    EXPECT_TRUE(composer->sendFromSV());
    ASSERT_TRUE(composer->image());
    EXPECT_GT(UIImagePNGRepresentation(composer->image()).size(), 0u);
    EXPECT_FALSE(composer->nativeImageUrl().empty());
    const std::string text = composer->textView()->text();
    // The shop's share text, opening with the header and the shop's name.
    EXPECT_EQ(text.rfind(share_text::header() + page->shareContent().fields[0], 0), 0u) << text;
    screenshot("weibo_composer.png");

    // The code went to the token endpoint with the secret, by POST, and the binding is stored.
    auto token = lastWeiboRequest(*server, "/oauth2/access_token");
    ASSERT_TRUE(token);
    EXPECT_EQ(token->method, "POST");
    EXPECT_NE(token->body.find("client_secret=peerssinasecret"), std::string::npos);
    EXPECT_NE(token->body.find("grant_type=authorization_code"), std::string::npos);
    const std::string service = app->engine()->keychainService();
    EXPECT_EQ(keychain::read(service, "WeiBoUserID"), "1404376560");
    const std::string accessToken = keychain::read(service, "WeiBoAccessToken").value_or("");
    ASSERT_FALSE(accessToken.empty());
    const double expiry = std::stod(keychain::read(service, "WeiBoExpireTime").value_or("0"));
    EXPECT_NEAR(expiry, double(CalendarClock::now()) + 157679999, 5);

    // Past the binding page, back on the shop page.
    const auto status = sendAndReturnToShop(*composer);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->platform, "sina");
    EXPECT_EQ(status->text, text);
    EXPECT_GT(status->pictureBytes, 0u);
    EXPECT_EQ(weiboPaths(*server).back(), "POST /2/statuses/upload.json");

    // No code, token or secret in any line, at any level.
    expectNoLineHolds(log, {accessToken, "peerssinasecret", "code="});
}

TEST_F(WeiboShareTest, TencentBindingSignsEveryStepAndPostsThroughTheComposer)
{
    logging::Capture log;
    auto binding = openBindingForm("分享到腾讯微博");
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->type(), 1);
    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->type(), 2);
    EXPECT_TRUE(app->tencentIsLogIn());
    EXPECT_EQ(app->usernameForTencent, kAccount);
    const std::string token = app->tokenKeyForTencent, secret = app->tokenSecretForTencent;

    const auto status = sendAndReturnToShop(*composer);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->platform, "tencent");
    EXPECT_EQ(status->user, kAccount);
    EXPECT_THAT(weiboPaths(*server),
                ElementsAre("GET /cgi-bin/request_token", "GET /cgi-bin/authorize", "POST /cgi-bin/authorize",
                            "GET /cgi-bin/access_token", "POST /api/t/add_pic"));
    EXPECT_GT(status->pictureBytes, 0u);
    expectNoLineHolds(log, {token, secret, "oauth_verifier"});
}

// Every microblog request that spends or makes something (the Sina token exchange and post, the
// Tencent request token, access token and post) goes out once, also where a kept-alive connection
// closes just as it arrives: peers drops what comes on a kept-alive connection to those addresses,
// and a request that rode one would have been sent again unasked, the post posted twice.
TEST_F(WeiboShareTest, EveryExchangeAndPostGoesOutOnceWhereAKeptConnectionIsDropped)
{
    const std::vector<std::string> spending = {"/oauth2/access_token", "/2/statuses/upload.json",
                                               "/cgi-bin/request_token", "/cgi-bin/access_token", "/api/t/add_pic"};
    for (const auto& path : spending)
        addFault(path, peers::FaultKind::DropKept, 0);

    struct Channel {
        const char* caption;
        const char* platform;
    };
    for (const Channel channel : {Channel{"分享到新浪微博", "sina"}, Channel{"分享到腾讯微博", "tencent"}}) {
        SCOPED_TRACE(channel.caption);
        auto binding = openBindingForm(channel.caption);
        ASSERT_TRUE(binding);
        auto composer = logInToComposer(*binding);
        ASSERT_TRUE(composer);
        tapSend(*composer);
        EXPECT_THAT(alertMessages(), ElementsAre("分享成功！"));
        dismissAlerts();
        driver.advance(1);
        EXPECT_EQ(top<ShopViewController_Shop>(), page);
        ASSERT_FALSE(server->weibo().statuses().empty());
        EXPECT_EQ(server->weibo().statuses().back().platform, channel.platform);
    }
    EXPECT_EQ(server->weibo().statuses().size(), 2u);
    // Each went once, on a connection of its own.
    for (const auto& path : spending) {
        SCOPED_TRACE(path);
        std::vector<int> places;
        for (const auto& r : server->requests().since(0))
            if (r.service == "weibo" && r.path == path)
                places.push_back(r.onConnection);
        EXPECT_THAT(places, ElementsAre(1));
    }
    // Kept-alive connections were there to be reused: the reads rode them.
    bool readOnAKeptConnection = false;
    for (const auto& r : server->requests().since(0))
        readOnAKeptConnection =
            readOnAKeptConnection || (r.service == "weibo" && r.method == "GET" && r.onConnection > 1);
    EXPECT_TRUE(readOnAKeptConnection);
}

// A post is sent once per tap on 完成: dropped, it is said and the text stays for the next tap; a
// second tap while one is held sends nothing, and the held one posts once.
TEST_F(WeiboShareTest, APostGoesOncePerTapWhetherDroppedOrHeld)
{
    struct Channel {
        const char* caption;
        const char* path;
    };
    std::size_t posted = 0;
    for (const Channel channel :
         {Channel{"分享到新浪微博", "/2/statuses/upload.json"}, Channel{"分享到腾讯微博", "/api/t/add_pic"}}) {
        SCOPED_TRACE(channel.caption);
        auto binding = openBindingForm(channel.caption);
        ASSERT_TRUE(binding);
        auto composer = logInToComposer(*binding);
        ASSERT_TRUE(composer);
        const std::string text = composer->textView()->text();
        auto sent = [&] {
            std::size_t n = 0;
            for (const auto& r : server->requests().since(0))
                n += r.service == "weibo" && r.path == channel.path;
            return n;
        };

        // Dropped after it arrived: one request, the failure said, the text kept.
        addFault(channel.path, peers::FaultKind::Drop);
        tapSend(*composer);
        EXPECT_EQ(sent(), 1u);
        EXPECT_THAT(alertMessages(), ElementsAre(""));
        auto alerts = UIAlertView::visibleAlertViews();
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts.back()->title(), "分享失败");
        if (channel.path == std::string("/api/t/add_pic"))
            screenshot("weibo_tencent_post_dropped.png");
        dismissAlerts();
        driver.advance(0.5);
        EXPECT_EQ(top<SuggestViewController>(), composer);
        EXPECT_EQ(composer->textView()->text(), text);
        EXPECT_EQ(server->weibo().statuses().size(), posted);

        // Held: the second tap on 完成 sends nothing; released, the one post is made.
        addFault(channel.path, peers::FaultKind::Stall);
        ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
        ASSERT_TRUE(driver.waitFor([&] { return sent() == 2; }, 20));
        driver.tap(host::ViewQuery::withText("完成"));
        driver.advance(0.5);
        EXPECT_EQ(sent(), 2u);
        server->releaseStalled();
        ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 20));
        EXPECT_THAT(alertMessages(), ElementsAre("分享成功！"));
        dismissAlerts();
        driver.advance(1);
        EXPECT_EQ(sent(), 2u);
        EXPECT_EQ(server->weibo().statuses().size(), ++posted);
        EXPECT_EQ(top<ShopViewController_Shop>(), page);
    }
}

TEST_F(WeiboShareTest, ADenialIsSaidWithoutATokenRequestAndTheFormTakesAnotherTry)
{
    auto binding = openBindingForm("分享到新浪微博");
    ASSERT_TRUE(binding);
    platform.deny();
    // The denial redirect (error_code=21330, error=access_denied) is no code: nothing is posted.
    expectFailureSaid(*binding, "user denied");
    EXPECT_FALSE(lastWeiboRequest(*server, "/oauth2/access_token"));
    EXPECT_FALSE(app->engine()->isLoggedIn());
    // The log-in form is still there; the back button still leaves.
    EXPECT_EQ(binding->webView()->formFields().size(), 2u);
    screenshot("weibo_denied.png");
    dismissAlerts();
    driver.advance(0.5);

    // A later try on the same form binds and goes on to the composer.
    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(app->engine()->isLoggedIn());
}

TEST_F(WeiboShareTest, ADroppedTokenExchangeIsSaidAndTheFormComesBackForAnotherTry)
{
    // Every attempt is dropped (libcurl sends a request on a dropped kept-alive connection again).
    peers::Fault drop;
    drop.target = "/oauth2/access_token";
    drop.kind = peers::FaultKind::Drop;
    server->faults().add(drop);
    auto binding = openBindingForm("分享到新浪微博");
    ASSERT_TRUE(binding);
    platform.submit(*binding, kPassword);
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 30));
    expectFailureSaid(*binding, "连接服务器失败");
    // The one-time code went out once.
    const auto paths = weiboPaths(*server);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "POST /oauth2/access_token"), 1);
    EXPECT_FALSE(app->engine()->isLoggedIn());
    EXPECT_FALSE(keychain::read(app->engine()->keychainService(), "WeiBoAccessToken"));
    // No "正在返回应用……" left: the platform's log-in form is back.
    ASSERT_TRUE(platform.waitForForm(*binding));
    EXPECT_EQ(binding->webView()->page().title, "新浪微博 - 应用授权");
    screenshot("weibo_token_dropped.png");
    dismissAlerts();

    // With the platform answering again, the next log-in binds.
    server->faults().clear();
    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(app->engine()->isLoggedIn());
}

TEST_F(WeiboShareTest, ARefusedTokenRequestSaysThePlatformsReason)
{
    peers::Fault refusal;
    refusal.target = "/oauth2/access_token";
    refusal.kind = peers::FaultKind::Reply;
    refusal.status = 400;
    refusal.contentType = "application/json";
    refusal.body = R"({"error":"invalid_grant","error_code":21325,"request":"/oauth2/access_token"})";
    refusal.times = 1;
    server->faults().add(refusal);
    auto binding = openBindingForm("分享到新浪微博");
    ASSERT_TRUE(binding);
    platform.submit(*binding, kPassword);
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 30));
    expectFailureSaid(*binding, "invalid_grant");
    EXPECT_FALSE(app->engine()->isLoggedIn());
    ASSERT_TRUE(platform.waitForForm(*binding));
    dismissAlerts();
    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
}

TEST_F(WeiboShareTest, TencentFailuresAreSaidAndTheFormTakesAnotherTry)
{
    // The request token refused: the platform's reason, no log-in page, nothing stored.
    peers::Fault refusal;
    refusal.target = "/cgi-bin/request_token";
    refusal.kind = peers::FaultKind::Reply;
    refusal.status = 401;
    refusal.body = "errcode=1&msg=check%20sign%20error";
    refusal.times = 1;
    server->faults().add(refusal);
    share("分享到腾讯微博");
    auto refused = bindingPage();
    ASSERT_TRUE(refused);
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 30));
    expectFailureSaid(*refused, "check sign error");
    EXPECT_FALSE(lastWeiboRequest(*server, "/cgi-bin/authorize"));
    EXPECT_EQ(app->tokenKeyForTencent, "");
    dismissAlerts();
    ASSERT_TRUE(driver.back());
    driver.advance(1);

    auto binding = openBindingForm("分享到腾讯微博");
    ASSERT_TRUE(binding);
    // Cancelled on the platform's page: it comes back without a verifier.
    platform.deny();
    expectFailureSaid(*binding, "未能完成授权，请重试。");
    EXPECT_EQ(binding->webView()->formFields().size(), 2u);
    dismissAlerts();

    // The access-token exchange is dropped: said, nothing stored, the form stays.
    peers::Fault drop;
    drop.target = "/cgi-bin/access_token";
    drop.kind = peers::FaultKind::Drop;
    server->faults().add(drop);
    platform.submit(*binding, kPassword);
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 30));
    expectFailureSaid(*binding, "连接服务器失败");
    // No access token came: no account name was stored.
    EXPECT_EQ(app->usernameForTencent, "");
    EXPECT_EQ(binding->webView()->formFields().size(), 2u);
    screenshot("weibo_tencent_exchange_dropped.png");
    dismissAlerts();

    // The form still holds what was typed: with the platform answering again, the next tap on
    // its log-in button binds.
    server->faults().clear();
    EXPECT_EQ(binding->webView()->formFields()[0]->text(), kAccount);
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("登录")));
    auto composer = waitForComposer();
    ASSERT_TRUE(composer);
    EXPECT_TRUE(app->tencentIsLogIn());
}

TEST_F(WeiboShareTest, APlatformUnderAnotherAuthorityIsRefusedAndSaidThenALaterTryBinds)
{
    // A certificate authority of someone else's: the platforms' certificates do not check out.
    const std::string trusted = server->caFile();
    const auto foreign = peers::TlsAuthority::loadOrCreate((m_root / "foreign-ca").string());
    ASSERT_NE(foreign.caFile, trusted);
    // The authority is a launch setting, read when the transport is made: a fresh one reads it.
    ::setenv("TRADEPORTAL_CA_FILE", foreign.caFile.c_str(), 1);
    HttpTransport::setShared(nullptr);
    const auto before = weiboPaths(*server).size();
    for (const char* channel : {"分享到新浪微博", "分享到腾讯微博"}) {
        SCOPED_TRACE(channel);
        share(channel);
        auto binding = bindingPage();
        ASSERT_TRUE(binding);
        ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 30));
        expectFailureSaid(*binding, "连接服务器失败");
        EXPECT_TRUE(binding->webView()->formFields().empty());
        screenshot(std::string("weibo_untrusted_") + (binding->type() == 0 ? "sina" : "tencent") + ".png");
        dismissAlerts();
        // The back button leaves to the shop page.
        ASSERT_TRUE(driver.back());
        driver.advance(1);
        EXPECT_EQ(top<ShopViewController_Shop>(), page);
    }
    // Nothing reached the platforms, and nothing is stored.
    EXPECT_EQ(weiboPaths(*server).size(), before);
    EXPECT_FALSE(app->engine()->isLoggedIn());
    EXPECT_FALSE(app->tencentIsLogIn());

    // With the platforms' own authority trusted again, a later try binds.
    ::setenv("TRADEPORTAL_CA_FILE", trusted.c_str(), 1);
    HttpTransport::setShared(nullptr);
    auto binding = openBindingForm("分享到新浪微博");
    ASSERT_TRUE(binding);
    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
    EXPECT_TRUE(app->engine()->isLoggedIn());
}

TEST_F(WeiboShareTest, AWrongVerifierLeavesTencentUnboundAndTheComposerSaysSo)
{
    // The platform refuses the exchange; the refusal is stored as it came.
    peers::Fault refusal;
    refusal.target = "/cgi-bin/access_token";
    refusal.kind = peers::FaultKind::Reply;
    refusal.status = 401;
    refusal.body = "errcode=3&msg=invalid%20verifier";
    server->faults().add(refusal);
    auto binding = openBindingForm("分享到腾讯微博");
    ASSERT_TRUE(binding);
    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
    EXPECT_FALSE(app->tencentIsLogIn());
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("完成")));
    driver.advance(0.5);
    EXPECT_THAT(alertMessages(), ElementsAre("您已处于未登录状态，请重新进行授权登录！"));
    // Its button goes back.
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("好的！")));
    driver.advance(1);
    EXPECT_EQ(top<ShareViewController>(), binding);
    EXPECT_TRUE(server->weibo().statuses().empty());
}

TEST_F(WeiboShareTest, RefusalsAndFailuresShowTheirTextsAndKeepTheText)
{
    auto binding = openBindingForm("分享到新浪微博");
    ASSERT_TRUE(binding);
    auto composer = logInToComposer(*binding);
    ASSERT_TRUE(composer);
    const std::string text = composer->textView()->text();
    auto titleOfAlert = [] {
        auto alerts = UIAlertView::visibleAlertViews();
        return alerts.empty() ? std::string("<none>") : alerts.back()->title();
    };
    struct Case {
        const char* name;
        peers::FaultKind kind;
        int status;
        std::string body;
        std::string title, message;
    };
    const Case cases[] = {
        {"over the limit", peers::FaultKind::Reply, 400, R"({"error":"text too long","error_code":20012})", "分享失败",
         "输入文字太长，请确认不超过140个字符"},
        {"delayed", peers::FaultKind::Reply, 400, R"({"error":"later","error_code":20032})", "分享失败",
         "发布成功，目前服务器可能会有延迟，请耐心等待1-2分钟"},
        {"server error", peers::FaultKind::Html, 500, "", "分享失败", ""},
        {"garbage", peers::FaultKind::Reply, 200, "{这不是JSON", "分享失败", ""},
        {"not authorised", peers::FaultKind::Reply, 403, R"({"error":"auth faild!","error_code":21301})", "",
         "鉴权失败！"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peers::Fault fault;
        fault.target = "/2/statuses/*";
        fault.kind = c.kind;
        fault.status = c.status;
        fault.body = c.body;
        fault.contentType = "application/json";
        fault.times = 1;
        server->faults().add(fault);
        tapSend(*composer);
        EXPECT_THAT(alertMessages(), ElementsAre(c.message));
        EXPECT_EQ(titleOfAlert(), c.title);
        dismissAlerts();
        driver.advance(0.5);
        EXPECT_EQ(top<SuggestViewController>(), composer);
        EXPECT_EQ(composer->textView()->text(), text);
    }
    EXPECT_TRUE(server->weibo().statuses().empty());

    // An expired token: the engine forgets the binding and the not-bound alert goes back.
    server->weibo().expireTokens();
    tapSend(*composer);
    EXPECT_THAT(alertMessages(), ElementsAre("您已处于未登录状态，请重新进行授权登录！"));
    EXPECT_FALSE(app->engine()->isLoggedIn());
    EXPECT_FALSE(keychain::read(app->engine()->keychainService(), "WeiBoAccessToken"));
    ASSERT_TRUE(driver.tap(host::ViewQuery::withText("好的！")));
    driver.advance(1);
    EXPECT_NE(top<SuggestViewController>(), composer);
}

// ---- the More tab: Weibo settings and feedback -----------------------------------------------------

class WeiboSettingsTest : public MemberTest {
protected:
    void SetUp() override { launchOnMoreTab(); }

    std::shared_ptr<WeiboViewController> openSettings()
    {
        openEntry(MoreViewController_Shop::kWeiboSettings);
        return topAs<WeiboViewController>();
    }
    std::vector<std::string> titles(const WeiboViewController& settings) const
    {
        std::vector<std::string> out;
        for (const auto& row : settings.dataSource())
            out.push_back(row["title"].get<std::string>() + (row["logined"] == "1" ? " on" : " off"));
        return out;
    }
    std::shared_ptr<UISwitch> switchOfRow(int row)
    {
        for (const auto& view : driver.findAll(host::ViewQuery::ofClass("UISwitch")))
            if (view->tag() == row)
                return std::dynamic_pointer_cast<UISwitch>(view);
        return nullptr;
    }
    void bindTencent(WeiboViewController& settings)
    {
        driver.tap(host::ScriptedDriver::centerOnScreen(*switchOfRow(1)));
        driver.advance(1);
        auto binding = topAs<ShareViewController>();
        ASSERT_TRUE(binding);
        EXPECT_FALSE(binding->sendable());
        ASSERT_TRUE(platform.waitForForm(*binding));
        platform.submit(*binding, kPassword);
        driver.waitFor([&] { return topAs<WeiboViewController>() != nullptr; }, 20);
        driver.advance(1);
        (void)settings;
    }
    Value userPlist() const { return plist::readFile(home() + "/Documents/user.plist").value_or(Value::object()); }

    PlatformLogIn platform{*this, driver};
};

TEST_F(WeiboSettingsTest, BindingFromSettingsReturnsThereAndUnbindingClearsEveryStore)
{
    auto settings = openSettings();
    ASSERT_TRUE(settings);
    EXPECT_THAT(titles(*settings), ElementsAre("新浪微博 off", "腾讯微博 off"));
    const std::time_t bound = CalendarClock::now();
    bindTencent(*settings);
    EXPECT_EQ(topAs<WeiboViewController>(), settings);
    EXPECT_THAT(titles(*settings), ElementsAre("新浪微博 off", "weibo_tester on"));
    // The name and the expiry (five days on, to the second) are in user.plist; the token is not.
    const Value stored = userPlist();
    EXPECT_EQ(stored.value("usernameForTencent", ""), kAccount);
    const auto expiry = date::parseCompact(stored.value("expireTime", ""));
    ASSERT_TRUE(expiry);
    EXPECT_NEAR(double(*expiry - bound), 432000, 5);
    EXPECT_THAT(filesHolding(app->tokenKeyForTencent + "\""), IsEmpty());
    screenshot("weibo_settings.png");

    // Off: every store is emptied and the row shows the platform's name.
    driver.tap(host::ScriptedDriver::centerOnScreen(*switchOfRow(1)));
    driver.advance(1);
    EXPECT_THAT(titles(*settings), ElementsAre("新浪微博 off", "腾讯微博 off"));
    EXPECT_EQ(userPlist().value("usernameForTencent", "x"), "");
    EXPECT_EQ(userPlist().value("expireTime", "x"), "");
    EXPECT_TRUE(app->tokenKeyForTencent.empty());
    EXPECT_FALSE(app->tencentIsLogIn());

    // The back button tells the More tab, whose strip comes back.
    tapBack();
    EXPECT_EQ(top(), more());
}

TEST_F(WeiboSettingsTest, TencentBindingLapsesAfterFiveDaysOnTheClock)
{
    auto settings = openSettings();
    ASSERT_TRUE(settings);
    bindTencent(*settings);
    ASSERT_TRUE(app->tencentIsLogIn());
    const auto expiry = date::parseCompact(app->expireTimeForTencent);
    ASSERT_TRUE(expiry);
    tapBack();
    // The calendar moves on (the loop's timers need not run through five days).
    CalendarClock::pinForTesting(*expiry - 1);
    settings = openSettings();
    EXPECT_THAT(titles(*settings), ElementsAre("新浪微博 off", "weibo_tester on"));
    tapBack();
    CalendarClock::pinForTesting(*expiry + 1);
    settings = openSettings();
    EXPECT_THAT(titles(*settings), ElementsAre("新浪微博 off", "腾讯微博 off"));
    EXPECT_EQ(userPlist().value("usernameForTencent", "x"), "");
    EXPECT_TRUE(app->tokenSecretForTencent.empty());
}

TEST_F(WeiboSettingsTest, FeedbackAsksForAMemberFirstThenSendsWithoutAnAddress)
{
    openEntry(MoreViewController_Shop::kFeedback);
    auto form = topAs<SuggestViewController_Shop>();
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->textView()->isFirstResponder());
    EXPECT_EQ(form->lTip()->text(), "140");
    screenshot("feedback.png");

    // Blank text: the alert, nothing sent.
    driver.type("  \n ");
    form->send();
    EXPECT_THAT(alertMessages(), ElementsAre("内容为空，不能进行提交操作"));
    dismissAlerts();
    while (form->textView()->hasText())
        driver.type("\b");
    driver.type("希望能增加普洱茶的分类。");
    EXPECT_EQ(form->lTip()->text(), "128");

    // Nobody logged in: the member centre, and nothing sent.
    form->send();
    driver.advance(1);
    ASSERT_TRUE(topAs<UserViewController_Shop>());
    EXPECT_TRUE(requestsFor("submitcomments").empty());
    logIn(topAs<UserViewController_Shop>(), "13800138000", "demo123456");
    driver.advance(3);
    ASSERT_EQ(topAs<SuggestViewController_Shop>(), form);
    EXPECT_EQ(form->textView()->text(), "希望能增加普洱茶的分类。");

    form->send();
    ASSERT_TRUE(waitForRequests("submitcomments", 1));
    driver.waitFor([&] { return overlayText(*form) == "提交成功"; }, 20);
    const auto sent = requestsFor("submitcomments");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].args["message"], "希望能增加普洱茶的分类。");
    EXPECT_EQ(sent[0].args["type"], "4");
    EXPECT_EQ(sent[0].args["news_id"], "0");
    EXPECT_FALSE(sent[0].args.contains("ip_address"));
    // Two seconds after "提交成功" the form goes back to the More tab.
    driver.advance(2.5);
    EXPECT_EQ(top(), more());
}

// The portal files the feedback, then the connection closes without an answer: the failure is
// said (it was silent), the text stays, and a tap on the send button sends it again. The looked-up
// public address goes to the debug log only: the console (info and above) never shows it.
TEST_F(WeiboSettingsTest, ADroppedFeedbackIsSaidAndTheTextWaitsForTheNextTap)
{
    app->setShop({{"userId", "1"}, {"shopId", "0"}, {"username", "13800138000"}});
    logging::Capture console;
    logging::setMinimumLevel(LogLevel::Info);
    openEntry(MoreViewController_Shop::kFeedback);
    auto form = topAs<SuggestViewController_Shop>();
    ASSERT_TRUE(form);
    driver.type("希望能增加普洱茶的分类。");
    auto send = form->navigationItem()->rightBarButtonItem()->customView();
    ASSERT_TRUE(send);

    const auto lookUpsBefore = server->requests().since(0).back().seq;
    addFault("submitcomments", peers::FaultKind::DropAfter);
    driver.tap(host::ScriptedDriver::centerOnScreen(*send));
    ASSERT_TRUE(waitForRequests("submitcomments", 1));
    ASSERT_TRUE(driver.waitFor([&] { return !alertMessages().empty(); }, 20));
    EXPECT_THAT(alertMessages(), ElementsAre("连接服务器失败"));
    EXPECT_EQ(UIAlertView::visibleAlertViews().back()->title(), "提交失败");
    EXPECT_EQ(overlayText(*form), "");
    EXPECT_EQ(topAs<SuggestViewController_Shop>(), form);
    EXPECT_EQ(form->textView()->text(), "希望能增加普洱茶的分类。");
    EXPECT_EQ(server->store().events("feedback").size(), 1u);
    screenshot("feedback_dropped.png");
    dismissAlerts();
    driver.advance(3);
    EXPECT_EQ(topAs<SuggestViewController_Shop>(), form);

    driver.tap(host::ScriptedDriver::centerOnScreen(*send));
    ASSERT_TRUE(waitForRequests("submitcomments", 2));
    ASSERT_TRUE(driver.waitFor([&] { return overlayText(*form) == "提交成功"; }, 20));
    EXPECT_EQ(server->store().events("feedback").size(), 2u);
    driver.advance(2.5);
    EXPECT_EQ(top(), more());

    // The address was looked up for each send, and not one console line holds it.
    const auto all = server->requests().since(lookUpsBefore);
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const auto& r) { return r.path == "/ip"; }), 2);
    for (const auto& line : console.lines())
        EXPECT_EQ(line.find(peers::kPublicAddress), std::string::npos) << line;
}

TEST_F(WeiboSettingsTest, TheCounterCutsAtOneHundredFortyCodeUnits)
{
    auto composer = alloc<SuggestViewController>();
    composer->initWithSuggestType(1);
    composer->setContent(std::string(150, 'a'));
    moreNav()->pushViewController_animated(composer, false);
    driver.advance(1);
    EXPECT_EQ(composer->textView()->text(), std::string(140, 'a'));
    EXPECT_EQ(composer->lTip()->text(), "0");
    // 135 characters, then ten more pasted: only five go in.
    composer->textView()->setText(std::string(135, 'b'));
    composer->textViewDidChange(composer->textView().get());
    EXPECT_EQ(composer->lTip()->text(), "5");
    EXPECT_FALSE(
        composer->textView_shouldChangeTextInRange_replacementText(composer->textView().get(), {135, 0}, "0123456789"));
    EXPECT_EQ(composer->textView()->text(), std::string(135, 'b') + "01234");
    EXPECT_EQ(composer->lTip()->text(), "0");
    // A character outside the basic plane counts two.
    composer->textView()->setText(std::string(139, 'c') + "😀");
    composer->textViewDidChange(composer->textView().get());
    EXPECT_EQ(composer->textView()->text(), std::string(139, 'c'));
}

}  // namespace
