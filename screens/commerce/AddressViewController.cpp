/*
 * Keeps one delivery address in plain string and id members, with the table cells, text fields and
 * region picker as views onto them. The members are loaded from the plist in init, copied into a
 * cell whenever one is shown, and updated on every edit or finished region choice, so cells and
 * the table can be rebuilt without losing input. A numeric tag ties a field to its table position,
 * its length limit and its member. The picker reads the area tree held by the application
 * delegate, which must be filled before the region row is tapped. Submitting stores the members,
 * checks them in order, copies them into the order and pushes the pay-way screen.
 */
#include "screens/commerce/AddressViewController.h"

#include "app/AppDelegate.h"
#include "app/AreaTree.h"
#include "data/KXCache.h"
#include "data/MobileNumber.h"
#include "data/NSObjectAdditions.h"
#include "payment/PayingOrder.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Plist.h"
#include "platform/foundation/Text.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIAlertView.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIToolbar.h"
#include "screens/commerce/PaywayViewController.h"
#include "screens/commerce/RecordFields.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

#include <algorithm>
#include <array>

namespace {

constexpr const char* kFileName = "address.plist";

using RecordFields::entryText;

// Text that trims to nothing counts as not filled in, so spaces alone do not get a required field
// past the checks in submit.
bool isBlank(const std::string& text) { return text::trim(text).empty(); }

// One input row: its tag, caption, placeholder and keyboard.
struct InputRow {
    int tag;
    const char* caption;
    const char* placeholder;
    UIKeyboardType keyboard;
};
// Rows are found by tag, so the order here is free. A further row also needs its tag handled in
// lengthLimit, in textFieldDidChangeValue and where the cell picks its text.
constexpr std::array<InputRow, 4> kInputRows{{
    {AddressViewController::kConsigneeTag, "收 货 人：", "请填写您的真实姓名", UIKeyboardType::Default},
    {AddressViewController::kMobileTag, "手     机：", "请填写您的手机号", UIKeyboardType::PhonePad},
    {AddressViewController::kStreetTag, "详细地址：", "请填写详细的街道的门牌号", UIKeyboardType::Default},
    {AddressViewController::kZipcodeTag, "邮政编码：", "请填写邮政编码", UIKeyboardType::PhonePad},
}};

// Turns a table position into its input row by rebuilding the tag: section 0, row 1 gives 10000 ×
// 1 + 1 = 10001, the mobile number. Null tells the cell builder to make the region cell.
const InputRow* inputRowOf(long section, long row)
{
    if (section == 1)
        return nullptr;
    const int tag = 10000 * int(section + 1) + int(row);
    for (const auto& r : kInputRows)
        if (r.tag == tag)
            return &r;
    return nullptr;
}

// Limits are counted in UTF-16 units, the measure used by both the cut on load and the check on
// edit. The default covers the consignee and would also cover a tag not listed here.
std::size_t lengthLimit(int tag)
{
    switch (tag) {
    case AddressViewController::kMobileTag: return AddressViewController::kMobileLength;
    case AddressViewController::kStreetTag: return AddressViewController::kStreetLength;
    case AddressViewController::kZipcodeTag: return AddressViewController::kZipcodeLength;
    default: return AddressViewController::kNameLength;
    }
}

// A remembered text as the form takes it: cut to the field's limit.
std::string bounded(const std::string& text, int tag) { return text::utf16Prefix(text, lengthLimit(tag)); }

}  // namespace

std::string AddressViewController::addressFilePath()
{
    return files::joinPath(KXCache::sharedCache()->pathFor(KXCacheFolderDocuments), kFileName);
}

void AddressViewController::init()
{
    KXViewController::init();
    // A damaged or foreign file reads as no address: the form starts empty and the next submit
    // writes a good one over it.
    Value stored = plist::readFile(addressFilePath()).value_or(Value::object());
    // A file can parse well and still have a root that is not a dictionary; the lookups below all
    // expect key and value pairs.
    if (!stored.is_object())
        stored = Value::object();
    m_consignee = bounded(entryText("consignee", stored), kConsigneeTag);
    m_mobile = bounded(entryText("mobile", stored), kMobileTag);
    m_zipcode = bounded(entryText("zipcode", stored), kZipcodeTag);
    m_street = bounded(entryText("street", stored), kStreetTag);
    // The region names are taken whole, since they come from the picker and have no input field
    // with a limit.
    m_province = entryText("province", stored);
    m_city = entryText("city", stored);
    m_district = entryText("district", stored);
    // storeAddress writes the ids as decimal strings, so they are turned back into integers here.
    m_provinceId = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("provinceId", stored));
    m_cityId = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("cityId", stored));
    m_districtId = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("districtId", stored));
    // Minus one stands for no product set yet, as zero already means a cart order. Because init
    // resets it, setProductId has to be called after init.
    m_productId = -1;
}

