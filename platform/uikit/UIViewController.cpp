/*
 * Runs a screen's life: its view is loaded on first use, stepped through the appearance states,
 * and laid over another screen or taken off again. beginAppearanceTransition and
 * endAppearanceTransition work as a pair on m_appearance, and both window moves and modal
 * presentation go through them, so the will and did calls come from one place. A presenter owns
 * the controller it presents, while the presented one holds only a weak link back. Presenting and
 * dismissing each do their closing work in a finish block, run at once or when the slide ends.
 */
#include "platform/uikit/UIViewController.h"

#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIWindow.h"

UIViewController::UIViewController() = default;

UIViewController::~UIViewController()
{
    // The view is shared and may outlive its controller, so its link back is cleared here.
    if (m_view)
        m_view->setViewControllerForView({});
}

void UIViewController::init() { initWithNibName_bundle("", nullptr); }

void UIViewController::initWithNibName_bundle(const std::string&, const std::shared_ptr<NSBundle>&) { }

std::shared_ptr<UIView> UIViewController::view()
{
    if (!m_view) {
        // Holding self keeps the controller alive while the overridable loadView and viewDidLoad
        // run, even if one of them drops the last outside reference.
        auto self = selfAs<UIViewController>();
        loadView();
        // An override of loadView may return without setting a view. The qualified call skips the
        // override and builds the plain one, so m_view is set from here on.
        if (!m_view)
            UIViewController::loadView();
        m_view->setViewControllerForView(self);
        // Comes after m_view is set, so that a call to view() inside viewDidLoad returns the view
        // instead of loading again.
        viewDidLoad();
    }
    return m_view;
}

void UIViewController::setView(std::shared_ptr<UIView> view)
{
    if (m_view == view)
        return;
    // The old view is unlinked before it is replaced, as it may live on elsewhere and would still
    // name this controller.
    if (m_view)
        m_view->setViewControllerForView({});
    m_view = std::move(view);
    if (m_view)
        m_view->setViewControllerForView(selfAs<UIViewController>());
}

void UIViewController::loadView()
{
    auto v = alloc<UIView>();
    v->initWithFrame(UIScreen::mainScreen().applicationFrame());
    v->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(v);
}

void UIViewController::didReceiveMemoryWarning()
{
    if (!m_view || m_view->window())
        return;
    auto self = selfAs<UIViewController>();
    viewWillUnload();
    // m_view is emptied before the view is detached, so isViewLoaded() is already false by
    // viewDidUnload, and a later view() loads afresh. The local keeps the old view alive until
    // this method ends.
    auto old = std::move(m_view);
    m_view.reset();
    old->setViewControllerForView({});
    old->removeFromSuperview();
    viewDidUnload();
}

void UIViewController::setTitle(const std::string& title)
{
    // Stored before navigationItem() is called, since an item made on that call takes its first
    // title from m_title. An item that exists already gets the title from the next line.
    m_title = title;
    navigationItem()->setTitle(title);
}

std::shared_ptr<UINavigationItem> UIViewController::navigationItem()
{
    if (!m_navigationItem) {
        m_navigationItem = alloc<UINavigationItem>();
        m_navigationItem->initWithTitle(m_title);
    }
    return m_navigationItem;
}

