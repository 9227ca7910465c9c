#pragma once
// The stand-in payment application's screen: the order's subject, body and
// amount with Pay and Cancel. Either button closes it and reopens the client
// through its URL scheme with the signed result (see AlipayKit.h).

#include "platform/services/ComposeSheet.h"

class PaymentApplicationScreen : public ComposeSheet {
public:
    void initWithOrder(const std::string& orderString, const std::string& appScheme);
    const std::string& orderString() const { return m_order; }

    // Pay (9000 when the result can be signed, else 4000) and Cancel (6001).
    void send() override;
    void cancel() override;

    // The return URL for a status (the stand-in's own answer, built once the
    // user chose).
    std::string returnURL(int status) const;

protected:
    std::string sheetTitle() const override { return "支付"; }
    // The payment application's own blue bar, with white words on it.
    BarLook barLook() const override
    {
        return {UIColor::colorWithRed_green_blue_alpha(0.09, 0.47, 0.90, 1), UIColor::whiteColor(),
                UIColor::whiteColor()};
    }
    std::vector<std::pair<std::string, std::string>> sheetFields() const override;
    std::string sheetBody() const override;

private:
    void finishWith(int status);

    std::string m_order;
    std::string m_scheme;
};