// Ends the keyboard registrations made in viewDidLoad, so no notification is sent to a destroyed
// form.
AddressViewController::~AddressViewController() { NSNotificationCenter::defaultCenter().removeObserver(this); }

void AddressViewController::setProductId(long long productId)
{
    m_productId = productId;
    // For any other id the delegate's areas stay as they are, and the picker shows whatever tree
    // is there.
    if (productId != 0)
        return;
    // A cart order may go anywhere: the whole country's tree, as last cached.
    if (auto app = AppDelegate::shared()) {
        Value tree = AreaTree::readCachedTree(AreaTree::cachedTreePath());
        // An unusable cache becomes an empty array, which makes a tap on the region row show an
        // alert instead of an empty picker.
        app->setAreas(tree.is_array() ? tree : Value::array());
    }
}

// The names are joined without a separator. A province that has no cities still gives text, and
// submit then accepts the region.
std::string AddressViewController::regionText() const { return m_province + m_city + m_district; }

// ---- view ---------------------------------------------------------------------------------------------

void AddressViewController::setNavigationItem()
{
    setTitle(localized("选择配送地址"));
    navigationItem()->setLeftBarButtonItem(themedBarButtonItem(
        "返回2.0@2x", "返回-选中2.0@2x", selfAs<AddressViewController>(), &AddressViewController::back));
}

void AddressViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    auto self = selfAs<AddressViewController>();
    const CGRect bounds = view()->bounds();
    m_tvAddress = alloc<UITableView>();
    // From system version 7 the table starts 20 points higher and is 20 points taller, so its
    // bottom edge does not move: in a 568 point view it runs from -20 to 568.
    const bool seven = UIDevice::currentDevice().systemVersionFloat() >= 7.0;
    m_tvAddress->initWithFrame_style(seven ? CGRectMake(0, -20, bounds.size.width, bounds.size.height + 20)
                                           : CGRectMake(0, 0, bounds.size.width, bounds.size.height),
                                     UITableViewStyle::Grouped);
    m_tvAddress->setBackgroundColor(UIColor::clearColor());
    // A grouped table has a background view of its own, which would hide the clear colour set
    // above.
    m_tvAddress->setBackgroundView(nullptr);
    m_tvAddress->setAlwaysBounceVertical(true);
    m_tvAddress->setShowsVerticalScrollIndicator(false);
    m_tvAddress->setShowsHorizontalScrollIndicator(false);
    m_tvAddress->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
    m_tvAddress->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));

    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, bounds.size.width, 260));
    footer->setBackgroundColor(UIColor::clearColor());
    auto image = themedImageNamed("1-2.0@2x");
    // Without the theme image the button still gets a size of 120 by 40, so it can be tapped.
    const CGSize size = image ? image->size() : CGSizeMake(120, 40);
    auto submitButton = UIButton::buttonWithType(UIButtonType::Custom);
    submitButton->setTag(kSubmitTag);
    submitButton->setBackgroundImage_forState(image, UIControlStateNormal);
    submitButton->setBackgroundImage_forState(themedImageNamed("2-2.0@2x"), UIControlStateHighlighted);
    // Centred across the footer: a 120 point image in a 320 point view starts at x = 100.
    submitButton->setFrame(CGRectMake((bounds.size.width - size.width) / 2, 20, size.width, size.height));
    submitButton->addTarget_action_forControlEvents(self, &AddressViewController::submit, UIControlEventTouchUpInside);
    footer->addSubview(submitButton);
    m_tvAddress->setTableFooterView(footer);
    view()->addSubview(m_tvAddress);

    // A view loaded again registers once.
    auto& centre = NSNotificationCenter::defaultCenter();
    centre.removeObserver(this);
    centre.addObserver_selector_name_object(self, &AddressViewController::keyboardWillShow,
                                            UIKeyboardWillShowNotification);
    centre.addObserver_selector_name_object(self, &AddressViewController::keyboardWillHide,
                                            UIKeyboardWillHideNotification);
}

