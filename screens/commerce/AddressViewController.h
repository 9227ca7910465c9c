#pragma once
// The delivery address form of the buying road: consignee, mobile number, the region (province,
// city and district from a picker over the area tree), street and postcode. It remembers the last
// address in Documents/address.plist, writes the address into the PayingOrder and goes on to the
// pay-way screen. The product attribute screen opens it for a buy-now order, the cart check-out
// (product id 0) for a cart order. It sends no request of its own.
//
// While the keyboard is up the table's bottom inset is the part of the table the keyboard
// covers, so every field and the submit button can still be scrolled to; the field being edited
// is scrolled into view. When the keyboard goes, the inset goes and the table returns to where it
// was before the keyboard came. The phone pads (mobile and postcode) carry a "Done" bar, having
// no return key of their own.
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"
#include "ui/KXPickerView.h"
#include "ui/KXViewController.h"

#include <memory>
#include <string>

class AddressViewController : public KXViewController,
                              public UITableViewDataSource,
                              public UITableViewDelegate,
                              public UITextFieldDelegate,
                              public KXPickerViewDataSource,
                              public KXPickerViewDelegate {
public:
    // Input field tags: 10000 × (section + 1) + row.
    enum FieldTag : int { kConsigneeTag = 10000, kMobileTag = 10001, kStreetTag = 30000, kZipcodeTag = 30001 };
    static constexpr int kLabelTag = 14;
    static constexpr int kSubmitTag = 8105;
    static constexpr int kMobileLength = 11;
    // The longest text each field takes, in characters. The portal's order columns are short;
    // an edit past the limit is refused, and a remembered address longer than it is cut on load.
    static constexpr int kNameLength = 30;
    static constexpr int kStreetLength = 100;
    static constexpr int kZipcodeLength = 10;

    // Restores the last address from address.plist; a missing or damaged file gives an empty form.
    void init() override;
    ~AddressViewController() override;

    // Documents/address.plist of the current application home.
    static std::string addressFilePath();

    long long productId() const { return m_productId; }
    // 0 (a cart order) also puts the whole country's cached area tree into the delegate's `areas`.
    void setProductId(long long productId);
    bool payImmediately() const { return m_payImmediately; }
    void setPayImmediately(bool payImmediately) { m_payImmediately = payImmediately; }
    bool hasAlipay() const { return m_hasAlipay; }
    void setHasAlipay(bool hasAlipay) { m_hasAlipay = hasAlipay; }

    const std::string& consignee() const { return m_consignee; }
    const std::string& mobile() const { return m_mobile; }
    const std::string& street() const { return m_street; }
    const std::string& zipcode() const { return m_zipcode; }
    const std::string& province() const { return m_province; }
    const std::string& city() const { return m_city; }
    const std::string& district() const { return m_district; }
    long long provinceId() const { return m_provinceId; }
    long long cityId() const { return m_cityId; }
    long long districtId() const { return m_districtId; }
    const std::shared_ptr<UITableView>& tvAddress() const { return m_tvAddress; }
    // The region row's text: province, city and district joined, or "" before a choice.
    std::string regionText() const;
    // The field with a tag, while its row is on screen.
    std::shared_ptr<UITextField> fieldWithTag(int tag) const;

    void setNavigationItem() override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void back() override;
    void submit(UIButton* sender);
    // The phone pads' Done (and every row tap) puts the keyboard away, also while the field
    // being edited is scrolled out of sight.
    void hideKeyboard(UIBarButtonItem* sender = nullptr);
    void keyboardWillShow(const NSNotification& notification);
    void keyboardWillHide(const NSNotification& notification);
    void textFieldDidChangeValue(UIControl* sender);

    // Table.
    long numberOfSectionsInTableView(UITableView*) override { return 3; }
    long tableView_numberOfRowsInSection(UITableView* tableView, long section) override;
    std::shared_ptr<UITableViewCell> tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                     const NSIndexPath& indexPath) override;
    std::optional<double> tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&) override { return 48; }
    void tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath) override;

    // Text fields.
    void textFieldDidBeginEditing(UITextField* textField) override;
    bool textField_shouldChangeCharactersInRange_replacementString(UITextField* textField, NSRange range,
                                                                   const std::string& string) override;
    bool textFieldShouldReturn(UITextField* textField) override;

    // Region picker: provinces, the chosen province's cities, the chosen city's districts.
    long numberOfComponentsInKXPickerView(KXPickerView*) override { return 3; }
    long kxPickerView_numberOfRowsInComponent(KXPickerView* pickerView, long component) override;
    std::optional<std::string> kxPickerView_titleForRow_forComponent(KXPickerView* pickerView, long row,
                                                                     long component) override;
    void kxPickerView_didSelectRow_inComponent(KXPickerView* pickerView, long row, long component) override;
    void kxPickerViewDidFinishSelection(KXPickerView* pickerView) override;
    // The region picker while it is shown.
    std::shared_ptr<KXPickerView> picker() const { return m_picker.lock(); }

private:
    void showAlert(const std::string& message, const std::string& button);
    void storeAddress();
    // The entries under the picker's current choice: provinces, or the chosen one's cities or districts.
    Value entriesOfComponent(KXPickerView* pickerView, long component) const;
    void focusField(int tag);
    // Scrolls a field's row to the top of the table, as far as the table goes.
    void scrollFieldToTop(int tag);
    // The form's field being edited, or null.
    std::shared_ptr<UITextField> editingField() const;

    std::string m_consignee, m_mobile, m_street, m_zipcode;
    std::string m_province, m_city, m_district;
    long long m_provinceId = 0, m_cityId = 0, m_districtId = 0;
    long long m_productId = -1;
    bool m_payImmediately = false;
    bool m_hasAlipay = false;
    std::shared_ptr<UITableView> m_tvAddress;
    std::weak_ptr<KXPickerView> m_picker;
    // The keyboard is up over the table; where the table was before it came.
    bool m_keyboardInset = false;
    CGPoint m_offsetBeforeKeyboard;
};
