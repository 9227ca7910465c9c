#pragma once
// Which application reopened us, and with what. Other applications' identifiers and our own
// URL scheme are compared whole, never as parts of a text: a source named
// "evil.alipay.example" or a URL that merely holds "safepay" is nobody we know.
#include <cstddef>
#include <string>

namespace ReturnURLs {

// The payment client (and its web fallback).
bool isPaymentClient(const std::string& sourceApplication);
// The chat client.
bool isChatClient(const std::string& sourceApplication);
// The URL opens our own scheme (the first of the information property list), compared
// without regard to case as schemes are.
bool isOurScheme(const std::string& url);

// The text can be shown or logged as it is: valid UTF-8 without control characters (NUL
// included) or marks that turn the direction of the text around them.
bool isPrintable(const std::string& text);

// The longest memo shown, in characters (UTF-16 units).
inline constexpr std::size_t kLongestMemo = 200;
// What the alert says of a payment result that is not "paid": the payment client's memo when it
// is clean text (valid UTF-8, no control or direction-changing characters, not blank, at most
// kLongestMemo characters), else the words the payment client itself uses for the status:
// cancelled (6001) "用户中途取消", failed (4000) "订单支付失败", network (6002) "网络连接出错",
// processing (8000) "正在处理中", anything else "未知错误". The memo comes from another
// application through a URL; what it cannot show faithfully is not shown.
std::string paymentResultMessage(int statusCode, const std::string& memo);

}  // namespace ReturnURLs