void AddressViewController::viewDidUnload()
{
    KXViewController::viewDidUnload();
    // Nothing typed is lost with the table, since the text lives in the members and viewDidLoad
    // builds a new table. The scrolling, lookup and keyboard methods all accept a null table in
    // the meantime.
    m_tvAddress.reset();
}

void AddressViewController::back()
{
    // Holds the form until this method returns, should leaving the screen drop its last other
    // owner.
    auto keep = selfAs<AddressViewController>();
    if (m_tvAddress) {
        // From here on the table can no longer ask this form for cells or report taps to it.
        m_tvAddress->setDelegate({});
        m_tvAddress->setDataSource({});
    }
    KXViewController::back();
}

// ---- table --------------------------------------------------------------------------------------------

long AddressViewController::tableView_numberOfRowsInSection(UITableView*, long section) { return section == 1 ? 1 : 2; }

std::shared_ptr<UITableViewCell> AddressViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                        const NSIndexPath& indexPath)
{
    const InputRow* input = inputRowOf(indexPath.section, indexPath.row);
    if (!input) {
        auto cell = tableView->dequeueReusableCellWithIdentifier("regionCell");
        if (!cell) {
            cell = alloc<UITableViewCell>();
            cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, "regionCell");
        }
        // Set on every pass, because a reused cell still shows the previous region.
        // kxPickerViewDidFinishSelection reloads this row to get here.
        const std::string region = regionText();
        cell->textLabel()->setFont(UIFont::systemFontOfSize(17));
        cell->textLabel()->setTextColor(UIColor::blackColor());
        cell->textLabel()->setText(region.empty() ? localized("选择配送省市区") : region);
        return cell;
    }
    // Each input row keeps its own cell, so a field being edited is never handed to another row.
    const std::string identifier = "inputCell" + std::to_string(input->tag);
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    // The label and field are added only when the cell is created; doing it for a reused cell
    // would stack a second pair on top of the first.
    if (!cell) {
        cell = alloc<UITableViewCell>();
        cell->initWithStyle_reuseIdentifier(UITableViewCellStyle::Default, identifier);
        cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(15, 0, 88, 48));
        label->setTag(kLabelTag);
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setText(localized(input->caption));
        cell->contentView()->addSubview(label);
        auto field = alloc<UITextField>();
        // In a 320 point table the label ends at 103 and the field is 320 - 30 - 88 = 202 wide, so
        // it ends at 305 and leaves the same 15 points on the right as on the left.
        field->initWithFrame(CGRectMake(CGRectGetMaxX(label->frame()), 0,
                                        tableView->frame().size.width - 30 - label->frame().size.width, 48));
        // The delegate methods know the row only by this tag, and fieldWithTag searches the cell
        // for it.
        field->setTag(input->tag);
        field->setPlaceholder(localized(input->placeholder));
        field->setAutocapitalizationType(UITextAutocapitalizationType::None);
        field->setReturnKeyType(UIReturnKeyType::Next);
        field->setKeyboardType(input->keyboard);
        field->setDelegate(std::static_pointer_cast<UITextFieldDelegate>(selfAs<AddressViewController>()));
        // This event follows edits by the user but not a setText from code, so code that changes
        // the text has to call the handler itself.
        field->addTarget_action_forControlEvents(selfAs<AddressViewController>(),
                                                 &AddressViewController::textFieldDidChangeValue,
                                                 UIControlEventEditingChanged);
        if (input->keyboard == UIKeyboardType::PhonePad) {
            auto bar = alloc<UIToolbar>();
            bar->initWithFrame(CGRectMake(0, 0, 320, 30));
            auto done = alloc<UIBarButtonItem>();
            done->initWithTitle_style_target_action("Done", UIBarButtonItemStyle::Done, selfAs<AddressViewController>(),
                                                    &AddressViewController::hideKeyboard);
            // The flexible space takes up the free width and pushes the button to the right end of
            // the bar.
            bar->setItems({UIToolbar::flexibleSpaceItem(), done});
            field->setInputAccessoryView(bar);
        }
        cell->contentView()->addSubview(field);
    }
    // Runs for new and reused cells alike, so a row that scrolls back into view shows the member's
    // current text.
    if (auto field = std::dynamic_pointer_cast<UITextField>(cell->contentView()->viewWithTag(input->tag))) {
        // This order and the indexes chosen below must agree: kStreetTag gives 2, which is
        // m_street.
        const std::string* texts[] = {&m_consignee, &m_mobile, &m_street, &m_zipcode};
        const int index = input->tag == kConsigneeTag ? 0
            : input->tag == kMobileTag                ? 1
            : input->tag == kStreetTag                ? 2
                                                      : 3;
        field->setText(*texts[index]);
    }
    return cell;
}

