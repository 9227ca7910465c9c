#pragma once
// A tab-bar controller: a row of equal-width items along the bottom (the tab bar) and, above it,
// the view of the selected child controller. A tap on an item asks the delegate whether it may
// select that child, selects it and tells the delegate; selecting from code tells nobody. A tap on
// the item already selected takes a navigation controller back to its root. While the top screen
// of the selected navigation controller (or any screen pushed under it) asks to hide the bottom bar
// when pushed, the bar is out of sight and the child has the whole height.
//
// Appearance: the selected child gets will/did appear and disappear with the tab-bar controller
// and across a switch (the old one disappears, then the new one appears).

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

class UITabBarController;

struct UITabBarControllerDelegate {
    virtual ~UITabBarControllerDelegate() = default;
    // Asked before a tap selects a child; NO keeps the current selection.
    virtual bool tabBarController_shouldSelectViewController(UITabBarController*, UIViewController*) { return true; }
    // Told after a tap selected a child (also when it was selected already).
    virtual void tabBarController_didSelectViewController(UITabBarController*, UIViewController*) { }
};

// The bar: one custom button per child (tag kItemTagBase + index), captioned with the child's
// title, over a dark background. Its owner reacts to the buttons.
class UITabBar : public UIView {
public:
    static constexpr double kHeight = 49;
    static constexpr int kItemTagBase = 9000;

    void initWithFrame(CGRect frame) override;
    void layoutSubviews() override;
    const std::vector<std::shared_ptr<UIButton>>& items() const { return m_items; }
    long selectedIndex() const { return m_selectedIndex; }

private:
    friend class UITabBarController;
    void setItems(std::vector<std::shared_ptr<UIButton>> items);
    void setSelectedIndex(long index);

    std::vector<std::shared_ptr<UIButton>> m_items;
    long m_selectedIndex = -1;
};

class UITabBarController : public UIViewController {
public:
    static constexpr long NSNotFound = -1;

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_children; }
    void setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers);
    void setViewControllers_animated(std::vector<std::shared_ptr<UIViewController>> controllers, bool)
    {
        setViewControllers(std::move(controllers));
    }

    // NSNotFound while there are no children.
    long selectedIndex() const { return m_selectedIndex; }
    // An index outside the children changes nothing.
    void setSelectedIndex(long index);
    std::shared_ptr<UIViewController> selectedViewController() const;
    void setSelectedViewController(const std::shared_ptr<UIViewController>& controller);

    std::shared_ptr<UITabBar> tabBar();
    // Where the selected child's view lives (above the bar).
    std::shared_ptr<UIView> contentView();

    std::shared_ptr<UITabBarControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UITabBarControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // The item's action: what a tap on item `sender` does.
    void itemTapped(UIButton* sender);
    // A navigation controller among the children changed its stack: the bar follows the
    // hides-bottom-bar wish of its screens.
    void childStackDidChange(UIViewController* child);
    // The tab-bar controller that holds `controller` (directly or through a navigation controller).
    static std::shared_ptr<UITabBarController> of(const UIViewController& controller);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void collectControllerTree(std::vector<std::shared_ptr<UIViewController>>& out) override;

private:
    void showSelected(long previous);
    void layoutForBar();
    bool wantsBarHidden() const;

    std::vector<std::shared_ptr<UIViewController>> m_children;
    long m_selectedIndex = NSNotFound;
    std::shared_ptr<UITabBar> m_bar;
    std::shared_ptr<UIView> m_content;
    std::weak_ptr<UITabBarControllerDelegate> m_delegate;
    bool m_barHiddenByPush = false;
};