std::shared_ptr<UINavigationController> UIViewController::navigationController() const
{
    // The search starts at the parent, so a navigation controller does not find itself, and the
    // nearest one wins when several are nested.
    for (auto p = m_parent.lock(); p; p = p->m_parent.lock()) {
        if (auto nav = std::dynamic_pointer_cast<UINavigationController>(p))
            return nav;
    }
    return nullptr;
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const
{
    // Events climb from the view to its superview first, then to the parent controller, then to
    // the presenter. An unloaded view is passed over rather than loaded, and null ends the chain.
    if (m_view) {
        if (auto super = m_view->superview())
            return super;
    }
    if (auto p = m_parent.lock())
        return p;
    return m_presenting.lock();
}

// Moves the state only when the direction changes, so a repeated call sends nothing. A transition
// may be reversed midway: from Appearing, a call with false sends viewWillDisappear, and the
// matching end then sends viewDidDisappear with no viewDidAppear between. The state is set before
// the hook runs, so a nested call sees the new one.
void UIViewController::beginAppearanceTransition(bool appearing, bool animated)
{
    auto self = selfAs<UIViewController>();
    if (appearing && (m_appearance == Appearance::Disappeared || m_appearance == Appearance::Disappearing)) {
        // Loads the view now, so that viewDidLoad comes before viewWillAppear.
        view();
        m_appearance = Appearance::Appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else if (!appearing && (m_appearance == Appearance::Appeared || m_appearance == Appearance::Appearing)) {
        m_appearance = Appearance::Disappearing;
        m_appearanceAnimated = animated;
        viewWillDisappear(animated);
    }
}

void UIViewController::endAppearanceTransition()
{
    auto self = selfAs<UIViewController>();
    // The state left by the begin call picks the hook, and the animated flag is the one stored
    // then. In a settled state nothing is sent, so a second end does no harm.
    if (m_appearance == Appearance::Appearing) {
        m_appearance = Appearance::Appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == Appearance::Disappearing) {
        m_appearance = Appearance::Disappeared;
        viewDidDisappear(m_appearanceAnimated);
    }
}

void UIViewController::viewWillMoveToWindowInternal(bool toWindow)
{
    // A contained controller gets these calls from its container or presentation; sending them
    // here too would mix a second, unanimated transition into that one.
    if (!isContained())
        beginAppearanceTransition(toWindow, false);
}

void UIViewController::viewDidMoveToWindowInternal(bool)
{
    if (!isContained())
        endAppearanceTransition();
}

// Lists a controller before the one it presents: if A presents B and B presents C, the result is
// A, B, C.
void UIViewController::collectControllerTree(std::vector<std::shared_ptr<UIViewController>>& out)
{
    out.push_back(selfAs<UIViewController>());
    if (m_presented)
        m_presented->collectControllerTree(out);
}

namespace {
// The controller that stands for a contained one on screen (its outermost container).
std::shared_ptr<UIViewController> outermost(std::shared_ptr<UIViewController> vc)
{
    while (auto p = vc->parentViewController())
        vc = p;
    return vc;
}
}  // namespace

namespace {
// Sets the bit numbered by the orientation's value: a value of 3 gives 8.
unsigned maskOf(UIInterfaceOrientation orientation) { return 1u << unsigned(orientation); }
}  // namespace

UIInterfaceOrientation UIViewController::orientationToShow(UIViewController& controller, UIInterfaceOrientation current)
{
    const unsigned supported = controller.supportedInterfaceOrientations();
    // An empty mask counts as no demand and keeps the current orientation.
    if (supported == 0 || (supported & maskOf(current)))
        return current;
    // With a portrait-only mask and a landscape interface, the test above fails and a preferred
    // Portrait is returned here.
    const UIInterfaceOrientation preferred = controller.preferredInterfaceOrientationForPresentation();
    if (supported & maskOf(preferred))
        return preferred;
    for (auto o : {UIInterfaceOrientation::Portrait, UIInterfaceOrientation::LandscapeRight,
                   UIInterfaceOrientation::LandscapeLeft, UIInterfaceOrientation::PortraitUpsideDown})
        if (supported & maskOf(o))
            return o;
    return current;
}

void UIViewController::presentViewController_animated_completion(std::shared_ptr<UIViewController> controller,
                                                                 bool animated, std::function<void()> completion)
{
    // A controller presents one other at a time, and can be presented by only one. A refused call
    // returns without running completion.
    if (!controller || m_presented || controller->presentingViewController())
        return;
    auto self = selfAs<UIViewController>();
    std::shared_ptr<UIWindow> window = isViewLoaded() ? m_view->window() : nullptr;
    if (!window)
        window = UIApplication::sharedApplication()->keyWindow();
    // Both links are set before the view enters the window, so isContained() is true by then and
    // the window move leaves the appearance calls to this method.
    m_presented = controller;
    controller->m_presenting = self;
    // For a controller inside containers, the outermost one is told that it disappears, not the
    // controller itself.
    auto presenter = outermost(self);

    auto view = controller->view();
    // A screen that shows only in another orientation turns the interface before it shows, and
    // then stands there at once, as the turn replaces the whole picture.
    auto app = UIApplication::sharedApplication();
    const UIInterfaceOrientation orientation = orientationToShow(*controller, app->statusBarOrientation());
    if (orientation != app->statusBarOrientation()) {
        app->turnInterfaceToOrientation(orientation);
        animated = false;
    }
    // Measured after any turn, as a turn can change the bounds. In a 320 by 480 window with the
    // application frame starting at y 20, the view gets y 20 and height 460.
    CGRect frame = window ? window->bounds() : UIScreen::mainScreen().interfaceBounds();
    if (!controller->wantsFullScreenLayout()) {
        const CGRect below = UIScreen::mainScreen().applicationFrame();
        frame.origin.y = below.origin.y;
        frame.size.height -= below.origin.y;
    }
    presenter->beginAppearanceTransition(false, animated);
    controller->beginAppearanceTransition(true, animated);
    // Captures by value, so both controllers and the completion live until the slide ends.
    auto finish = [presenter, controller, completion] {
        presenter->endAppearanceTransition();
        controller->endAppearanceTransition();
        if (completion)
            completion();
    };
    if (animated && window) {
        // With the frame above, the offset is 460 + 20 = 480, so the view starts at y 500, below
        // the window's bottom edge at 480.
        view->setFrame(CGRectOffset(frame, 0, frame.size.height + frame.origin.y));
        window->addSubview(view);
        // The animations block borrows view and frame by reference, so it must run before this
        // method returns. The completion holds a copy of finish and may run later.
        UIView::animateWithDuration_delay_options_animations_completion(
            kModalDuration, 0, UIViewAnimationOptionCurveEaseOut, [&] { view->setFrame(frame); },
            [finish](bool) { finish(); });
    } else {
        view->setFrame(frame);
        if (window)
            window->addSubview(view);
        finish();
    }
}

void UIViewController::dismissViewControllerAnimated_completion(bool animated, std::function<void()> completion)
{
    // Works from either side: with A showing B, a call on A or on B dismisses B. If B itself shows
    // C, a call on B dismisses C.
    std::shared_ptr<UIViewController> presenting = m_presented ? selfAs<UIViewController>() : m_presenting.lock();
    if (!presenting || !presenting->m_presented)
        return;
    auto presented = presenting->m_presented;
    auto presenter = outermost(presenting);
    // Leaving a screen that turned the interface turns it back to what the screen beneath
    // supports, once the turned screen has gone at once.
    auto app = UIApplication::sharedApplication();
    const UIInterfaceOrientation back = orientationToShow(*presenter, app->statusBarOrientation());
    if (back != app->statusBarOrientation())
        animated = false;
    presented->beginAppearanceTransition(false, animated);
    presenter->beginAppearanceTransition(true, animated);
    auto finish = [presenting, presented, presenter, completion] {
        // The view leaves the window while m_presenting is still set, so isContained() holds back
        // a second set of appearance calls. The links go next, which lets completion present
        // another controller.
        if (presented->isViewLoaded())
            presented->view()->removeFromSuperview();
        presented->m_presenting.reset();
        // Another dismissal and a new presentation may have come during the slide; a newer
        // presented controller must stay linked.
        if (presenting->m_presented == presented)
            presenting->m_presented.reset();
        auto app = UIApplication::sharedApplication();
        app->turnInterfaceToOrientation(orientationToShow(*presenter, app->statusBarOrientation()));
        presented->endAppearanceTransition();
        presenter->endAppearanceTransition();
        if (completion)
            completion();
    };
    auto view = presented->isViewLoaded() ? presented->view() : nullptr;
    if (animated && view && view->window()) {
        CGRect frame = view->frame();
        UIView::animateWithDuration_delay_options_animations_completion(
            kModalDuration, 0, UIViewAnimationOptionCurveEaseIn,
            [&] { view->setFrame(CGRectOffset(frame, 0, frame.size.height + frame.origin.y)); },
            [finish](bool) { finish(); });
    } else {
        finish();
    }
}
