/*
 * Builds the More tab's button grid and opens the page behind each button. viewDidLoad sets the
 * title, the backdrop, the scroll view, the waiting overlay and the version label; reloadMenus
 * later removes the overlay and renews the title once the menus are in. A tap goes from
 * buttonClickedInMore through pageFor, which makes the page itself or asks a registered maker, to
 * the navigation controller. The navigation strip slides away on a push and returns through the
 * pop callbacks. The virtual hooks let a subclass change pages, backdrop, scroll height and title
 * shadow while this loading order stays the same.
 */
#include "screens/member/MoreViewController_Shop.h"

#include "app/AppDelegate.h"
#include "app/NavigationStrip.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/ProgressHUD.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"
#include "screens/member/MessagesViewController_Shop.h"
#include "screens/member/UsViewController.h"
#include "screens/member/UserViewController_Shop.h"

#include <map>

namespace {

// The map is created on first use, so a maker can be registered at any time, even while other
// static objects are still being set up.
std::map<int, MoreViewController_Shop::PageMaker>& pageMakers()
{
    static std::map<int, MoreViewController_Shop::PageMaker> makers;
    return makers;
}

struct EntryLook {
    const char* normal;
    const char* highlighted;
};

// Bundle pictures by name, in grid order.
constexpr EntryLook kEntries[] = {
    {"会员登录.png", "会员登录_选中.png"}, {"关于我们.png", "关于我们_选中.png"}, {"微博设置.png", "微博设置_选中.png"},
    {"在线反馈.png", "在线反馈_选中.png"}, {"通知消息.png", "通知消息_选中.png"}, {"联盟认证.png", "联盟认证_选中.png"},
};

}  // namespace

// Shared by all instances; registering an entry again replaces its earlier maker.
void MoreViewController_Shop::setPageMaker(Entry entry, PageMaker maker) { pageMakers()[entry] = std::move(maker); }

void MoreViewController_Shop::init()
{
    UIViewController::init();
    auto app = AppDelegate::shared();
    // Read once here and not refreshed by this class afterwards.
    m_hasNewMessages = app && app->countOfUnreadMessages() > 0;
}

// Works without menus too: the title is then the localized default. It runs at load and again from
// reloadMenus, so a later menu reply can replace the text.
void MoreViewController_Shop::setNavigationItem()
{
    auto app = AppDelegate::shared();
    std::string title = localized("更多");
    if (app && app->menus().is_object() && !app->menus().empty()) {
        const Value& menus = app->menus();
        // A missing "more" section becomes a null Value, which fails the is_object check below and
        // keeps the default title.
        const Value more = menus.contains("more") ? menus["more"] : Value();
        // A section without a usable title keeps the default.
        if (more.is_object() && more.contains("title") && more["title"].is_string() &&
            !more["title"].get<std::string>().empty())
            title = more["title"].get<std::string>();
    }
    setTitle(title);
    UITextAttributes attributes;
    attributes.textColor = UIColor::whiteColor();
    attributes.textShadowColor = titleShadowColor();
    attributes.textShadowOffset = titleShadowOffset();
    attributes.font = UIFont::fontWithName_size("Arial-Bold", 0);
    if (auto nav = navigationController())
        nav->navigationBar()->setTitleTextAttributes(attributes);
}

void MoreViewController_Shop::reloadMenus()
{
    // Asking for view() would load it, so the overlay is touched only when the view already
    // exists.
    if (isViewLoaded())
        ProgressHUD::hideHUDForView_animated(view(), true);
    auto app = AppDelegate::shared();
    if (app && app->menus().is_object() && !app->menus().empty())
        setNavigationItem();
}

void MoreViewController_Shop::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setNavigationItem();
    // Comes before the scroll view so that a backdrop added as a subview lies behind the buttons.
    addBackdrop();

    m_scrollView = alloc<UIScrollView>();
    // With the height rule of this class a view 460 high gives a scroll view of 347; a subclass
    // can return another height.
    m_scrollView->initWithFrame(CGRectMake(0, 0, 320, scrollViewHeight(view()->frame().size.height)));
    m_scrollView->setBackgroundColor(UIColor::clearColor());
    m_scrollView->setBounces(true);
    m_scrollView->setAlwaysBounceVertical(true);
    view()->addSubview(m_scrollView);
    // Virtual, so a subclass fills the scroll view with its own content here. The scroll view must
    // already exist.
    reloadScrollView();

    auto app = AppDelegate::shared();
    // The same test as in reloadMenus: the overlay goes up while there are no menus, and that
    // method takes it down.
    if (!app || !app->menus().is_object() || app->menus().empty()) {
        auto hud = ProgressHUD::showHUDAddedTo_animated(view(), false);
        hud->setLabelText("");
    }

    const Value version = NSBundle::mainBundle()->objectForInfoDictionaryKey("CFBundleVersion");
    auto label = alloc<UILabel>();
    // Measured from the screen and not from the view: on a screen 480 high the label starts at y =
    // 340.
    label->initWithFrame(CGRectMake(0, UIScreen::mainScreen().bounds().size.height - 140, 320, 20));
    label->setBackgroundColor(UIColor::clearColor());
    // A version stored as something other than a string is shown through its description.
    label->setText("version:" + (version.is_string() ? version.get<std::string>() : value::description(version)));
    label->setTextColor(UIColor::grayColor());
    label->setFont(UIFont::systemFontOfSize(12));
    label->setTextAlignment(NSTextAlignment::Center);
    view()->addSubview(label);
}