// Undoes the tag formula: 30001 / 10000 - 1 is section 2 and 30001 % 10000 is row 1. The table has
// a cell only for rows on screen, so other rows give null.
std::shared_ptr<UITextField> AddressViewController::fieldWithTag(int tag) const
{
    if (!m_tvAddress)
        return nullptr;
    const NSIndexPath path{tag / 10000 - 1, tag % 10000};
    auto cell = m_tvAddress->cellForRowAtIndexPath(path);
    return cell ? std::dynamic_pointer_cast<UITextField>(cell->contentView()->viewWithTag(tag)) : nullptr;
}

void AddressViewController::tableView_didSelectRowAtIndexPath(UITableView* tableView, const NSIndexPath& indexPath)
{
    // Comes before the section check, so a tap on an input row outside its field also ends
    // editing.
    hideKeyboard();
    if (tableView)
        tableView->deselectRowAtIndexPath_animated(indexPath, true);
    if (indexPath.section != 1)
        return;
    auto app = AppDelegate::shared();
    // Past this check there is at least one province, so selecting row 0 below is valid.
    if (!app || !app->areas().is_array() || app->areas().empty()) {
        showAlert("尚未获取到配送地区列表", "我知道了");
        return;
    }
    auto sheet = alloc<KXPickerView>();
    sheet->initWithFrame(UIScreen::mainScreen().bounds());
    auto self = selfAs<AddressViewController>();
    sheet->setDelegate(std::static_pointer_cast<KXPickerViewDelegate>(self));
    sheet->setDataSource(std::static_pointer_cast<KXPickerViewDataSource>(self));
    sheet->show();
    // Held weakly, so the form does not keep the sheet alive and picker() gives null once it is
    // gone.
    m_picker = sheet;
    sheet->selectRow_inComponent_animated(0, 0, false);
    // Called by hand to fill the city and district columns for the first province. The picker
    // therefore opens on the first entries, not on the region chosen earlier.
    kxPickerView_didSelectRow_inComponent(sheet.get(), 0, 0);
}

// ---- text fields ----------------------------------------------------------------------------------------

void AddressViewController::textFieldDidBeginEditing(UITextField* textField)
{
    if (textField)
        scrollFieldToTop(textField->tag());
}

void AddressViewController::scrollFieldToTop(int tag)
{
    if (!m_tvAddress)
        return;
    // The position is worked out from the tag alone, so a row that has no cell at the moment can
    // be scrolled to as well.
    const NSIndexPath path{tag / 10000 - 1, tag % 10000};
    m_tvAddress->scrollToRowAtIndexPath_atScrollPosition_animated(path, UITableViewScrollPosition::Top, true);
}

std::shared_ptr<UITextField> AddressViewController::editingField() const
{
    // Starts from the first responder instead of searching the table, which reaches visible rows
    // only. The delegate comparison then rules out fields that belong to another screen.
    auto field = std::dynamic_pointer_cast<UITextField>(UIResponder::currentFirstResponder());
    const auto delegate = field ? field->delegate() : nullptr;
    return delegate.get() == static_cast<const UITextFieldDelegate*>(this) ? field : nullptr;
}

// ---- keyboard -------------------------------------------------------------------------------------------

