/*
 * Turns a tel: URL into a dialable number, records the call as a file, then remembers the number
 * and shows it in a band on the key window. openTelURL runs these steps in order and stops at the
 * first failure, so a number is remembered and shown only once it is recorded.
 */
#include "platform/services/Telephone.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/services/Outbox.h"
#include "platform/services/ServiceURL.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

namespace telephone {
namespace {

std::string& lastNumber()
{
    static std::string number;
    return number;
}

// The call sheet: a dark band at the top of the key window with the number; it
// stays until the window is rebuilt, as the demo needs no more.
void showCallSheet(const std::string& number)
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    // Without a key window there is no band, but the call still counts as placed.
    if (!window)
        return;
    constexpr int kCallSheetTag = 0x7E1;
    // The tag finds the band of an earlier call, so bands do not pile up.
    if (auto old = window->viewWithTag(kCallSheetTag))
        old->removeFromSuperview();
    auto sheet = alloc<UILabel>();
    sheet->initWithFrame(CGRectMake(0, 0, window->bounds().size.width, 64));
    sheet->setTag(kCallSheetTag);
    sheet->setBackgroundColor(UIColor::colorWithWhite_alpha(0.1, 0.9));
    sheet->setTextColor(UIColor::whiteColor());
    sheet->setFont(UIFont::boldSystemFontOfSize(20));
    sheet->setTextAlignment(NSTextAlignment::Center);
    sheet->setText("呼叫 " + number);
    window->addSubview(sheet);
}

}  // namespace

std::optional<std::string> numberFromURL(const std::string& url)
{
    if (serviceURL::scheme(url) != "tel")
        return std::nullopt;
    // The scheme test guarantees that the first four characters are "tel:" in some case. Decoding
    // comes before filtering, so an encoded plus survives: "tel:%2B86%20138-0000" gives
    // "+861380000".
    std::string decoded = text::percentDecode(url.substr(4));
    std::string number;
    for (char c : decoded)
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#' || c == ',' || c == ';')
            number += c;
    // Signs alone, as in "tel:*#", dial nothing.
    bool hasDigit = number.find_first_of("0123456789") != std::string::npos;
    if (!hasDigit)
        return std::nullopt;
    return number;
}

bool openTelURL(const std::string& url)
{
    auto number = numberFromURL(url);
    if (!number)
        return false;
    if (!outbox::write("call", ".txt", "tel:" + *number + "\n")) {
        logging::write(LogLevel::Error, "the call could not be recorded in the outbox");
        return false;
    }
    lastNumber() = *number;
    showCallSheet(*number);
    return true;
}

std::string lastDialledNumber() { return lastNumber(); }

}  // namespace telephone
