#include "app/SplashViewController.h"

#include "app/AppDelegate.h"
#include "app/PlainTabs.h"
#include "app/TabRootScreen.h"
#include "platform/foundation/Log.h"
#include "platform/services/SinaWeibo.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "ui/ThemedImage.h"

namespace {

// The icon's place inside a tab view.
constexpr double kIconX = 22, kIconY = 10, kIconWidth = 20, kIconHeight = 17.83;
constexpr double kCaptionGap = 4.5, kCaptionHeight = 14;

std::shared_ptr<UIImageView> barBackground(CGRect frame)
{
    auto view = alloc<UIImageView>();
    view->initWithFrame(frame);
    if (auto image = themedImageNamed("底色@2x"))
        view->setImage(image->stretchableImageWithLeftCapWidth_topCapHeight(long(image->size().width / 2),
                                                                            long(image->size().height / 2)));
    view->setUserInteractionEnabled(false);
    return view;
}

std::shared_ptr<UIImageView> icon(const std::string& name)
{
    auto view = alloc<UIImageView>();
    view->initWithFrame(CGRectMake(kIconX, kIconY, kIconWidth, kIconHeight));
    view->setTag(SplashViewController::kIconTag);
    view->setImage(themedImageNamed(name));
    return view;
}

std::shared_ptr<EffectsLabel> caption(bool selected)
{
    auto label = alloc<EffectsLabel>();
    label->initWithFrame(
        CGRectMake(0, kIconY + kIconHeight + kCaptionGap, SplashViewController::kTabWidth, kCaptionHeight));
    label->setTag(SplashViewController::kCaptionTag);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::systemFontOfSize(11));
    if (selected) {
        label->setTextColor(SplashViewController::selectedCaptionColor());
        label->setShadowColor(UIColor::whiteColor());
        label->setShadowOffset(CGSizeMake(0, 0.5));
    } else {
        label->setTextColor(UIColor::whiteColor());
        label->setShadowColor(UIColor::colorWithWhite_alpha(0, 0.5));
        label->setShadowOffset(CGSizeMake(0, 1));
        label->setShadowBlur(1.5);
    }
    return label;
}

// The section of the MenuConfiguration a tab's caption comes from, or null.
const Value* menuSection(const std::string& key)
{
    auto app = AppDelegate::shared();
    if (!app || !app->menus().is_object())
        return nullptr;
    auto it = app->menus().find(key);
    return it != app->menus().end() && it->is_object() ? &*it : nullptr;
}

std::string titleOf(const Value& section)
{
    auto title = section.find("title");
    if (title == section.end() || title->is_null())
        return {};
    return title->is_string() ? title->get<std::string>() : value::description(*title);
}

}  // namespace

const std::array<std::string, SplashViewController::kTabCount>& SplashViewController::iconNames()
{
    static const std::array<std::string, kTabCount> names{"首页-01@2x", "菜单分类-01@2x", "商铺-01@2x", "菜单LBS-01@2x",
                                                          "更多-01@2x"};
    return names;
}

const std::array<std::string, SplashViewController::kTabCount>& SplashViewController::selectedIconNames()
{
    static const std::array<std::string, kTabCount> names{"首页-02@2x", "菜单分类-02@2x", "商铺-02@2x", "菜单LBS-02@2x",
                                                          "更多-02@2x"};
    return names;
}

UIColor SplashViewController::selectedCaptionColor()
{
    return UIColor::colorWithRed_green_blue_alpha(0.94, 0.54, 0.14, 1);
}

SplashViewController::~SplashViewController()
{
    if (m_timer)
        m_timer->invalidate();
}

void SplashViewController::initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle)
{
    UIViewController::initWithNibName_bundle(nibName, bundle);
    // The screens are made in the order home, shops, category, nearby, More (a screen's set-up
    // may read what an earlier one left); the tab order puts the category tab before the shops.
    static constexpr int kCreationOrder[kTabCount] = {plain_tabs::kHomeTab, plain_tabs::kShopsTab,
                                                      plain_tabs::kCategoryTab, plain_tabs::kNearbyTab,
                                                      plain_tabs::kMoreTab};
    m_controllers.assign(kTabCount, nullptr);
    for (int tab : kCreationOrder) {
        auto navigation = alloc<UINavigationController>();
        navigation->initWithRootViewController(plain_tabs::makeTabRoot(tab));
        m_controllers[std::size_t(tab)] = navigation;
    }
    m_dataSourceForTabBar.clear();
    setupTabBarController();
}