void AddressViewController::keyboardWillShow(const NSNotification& notification)
{
    auto field = editingField();
    // The notification goes to every registered screen, so it is ignored unless one of this form's
    // fields is being edited and the table is in a window.
    if (!field || !m_tvAddress || !m_tvAddress->window())
        return;
    // Both in screen coordinates: the keyboard's frame comes so.
    const CGRect keyboard = UIKeyboardFrameFromUserInfo(notification.userInfo, UIKeyboardFrameEndUserInfoKey);
    // Converting to a null view gives window coordinates; adding the window's own origin turns
    // them into screen coordinates.
    CGRect table = m_tvAddress->convertRect_toView(m_tvAddress->bounds(), nullptr);
    table.origin.y += m_tvAddress->window()->frame().origin.y;
    // The notification can come again while the keyboard is up, for instance when the next field
    // uses another keyboard. Only the first one saves the offset, as later ones would save a
    // position already moved by this method.
    if (!m_keyboardInset) {
        m_keyboardInset = true;
        m_offsetBeforeKeyboard = m_tvAddress->contentOffset();
    }
    UIEdgeInsets inset = m_tvAddress->contentInset();
    // A table ending at 568 with the keyboard's top at 352 gets an inset of 216. A table that ends
    // above the keyboard gets 0, not a negative inset.
    inset.bottom = std::max(0.0, CGRectGetMaxY(table) - keyboard.origin.y);
    m_tvAddress->setContentInset(inset);
    // Follows the inset change, which extends the scroll range and lets the lower rows move up
    // above the keyboard.
    scrollFieldToTop(field->tag());
}

void AddressViewController::keyboardWillHide(const NSNotification&)
{
    // Without an inset set by keyboardWillShow there is nothing to undo and no saved offset to
    // return to.
    if (!m_keyboardInset || !m_tvAddress)
        return;
    m_keyboardInset = false;
    UIEdgeInsets inset = m_tvAddress->contentInset();
    inset.bottom = 0;
    m_tvAddress->setContentInset(inset);
    // Read after the inset is removed, so they are the limits without the keyboard. A saved offset
    // of 120 with a new maximum of 90 returns to 90.
    const CGPoint low = m_tvAddress->minimumContentOffset(), high = m_tvAddress->maximumContentOffset();
    const CGPoint back{std::clamp(m_offsetBeforeKeyboard.x, low.x, high.x),
                       std::clamp(m_offsetBeforeKeyboard.y, low.y, high.y)};
    m_tvAddress->setContentOffset_animated(back, true);
}

void AddressViewController::textFieldDidChangeValue(UIControl* sender)
{
    auto field = dynamic_cast<UITextField*>(sender);
    if (!field)
        return;
    // Spaces alone are kept as an empty string, while spaces around real text stay as typed.
    const std::string text = isBlank(field->text()) ? std::string() : field->text();
    switch (field->tag()) {
    case kConsigneeTag: m_consignee = text; break;
    case kMobileTag: m_mobile = text; break;
    case kStreetTag: m_street = text; break;
    case kZipcodeTag: m_zipcode = text; break;
    default: break;
    }
}

bool AddressViewController::textField_shouldChangeCharactersInRange_replacementString(UITextField* textField,
                                                                                      NSRange range,
                                                                                      const std::string& string)
{
    if (!textField)
        return true;
    // With eleven characters in place, one more at the end has location 11 and is refused here.
    // Deleting the last one has location 10 and goes on to the checks below.
    if (textField->tag() == kMobileTag && range.location >= std::size_t(kMobileLength)) {
        showAlert("手机号11位哦", "知道了");
        return false;
    }
    // Deletions always go through; an insertion (a paste) that would carry the text past the
    // field's limit goes in as far as it fits.
    const std::string& current = textField->text();
    const std::size_t limit = lengthLimit(textField->tag());
    // The length left once the replaced range is gone. The lengths are unsigned, so the minimum
    // keeps a range longer than the text from wrapping around.
    const std::size_t kept = text::utf16Length(current) - std::min(range.length, text::utf16Length(current));
    if (string.empty() || kept + text::utf16Length(string) <= limit)
        return true;
    // Pasting 6 digits over 2 of 9 in the mobile field keeps 7, and 7 + 6 exceeds 11, so the room
    // is 4 and the first four digits go in.
    const std::size_t room = limit > kept ? limit - kept : 0;
    textField->setText(text::utf16Prefix(current, range.location) + text::utf16Prefix(string, room) +
                       text::utf16Substring(current, range.location + range.length));
    // The text was set from code, which sends no editing event, so the member is brought up to
    // date here.
    textFieldDidChangeValue(textField);
    if (textField->tag() == kMobileTag)
        showAlert("手机号11位哦", "知道了");
    // The fitted text is already in the field; returning true would make the field insert the
    // whole string as well.
    return false;
}