void MoreViewController_Shop::addBackdrop()
{
    view()->setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(226.0 / 255, 226.0 / 255, 226.0 / 255, 1));
}

double MoreViewController_Shop::scrollViewHeight(double viewHeight) const { return viewHeight - 113; }

UIColor MoreViewController_Shop::titleShadowColor() const { return UIColor::whiteColor(); }

CGSize MoreViewController_Shop::titleShadowOffset() const { return CGSizeMake(0, 0); }

void MoreViewController_Shop::viewDidUnload()
{
    UIViewController::viewDidUnload();
    // Lets setMembersLogin see that there is no grid; viewDidLoad makes a new scroll view.
    m_scrollView.reset();
}

// Empties the scroll view and builds the grid anew, so calling it again leaves no duplicates. It
// needs the scroll view made in viewDidLoad.
void MoreViewController_Shop::reloadScrollView()
{
    // A copy is walked because each removal alters the list of subviews.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>(m_scrollView->subviews()))
        v->removeFromSuperview();
    auto spacer = alloc<UIView>();
    spacer->initWithFrame(CGRectMake(0, 0, 320, 15));
    spacer->setBackgroundColor(UIColor::clearColor());
    m_scrollView->addSubview(spacer);
    auto self = selfAs<MoreViewController_Shop>();
    for (int i = 0; i < 6; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        // Three to a row: entry 4 is column 1 of row 1, at x = 5 + 105 = 110 and y = 110.
        button->setFrame(CGRectMake(5 + kEntryPitch * (i % 3), 5 + kEntryPitch * (i / 3), kEntrySize, kEntrySize));
        // The tag is the entry's identity: pageFor chooses the page by it and setMembersLogin
        // finds the member button with it.
        button->setTag(kMember + i);
        button->setBackgroundImage_forState(UIImage::imageNamed(kEntries[i].normal), UIControlStateNormal);
        button->setBackgroundImage_forState(UIImage::imageNamed(kEntries[i].highlighted), UIControlStateHighlighted);
        button->addTarget_action_forControlEvents(self, &MoreViewController_Shop::buttonClickedInMore,
                                                  UIControlEventTouchUpInside);
        m_scrollView->addSubview(button);
    }
}

// Changes only the pictures of the existing button and does not remember the state, so
// reloadScrollView starts again with the log-in look.
void MoreViewController_Shop::setMembersLogin(bool login)
{
    if (!m_scrollView)
        return;
    // The cast also covers a scroll view that holds no such button, as in a subclass that fills it
    // with rows; the call then does nothing.
    auto button = std::dynamic_pointer_cast<UIButton>(m_scrollView->viewWithTag(kMember));
    if (!button)
        return;
    button->setBackgroundImage_forState(UIImage::imageNamed(login ? "会员中心.png" : "会员登录.png"),
                                        UIControlStateNormal);
    button->setBackgroundImage_forState(UIImage::imageNamed(login ? "会员中心_选中.png" : "会员登录_选中.png"),
                                        UIControlStateHighlighted);
}

std::shared_ptr<UIViewController> MoreViewController_Shop::pageFor(int tag)
{
    auto self = selfAs<MoreViewController_Shop>();
    auto asDelegate = std::static_pointer_cast<KXViewControllerDelegate>(self);
    switch (tag) {
    case kMember: {
        auto page = alloc<UserViewController_Shop>();
        page->init();
        page->setDelegate(asDelegate);
        return page;
    }
    // One screen serves both entries, and the flag below tells it which of them was opened.
    case kAboutUs:
    case kAlliance: {
        auto page = alloc<UsViewController>();
        page->init();
        page->setDelegate(asDelegate);
        page->setApplicationary(tag == kAlliance);
        return page;
    }
    case kMessages: {
        auto page = alloc<MessagesViewController_Shop>();
        page->init();
        page->setDelegate(asDelegate);
        return page;
    }
    default: {
        // Uses find, since indexing would insert an empty maker for each unknown tag. An
        // unregistered entry and an empty maker both give null.
        auto it = pageMakers().find(tag);
        return it != pageMakers().end() && it->second ? it->second(self) : nullptr;
    }
    }
}

void MoreViewController_Shop::buttonClickedInMore(UIButton* sender)
{
    if (!sender)
        return;
    auto page = pageFor(sender->tag());
    auto nav = navigationController();
    // Nothing to push (a page whose screen is not there): the strip stays, or it would never come back.
    if (!page || !nav)
        return;
    nav->pushViewController_animated(page, true);
    // Reached only after a real push, because the strip comes back only when the pushed page
    // reports its pop.
    setBarHided(true);
}

void MoreViewController_Shop::setBarHided(bool hided) { navigation_strip::slide(hided); }

void MoreViewController_Shop::kxViewControllerWillBePopped(KXViewController*) { setBarHided(false); }

void MoreViewController_Shop::weiboViewControllerWillBePopped(UIViewController*) { setBarHided(false); }