std::shared_ptr<UIViewController> SplashViewController::tabRoot(int index) const
{
    if (index < 0 || index >= int(m_controllers.size()) || m_controllers[std::size_t(index)]->viewControllers().empty())
        return nullptr;
    return m_controllers[std::size_t(index)]->viewControllers().front();
}

std::shared_ptr<UIView> SplashViewController::tabView(int index) const
{
    return m_barContent ? m_barContent->viewWithTag(kTabTagBase + index) : nullptr;
}

void SplashViewController::setupTabBarController()
{
    m_tabBarController = alloc<UITabBarController>();
    m_tabBarController->init();
    std::vector<std::shared_ptr<UIViewController>> children(m_controllers.begin(), m_controllers.end());
    m_tabBarController->setViewControllers(children);
    m_tabBarController->setDelegate(selfAs<SplashViewController>());

    // The drawn bar lies over the toolkit's items and lets every touch through to them, so a tap
    // on a tab is the tab-bar controller's own selection.
    auto bar = m_tabBarController->tabBar();
    const CGRect bounds = bar->bounds();
    m_barContent = alloc<UIView>();
    m_barContent->initWithFrame(bounds);
    m_barContent->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_barContent->setBackgroundColor(UIColor::clearColor());
    m_barContent->setUserInteractionEnabled(false);
    m_barContent->addSubview(barBackground(bounds));
    for (int i = 0; i < kTabCount; ++i) {
        auto tab = alloc<UIView>();
        tab->initWithFrame(CGRectMake(kTabWidth * i, 0, kTabWidth, kBarHeight));
        tab->setTag(kTabTagBase + i);
        tab->setBackgroundColor(UIColor::clearColor());
        tab->addSubview(barBackground(tab->bounds()));
        tab->addSubview(icon(iconNames()[std::size_t(i)]));
        auto label = caption(false);
        label->setText(plain_tabs::builtInCaptions()[std::size_t(i)]);
        tab->addSubview(label);
        m_barContent->addSubview(tab);
    }

    // The glow stands centred under the highlight's icon with its foot on the bar's lower edge.
    m_ivWakaka = alloc<UIImageView>();
    auto glow = themedImageNamed("高光@2x");
    const CGSize glowSize = glow ? glow->size() : CGSizeMake(50, 30);
    m_ivWakaka->initWithFrame(CGRectMake(kIconX + kIconWidth / 2 - glowSize.width / 2, kBarHeight - glowSize.height,
                                         glowSize.width, glowSize.height));
    m_ivWakaka->setImage(glow);
    m_barContent->addSubview(m_ivWakaka);

    m_selectedImageView = alloc<UIView>();
    m_selectedImageView->initWithFrame(CGRectMake(0, 0, kTabWidth, kBarHeight));
    m_selectedImageView->setBackgroundColor(UIColor::clearColor());
    m_selectedImageView->addSubview(icon(selectedIconNames()[0]));
    auto selectedCaption = caption(true);
    selectedCaption->setText(plain_tabs::builtInCaptions()[0]);
    m_selectedImageView->addSubview(selectedCaption);
    m_barContent->addSubview(m_selectedImageView);

    m_ivNew = alloc<UIImageView>();
    auto mark = themedImageNamed("ios@2x");
    const CGSize markSize = mark ? mark->size() : CGSizeMake(18, 18);
    m_ivNew->initWithFrame(CGRectMake(bounds.size.width - 5 - markSize.width, 3, markSize.width, markSize.height));
    m_ivNew->setImage(mark);
    m_barContent->addSubview(m_ivNew);
    refreshUnreadMark();

    bar->addSubview(m_barContent);
}

void SplashViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto v = view();
    if (UIDevice::currentDevice().systemVersionFloat() >= 7.0) {
        CGRect frame = v->frame();
        frame.origin.y += 20;
        v->setFrame(frame);
    }
    v->setBackgroundColor(UIColor::whiteColor());
    m_ivSplash = alloc<UIImageView>();
    m_ivSplash->initWithFrame(v->bounds());
    m_ivSplash->setImage(UIImage::imageNamed("Default@2x"));
    v->addSubview(m_ivSplash);
    reloadTabBar();
    m_timer = NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(
        kLaunchSeconds, selfAs<SplashViewController>(), &SplashViewController::fadeScreen, Value(), false);
}

void SplashViewController::viewDidUnload()
{
    UIViewController::viewDidUnload();
    if (m_timer)
        m_timer->invalidate();
    m_timer.reset();
    m_ivSplash.reset();
}

void SplashViewController::fadeScreen(NSTimer*)
{
    m_timer.reset();
    std::weak_ptr<SplashViewController> weak = selfAs<SplashViewController>();
    auto v = view();
    UIView::animateWithDuration_animations_completion(
        0.3, [v] { v->setAlpha(0.99); },
        [weak](bool) {
            if (auto self = weak.lock())
                self->finishedFading();
        });
}

void SplashViewController::finishedFading()
{
    if (m_launchFinished)
        return;
    auto v = view();
    auto tabs = m_tabBarController->view();
    tabs->setFrame(v->bounds());
    v->addSubview(tabs);
    // NOTE: the bar stays in place here. Hiding it at the end of the fade would leave the shell
    // with no way to change tabs, since nothing shows it again on its own.
    std::weak_ptr<SplashViewController> weak = selfAs<SplashViewController>();
    UIView::animateWithDuration_animations_completion(
        1.0, [v] { v->setAlpha(1); },
        [weak](bool) {
            auto self = weak.lock();
            if (!self)
                return;
            if (self->m_ivSplash)
                self->m_ivSplash->removeFromSuperview();
            self->m_launchFinished = true;
            auto app = AppDelegate::shared();
            if (app && app->gotoMessageCenterDirectly()) {
                self->selectTab(plain_tabs::kMoreTab);
                if (auto opener =
                        std::dynamic_pointer_cast<PlainMessageCentreOpener>(self->tabRoot(plain_tabs::kMoreTab)))
                    opener->openMessageCentre();
                app->setGotoMessageCenterDirectly(false);
            }
        });
}

// "The screen" of the two below is the shell's own area: the window's application frame.
void SplashViewController::hideTabBar()
{
    const CGRect screen = m_tabBarController->view()->bounds();
    auto bar = m_tabBarController->tabBar();
    auto content = m_tabBarController->contentView();
    content->setFrame(CGRectMake(content->frame().origin.x, 0, content->frame().size.width, screen.size.height));
    CGRect frame = bar->frame();
    frame.origin.y = screen.size.height;
    bar->setFrame(frame);
}

void SplashViewController::showTabBar()
{
    const CGRect screen = m_tabBarController->view()->bounds();
    auto bar = m_tabBarController->tabBar();
    auto content = m_tabBarController->contentView();
    CGRect frame = bar->frame();
    frame.origin.y = screen.size.height - kBarHeight;
    bar->setFrame(frame);
    content->setFrame(
        CGRectMake(content->frame().origin.x, 0, content->frame().size.width, screen.size.height - kBarHeight));
}

std::string SplashViewController::captionOf(int index) const
{
    if (const Value* section = menuSection(plain_tabs::captionKeys()[std::size_t(index)])) {
        std::string title = titleOf(*section);
        if (!title.empty())
            return title;
    }
    return plain_tabs::builtInCaptions()[std::size_t(index)];
}

void SplashViewController::reloadTabBar()
{
    auto app = AppDelegate::shared();
    if (app && app->menus().is_object() && !app->menus().empty()) {
        for (int i = 0; i < kTabCount; ++i) {
            auto tab = tabView(i);
            auto label = tab ? std::dynamic_pointer_cast<UILabel>(tab->viewWithTag(kCaptionTag)) : nullptr;
            const Value* section = menuSection(plain_tabs::captionKeys()[std::size_t(i)]);
            if (label)
                label->setText(section ? titleOf(*section) : std::string());
        }
    }
    // NOTE: the highlight names the tab it stands on, also when the menus arrive while another
    // tab than the first is selected.
    const long selected = m_tabBarController ? m_tabBarController->selectedIndex() : 0;
    if (auto label = std::dynamic_pointer_cast<UILabel>(m_selectedImageView->viewWithTag(kCaptionTag)))
        label->setText(captionOf(selected < 0 ? 0 : int(selected)));
}

