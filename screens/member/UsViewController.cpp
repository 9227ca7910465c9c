/*
 * Shows either the contact page or the certification page in one table, with the logo in the
 * header, the description in the footer and the contact rows between them. setApplicationary fills
 * the record and the row pictures, and has to run before the view loads, because viewDidLoad
 * builds the table straight from them. Texts are read from the record by key through one helper
 * when they are needed. Taps arrive from the cell's own button through the MoreCell delegate, and
 * a call is dialled only after the user confirms it in an alert.
 */
#include "screens/member/UsViewController.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Files.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/RichTextLabel.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"
#include "ui/MailSmsAdditions.h"
#include "ui/ThemedImage.h"
#include "ui/WebViewController.h"

namespace {

constexpr const char* kUsCellIdentifier = "usCell";
// Contact rows: the record key of each row's title, in row order.
constexpr const char* kRowKeys[] = {"name", "phone", "email", "officialWebsite"};

}  // namespace

std::string UsViewController::field(const char* key) const
{
    Value v = NSObjectAdditions::objectForKey_inDictionary(key, m_us);
    // A string is returned as it stands; any other value, such as a phone stored as a number, is
    // turned into text by value::description.
    return v.is_string() ? v.get<std::string>() : value::description(v);
}

// Clears the rows before anything else, so a second call replaces them instead of adding four
// more. The certification mode returns early and leaves them empty.
void UsViewController::setApplicationary(bool applicationary)
{
    m_applicationary = applicationary;
    m_dataSource.clear();
    if (applicationary) {
        m_us = Value::object();
        auto path = NSBundle::mainBundle()->pathForResource_ofType(kCertificationText, "txt");
        // If the resource is not found or yields no text, the record stays an empty object.
        if (auto text = path ? files::readWhole(*path) : std::nullopt) {
            m_us["description"] = *text;
            m_us["logoImageUrl"] = kCertificationImage;
        }
        return;
    }
    // The record stays null unless the menus hold a non-null "aboutus" entry. The four rows below
    // are built either way, since their pictures don't depend on it.
    m_us = Value();
    if (auto app = AppDelegate::shared()) {
        const Value& menus = app->menus();
        if (menus.is_object() && !menus.empty() && menus.contains("aboutus") && !menus["aboutus"].is_null())
            m_us = menus["aboutus"];
    }
    struct Names {
        const char *icon, *button, *buttonSelected;
        bool arrow;
    };
    // The order must match kRowKeys and the cases in buttonClickedInMoreCell, as all three are
    // tied together only by the row number. The first row uses the top button picture, the last
    // the bottom one, and the two between share the middle one.
    static constexpr Names kRows[] = {
        {"关于我们-公司名称图标@2x", "关于我们-按钮-上@2x", "关于我们-按钮-上-被选中@2x", true},
        {"关于我们-电话图标@2x", "关于我们-按钮-中间@2x", "关于我们-按钮-中间-被选中@2x", false},
        {"关于我们-邮箱图标@2x", "关于我们-按钮-中间@2x", "关于我们-按钮-中间-被选中@2x", false},
        {"关于我们-网址图标@2x", "关于我们-按钮-下@2x", "关于我们-按钮-下-被选中@2x", true},
    };
    // Read only for rows without an arrow: row 1 takes the second entry, while the empty first and
    // last entries are never looked up.
    static constexpr const char* kAccessories[] = {"", "关于我们-打电话@2x", "关于我们-编辑@2x", ""};
    for (int r = 0; r < 4; ++r) {
        ContactRowRecord row;
        row.icon = themedImageNamed(kRows[r].icon);
        row.buttonImage = themedImageNamed(kRows[r].button);
        row.buttonImageSelected = themedImageNamed(kRows[r].buttonSelected);
        row.accessoryImage =
            kRows[r].arrow ? UIImage::imageNamed("推荐商铺-右箭头") : themedImageNamed(kAccessories[r]);
        m_dataSource.push_back(row);
    }
}