void AddressViewController::focusField(int tag)
{
    if (!m_tvAddress)
        return;
    // Scrolling is asked for before the lookup, because fieldWithTag finds only rows that have a
    // cell. If none is found, the focus stays where it is.
    scrollFieldToTop(tag);
    if (auto field = fieldWithTag(tag))
        field->becomeFirstResponder();
}

bool AddressViewController::textFieldShouldReturn(UITextField* textField)
{
    if (!textField)
        return true;
    switch (textField->tag()) {
    case kConsigneeTag: focusField(kMobileTag); break;
    case kMobileTag: focusField(kStreetTag); break;  // the region row is skipped
    case kStreetTag: focusField(kZipcodeTag); break;
    // The postcode is the last field, so its return ends editing.
    default: hideKeyboard(); break;
    }
    return true;
}

void AddressViewController::hideKeyboard(UIBarButtonItem*)
{
    removeKeyboard();
    // A field scrolled out of sight has left the window with its row, but still takes the keys.
    if (auto field = editingField())
        field->resignFirstResponder();
}

// ---- picker ---------------------------------------------------------------------------------------------

Value AddressViewController::entriesOfComponent(KXPickerView* pickerView, long component) const
{
    // Walks down the tree from the provinces, one level for each column to the left: districts are
    // reached through the chosen row of column 0 and then of column 1. The result depends on the
    // picker's selection at the time of the call. There are two child keys, so component may be 2
    // at most.
    auto app = AppDelegate::shared();
    if (!app || !pickerView)
        return Value::array();
    Value entries = app->areas();
    static constexpr const char* kChildren[] = {"cities", "districts"};
    for (long c = 0; c < component; ++c) {
        const long row = pickerView->selectedRowInComponent(c);
        // A column without a valid choice has nothing below it, so the columns to its right come
        // out empty.
        if (!entries.is_array() || row < 0 || row >= long(entries.size()))
            return Value::array();
        entries = NSObjectAdditions::objectForKey_inDictionary(kChildren[c], entries[std::size_t(row)]);
    }
    return entries.is_array() ? entries : Value::array();
}

long AddressViewController::kxPickerView_numberOfRowsInComponent(KXPickerView* pickerView, long component)
{
    return long(entriesOfComponent(pickerView, component).size());
}

std::optional<std::string> AddressViewController::kxPickerView_titleForRow_forComponent(KXPickerView* pickerView,
                                                                                        long row, long component)
{
    // These are the keys of the area tree's entries and have to match them letter for letter,
    // "provice" included. The stored address uses its own key, "province".
    static constexpr const char* kNames[] = {"provice", "city", "district"};
    const Value entries = entriesOfComponent(pickerView, component);
    // A row the current choice does not have gets an empty title instead of an index past the end.
    if (row < 0 || row >= long(entries.size()) || component < 0 || component > 2)
        return std::string();
    return entryText(kNames[component], entries[std::size_t(row)]);
}

void AddressViewController::kxPickerView_didSelectRow_inComponent(KXPickerView* pickerView, long, long component)
{
    // The district column has no column depending on it, which also ends the recursion below.
    if (!pickerView || component >= 2)
        return;
    // The next column's entries hang on the row just chosen, so they are stale until reloaded.
    pickerView->reloadComponent(component + 1);
    if (entriesOfComponent(pickerView, component + 1).empty()) {
        // With no cities the recursion stops here and would leave the old province's districts
        // showing, so that column is reloaded directly.
        if (component == 0)
            pickerView->reloadComponent(2);
        return;
    }
    // Puts the next column on its first row and repeats the step from there: a new province resets
    // the city, and the new city resets the district.
    pickerView->selectRow_inComponent_animated(0, component + 1, false);
    kxPickerView_didSelectRow_inComponent(pickerView, 0, component + 1);
}

