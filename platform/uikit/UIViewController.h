#pragma once
// View controllers: a screen's view (loaded lazily), its navigation item, and the
// appearance calls. Appearance order, for a push of B over A (and the reverse for a
// pop): B viewDidLoad (if not yet loaded), A viewWillDisappear, B viewWillAppear,
// the transition, A viewDidDisappear, B viewDidAppear. A controller whose view is
// put straight into a window (not by a container) gets will/did appear around that.

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NSBundle;
class UINavigationController;
class UINavigationItem;

class UIViewController : public UIResponder {
public:
    UIViewController();
    ~UIViewController() override;

    // init runs initWithNibName_bundle("", nullptr), which subclasses override for
    // their own set-up (calling the base first). No interface files exist here.
    virtual void init();
    virtual void initWithNibName_bundle(const std::string& nibName, const std::shared_ptr<NSBundle>& bundle);

    // --- the view -------------------------------------------------------------------------
    // Loads on first use: loadView, then viewDidLoad.
    std::shared_ptr<UIView> view();
    void setView(std::shared_ptr<UIView> view);
    bool isViewLoaded() const { return m_view != nullptr; }
    // Makes a plain view the size of the application frame; override to build your own.
    virtual void loadView();
    virtual void viewDidLoad() { }
    virtual void viewWillUnload() { }
    virtual void viewDidUnload() { }
    // Unloads the view when it is not in a window (viewWillUnload, release, viewDidUnload).
    virtual void didReceiveMemoryWarning();

    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    virtual void viewWillLayoutSubviews() { }
    virtual void viewDidLayoutSubviews() { }

    // --- identity and navigation ----------------------------------------------------------
    const std::string& title() const { return m_title; }
    virtual void setTitle(const std::string& title);
    std::shared_ptr<UINavigationItem> navigationItem();
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UIViewController> parentViewController() const { return m_parent.lock(); }
    bool hidesBottomBarWhenPushed() const { return m_hidesBottomBarWhenPushed; }
    void setHidesBottomBarWhenPushed(bool hides) { m_hidesBottomBarWhenPushed = hides; }

    // --- modal presentation ---------------------------------------------------------------
    // The presented controller's view covers the window below the status bar (the whole window
    // when it wants a full-screen layout); animated, it slides up from the bottom over
    // kModalDuration. The presenter gets will/did disappear, the presented will/did appear;
    // `completion` runs after the did calls. A presented controller that does not support the
    // interface's orientation turns the interface to one it does, and the interface turns back
    // to what the presenter supports once it is dismissed; it comes and goes with the turn, not
    // sliding.
    void presentViewController_animated_completion(std::shared_ptr<UIViewController> controller, bool animated,
                                                   std::function<void()> completion);
    void dismissViewControllerAnimated_completion(bool animated, std::function<void()> completion);
    void presentModalViewController_animated(std::shared_ptr<UIViewController> controller, bool animated)
    {
        presentViewController_animated_completion(std::move(controller), animated, nullptr);
    }
    void dismissModalViewControllerAnimated(bool animated)
    {
        dismissViewControllerAnimated_completion(animated, nullptr);
    }
    std::shared_ptr<UIViewController> presentedViewController() const { return m_presented; }
    std::shared_ptr<UIViewController> presentingViewController() const { return m_presenting.lock(); }
    std::shared_ptr<UIViewController> modalViewController() const { return m_presented; }
    static constexpr double kModalDuration = 0.3;
    // Laid out under the status bar too, over the whole window (a full-screen movie).
    bool wantsFullScreenLayout() const { return m_wantsFullScreenLayout; }
    void setWantsFullScreenLayout(bool wants) { m_wantsFullScreenLayout = wants; }

    // --- rotation -------------------------------------------------------------------------
    // Portrait only unless a screen answers otherwise.
    virtual bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation)
    {
        return orientation == UIInterfaceOrientation::Portrait;
    }
    virtual bool shouldAutorotate() { return false; }
    virtual unsigned supportedInterfaceOrientations() { return UIInterfaceOrientationMaskPortrait; }
    virtual UIInterfaceOrientation preferredInterfaceOrientationForPresentation()
    {
        return UIInterfaceOrientation::Portrait;
    }
    UIInterfaceOrientation interfaceOrientation() const
    {
        return UIApplication::sharedApplication()->statusBarOrientation();
    }
    // The orientation the interface takes while `controller` is in front, turned from `current`:
    // `current` where the controller supports it, else its preferred orientation where it
    // supports that, else the first it supports (upright, then landscape right and left).
    static UIInterfaceOrientation orientationToShow(UIViewController& controller, UIInterfaceOrientation current);

    std::shared_ptr<UIResponder> nextResponder() const override;

    // --- containers (used by the navigation controller and presentation) -------------------
    void setParentViewControllerInternal(std::weak_ptr<UIViewController> parent) { m_parent = std::move(parent); }
    // Appearance calls made by a container; they keep the controller's state so that no
    // call is repeated or skipped (will-appear is always followed by did-appear, and so on).
    void beginAppearanceTransition(bool appearing, bool animated);
    void endAppearanceTransition();
    bool isAppeared() const { return m_appearance == Appearance::Appeared; }
    // Between will-appear and did-disappear: on screen or about to be.
    bool isShownOrAppearing() const
    {
        return m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing;
    }
    // The view entering or leaving a window outside any container.
    void viewWillMoveToWindowInternal(bool toWindow);
    void viewDidMoveToWindowInternal(bool inWindow);
    // This controller and every controller it holds (stack, presented).
    virtual void collectControllerTree(std::vector<std::shared_ptr<UIViewController>>& out);

protected:
    // Whether a container or presentation drives this controller's appearance.
    bool isContained() const { return !m_parent.expired() || !m_presenting.expired(); }

private:
    enum class Appearance { Disappeared, Appearing, Appeared, Disappearing };

    std::shared_ptr<UIView> m_view;
    std::string m_title;
    std::shared_ptr<UINavigationItem> m_navigationItem;
    std::weak_ptr<UIViewController> m_parent;
    std::shared_ptr<UIViewController> m_presented;
    std::weak_ptr<UIViewController> m_presenting;
    bool m_hidesBottomBarWhenPushed = false;
    bool m_wantsFullScreenLayout = false;
    Appearance m_appearance = Appearance::Disappeared;
    bool m_appearanceAnimated = false;
};
