#pragma once
// The chat client kit and the stand-in chat application behind it.
//
// The client registers its application identifier (which is also its URL
// scheme). sendReq hands a text message for a chat (scene 0) or for Moments
// (scene 1) to the chat application through "weixin://app/<id>/sendreq/?…". The
// stand-in application records the message in the outbox ("chat-NNNNN.json") and
// reopens the client with its response URL "<id>://wechat/sendresp?errCode=0&type=0";
// handleOpenURL hands that response to the delegate.
//
// Settings: wechat_installed and wechat_api_supported (on unless 0/no/false).

#include <memory>
#include <string>

class UIApplication;

enum WXScene { WXSceneSession = 0, WXSceneTimeline = 1 };
enum WXErrCode {
    WXSuccess = 0,
    WXErrCodeCommon = -1,
    WXErrCodeUserCancel = -2,
    WXErrCodeSentFail = -3,
    WXErrCodeUnsupport = -5
};

struct BaseReq {
    virtual ~BaseReq() = default;
    int type = 0;
};

struct SendMessageToWXReq : BaseReq {
    std::string text;
    bool bText = true;
    int scene = WXSceneSession;
};

struct BaseResp {
    virtual ~BaseResp() = default;
    int errCode = WXSuccess;
    std::string errStr;
    int type = 0;
};

struct SendMessageToWXResp : BaseResp { };

struct WXApiDelegate {
    virtual ~WXApiDelegate() = default;
    virtual void onReq(const BaseReq& request) { (void)request; }
    virtual void onResp(const BaseResp& response) { (void)response; }
};

class WXApi {
public:
    static bool registerApp(const std::string& appId);
    static const std::string& registeredAppId();
    static bool isWXAppInstalled();
    static bool isWXAppSupportApi();
    // Where the chat client is installed from (the App Store handler opens it).
    static std::string getWXAppInstallUrl();
    // False when no identifier is registered, the client is missing or the request is empty.
    static bool sendReq(const SendMessageToWXReq& request);
    // True for the chat application's response to the registered identifier, which
    // the delegate then hears; false for any other URL.
    static bool handleOpenURL(const std::string& url, WXApiDelegate* delegate);

    // Registers the chat application's scheme when it counts as installed.
    static void installChatApplication(UIApplication& application);
};
