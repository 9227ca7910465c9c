/*
 * Shows the More entries as a vertical list of MoreCell rows instead of the base class's button
 * grid. init fills the row records, reloadScrollView turns them into cells, and a tap comes back
 * through buttonClickedInMoreCell to openRow, which asks pageFor for the page and pushes it. Row
 * order ties the records, the index paths and the base class's entry tags together, so a row
 * cannot be moved in one place alone. viewWillAppear refreshes the unread mark and rebuilds the
 * cells, and the pop callbacks bring the tab bar back.
 */
#include "screens/member/MoreViewController.h"

#include "app/AppDelegate.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "screens/member/MessagesViewController.h"
#include "screens/member/SuggestViewController.h"
#include "screens/member/UserViewController.h"
#include "ui/ThemedImage.h"

void MoreViewController::init()
{
    MoreViewController_Shop::init();
    // The order must match the Entry tags, since openRow derives the tag from the row number: the
    // fifth entry, row 4, opens kMessages = 1004.
    static constexpr struct {
        const char* title;
        const char* icon;
    } kRows[] = {
        {"会员", "更多-会员图标@2x"},     {"关于我们", "更多-关于我们@2x"}, {"微博设置", "更多-微博设置@2x"},
        {"在线反馈", "更多-在线反馈@2x"}, {"通知消息", "更多-图标@2x"},     {"联盟认证", "更多-联盟认证@2x"},
    };
    auto arrow = UIImage::imageNamed("推荐商铺-右箭头");
    m_dataSource.clear();
    for (const auto& row : kRows)
        m_dataSource.push_back(MoreRowRecord{themedImageNamed(row.icon), localized(row.title), arrow, "0"});
    // Has to follow the loop, as it writes into record 4 directly.
    markMessagesRow();
}

void MoreViewController::markMessagesRow()
{
    auto app = AppDelegate::shared();
    // Without an application delegate the row counts as having nothing unread.
    const bool unread = app && app->countOfUnreadMessages() > 0;
    m_dataSource[kMessagesRow].newable = std::string(unread ? "1" : "0");
}

void MoreViewController::addBackdrop()
{
    // No colour of its own: the large background picture, reaching under the status bar.
    auto backdrop = alloc<UIImageView>();
    backdrop->initWithImage(themedImageNamed("大背景@2x"));
    backdrop->setFrame(CGRectMake(0, -20, 320, view()->frame().size.height));
    view()->addSubview(backdrop);
}

// The two bars take 44 + 49 = 93, so a view 460 high leaves 367 for the list.
double MoreViewController::scrollViewHeight(double viewHeight) const
{
    // Under the navigation bar (44) and above the shell's tab bar (49).
    return viewHeight - 93;
}

UIColor MoreViewController::titleShadowColor() const { return UIColor::colorWithRed_green_blue_alpha(0, 0, 0, 0.8); }

CGSize MoreViewController::titleShadowOffset() const { return CGSizeMake(0, -1); }

void MoreViewController::viewWillAppear(bool animated)
{
    MoreViewController_Shop::viewWillAppear(animated);
    // The unread count may have changed since the last showing. The record is updated before the
    // rebuild because the cells read their mark from it.
    markMessagesRow();
    reloadScrollView();
}

