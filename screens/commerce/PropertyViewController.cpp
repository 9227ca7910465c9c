/*
 * Shows one product's attributes and a quantity field, and turns the member's choices into the
 * order the application delegate holds. initWithProduct starts that order; viewDidLoad sends two
 * requests whose answers meet in one handler, which tells them apart by "operate". The attribute
 * answer fills m_attributes and empties the selection before reloadData draws the form. Taps then
 * change m_selectedAttributes through buttonClicked and chooseOption, typing changes m_number, and
 * submit checks both before completing the order. After that the product goes to the cart with a
 * third request or on to the address form.
 */
#include "screens/commerce/PropertyViewController.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "data/PortalOperations.h"
#include "data/ServerReply.h"
#include "payment/Money.h"
#include "payment/PayingOrder.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Settings.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStringDrawing.h"
#include "screens/commerce/AddressViewController.h"
#include "screens/pages/MemberGate.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kClassName = "PropertyViewController";
// A chosen option is shown only by swapping the button's normal-state background between these
// two; the control's own selected state is not used.
constexpr const char* kOptionNormal = "按钮-1@2x";
constexpr const char* kOptionChosen = "按钮-2@2x";

// Strings are taken as they are; any other value is turned into its description, so a name sent as
// a number can still be shown.
std::string recordText(const char* key, const Value& record)
{
    Value v = NSObjectAdditions::objectForKey_inDictionary(key, record);
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

// The outer 12 points on each side keep their size and only the middle stretches, so one picture
// fits titles of any width. A missing picture gives nullptr.
std::shared_ptr<UIImage> optionBackground(const char* name)
{
    auto image = themedImageNamed(name);
    return image ? image->resizableImageWithCapInsets(UIEdgeInsets{12, 12, 12, 12}) : nullptr;
}

std::shared_ptr<UILabel> clearLabel(CGRect frame, const std::string& text, const UIFont& font)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    label->setText(text);
    return label;
}

}  // namespace

// Must run before the view loads, because sendRequest reads "id" and "shopid" from m_product. It
// replaces whatever order the application delegate held; a product that is no object becomes an
// empty one, so later lookups still work on an object.
void PropertyViewController::initWithProduct(const Value& product)
{
    init();
    m_product = product.is_object() ? product : Value::object();
    auto app = AppDelegate::shared();
    const long long userId = app ? app->userId() : 0;
    if (app)
        app->order() = PayingOrder::startForProduct(m_product, userId, settings::url("alipay_notify_url"));
}

void PropertyViewController::setNavigationItem()
{
    setTitle(localized("选择商品属性"));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", selfAs<PropertyViewController>(), &PropertyViewController::back));
}

// Leaves the scroll view empty under the loading view; the form is drawn when the "ProductAttr"
// answer calls reloadData.
void PropertyViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    const CGRect bounds = view()->bounds();
    m_svContainer = alloc<UIScrollView>();
    m_svContainer->initWithFrame(CGRectMake(0, 0, bounds.size.width, bounds.size.height));
    m_svContainer->setBackgroundColor(UIColor::clearColor());
    m_svContainer->setAlwaysBounceVertical(true);
    view()->addSubview(m_svContainer);
    showLoadingViewWithCenter_text_detailText(CGPointZero, "", "");
    sendRequest();
}

// Only the views are let go. m_number stays and is put back into the field by the next reloadData,
// while the options are cleared by the next "ProductAttr" answer. The null checks on these members
// elsewhere cover the time without a view.
void PropertyViewController::viewDidUnload()
{
    KXViewController::viewDidUnload();
    m_svContainer.reset();
    m_tfNumber.reset();
    m_bSubmit.reset();
    m_btnArray.clear();
}

