#pragma once
// The plain tab shell: the window's root when the "shell" setting is "plain". A tab-bar
// controller holds five navigation controllers whose roots are the plain family's tab screens
// (app/PlainTabs.h says who makes them); its bar is drawn over by the shell: a dark background,
// one icon and caption per tab, a highlight that carries the selected tab's icon and an orange
// caption, a glow under the highlight that slides along, and an unread mark at the right end.
// The shell shows its own launch picture for two seconds and fades its tabs in over it.
#include "platform/foundation/NSTimer.h"
#include "platform/uikit/EffectsLabel.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class SplashViewController : public UIViewController, public UITabBarControllerDelegate {
public:
    static constexpr int kTabCount = 5;
    static constexpr int kTabTagBase = 100;
    static constexpr double kTabWidth = 64;
    static constexpr double kBarHeight = 49;
    // Inside a tab view and the highlight.
    static constexpr int kIconTag = 1;
    static constexpr int kCaptionTag = 2;
    static constexpr double kLaunchSeconds = 2.0;
    static constexpr double kGlowSlide = 0.3;
    static const std::array<std::string, kTabCount>& iconNames();
    static const std::array<std::string, kTabCount>& selectedIconNames();
    static UIColor selectedCaptionColor();

    ~SplashViewController() override;

    // `init` creates the five tabs.
    void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle) override;
    void viewDidLoad() override;
    void viewDidUnload() override;
    void setupTabBarController();
    void reloadTabBar();
    // The menus arrived: captions, then the tab roots' own menus.
    void reload();
    void hideTabBar();
    void showTabBar();
    void fadeScreen(NSTimer* timer);
    void finishedFading();
    void tabBarController_didSelectViewController(UITabBarController* tabBarController,
                                                  UIViewController* viewController) override;
    // The unread mark follows the application delegate's unread count.
    void refreshUnreadMark();
    // Selects tab `index` as a tap on it does (deep links and tests).
    void selectTab(int index);

    const std::shared_ptr<UITabBarController>& tabBarController() const { return m_tabBarController; }
    const std::vector<std::shared_ptr<UINavigationController>>& controllers() const { return m_controllers; }
    // The root screen of tab `index` (null outside the tabs).
    std::shared_ptr<UIViewController> tabRoot(int index) const;
    const std::shared_ptr<UIView>& selectedImageView() const { return m_selectedImageView; }
    const std::shared_ptr<UIImageView>& ivWakaka() const { return m_ivWakaka; }
    const std::shared_ptr<UIImageView>& ivNew() const { return m_ivNew; }
    const std::shared_ptr<UIImageView>& ivSplash() const { return m_ivSplash; }
    const std::shared_ptr<NSTimer>& timer() const { return m_timer; }
    const std::vector<std::string>& dataSourceForTabBar() const { return m_dataSourceForTabBar; }
    // The tab view of tab `index` on the bar (tag 100 + index).
    std::shared_ptr<UIView> tabView(int index) const;
    // True once the launch picture has gone and the tabs are shown.
    bool launchFinished() const { return m_launchFinished; }

private:
    std::string captionOf(int index) const;
    void moveHighlightTo(int index, bool animated);
    void showWeiboMarks();

    std::shared_ptr<UITabBarController> m_tabBarController;
    std::vector<std::shared_ptr<UINavigationController>> m_controllers;
    std::shared_ptr<UIView> m_barContent;
    std::shared_ptr<UIView> m_selectedImageView;
    std::shared_ptr<UIImageView> m_ivWakaka;
    std::shared_ptr<UIImageView> m_ivNew;
    std::shared_ptr<UIImageView> m_ivSplash;
    std::shared_ptr<NSTimer> m_timer;
    std::vector<std::string> m_dataSourceForTabBar;
    bool m_launchFinished = false;
};
