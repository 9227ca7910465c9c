#pragma once
// Which application reopened us, and with what. Other applications' identifiers and our own
// URL scheme are compared whole, never as parts of a text: a source named
// "evil.alipay.example" or a URL that merely holds "safepay" is nobody we know.
#include <string>

namespace ReturnURLs {

// The payment client (and its web fallback).
bool isPaymentClient(const std::string& sourceApplication);
// The chat client.
bool isChatClient(const std::string& sourceApplication);
// The URL opens our own scheme (the first of the information property list), compared
// without regard to case as schemes are.
bool isOurScheme(const std::string& url);

}  // namespace ReturnURLs