void PropertyViewController::sendRequest()
{
    // Both go on the one request centre without waiting for each other.
    PortalOperations::send(
        *dataCenter(),
        PortalOperations::productAttr(NSObjectAdditions::objectForKey_inDictionary("id", m_product),
                                      NSObjectAdditions::objectForKey_inDictionary("shopid", m_product), false));
    // Its answer decides whether the payment application is offered. It may come before or after
    // the attributes, so neither branch of the reply handler relies on the other having run.
    PortalOperations::send(*dataCenter(),
                           PortalOperations::getPayAccount(
                               value::integerValue(NSObjectAdditions::objectForKey_inDictionary("shopid", m_product))));
}

void PropertyViewController::back()
{
    // Going back can drop the navigation controller's hold on this screen; this reference keeps
    // the object alive until the method returns.
    auto keep = selfAs<PropertyViewController>();
    // With the delegate cleared first, a field that loses the keyboard during the pop no longer
    // calls into this screen.
    if (m_tfNumber)
        m_tfNumber->setDelegate({});
    KXViewController::back();
}

// ---- layout ----------------------------------------------------------------------------------------

void PropertyViewController::reloadData()
{
    if (!m_svContainer)
        return;
    auto self = selfAs<PropertyViewController>();
    // Walks a copy, since removeFromSuperview changes the very list being read.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>(m_svContainer->subviews()))
        v->removeFromSuperview();
    // The old buttons are gone and the new ones are all drawn as not chosen, so the caller must
    // have emptied m_selectedAttributes first, as the "ProductAttr" branch does.
    m_btnArray.clear();

    // Opens an animation block that commitAnimations closes at the end; a return added in between
    // would leave it open.
    UIView::beginAnimations_context("", nullptr);
    UIView::setAnimationDuration(0.3);
    const double W = m_svContainer->frame().size.width;
    const UIFont nameFont = UIFont::boldSystemFontOfSize(17);
    const UIFont optionFont = UIFont::systemFontOfSize(16);

    // Behind everything: a touch anywhere else puts the keyboard away.
    auto background = alloc<UIControl>();
    // The height is still unknown here and is set once the content has been measured. Adding it
    // first puts it behind the other controls, so they get their touches before it does.
    background->initWithFrame(CGRectMake(0, 0, W, 0));
    background->addTarget_action_forControlEvents(self, &PropertyViewController::hideKeyboard, UIControlEventTouchDown);
    m_svContainer->addSubview(background);

    double y = kPadding;
    for (const auto& attribute : m_attributes) {
        const std::string name = recordText("name", attribute);
        // The width is fixed and the height practically free, so a long name wraps instead of
        // being cut.
        const CGSize nameSize =
            UIStringDrawing::sizeWithFont_constrainedToSize(name, nameFont, CGSizeMake(W - 2 * kPadding, 99999));
        auto label = clearLabel(CGRectMake(kPadding, y, nameSize.width, nameSize.height), name, nameFont);
        // Zero means no line limit; with the default of one line the wrapped name would not fill
        // the height measured for it.
        label->setNumberOfLines(0);
        m_svContainer->addSubview(label);
        const Value options = NSObjectAdditions::objectForKey_inDictionary("sub", attribute);
        // An attribute without options shows just its name. Skipping the rest also guarantees that
        // previous is set when the separator is placed below the last button.
        if (!options.is_array() || options.empty()) {
            y = CGRectGetMaxY(label->frame()) + kPadding;
            continue;
        }
        // Each button carries two ids: the attribute's in its title label's tag and the option's
        // in its own. buttonClicked and chooseOption read them back from there, so both ids have
        // to fit an int.
        const int attributeId =
            static_cast<int>(value::integerValue(NSObjectAdditions::objectForKey_inDictionary("id", attribute)));
        std::shared_ptr<UIButton> previous;
        for (const auto& option : options) {
            const std::string title = recordText("name", option);
            const CGSize titleSize = UIStringDrawing::sizeWithFont(title, optionFont);
            const CGSize size = CGSizeMake(titleSize.width + 30, titleSize.height + 14);
            auto button = UIButton::buttonWithType(UIButtonType::Custom);
            button->setTitle_forState(title, UIControlStateNormal);
            button->setTitleColor_forState(UIColor::darkGrayColor(), UIControlStateNormal);
            button->titleLabel()->setFont(optionFont);
            button->titleLabel()->setTag(attributeId);
            button->setTag(
                static_cast<int>(value::integerValue(NSObjectAdditions::objectForKey_inDictionary("id", option))));
            button->setBackgroundImage_forState(optionBackground(kOptionNormal), UIControlStateNormal);
            button->addTarget_action_forControlEvents(self, &PropertyViewController::buttonClicked,
                                                      UIControlEventTouchUpInside);
            CGRect frame = CGRectMake(kPadding, CGRectGetMaxY(label->frame()) + kPadding, size.width, size.height);
            // Buttons flow from left to right and wrap. With W 320 and a padding of 10, after a
            // button ending at 200 the next starts at 210: a width of 100 ends at 310 and stays in
            // the row, a width of 110 reaches 320 and wraps. A different height also starts a new
            // row, as the next row's y comes from the previous button alone.
            if (previous) {
                const CGRect p = previous->frame();
                const double right = CGRectGetMaxX(p) + kPadding;
                if (p.size.height == size.height && right + size.width < W)
                    frame = CGRectMake(right, p.origin.y, size.width, size.height);
                else
                    frame = CGRectMake(kPadding, CGRectGetMaxY(p) + kPadding, size.width, size.height);
            }
            button->setFrame(frame);
            m_svContainer->addSubview(button);
            previous = button;
        }
        auto separatorImage = themedImageNamed("分割线@2x");
        auto separator = alloc<UIImageView>();
        separator->initWithImage(separatorImage);
        separator->setFrame(CGRectMake(0, CGRectGetMaxY(previous->frame()) + kPadding, W,
                                       separatorImage ? separatorImage->size().height : 1));
        m_svContainer->addSubview(separator);
        y = CGRectGetMaxY(separator->frame()) + kPadding;
    }

    const std::string quantityCaption = localized("购买数量：");
    const CGSize captionSize = UIStringDrawing::sizeWithFont(quantityCaption, nameFont);
    auto quantityLabel = clearLabel(CGRectMake(kPadding, y, captionSize.width, 37), quantityCaption, nameFont);
    quantityLabel->setTextAlignment(NSTextAlignment::Right);
    m_svContainer->addSubview(quantityLabel);
    // The field and the fee below it both start here. The fee caption reuses the quantity
    // caption's width, which keeps the two rows aligned.
    const double fieldX = CGRectGetMaxX(quantityLabel->frame());
    m_tfNumber = alloc<UITextField>();
    m_tfNumber->initWithFrame(CGRectMake(fieldX, y, W - kPadding - fieldX, 37));
    m_tfNumber->setTag(kNumberFieldTag);
    m_tfNumber->setBorderStyle(UITextBorderStyle::RoundedRect);
    m_tfNumber->setKeyboardType(UIKeyboardType::NumbersAndPunctuation);
    m_tfNumber->setAutocapitalizationType(UITextAutocapitalizationType::None);
    m_tfNumber->setAutocorrectionType(UITextAutocorrectionType::No);
    m_tfNumber->setReturnKeyType(UIReturnKeyType::Done);
    // Rebuilding makes a new field, so the text typed so far is restored from m_number.
    m_tfNumber->setText(m_number);
    m_tfNumber->setPlaceholder(localized("请在这里输入数字"));
    m_tfNumber->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(self));
    m_tfNumber->addTarget_action_forControlEvents(self, &PropertyViewController::textDidChangeInTextField,
                                                  UIControlEventEditingChanged);
    m_svContainer->addSubview(m_tfNumber);

    const double feeY = CGRectGetMaxY(quantityLabel->frame()) + kPadding;
    auto feeCaption = clearLabel(CGRectMake(kPadding, feeY, captionSize.width, 37), localized("商品运费："), nameFont);
    feeCaption->setTextAlignment(NSTextAlignment::Right);
    m_svContainer->addSubview(feeCaption);
    // The fee as the server gave it, shown with two decimals; what is no amount shows 0.00.
    const auto fee = Money::hundredthsFromText(m_deliveryFee).value_or(0);
    auto feeLabel = clearLabel(CGRectMake(fieldX, feeY, m_tfNumber->frame().size.width, 37),
                               Money::textFromHundredths(fee), nameFont);
    m_svContainer->addSubview(feeLabel);

    auto submitImage = themedImageNamed("确定-1@2x");
    const CGSize submitSize = submitImage ? submitImage->size() : CGSizeMake(120, 40);
    m_bSubmit = UIButton::buttonWithType(UIButtonType::Custom);
    m_bSubmit->setTag(kSubmitTag);
    m_bSubmit->setBackgroundImage_forState(submitImage, UIControlStateNormal);
    m_bSubmit->setBackgroundImage_forState(themedImageNamed("确定-2@2x"), UIControlStateHighlighted);
    m_bSubmit->setFrame(CGRectMake((W - submitSize.width) / 2, CGRectGetMaxY(feeCaption->frame()) + kPadding,
                                   submitSize.width, submitSize.height));
    m_bSubmit->addTarget_action_forControlEvents(self, &PropertyViewController::submit, UIControlEventTouchUpInside);
    m_svContainer->addSubview(m_bSubmit);

    // The extra 260 points let the form scroll past its last control: at the end of the scroll the
    // submit button stands that much, plus the padding, above the lower edge.
    const double contentHeight = CGRectGetMaxY(m_bSubmit->frame()) + kPadding + 260;
    m_svContainer->setContentSize(CGSizeMake(W, contentHeight));
    // Now as tall as the content, so a touch in any gap between the controls reaches hideKeyboard.
    background->setFrame(CGRectMake(0, 0, W, contentHeight));
    UIView::commitAnimations();
}