void UsViewController::setNavigationItem()
{
    setTitle(localized(m_applicationary ? "联盟认证" : "关于我们"));
    navigationItem()->setLeftBarButtonItem(
        themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", selfAs<UsViewController>(), &UsViewController::back));
}

void UsViewController::viewDidLoad()
{
    KXViewController::viewDidLoad();
    setNavigationItem();
    addOrRefreshTableView();
}

// Drops the views but keeps the record and rows. With the table pointer null, the next viewDidLoad
// builds a new table from the same data.
void UsViewController::viewDidUnload()
{
    KXViewController::viewDidUnload();
    m_tableView.reset();
    m_lDescription.reset();
    m_ivLogo.reset();
}

// The table is created once, while the header and footer are rebuilt on each call from the current
// record.
void UsViewController::addOrRefreshTableView()
{
    auto self = selfAs<UsViewController>();
    const double h = view()->frame().size.height;
    if (!m_tableView) {
        m_tableView = alloc<UITableView>();
        m_tableView->initWithFrame(
            CGRectMake(0, 0, 320, UIDevice::currentDevice().systemVersionFloat() >= 7.0 ? h : h - 44));
        m_tableView->setBackgroundColor(UIColor::clearColor());
        m_tableView->setSeparatorStyle(UITableViewCellSeparatorStyle::None);
        m_tableView->setDataSource(std::static_pointer_cast<UITableViewDataSource>(self));
        m_tableView->setDelegate(std::static_pointer_cast<UITableViewDelegate>(self));
        view()->addSubview(m_tableView);
    }

    const double headerHeight = m_applicationary ? 110 : 95;
    // Extra space above the logo. On the certification page its top is 15 + (110 - 15 - 70) / 2 =
    // 27.5, on the contact page (95 - 70) / 2 = 12.5; both leave 12.5 points below it.
    const double c = m_applicationary ? 15 : 0;
    auto header = alloc<UIView>();
    header->initWithFrame(CGRectMake(0, 0, 320, headerHeight));
    header->setBackgroundColor(UIColor::clearColor());
    m_ivLogo = alloc<KXImageView>();
    m_ivLogo->initWithFrame(CGRectMake((320 - 210) / 2.0, c + (headerHeight - c - 70) / 2, 210, 70));
    if (m_applicationary) {
        // Uses the bundle picture directly, so the logo appears even when the certification text
        // could not be read.
        m_ivLogo->imageView()->setImage(UIImage::imageNamed(kCertificationImage));
    } else if (const std::string logo = field("logoImageUrl"); !logo.empty()) {
        m_ivLogo->setImageUrl(logo);
    }
    header->addSubview(m_ivLogo);
    m_tableView->setTableHeaderView(header);

    // The description may carry mark-up: entities decoded, then only the plain text is shown.
    std::string description = field("description");
    // Changes the string in place, so it has to run before the text is handed to the label.
    NSObjectAdditions::transferHtmlString(description);
    // This label is never added to a view; it serves only to strip the mark-up.
    auto rich = alloc<RichTextLabel>();
    rich->initWithFrame(CGRectMake(10, 10, 300, 0));
    rich->setFont(UIFont::systemFontOfSize(17));
    rich->setParagraphReplacement("");
    rich->setText(description);
    const std::string plain = rich->plainText();
    // Measured with the same font and 300-point width as the visible label, otherwise the text
    // could be cut off. A height of 200 gives a label of 210 and a footer of 222, which covers the
    // label's 10-point top offset.
    const double t = UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
                         plain, UIFont::systemFontOfSize(17), CGSizeMake(300, 99999), NSLineBreakMode::ByWordWrapping)
                         .height;
    m_lDescription = alloc<UILabel>();
    m_lDescription->initWithFrame(CGRectMake(10, 10, 300, t + 10));
    m_lDescription->setNumberOfLines(0);
    m_lDescription->setFont(UIFont::systemFontOfSize(17));
    m_lDescription->setBackgroundColor(UIColor::clearColor());
    m_lDescription->setText(plain);
    auto footer = alloc<UIView>();
    footer->initWithFrame(CGRectMake(0, 0, 320, t + 22));
    footer->setBackgroundColor(UIColor::clearColor());
    footer->addSubview(m_lDescription);
    m_tableView->setTableFooterView(footer);
    m_tableView->reloadData();
}

long UsViewController::tableView_numberOfRowsInSection(UITableView*, long)
{
    return m_applicationary ? 0 : long(m_dataSource.size());
}

std::optional<double> UsViewController::tableView_heightForRowAtIndexPath(UITableView*, const NSIndexPath&)
{
    return 48;
}

