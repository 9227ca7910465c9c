#pragma once
// Build settings: what the client needs to know about its world that is not
// code. They come from the bundle's settings.plist; each can be overridden by
// an environment variable named TRADEPORTAL_ + the setting's name in upper
// case (root_url → TRADEPORTAL_ROOT_URL, account_id → TRADEPORTAL_ACCOUNT_ID).
// A non-empty variable wins; the environment is read on every call, so a test
// that starts peers/ on a free port only has to set TRADEPORTAL_ROOT_URL.
//
// A service address that starts with "/" is a path on the root URL's server:
// peers/ plays the map, IP-lookup and video services on the portal's own
// port, so following the root URL is all the set-up they need.
//
// Secrets (keycode, the Weibo keys and secrets, the device token) are never
// written to the log: reading the settings registers them with
// logging::addSecret, and nothing here logs a value.

#include <string>
#include <string_view>

namespace settings {

// The raw setting: environment, else settings.plist (numbers as their
// text), else "".
std::string text(std::string_view name);
long long integer(std::string_view name);
double real(std::string_view name);
// A service address: a value starting with "/" is joined to rootURL() ("/"
// alone is the root URL itself); a trailing "/" is dropped.
std::string url(std::string_view name);
bool isSecret(std::string_view name);
// Reads settings.plist again from the current main bundle.
void reload();

// The portal server's root URL: scheme, host and port, no trailing slash.
std::string rootURL();  // root_url
std::string keycode();  // keycode: the portal's access key
int accountID();  // account_id: the portal's account number
std::string sinaWeiboAppKey();  // sina_weibo_app_key
std::string sinaWeiboAppSecret();  // sina_weibo_app_secret
std::string sinaWeiboRedirectURL();  // sina_weibo_redirect_url
std::string tencentWeiboAppKey();  // tencent_weibo_app_key
std::string tencentWeiboAppSecret();  // tencent_weibo_app_secret
std::string tencentWeiboRedirectURL();  // tencent_weibo_redirect_url
std::string mapServiceURL();  // map_service_url: web host of geocoding and directions
std::string ipLookupURL();  // ip_lookup_url: the what-is-my-IP page
std::string sinaWeiboURL();  // sina_weibo_url: the Sina open platform (https, no path)
std::string tencentWeiboURL();  // tencent_weibo_url: the Tencent open platform (https, no path)
// ca_file: a PEM file of one more certificate authority to trust beside the system's ("": none).
std::string caFile();
std::string videoServiceURL();  // video_service_url: host of the stream-address service
std::string pushDeviceToken();  // push_device_token: what the push stand-in hands out
double defaultLatitude();  // default_latitude: the position before any fix
double defaultLongitude();  // default_longitude

}  // namespace settings