// ---- keyboard ----------------------------------------------------------------------------------------

void PropertyViewController::hideKeyboard(UIControl*)
{
    if (m_tfNumber)
        m_tfNumber->resignFirstResponder();
}

void PropertyViewController::textFieldDidBeginEditing(UITextField*)
{
    if (!m_svContainer)
        return;
    // The largest scroll offset: content of 700 in a frame of 400 gives 300. Content shorter than
    // the frame gives a negative number, which the maximum below turns into 0.
    const double bottom = m_svContainer->contentSize().height - m_svContainer->frame().size.height;
    UIView::animateWithDuration_animations(
        0.312, [&] { m_svContainer->setContentOffset(CGPointMake(0, std::max(0.0, bottom))); });
}

bool PropertyViewController::textFieldShouldReturn(UITextField*)
{
    hideKeyboard();
    return true;
}

// Mirrors each edit into m_number, which chooseOption and submit read instead of the field.
// Options already chosen are not checked again here; submit does that.
void PropertyViewController::textDidChangeInTextField(UIControl*)
{
    if (m_tfNumber)
        m_number = m_tfNumber->text();
}

// ---- options ------------------------------------------------------------------------------------------

std::optional<long long> PropertyViewController::validQuantity(const std::string& text)
{
    const auto hundredths = Money::hundredthsFromText(text);
    if (!hundredths || *hundredths <= 0 || *hundredths > kMaxQuantity * 100)
        return std::nullopt;
    return hundredths;
}