void MoreViewController::reloadScrollView()
{
    // There is no scroll view before viewDidLoad or after viewDidUnload; the records stay, and the
    // next load builds the list from them.
    const auto& scroll = scrollView();
    if (!scroll)
        return;
    // Walks a copy, because removing a view changes the scroll view's own list of subviews.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>(scroll->subviews()))
        v->removeFromSuperview();
    m_cells.clear();
    auto spacer = alloc<UIView>();
    spacer->initWithFrame(CGRectMake(0, 0, 320, kTopSpacing));
    spacer->setBackgroundColor(UIColor::clearColor());
    scroll->addSubview(spacer);
    auto self = std::static_pointer_cast<MoreCellDelegate>(selfAs<MoreViewController>());
    for (std::size_t i = 0; i < m_dataSource.size(); ++i) {
        const MoreRowRecord& record = m_dataSource[i];
        auto cell = alloc<MoreCell>();
        cell->initWithHeight_style_reuseIdentifier(kRowHeight, UITableViewCellStyle::Default, "");
        // Rows follow the spacer without gaps: row 2 starts at 15 + 54 * 2 = 123.
        cell->setFrame(CGRectMake(0, kTopSpacing + kRowHeight * double(i), 320, kRowHeight));
        // Without an index path the cell would swallow its taps.
        cell->setIndexPath(NSIndexPath::indexPathForRow_inSection(long(i), 0));
        // The cell holds the delegate weakly, so the cells kept in m_cells do not keep this
        // controller alive.
        cell->setDelegate(self);
        // The icon at its own size, on the icon view's centre.
        const CGPoint centre = cell->ivIcon()->center();
        const CGSize iconSize = record.icon ? record.icon->size() : CGSizeMake(0, 0);
        cell->ivIcon()->setImage(record.icon);
        cell->ivIcon()->setFrame(CGRectMake(0, 0, iconSize.width, iconSize.height));
        // Setting the frame at the origin moved the centre, so the one saved before is put back. A
        // missing icon gives an empty frame at the same spot.
        cell->ivIcon()->setCenter(centre);
        cell->lTitle()->setText(record.title);
        auto accessory = alloc<UIImageView>();
        accessory->initWithImage(record.accessoryImage);
        // The image view already has its picture's size here, and setAccessoryView needs that size
        // to place it.
        cell->setAccessoryView(accessory);
        cell->setNewable(value::intValue(Value(record.newable)) == 1);
        scroll->addSubview(cell);
        m_cells.push_back(cell);
    }
}

// Replaces only the pages that differ in this family and leaves the other tags to the base class.
// Each page gets this controller as its delegate, so that its pop callback can bring the tab bar
// back.
std::shared_ptr<UIViewController> MoreViewController::pageFor(int tag)
{
    auto asDelegate = std::static_pointer_cast<KXViewControllerDelegate>(selfAs<MoreViewController>());
    if (tag == kMember) {
        auto page = alloc<UserViewController>();
        page->init();
        page->setDelegate(asDelegate);
        return page;
    }
    if (tag == kMessages) {
        auto page = alloc<MessagesViewController>();
        page->init();
        page->setDelegate(asDelegate);
        return page;
    }
    if (tag == kFeedback) {
        // The composer in its feedback mode, not the live family's feedback form.
        auto page = alloc<SuggestViewController>();
        page->init();
        page->setDelegate(asDelegate);
        return page;
    }
    return MoreViewController_Shop::pageFor(tag);
}

void MoreViewController::buttonClickedInMoreCell(MoreCell* cell)
{
    // The shell's tab bar stays hidden while the pushed page is shown.
    setHidesBottomBarWhenPushed(true);
    // The index path is set in reloadScrollView and carries the row number openRow needs.
    if (cell && cell->indexPath())
        openRow(cell->indexPath()->row);
}

void MoreViewController::openMessageCentre()
{
    setHidesBottomBarWhenPushed(true);
    openRow(kMessagesRow);
}

void MoreViewController::openRow(long row)
{
    if (row < 0 || row > 5)
        return;
    // Row 0 becomes tag 1000 and row 5 becomes 1005; the range check above keeps other numbers
    // from reaching pageFor.
    auto page = pageFor(kMember + int(row));
    auto nav = navigationController();
    // An entry with no registered page gives null, and nothing is pushed.
    if (page && nav)
        nav->pushViewController_animated(page, true);
}

void MoreViewController::kxViewControllerWillBePopped(KXViewController*) { setHidesBottomBarWhenPushed(false); }

void MoreViewController::weiboViewControllerWillBePopped(UIViewController*) { setHidesBottomBarWhenPushed(false); }
