#include "app/SplashView.h"

#include "app/AppDelegate.h"
#include "platform/gfx/PictureCache.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIWindow.h"

#include <utility>

namespace {

std::array<SplashView::TabScreenMaker, SplashView::kTabCount>& makers()
{
    static std::array<SplashView::TabScreenMaker, SplashView::kTabCount> table;
    return table;
}

// Index the strip is inserted at in the window: past the six tab views, so it lands above them.
constexpr long kStripWindowIndex = 10;
// Position of the tab in front among the window's subviews.
constexpr long kFrontPosition = 5;

}  // namespace

const std::array<std::string, SplashView::kTabCount>& SplashView::tabKeys()
{
    static const std::array<std::string, kTabCount> keys{"page", "supply_demand", "lbs", "shop", "news", "more"};
    return keys;
}

const std::array<std::string, SplashView::kTabCount>& SplashView::builtInCaptions()
{
    static const std::array<std::string, kTabCount> captions{"首页", "分类", "LBS", "商铺", "资讯", "更多"};
    return captions;
}

UIColor SplashView::selectedCaptionColor()
{
    return UIColor::colorWithRed_green_blue_alpha(118 / 255.0, 22 / 255.0, 25 / 255.0, 1);
}
UIColor SplashView::captionColor() { return UIColor::grayColor(); }

void SplashView::setTabScreenMakers(std::array<TabScreenMaker, kTabCount> table) { makers() = std::move(table); }

void SplashView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);

    m_vImageview = alloc<UIImageView>();
    m_vImageview->initWithFrame(CGRectMake(0, 0, frame.size.width, frame.size.height));
    m_vImageview->setImage(UIImage::imageNamed("首页-底部主导航_底色.png"));
    addSubview(m_vImageview);

    // The screens are created in the order home, category, shops, nearby, news, more (their
    // set-up may read state the earlier ones left), while the tab order puts nearby before shops.
    static constexpr int kCreationOrder[kTabCount] = {0, 1, 3, 2, 4, 5};
    m_controllers.assign(kTabCount, nullptr);
    for (int tab : kCreationOrder) {
        std::shared_ptr<UIViewController> root;
        if (makers()[tab])
            root = makers()[tab]();
        if (!root) {
            root = alloc<UIViewController>();
            root->init();
        }
        auto navigation = alloc<UINavigationController>();
        navigation->initWithRootViewController(root);
        m_controllers[tab] = navigation;
    }

    m_arrayImageName = {"首页-首页-默认.png", "首页-分类-默认.png", "首页-lbs-默认.png",
                        "首页-商铺-默认.png", "首页-资讯-默认.png", "首页-更多-默认.png"};
    m_arrayImageNameSelect = {"首页-首页.png", "首页-分类.png", "首页-lbs.png",
                              "首页-商铺.png", "首页-资讯.png", "首页-更多.png"};
    auto self = selfAs<SplashView>();
    for (int i = 0; i < kTabCount; ++i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(10 + 50 * i, 0, 50, 53));
        button->setTag(kButtonTagBase + i);
        button->setBackgroundImage_forState(UIImage::imageNamed(m_arrayImageName[i]), UIControlStateNormal);
        button->setBackgroundImage_forState(UIImage::imageNamed(m_arrayImageNameSelect[i]), UIControlStateSelected);
        button->addTarget_action_forControlEvents(self, &SplashView::ChangeViewController, UIControlEventTouchUpInside);
        button->setSelected(i == 0);
        addSubview(button);

        auto label = alloc<UILabel>();
        label->initWithFrame(CGRectMake(10 + 50 * i, 35, 50, 20));
        label->setTag(kLabelTagBase + i);
        label->setBackgroundColor(UIColor::clearColor());
        label->setTextAlignment(NSTextAlignment::Center);
        label->setFont(UIFont::systemFontOfSize(12));
        label->setTextColor(i == 0 ? selectedCaptionColor() : captionColor());
        label->setText(builtInCaptions()[i]);
        addSubview(label);
    }
}

std::shared_ptr<TabRootScreen> SplashView::tabRoot(int index) const
{
    if (index < 0 || index >= int(m_controllers.size()) || m_controllers[index]->viewControllers().empty())
        return nullptr;
    return std::dynamic_pointer_cast<TabRootScreen>(m_controllers[index]->viewControllers().front());
}