// Cuts the fraction off, so "2.5" gives 2 and "0.5" gives 0. Text that is no number also gives 0,
// with which chooseOption adds nothing.
long long PropertyViewController::wholeNumber(const std::string& text)
{
    const auto hundredths = Money::hundredthsFromText(text);
    return hundredths ? *hundredths / 100 : 0;
}

void PropertyViewController::buttonClicked(UIButton* sender)
{
    if (!sender)
        return;
    const int attribute = sender->titleLabel()->tag();
    // Choosing an option lets go of the attribute's other chosen options.
    std::vector<std::shared_ptr<UIButton>> others;
    for (auto it = m_btnArray.begin(); it != m_btnArray.end();) {
        // The list holds weak references, so a button that has been destroyed locks to null and is
        // passed over.
        auto button = it->lock();
        if (button && button.get() != sender && button->titleLabel()->tag() == attribute) {
            others.push_back(button);
            it = m_btnArray.erase(it);
        } else {
            ++it;
        }
    }
    // Toggled after the loop, because chooseOption may append to m_btnArray and so invalidate the
    // iterator. They also go before the sender: with quantity 1 and one option chosen, the new one
    // is refused until the old one has given up its place.
    for (const auto& other : others)
        chooseOption(other.get());
    chooseOption(sender);
}