std::shared_ptr<UITableViewCell> UsViewController::tableView_cellForRowAtIndexPath(UITableView* tableView,
                                                                                   const NSIndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<MoreCell>(tableView->dequeueReusableCellWithIdentifier(kUsCellIdentifier));
    if (!cell) {
        cell = alloc<MoreCell>();
        cell->initWithHeight_style_reuseIdentifier(44, UITableViewCellStyle::Default, kUsCellIdentifier);
    }
    // Set on reused cells too, because the tap handler reads the row from the cell and would
    // otherwise act on its previous one.
    cell->setIndexPath(indexPath);
    cell->setDelegate(std::static_pointer_cast<MoreCellDelegate>(selfAs<UsViewController>()));
    const long r = indexPath.row;
    // Guards both the row records and kRowKeys, which is indexed by the same number further down.
    if (r < 0 || r >= long(m_dataSource.size()))
        return cell;
    const ContactRowRecord& row = m_dataSource[std::size_t(r)];
    // Read before the frame changes, so the icon is resized around the same centre. With centre
    // (22, 22) and a 20 by 16 picture the frame becomes (12, 14, 20, 16); a missing picture gives
    // a zero size.
    const CGPoint center = cell->ivIcon()->center();
    const CGSize iconSize = row.icon ? row.icon->size() : CGSizeMake(0, 0);
    cell->ivIcon()->setImage(row.icon);
    cell->ivIcon()->setFrame(
        CGRectMake(center.x - iconSize.width / 2, center.y - iconSize.height / 2, iconSize.width, iconSize.height));
    cell->button()->setBackgroundImage_forState(row.buttonImage, UIControlStateNormal);
    cell->button()->setBackgroundImage_forState(row.buttonImageSelected, UIControlStateHighlighted);
    cell->lTitle()->setText(field(kRowKeys[r]));
    auto accessory = alloc<UIImageView>();
    accessory->initWithImage(row.accessoryImage);
    cell->setAccessoryView(accessory);
    return cell;
}

void UsViewController::showAlert(const std::string& message)
{
    // Has no delegate, so closing this notice never reaches the handler that dials.
    auto alert = alloc<UIAlertView>();
    alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles("", localized(message), {},
                                                                              localized("我知道了"), {});
    alert->show();
}

void UsViewController::buttonClickedInMoreCell(MoreCell* cell)
{
    // Without an index path there is no telling which row was tapped.
    if (!cell || !cell->indexPath())
        return;
    switch (cell->indexPath()->row) {
    case 1: {
        const std::string phone = field("phone");
        if (phone.empty()) {
            showAlert("我们还没来得及提供联系电话哦～");
            return;
        }
        // Shows the number and waits; dialling happens in alertView_clickedButtonAtIndex, which
        // needs this screen as the delegate.
        auto alert = alloc<UIAlertView>();
        alert->initWithTitle_message_delegate_cancelButtonTitle_otherButtonTitles(
            "", phone, std::static_pointer_cast<UIAlertViewDelegate>(selfAs<UsViewController>()), localized("取消"),
            {localized("呼叫")});
        alert->show();
        break;
    }
    case 2:
        UIViewControllerAdditions::showMailPickerTo_withSubject_content_mimeType_fileName_data(
            selfAs<UsViewController>(), Value::array({field("email")}), std::string(), std::string(), std::nullopt,
            std::nullopt, std::nullopt);
        break;
    case 3: {
        std::string website = field("officialWebsite");
        if (website.empty()) {
            showAlert("我们还没来得及提供官网地址哦～");
            return;
        }
        // The search is pinned to position 0, so only a leading "http" counts. An address starting
        // with https also passes unchanged, while a bare host name gets the scheme put in front.
        if (website.rfind("http", 0) != 0)
            website = "http://" + website;
        auto page = alloc<WebViewController>();
        page->initWithTitle_website_pathable(localized("官方网址"), website, false);
        if (auto nav = navigationController())
            nav->pushViewController_animated(page, true);
        break;
    }
    default: break;
    }
}

void UsViewController::alertView_clickedButtonAtIndex(UIAlertView*, long buttonIndex)
{
    // Index 0 is the cancel button and 1 the call button. The number is read again from the
    // record, which hasn't changed since the alert was shown.
    if (buttonIndex == 1)
        UIApplication::sharedApplication()->openURL("tel://" + field("phone"));
}

void UsViewController::back()
{
    // Holds a reference to this screen until the function returns, since leaving the navigation
    // stack may release the last other one.
    auto keep = selfAs<UsViewController>();
    if (m_tableView) {
        // Detached before leaving, so the table can't call back into a screen that is going away.
        m_tableView->setDataSource({});
        m_tableView->setDelegate({});
    }
    KXViewController::back();
}