int SplashView::frontTab() const
{
    for (int t = 0; t < kTabCount; ++t)
        if (m_vIndex[t] == kFrontPosition)
            return t;
    return 0;
}

void SplashView::setHomepage() { ChangeViewController(nullptr); }

void SplashView::ChangeViewController(UIButton* sender)
{
    auto window = this->window();
    if (!window)
        return;
    auto self = selfAs<SplashView>();
    if (!sender) {
        if (m_setUp)
            return;
        for (int i = 0; i < kTabCount; ++i) {
            window->insertSubview_atIndex(m_controllers[i]->view(), i);
            m_vIndex[i] = i;
        }
        window->makeKeyAndVisible();
        window->exchangeSubviewAtIndex_withSubviewAtIndex(0, kFrontPosition);
        window->insertSubview_atIndex(self, kStripWindowIndex);
        m_vIndex[0] = kFrontPosition;
        m_vIndex[kTabCount - 1] = 0;
        m_vLastView = m_controllers[0]->view();
        m_setUp = true;
        hideTabsBehind();
        return;
    }

    const int k = sender->tag() - kButtonTagBase;
    if (k < 0 || k >= kTabCount)
        return;
    for (int i = 0; i < kTabCount; ++i) {
        if (auto button = std::dynamic_pointer_cast<UIButton>(viewWithTag(kButtonTagBase + i)))
            button->setSelected(false);
        if (auto label = std::dynamic_pointer_cast<UILabel>(viewWithTag(kLabelTagBase + i)))
            label->setTextColor(captionColor());
    }
    sender->setSelected(true);
    if (auto label = std::dynamic_pointer_cast<UILabel>(viewWithTag(sender->tag() + 10)))
        label->setTextColor(selectedCaptionColor());

    const int front = frontTab();
    // The tab left behind is hidden whole: its pictures need not stay decoded.
    if (k != front)
        gfx::PictureCache::screenChanged();
    window->exchangeSubviewAtIndex_withSubviewAtIndex(m_vIndex[k], kFrontPosition);
    window->insertSubview_atIndex(self, kStripWindowIndex);
    m_vIndex[front] = m_vIndex[k];
    m_vIndex[k] = kFrontPosition;
    hideTabsBehind();
}

void SplashView::hideTabsBehind()
{
    const int front = frontTab();
    for (int t = 0; t < kTabCount; ++t)
        m_controllers[t]->view()->setHidden(t != front);
}

void SplashView::reloadMenu()
{
    auto app = AppDelegate::shared();
    if (app && !app->menus().empty() && app->menus().is_object()) {
        const Value& menus = app->menus();
        for (int i = 0; i < kTabCount; ++i) {
            std::string caption;
            auto section = menus.find(tabKeys()[i]);
            if (section != menus.end() && section->is_object()) {
                auto title = section->find("title");
                if (title != section->end())
                    caption = title->is_string() ? title->get<std::string>() : title->dump();
            }
            if (auto label = std::dynamic_pointer_cast<UILabel>(viewWithTag(kLabelTagBase + i)))
                label->setText(caption);
        }
    }
    for (int i = 0; i < kTabCount; ++i)
        if (auto root = tabRoot(i))
            root->reloadMenus();
    NSTimer::scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(2.0, selfAs<SplashView>(),
                                                                             &SplashView::fadeScreen, Value(), false);
}

void SplashView::fadeScreen(NSTimer*)
{
    if (auto app = AppDelegate::shared())
        app->removeDefaultImage();
}

void SplashView::LinkerToNewView(const Value& mapping)
{
    if (!mapping.is_object())
        return;
    auto type = mapping.find("type");
    if (type == mapping.end() || !type->is_string())
        return;
    int k = -1;
    for (int i = 0; i < kTabCount; ++i)
        if (tabKeys()[i] == type->get<std::string>()) {
            k = i;
            break;
        }
    if (k < 0)
        return;
    if (auto button = std::dynamic_pointer_cast<UIButton>(viewWithTag(kButtonTagBase + k)))
        ChangeViewController(button.get());
    auto root = tabRoot(k);
    if (!root)
        return;
    if (k == 0 || k == kTabCount - 1)
        root->reloadMenus();
    else
        root->loadLinkerView(mapping);
}
