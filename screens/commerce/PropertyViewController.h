#pragma once
// The first screen of the buying road: the product's attributes as groups of option buttons, the
// quantity and the delivery fee. The item page pushes it for buy now or add to cart. It starts a
// new PayingOrder for the product, asks for the attributes, the deliverable regions and the fee
// ("ProductAttr") and for the shop's payment account ("GetPayAccount"), and on submit either adds
// the product to the member's cart ("AddShopCar") or goes on to the delivery address form.
//
// The "GetPayAccount" reply carries the merchant's signing key: it goes into the PayingOrder in
// memory only and is never logged (ServerReply masks it).
#include "platform/foundation/Value.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITextField.h"
#include "ui/KXViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class PropertyViewController : public KXViewController, public UITextFieldDelegate {
public:
    // The submit button's tag and the quantity field's, as the driver finds them.
    static constexpr int kSubmitTag = 8103;
    static constexpr int kNumberFieldTag = 8104;

    // Keeps the product (`id`, `name`, `price`, `phone`, `shopid`) and starts a new PayingOrder
    // for it as the application delegate's `order`.
    void initWithProduct(const Value& product);

    bool payImmediately() const { return m_payImmediately; }
    void setPayImmediately(bool payImmediately) { m_payImmediately = payImmediately; }
    const Value& product() const { return m_product; }
    const std::string& number() const { return m_number; }
    const std::string& deliveryFee() const { return m_deliveryFee; }
    const Value& attributes() const { return m_attributes; }
    const Value& selectedAttributes() const { return m_selectedAttributes; }
    bool hasAlipay() const { return m_hasAlipay; }
    bool hasBeenAddedIntoTrolley() const { return m_hasBeenAddedIntoTrolley; }
    const std::shared_ptr<UIScrollView>& svContainer() const { return m_svContainer; }
    const std::shared_ptr<UITextField>& tfNumber() const { return m_tfNumber; }
    const std::shared_ptr<UIButton>& bSubmit() const { return m_bSubmit; }

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void sendRequest() override;
    void reloadData() override;
    void back() override;

    void buttonClicked(UIButton* sender);
    void submit(UIButton* sender);
    // "颜色:红,蓝;尺码:L": each attribute's name and its chosen options, in the order chosen.
    std::string description4SelectedAttributes() const;
    void textDidChangeInTextField(UIControl* sender);

    void kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center, const std::string& dataString,
                                                                 const Value& userInfo) override;
    void kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter* center, const Value& userInfo) override;

    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;

    static constexpr double kPadding = 10.0;
    // The largest quantity one order line takes. The portal stores counts as decimals of a few
    // digits; a quantity past this is a slip of the finger, refused like 0.
    static constexpr long long kMaxQuantity = 999999;
    // The quantity in hundredths when it is a number above 0 and at most kMaxQuantity; nothing
    // otherwise (empty, letters, 0, negative, too large).
    static std::optional<long long> validQuantity(const std::string& text);

private:
    void hideKeyboard(UIControl* sender = nullptr);
    void chooseOption(UIButton* button);
    void showAlert(const std::string& title, const std::string& message);
    const Value* attributeWithId(const std::string& id) const;
    static long long wholeNumber(const std::string& text);

    Value m_product = Value::object();
    bool m_payImmediately = true;
    std::string m_number = "1";
    std::string m_deliveryFee = "0";
    Value m_attributes = Value::array();
    Value m_selectedAttributes = Value::object();
    std::vector<std::weak_ptr<UIButton>> m_btnArray;
    bool m_hasBeenAddedIntoTrolley = false;
    bool m_hasAlipay = false;
    std::shared_ptr<UIScrollView> m_svContainer;
    std::shared_ptr<UITextField> m_tfNumber;
    std::shared_ptr<UIButton> m_bSubmit;
};