// Toggles one option. The selection maps the attribute id as text to an array of option ids, and
// the button's background is changed along with it.
void PropertyViewController::chooseOption(UIButton* button)
{
    const int attribute = button->titleLabel()->tag();
    const int option = button->tag();
    logging::debug("我了个去！！！！！！------->[%d][%d]", attribute, option);
    hideKeyboard();
    // The whole part of the quantity caps how many options one attribute may have.
    const long long limit = wholeNumber(m_number);
    Value& chosen = m_selectedAttributes[std::to_string(attribute)];
    if (!chosen.is_array())
        chosen = Value::array();
    auto found = std::find(chosen.begin(), chosen.end(), Value(option));
    const long long count = static_cast<long long>(chosen.size());
    // At the limit only an option already chosen gets through, to be taken off. With quantity 1
    // and option 5 chosen, tapping 5 removes it, while tapping 6 returns here and changes nothing.
    if (count >= limit && !(count == limit && found != chosen.end())) {
        logging::debug("超过限制，不能选择");
        return;
    }
    if (found == chosen.end()) {
        chosen.push_back(option);
        auto shared = button->selfAs<UIButton>();
        m_btnArray.push_back(shared);
        button->setBackgroundImage_forState(optionBackground(kOptionChosen), UIControlStateNormal);
    } else {
        chosen.erase(found);
        button->setBackgroundImage_forState(optionBackground(kOptionNormal), UIControlStateNormal);
    }
}

// Compares ids in the same text form that the "ProductAttr" branch uses for the selection's keys.
// The pointer leads into m_attributes and is good only until the next such answer replaces it; an
// unknown id gives nullptr.
const Value* PropertyViewController::attributeWithId(const std::string& id) const
{
    for (const auto& attribute : m_attributes)
        if (value::description(NSObjectAdditions::objectForKey_inDictionary("id", attribute)) == id)
            return &attribute;
    return nullptr;
}

// Builds text such as "Colour:Red;Size:L", with commas between several options of one attribute.
// An attribute with nothing chosen keeps its name and colon, as in "Size:".
std::string PropertyViewController::description4SelectedAttributes() const
{
    std::string out;
    for (const auto& [id, chosen] : m_selectedAttributes.items()) {
        const Value* attribute = attributeWithId(id);
        if (!out.empty())
            out += ";";
        out += (attribute ? recordText("name", *attribute) : std::string()) + ":";
        std::string names;
        for (const auto& option : chosen) {
            const Value options = attribute ? NSObjectAdditions::objectForKey_inDictionary("sub", *attribute) : Value();
            if (!options.is_array())
                continue;
            for (const auto& o : options) {
                // Both sides are converted to integers, since the selection holds plain numbers
                // while the server's record may give the id in another form.
                if (value::integerValue(NSObjectAdditions::objectForKey_inDictionary("id", o)) ==
                    value::integerValue(option)) {
                    if (!names.empty())
                        names += ",";
                    names += recordText("name", o);
                }
            }
        }
        out += names;
    }
    logging::debug("产品属性-->%@", out);
    return out;
}