void AddressViewController::kxPickerViewDidFinishSelection(KXPickerView* pickerView)
{
    static constexpr const char* kNames[] = {"provice", "city", "district"};
    // Names start empty and ids at 0, so a column without a choice clears its part of the old
    // region instead of mixing it with the new one.
    std::string names[3];
    long long ids[3] = {0, 0, 0};
    for (long c = 0; c < 3; ++c) {
        const Value entries = entriesOfComponent(pickerView, c);
        const long row = pickerView ? pickerView->selectedRowInComponent(c) : -1;
        if (row < 0 || row >= long(entries.size()))
            continue;
        names[c] = entryText(kNames[c], entries[std::size_t(row)]);
        ids[c] = value::integerValue(NSObjectAdditions::objectForKey_inDictionary("id", entries[std::size_t(row)]));
    }
    // The region members change only here and in init; turning the picker's wheels without
    // finishing leaves the address as it was.
    m_province = names[0];
    m_city = names[1];
    m_district = names[2];
    m_provinceId = ids[0];
    m_cityId = ids[1];
    m_districtId = ids[2];
    if (m_tvAddress)
        m_tvAddress->reloadRowsAtIndexPaths_withRowAnimation({NSIndexPath{1, 0}}, UITableViewRowAnimation::None);
}

// ---- submit ---------------------------------------------------------------------------------------------

void AddressViewController::showAlert(const std::string& message, const std::string& button)
{
    // Callers pass the untranslated texts, which are localized here. The alert has no delegate, so
    // closing it triggers nothing in this form.
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized(message), {},
                                                                              localized(button), {});
    alert->show();
}

void AddressViewController::storeAddress()
{
    // The keys are the ones init reads, so a change on one side needs the same change on the
    // other. The ids go in as strings.
    const Value address{{"consignee", m_consignee},
                        {"mobile", m_mobile},
                        {"zipcode", m_zipcode},
                        {"province", m_province},
                        {"city", m_city},
                        {"district", m_district},
                        {"street", m_street},
                        {"provinceId", std::to_string(m_provinceId)},
                        {"cityId", std::to_string(m_cityId)},
                        {"districtId", std::to_string(m_districtId)}};
    // A failed write is logged by the file layer; the user is told, since the next form would
    // otherwise come up without what was typed. The address stored before stays as it was.
    if (!plist::writeFile(addressFilePath(), address))
        showAlert("收货地址未能保存到本机，下次需要重新填写", "我知道了");
}

void AddressViewController::submit(UIButton*)
{
    hideKeyboard();
    logging::debug("朕要提交订单了，哇咔咔！联系人[%@]联系电话[%@]邮编[%@]地址[%@%@%@%@]", m_consignee, m_mobile,
                   m_zipcode, m_province, m_city, m_district, m_street);
    // Written before the checks: a rejected address comes back in the next form as typed.
    storeAddress();
    // The checks run from top to bottom and the first failure ends the submit, so the user sees
    // one message at a time.
    if (isBlank(m_consignee))
        return showAlert("收货人未填写，不能进行下一步操作", "我知道了");
    // The number may be left empty; only one that has been filled in is checked for its form.
    if (!isBlank(m_mobile) && !mobile_number::isMobileNumber(m_mobile))
        return showAlert("您输入的手机号码有误，请重新输入。", "好的");
    if (isBlank(regionText()))
        return showAlert("配送地址未选择，不能进行下一步操作", "我知道了");
    if (isBlank(m_street))
        return showAlert("配送街道门牌号未填写，不能进行下一步操作", "我知道了");
    if (isBlank(m_zipcode))
        return showAlert("邮政编码未填写，不能进行下一步操作", "我知道了");

    auto app = AppDelegate::shared();
    if (app) {
        Value address{{"consignee", m_consignee}, {"mobile", m_mobile}, {"zipcode", m_zipcode}, {"address", m_street}};
        // The two kinds of order carry the region ids in different types: a province id of 12 goes
        // in as the number 12 for a product and as the string "12" for a cart. The unset id of -1
        // takes the product branch.
        if (m_productId != 0) {
            address["country"] = 0;
            address["province"] = m_provinceId;
            address["city"] = m_cityId;
            address["district"] = m_districtId;
        } else {
            address["country"] = "0";
            address["province"] = std::to_string(m_provinceId);
            address["city"] = std::to_string(m_cityId);
            address["district"] = std::to_string(m_districtId);
        }
        PayingOrder::setAddress(app->order(), address);
    }
    auto payway = alloc<PaywayViewController>();
    // Runs before the setters, so it cannot undo the values handed over after it.
    payway->init();
    payway->setPayImmediately(m_payImmediately);
    payway->setProductId(m_productId);
    payway->setHasAlipay(m_hasAlipay);
    if (auto nav = navigationController())
        nav->pushViewController_animated(payway, true);
}
