/*
 * Takes the place of the payment client, so that a test can choose its answer and inspect what it
 * was given. Calls to payWithOrder pile up in a list that is not cleared here, and resultFromURL
 * takes apart what returnURL puts together, so those two must change together.
 */
#pragma once
// A payment client kit double: records what the adapter hands over, answers as
// told, and reads return URLs of its own simple form
//   <scheme>://safepay/?status=<code>&message=<text>&result=<text>&sign=<base64>
// (each value percent-encoded).

#include "payment/AlipayClientKit.h"
#include "platform/foundation/Text.h"

#include <map>
#include <string>
#include <vector>

class FakeAlipayClientKit : public AlipayClientKit {
public:
    struct Handover {
        std::string signedOrder;
        std::string appScheme;
    };

    int answer = kOpened;
    std::vector<Handover> handovers;

    int payWithOrder(const std::string& signedOrder, const std::string& appScheme) override
    {
        handovers.push_back({signedOrder, appScheme});
        return answer;
    }

    std::optional<PaymentResult> resultFromURL(const std::string& url) override
    {
        std::size_t hostStart = url.find("://");
        if (hostStart == std::string::npos)
            return std::nullopt;
        hostStart += 3;
        // The host ends at the first slash or question mark, or at the end of the URL if neither
        // follows. It is compared whole, so safepay.evil does not count as safepay.
        std::size_t hostEnd = url.find_first_of("/?", hostStart);
        if (url.substr(hostStart, hostEnd - hostStart) != "safepay")
            return std::nullopt;
        std::map<std::string, std::string> query;
        std::size_t q = url.find('?');
        if (q != std::string::npos) {
            for (const std::string& pair : text::split(url.substr(q + 1), "&")) {
                // Pairs are split before their values are decoded, so an encoded ampersand inside
                // the result text cannot start a new pair. Only the first equals sign separates
                // key and value.
                std::size_t eq = pair.find('=');
                if (eq != std::string::npos)
                    query[pair.substr(0, eq)] = text::percentDecode(pair.substr(eq + 1));
            }
        }
        PaymentResult result;
        // A missing key reads as an empty string, which atoi turns into 0, so a URL without a
        // status still gives a result.
        result.statusCode = std::atoi(query["status"].c_str());
        result.statusMessage = query["message"];
        result.resultString = query["result"];
        result.signString = query["sign"];
        result.signType = "RSA";
        return result;
    }

    static std::string returnURL(const std::string& scheme, int status, const std::string& message,
                                 const std::string& result, const std::string& sign)
    {
        return scheme + "://safepay/?status=" + std::to_string(status) +
            "&message=" + text::percentEncodeComponent(message) + "&result=" + text::percentEncodeComponent(result) +
            "&sign=" + text::percentEncodeComponent(sign);
    }
};