// ---- submit ---------------------------------------------------------------------------------------------

void PropertyViewController::showAlert(const std::string& title, const std::string& message)
{
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(title, message, {}, localized("我知道了"),
                                                                              {});
    alert->show();
}

void PropertyViewController::submit(UIButton*)
{
    if (m_attributes.empty() || !m_bSubmit)
        return;
    // The quantity is taken as typed: the keyboard goes down, so that what the submit brings
    // ("提交成功", "提交失败", an alert) is seen rather than left under it.
    hideKeyboard();
    // Blocks a second tap while this one is handled. Each way out below must enable the button
    // again, except the cart request, where the answer or its failure does so.
    m_bSubmit->setEnabled(false);
    const auto quantity = validQuantity(m_number);
    if (!quantity) {
        showAlert("", localized("请输入有效的购买数量"));
        m_bSubmit->setEnabled(true);
        return;
    }
    // The options are checked against whole pieces. A quantity of "0.5" passes validQuantity as 50
    // but gives 0 here, so an attribute is refused with or without a choice.
    const long long whole = *quantity / 100;
    for (const auto& [id, chosen] : m_selectedAttributes.items()) {
        // Too many options can occur when the quantity was lowered after choosing. The first
        // attribute that fails is named in the alert and the check stops there.
        if (chosen.empty() || static_cast<long long>(chosen.size()) > whole) {
            const Value* attribute = attributeWithId(id);
            showAlert("",
                      text::format("%@'%@'%@", localized("该产品"),
                                   attribute ? recordText("name", *attribute) : std::string(),
                                   localized("属性未选择，不能进行下一步操作。")));
            m_bSubmit->setEnabled(true);
            return;
        }
    }
    auto app = AppDelegate::shared();
    if (!app || app->userId() == 0) {
        // The member comes back here after logging in and taps submit again.
        m_bSubmit->setEnabled(true);
        member_gate::pushLogInScreen(*this);
        return;
    }
    const Value productId = NSObjectAdditions::objectForKey_inDictionary("id", m_product);
    // Done before the two ways part, because both use the order: the cart request takes
    // "companyid" from it, and the address form is given no goods of its own, only the product id.
    // The quantity goes back from hundredths, 250 becoming 2.5.
    if (!PayingOrder::completeGoods(app->order(), productId, static_cast<double>(*quantity) / 100.0,
                                    m_selectedAttributes, app->userId(), description4SelectedAttributes())) {
        // A price that is no amount cannot make an order.
        showAlert("", localized("请输入有效的购买数量"));
        m_bSubmit->setEnabled(true);
        return;
    }
    if (!m_payImmediately) {
        // Set only by a successful "AddShopCar" answer, so a failed attempt can be repeated while
        // a second success from this same screen is stopped.
        if (m_hasBeenAddedIntoTrolley) {
            showAlert(localized("注意！"), localized("您已经将该产品加入到购物车，请小心操作！"));
            m_bSubmit->setEnabled(true);
            return;
        }
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("正在提交..."), "");
        const Value& order = app->order();
        PortalOperations::send(
            *dataCenter(),
            PortalOperations::addShopCar(app->userId(), value::integerValue(order["companyid"]),
                                         value::integerValue(productId), recordText("name", m_product),
                                         NSObjectAdditions::objectForKey_inDictionary("price", m_product),
                                         static_cast<double>(*quantity) / 100.0, m_selectedAttributes));
        return;
    }
    // Enabled before the push, so the button works again when the member returns from the address
    // form.
    m_bSubmit->setEnabled(true);
    auto form = alloc<AddressViewController>();
    form->init();
    form->setProductId(value::integerValue(productId));
    form->setPayImmediately(true);
    // Passes on what is known at this tap; submit does not wait for the "GetPayAccount" answer.
    form->setHasAlipay(m_hasAlipay);
    if (auto nav = navigationController())
        nav->pushViewController_animated(form, true);
}