void SplashViewController::reload()
{
    reloadTabBar();
    for (int i = plain_tabs::kHomeTab; i <= plain_tabs::kNearbyTab; ++i) {
        auto root = tabRoot(i);
        if (auto screen = std::dynamic_pointer_cast<TabRootScreen>(root))
            screen->reloadMenus();
        else if (auto plain = std::dynamic_pointer_cast<PlainTabRoot>(root))
            plain->reloadMenus();
    }
    auto more = m_controllers[plain_tabs::kMoreTab];
    if (auto about = std::dynamic_pointer_cast<PlainAboutPage>(more->visibleViewController()))
        about->addOrRefreshTableView();
    auto moreRoot = tabRoot(plain_tabs::kMoreTab);
    if (auto screen = std::dynamic_pointer_cast<TabRootScreen>(moreRoot))
        screen->reloadMenus();
    else if (auto plain = std::dynamic_pointer_cast<PlainTabRoot>(moreRoot))
        plain->reloadMenus();
}

void SplashViewController::moveHighlightTo(int index, bool animated)
{
    CGRect frame = m_selectedImageView->frame();
    frame.origin.x = kTabWidth * index;
    m_selectedImageView->setFrame(frame);
    if (auto iconView = std::dynamic_pointer_cast<UIImageView>(m_selectedImageView->viewWithTag(kIconTag)))
        iconView->setImage(themedImageNamed(selectedIconNames()[std::size_t(index)]));
    if (auto label = std::dynamic_pointer_cast<UILabel>(m_selectedImageView->viewWithTag(kCaptionTag)))
        label->setText(captionOf(index));
    CGRect glow = m_ivWakaka->frame();
    glow.origin.x = kTabWidth * index + kIconX + kIconWidth / 2 - glow.size.width / 2;
    if (animated) {
        auto wakaka = m_ivWakaka;
        UIView::animateWithDuration_animations(kGlowSlide, [wakaka, glow] { wakaka->setFrame(glow); });
    } else {
        m_ivWakaka->setFrame(glow);
    }
}

void SplashViewController::tabBarController_didSelectViewController(UITabBarController*,
                                                                    UIViewController* viewController)
{
    int index = -1;
    for (int i = 0; i < int(m_controllers.size()); ++i)
        if (m_controllers[std::size_t(i)].get() == viewController)
            index = i;
    if (index < 0)
        return;
    moveHighlightTo(index, true);
    if (index == plain_tabs::kNearbyTab)
        showWeiboMarks();
}

void SplashViewController::showWeiboMarks()
{
    auto root = tabRoot(plain_tabs::kNearbyTab);
    auto app = AppDelegate::shared();
    if (!root || !app)
        return;
    auto v = root->view();
    const bool sina = app->engine() && app->engine()->isLoggedIn();
    const bool tencent = app->tencentIsLogIn();
    auto checked = themedImageNamed("会员-勾@2x");
    if (auto mark = std::dynamic_pointer_cast<UIImageView>(v->viewWithTag(plain_tabs::kWeiboMarkSinaTag)))
        mark->setImage(sina ? checked : nullptr);
    if (auto mark = std::dynamic_pointer_cast<UIImageView>(v->viewWithTag(plain_tabs::kWeiboMarkTencentTag)))
        mark->setImage(tencent ? checked : nullptr);
}

void SplashViewController::refreshUnreadMark()
{
    auto app = AppDelegate::shared();
    if (m_ivNew)
        m_ivNew->setAlpha(app && app->countOfUnreadMessages() > 0 ? 1 : 0);
}

void SplashViewController::selectTab(int index)
{
    if (index < 0 || index >= int(m_controllers.size()))
        return;
    m_tabBarController->setSelectedIndex(index);
    tabBarController_didSelectViewController(m_tabBarController.get(), m_controllers[std::size_t(index)].get());
}
