#pragma once
// The navigation strip: six buttons with captions at the bottom of the window and the owner of the
// six tab screens, each the root of its own navigation controller. All six navigation views stay
// in the window; a tab switch changes which one is in front (there is no tab-bar controller). It
// retitles itself from the menu configuration, starts the fade of the launch cover and is the
// entry point of deep links between tabs.
#include "app/TabRootScreen.h"
#include "platform/foundation/NSTimer.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIView.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class SplashView : public UIView {
public:
    static constexpr int kTabCount = 6;
    // The TabKeys in tab order: home, category, nearby, shops, news, more.
    static const std::array<std::string, kTabCount>& tabKeys();
    static const std::array<std::string, kTabCount>& builtInCaptions();
    static constexpr int kButtonTagBase = 10;
    static constexpr int kLabelTagBase = 20;
    static UIColor selectedCaptionColor();
    static UIColor captionColor();

    // Who makes the six tab root screens. The screens live in the screens' folders, above this
    // one, so the executable (and a test) tells the strip how to make them, by tab index.
    using TabScreenMaker = std::function<std::shared_ptr<UIViewController>()>;
    static void setTabScreenMakers(std::array<TabScreenMaker, kTabCount> makers);

    void initWithFrame(CGRect frame) override;
    // The first tab set-up; sent once after the strip was added to the window.
    void setHomepage();
    // The buttons' action and the tab switch of deep links; nil runs the first set-up.
    void ChangeViewController(UIButton* sender);
    void reloadMenu();
    void fadeScreen(NSTimer* timer);
    void LinkerToNewView(const Value& mapping);

    const std::vector<std::shared_ptr<UINavigationController>>& controllers() const { return m_controllers; }
    const std::array<long, kTabCount>& vIndex() const { return m_vIndex; }
    const std::vector<std::string>& arrayImageName() const { return m_arrayImageName; }
    const std::vector<std::string>& arrayImageNameSelect() const { return m_arrayImageNameSelect; }
    // The root screen of tab i as the strip talks to it (null when it is no tab root).
    std::shared_ptr<TabRootScreen> tabRoot(int index) const;
    // The tab whose view is in front.
    int frontTab() const;

private:
    // The tabs behind the front one stay in the window (their screens load, lay out, ask the
    // server and run their timers as before) but are hidden, as a phone's tab containers keep
    // what is out of sight: nothing draws or answers a finger there.
    void hideTabsBehind();

    std::shared_ptr<UIImageView> m_vImageview;
    std::vector<std::shared_ptr<UINavigationController>> m_controllers;
    std::array<long, kTabCount> m_vIndex{};
    std::weak_ptr<UIView> m_vLastView;
    bool m_setUp = false;
    std::vector<std::string> m_arrayImageName;
    std::vector<std::string> m_arrayImageNameSelect;
};
