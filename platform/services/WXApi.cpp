#include "platform/services/WXApi.h"

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Value.h"
#include "platform/services/ComposeSheet.h"
#include "platform/services/Outbox.h"
#include "platform/services/ServiceURL.h"
#include "platform/uikit/UIApplication.h"

#include <cstdlib>
#include <map>

namespace {

std::string& appIdentifier()
{
    static std::string id;
    return id;
}

std::map<std::string, std::string> queryOf(std::string_view url)
{
    std::map<std::string, std::string> out;
    // A name that occurs twice keeps its last value: "a=1&a=2" gives a = "2".
    for (auto& [name, value] : serviceURL::queryPairsOfURL(url))
        out[name] = value;
    return out;
}

// An identifier is used as a URL scheme: letters, digits, "+", "-" and "." only.
bool isSchemeText(const std::string& id)
{
    // The cast matters: the character tests are undefined for negative char values, which bytes
    // above 127 can be.
    if (id.empty() || !std::isalpha(static_cast<unsigned char>(id[0])))
        return false;
    for (unsigned char c : id)
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return false;
    return true;
}

// The chat application: "weixin://app/<id>/sendreq/?text=…&scene=…".
bool openChatApplication(const std::string& url)
{
    const std::string prefix = "weixin://app/";
    if (!text::hasPrefix(url, prefix))
        return false;
    std::string rest = url.substr(prefix.size());
    std::string appId = rest.substr(0, rest.find('/'));
    if (!isSchemeText(appId) || !text::hasPrefix(rest.substr(appId.size()), "/sendreq"))
        return false;
    auto query = queryOf(url);
    Value record = Value::object();
    record["app_id"] = appId;
    // A missing scene reads as an empty string, which atoi turns into 0, the chat scene.
    record["scene"] = std::atoi(query["scene"].c_str());
    record["text"] = query["text"];
    // A failed write still counts as a handled URL; the client learns of it only through errCode
    // -3 in the response.
    int errCode = outbox::write("chat", ".json", record.dump(2) + "\n") ? WXSuccess : WXErrCodeSentFail;
    std::string response = appId + "://wechat/sendresp?errCode=" + std::to_string(errCode) + "&type=0";
    // The client comes back on a later turn, as when the user returns from the chat application.
    RunLoop::main().post(
        [response] { UIApplication::sharedApplication()->handleIncomingURL(response, "com.tencent.xin"); });
    return true;
}

}  // namespace

bool WXApi::registerApp(const std::string& appId)
{
    if (!isSchemeText(appId))
        return false;
    // Stored only after the check, so a rejected identifier leaves the earlier one in force.
    appIdentifier() = appId;
    return true;
}

const std::string& WXApi::registeredAppId() { return appIdentifier(); }

bool WXApi::isWXAppInstalled() { return settingSwitchIsOn("wechat_installed"); }

bool WXApi::isWXAppSupportApi() { return isWXAppInstalled() && settingSwitchIsOn("wechat_api_supported"); }

std::string WXApi::getWXAppInstallUrl() { return "itms-apps://itunes.apple.com/app/weixin"; }

bool WXApi::sendReq(const SendMessageToWXReq& request)
{
    if (appIdentifier().empty() || !request.bText || request.text.empty())
        return false;
    // The text is encoded so that an "&" or "#" inside it cannot end the text parameter early.
    std::string url = "weixin://app/" + appIdentifier() +
        "/sendreq/?text=" + text::percentEncodeComponent(request.text) + "&scene=" + std::to_string(request.scene);
    return UIApplication::sharedApplication()->openURL(url);
}

bool WXApi::handleOpenURL(const std::string& url, WXApiDelegate* delegate)
{
    if (appIdentifier().empty())
        return false;
    // The prefix includes "://", so a client registered as "wx1" does not accept a URL of "wx12".
    std::string prefix = appIdentifier() + "://wechat/";
    if (!text::hasPrefix(url, prefix))
        return false;
    std::string action = url.substr(prefix.size());
    // Cuts "sendresp?errCode=0&type=0" down to "sendresp".
    action = action.substr(0, action.find_first_of("?/#"));
    if (action != "sendresp")
        return false;
    auto query = queryOf(url);
    SendMessageToWXResp response;
    response.errCode = std::atoi(query["errCode"].c_str());
    response.errStr = query["errStr"];
    response.type = std::atoi(query["type"].c_str());
    // The URL counts as handled even when there is no delegate to tell.
    if (delegate)
        delegate->onResp(response);
    return true;
}

void WXApi::installChatApplication(UIApplication& application)
{
    application.setURLHandlerForScheme("weixin", isWXAppInstalled() ? openChatApplication : nullptr);
}