// ---- replies ------------------------------------------------------------------------------------------

void PropertyViewController::kxDataCenter_loadingFinishedWithDataString_withUserInfo(KXDataCenter* center,
                                                                                     const std::string& dataString,
                                                                                     const Value& userInfo)
{
    // ServerReply's log line leaves the "GetPayAccount" msg out: it holds the signing key.
    ServerReply reply = ServerReply::decode(dataString, userInfo, kClassName);
    // An answer that reports failure takes the same path as a failed load, so the member sees the
    // same messages for both.
    if (!reply.succeeded()) {
        if (reply.operate == "GetPayAccount")
            m_hasAlipay = false;
        kxDataCenterLoadDataFailed_withUserInfo(center, userInfo);
        return;
    }
    auto app = AppDelegate::shared();
    if (reply.operate == "ProductAttr") {
        const Value& msg = reply.decodedMsg();
        if (!msg.is_object())
            return;
        hideLoadingView();
        const Value attrs = NSObjectAdditions::objectForKey_inDictionary("attrs", msg);
        m_attributes = attrs.is_array() ? attrs : Value::array();
        // Each attribute starts with an empty array. submit walks this object rather than
        // m_attributes, so without these entries an attribute the member never touched would pass
        // unnoticed.
        m_selectedAttributes = Value::object();
        for (const auto& attribute : m_attributes)
            m_selectedAttributes[value::description(NSObjectAdditions::objectForKey_inDictionary("id", attribute))] =
                Value::array();
        logging::debug("获取到的合法地区--->\n");
        if (app) {
            // The areas live in the application delegate, beyond this screen. An answer without a
            // list empties them, so the areas of an earlier product do not remain.
            const Value areas = NSObjectAdditions::objectForKey_inDictionary("areas", msg);
            app->availableAreas() = areas.is_array() ? areas : Value::array();
            app->categorifyAreas();
        }
        const Value fee = NSObjectAdditions::objectForKey_inDictionary("fee", msg);
        m_deliveryFee = fee.is_string() ? fee.get<std::string>() : (fee.is_number() ? value::description(fee) : "");
        // The order gets the fee through the same conversion as the label, so both show one
        // amount: "12.5" becomes 1250 hundredths and is stored as 12.5. What is no amount is
        // stored as 0.
        if (app)
            app->order()["shippingfee"] =
                static_cast<double>(Money::hundredthsFromText(m_deliveryFee).value_or(0)) / 100.0;
        // Comes last, as it draws from the attributes and the fee set above.
        reloadData();
    } else if (reply.operate == "AddShopCar") {
        if (m_bSubmit)
            m_bSubmit->setEnabled(true);
        m_hasBeenAddedIntoTrolley = true;
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交成功"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
    } else if (reply.operate == "GetPayAccount") {
        // Any successful answer counts as the shop having an account; the account's details are
        // merged into the order already started.
        m_hasAlipay = true;
        if (app)
            PayingOrder::mergePayAccount(app->order(), reply.decodedMsg());
    }
}

// Also called by the handler above for refused requests. A failed "GetPayAccount" matches neither
// branch, so the member is told nothing and the form stays usable.
void PropertyViewController::kxDataCenterLoadDataFailed_withUserInfo(KXDataCenter*, const Value& userInfo)
{
    const Value operate = NSObjectAdditions::objectForKey_inDictionary("operate", userInfo);
    if (operate == Value("AddShopCar")) {
        // The cart request left the button disabled; without this the member could not try again.
        if (m_bSubmit)
            m_bSubmit->setEnabled(true);
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("提交失败"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
    } else if (operate == Value("ProductAttr")) {
        showLoadingViewWithCenter_text_detailText(CGPointZero, localized("加载失败"), "");
        hideLoadingViewAutomaticallyAfterDelay(2);
    }
}
