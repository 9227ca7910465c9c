#pragma once
// A stack of controllers under a navigation bar. Push slides the new view in from
// the right and the old one out to the left over kTransitionDuration (pop the
// reverse); appearance calls follow the order given in UIViewController.h, and the
// delegate hears will-show before the transition and did-show after it. A push or
// pop that arrives during a transition first completes the running one.

#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <vector>

class UINavigationController;

struct UINavigationControllerDelegate {
    virtual ~UINavigationControllerDelegate() = default;
    virtual void navigationController_willShowViewController_animated(UINavigationController*, UIViewController*, bool)
    {
    }
    virtual void navigationController_didShowViewController_animated(UINavigationController*, UIViewController*, bool)
    {
    }
};

class UINavigationController : public UIViewController {
public:
    void initWithRootViewController(std::shared_ptr<UIViewController> root);

    void pushViewController_animated(std::shared_ptr<UIViewController> controller, bool animated);
    // Null when only the root is left.
    std::shared_ptr<UIViewController> popViewControllerAnimated(bool animated);
    // The controllers taken off, bottom to top; empty when `controller` is not on the stack.
    std::vector<std::shared_ptr<UIViewController>>
    popToViewController_animated(const std::shared_ptr<UIViewController>& controller, bool animated);
    std::vector<std::shared_ptr<UIViewController>> popToRootViewControllerAnimated(bool animated);
    void setViewControllers_animated(std::vector<std::shared_ptr<UIViewController>> controllers, bool animated);

    const std::vector<std::shared_ptr<UIViewController>>& viewControllers() const { return m_stack; }
    std::shared_ptr<UIViewController> topViewController() const { return m_stack.empty() ? nullptr : m_stack.back(); }
    std::shared_ptr<UIViewController> visibleViewController() const;

    std::shared_ptr<UINavigationBar> navigationBar();
    bool isNavigationBarHidden() const { return m_barHidden; }
    void setNavigationBarHidden(bool hidden);
    void setNavigationBarHidden_animated(bool hidden, bool) { setNavigationBarHidden(hidden); }

    std::shared_ptr<UINavigationControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UINavigationControllerDelegate> delegate) { m_delegate = std::move(delegate); }

    // True while a push or pop animates.
    bool isInTransition() const { return m_transition.active; }
    // Where the controllers' views go (below the bar).
    std::shared_ptr<UIView> contentView();

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void collectControllerTree(std::vector<std::shared_ptr<UIViewController>>& out) override;

    static constexpr double kTransitionDuration = 0.35;

private:
    enum class Direction { Push, Pop };
    struct Transition {
        bool active = false;
        unsigned generation = 0;
        std::shared_ptr<UIViewController> from, to;
        std::vector<std::shared_ptr<UIViewController>> removed;
        bool animated = false;
    };
    bool isShowing() const;
    void transition(std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
                    std::vector<std::shared_ptr<UIViewController>> removed, Direction direction, bool animated);
    void finishTransition();
    void layoutContent();
    void syncBarItems();

    std::vector<std::shared_ptr<UIViewController>> m_stack;
    std::shared_ptr<UINavigationBar> m_bar;
    std::shared_ptr<UIView> m_content;
    bool m_barHidden = false;
    std::weak_ptr<UINavigationControllerDelegate> m_delegate;
    Transition m_transition;
};
