/*
 * Keeps a stack of child controllers, the last being the top one, and shows the top one's view in
 * a content view under a bar. Push, pop and set edit m_stack first and then call transition(),
 * which begins the appearance calls and either starts a slide or goes straight to
 * finishTransition(). That method ends the appearance calls, clears the parents of removed
 * controllers and tells the delegate. m_transition carries the state between the two halves, so a
 * running transition has to be finished before the next one overwrites it.
 */
#include "platform/uikit/UINavigationController.h"

#include "platform/uikit/ContainerViews.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UITabBarController.h"

#include <algorithm>

void UINavigationController::initWithRootViewController(std::shared_ptr<UIViewController> root)
{
    init();
    // A null root leaves the stack empty. Filling it here runs no transition, so no appearance or
    // delegate calls result.
    if (root) {
        root->setParentViewControllerInternal(selfAs<UIViewController>());
        m_stack = {root};
        syncBarItems();
    }
}

std::shared_ptr<UINavigationBar> UINavigationController::navigationBar()
{
    if (!m_bar) {
        m_bar = alloc<UINavigationBar>();
        m_bar->initWithFrame({{0, 0}, {UIScreen::mainScreen().bounds().size.width, UINavigationBar::kHeight}});
        // The bar belongs to this controller and keeps the action, so a strong pointer in the
        // lambda would form a cycle and neither would be freed.
        std::weak_ptr<UINavigationController> weak = selfAs<UINavigationController>();
        m_bar->setBackAction([weak] {
            if (auto self = weak.lock())
                self->popViewControllerAnimated(true);
        });
        // The stack may have been filled before the bar existed, when syncBarItems() returned
        // without doing anything.
        syncBarItems();
    }
    return m_bar;
}

std::shared_ptr<UIView> UINavigationController::contentView()
{
    // Asking for the view makes loadView() run if it has not yet, and that is what fills
    // m_content.
    view();
    return m_content;
}

void UINavigationController::loadView()
{
    auto views = container_views::make();
    m_content = views.content;
    // navigationBar() creates the bar here, which is why layoutContent() can use m_bar without a
    // null check.
    views.container->addSubview(navigationBar());
    // This has to come before layoutContent(), which does nothing until the view counts as loaded.
    setView(views.container);
    layoutContent();
    // Only the top controller's view is asked for; one lower in the stack loads when a pop first
    // reveals it.
    if (auto top = topViewController())
        container_views::placeChild(*m_content, top->view());
}

void UINavigationController::layoutContent()
{
    // Calling view() below would otherwise force a load. A hidden flag set earlier is kept in
    // m_barHidden and applied when loadView() gets here.
    if (!isViewLoaded())
        return;
    CGRect b = view()->bounds();
    m_bar->setHidden(m_barHidden);
    m_bar->setFrame({{0, 0}, {b.size.width, UINavigationBar::kHeight}});
    double top = m_barHidden ? 0 : UINavigationBar::kHeight;
    m_content->setFrame({{0, top}, {b.size.width, b.size.height - top}});
}

void UINavigationController::setNavigationBarHidden(bool hidden)
{
    m_barHidden = hidden;
    navigationBar()->setHidden(hidden);
    layoutContent();
}

void UINavigationController::syncBarItems()
{
    if (!m_bar)
        return;
    std::vector<std::shared_ptr<UINavigationItem>> items;
    // One item per controller, bottom to top, so the last item is the top controller's.
    for (auto& vc : m_stack)
        items.push_back(vc->navigationItem());
    m_bar->setItems_animated(items, false);
}

std::shared_ptr<UIViewController> UINavigationController::visibleViewController() const
{
    auto top = topViewController();
    // A presented controller covers the stack, so it wins over the top one.
    if (auto presented = presentedViewController())
        return presented;
    return top;
}

bool UINavigationController::isShowing() const { return isShownOrAppearing(); }

void UINavigationController::viewWillAppear(bool animated)
{
    // Only the top controller hears of the container's appearance. The begin call here is matched
    // by the end call in viewDidAppear(); the disappearing pair works the same way.
    if (auto top = topViewController())
        top->beginAppearanceTransition(true, animated);
}

void UINavigationController::viewDidAppear(bool)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void UINavigationController::viewWillDisappear(bool animated)
{
    if (auto top = topViewController())
        top->beginAppearanceTransition(false, animated);
}

void UINavigationController::viewDidDisappear(bool)
{
    if (auto top = topViewController())
        top->endAppearanceTransition();
}

void UINavigationController::collectControllerTree(std::vector<std::shared_ptr<UIViewController>>& out)
{
    // This controller comes first, then the stack from bottom to top, each child adding its own
    // subtree.
    UIViewController::collectControllerTree(out);
    for (auto& vc : m_stack)
        vc->collectControllerTree(out);
}

void UINavigationController::pushViewController_animated(std::shared_ptr<UIViewController> controller, bool animated)
{
    // A controller may be on the stack only once; pushing it again, or pushing null, changes
    // nothing.
    if (!controller || std::find(m_stack.begin(), m_stack.end(), controller) != m_stack.end())
        return;
    if (m_transition.active)
        finishTransition();
    auto self = selfAs<UIViewController>();
    controller->setParentViewControllerInternal(self);
    // Read before push_back(), or it would be the new controller itself. It is null on an empty
    // stack, which also rules out a slide.
    auto from = topViewController();
    m_stack.push_back(controller);
    transition(from, controller, {}, Direction::Push, animated);
}

std::shared_ptr<UIViewController> UINavigationController::popViewControllerAnimated(bool animated)
{
    if (m_transition.active)
        finishTransition();
    // Tested after finishTransition(), whose callbacks may themselves have changed the stack. The
    // root is never popped.
    if (m_stack.size() < 2)
        return nullptr;
    auto from = m_stack.back();
    m_stack.pop_back();
    // The popped controller keeps its parent until finishTransition() clears it through the
    // removed list.
    transition(from, m_stack.back(), {from}, Direction::Pop, animated);
    return from;
}

std::vector<std::shared_ptr<UIViewController>>
UINavigationController::popToViewController_animated(const std::shared_ptr<UIViewController>& controller, bool animated)
{
    if (m_transition.active)
        finishTransition();
    auto it = std::find(m_stack.begin(), m_stack.end(), controller);
    // Nothing to do for a controller that is not on the stack or is already on top.
    if (it == m_stack.end() || it + 1 == m_stack.end())
        return {};
    // With A, B, C, D on the stack and B as the target, removed becomes C, D and the slide runs
    // from D to B. C is never shown, so it gets no appearance calls and only loses its parent.
    std::vector<std::shared_ptr<UIViewController>> removed(it + 1, m_stack.end());
    m_stack.erase(it + 1, m_stack.end());
    transition(removed.back(), controller, removed, Direction::Pop, animated);
    return removed;
}

std::vector<std::shared_ptr<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated)
{
    if (m_stack.empty())
        return {};
    // A copy, because the callee takes a reference and may run callbacks that alter m_stack before
    // using it.
    auto root = m_stack.front();
    return popToViewController_animated(root, animated);
}

void UINavigationController::setViewControllers_animated(std::vector<std::shared_ptr<UIViewController>> controllers,
                                                         bool animated)
{
    if (m_transition.active)
        finishTransition();
    auto self = selfAs<UIViewController>();
    auto from = topViewController();
    std::vector<std::shared_ptr<UIViewController>> removed;
    // Going from A, B, C to A, D gives removed B, C and a transition from C to D.
    for (auto& vc : m_stack) {
        if (std::find(controllers.begin(), controllers.end(), vc) == controllers.end())
            removed.push_back(vc);
    }
    for (auto& vc : controllers)
        vc->setParentViewControllerInternal(self);
    m_stack = std::move(controllers);
    auto to = topViewController();
    // With the same top controller there is no transition, so the parents that finishTransition()
    // would clear are cleared here.
    if (from == to) {
        for (auto& vc : removed)
            vc->setParentViewControllerInternal({});
        syncBarItems();
        return;
    }
    // Slides as a push even if the new top was already lower in the old stack.
    transition(from, to, removed, Direction::Push, animated);
}

void UINavigationController::transition(std::shared_ptr<UIViewController> from, std::shared_ptr<UIViewController> to,
                                        std::vector<std::shared_ptr<UIViewController>> removed, Direction direction,
                                        bool animated)
{
    // Holds a reference while controllers and the delegate are called, as they might drop the last
    // other one.
    auto self = selfAs<UINavigationController>();
    // A tab-bar controller above hides or shows its bar for the new stack before the slide.
    if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(parentViewController()))
        tabs->childStackDidChange(this);
    bool showing = isShowing();
    bool loaded = isViewLoaded();
    // A slide needs a container on screen and a controller at both ends; otherwise the change is
    // immediate, and callbacks are told so.
    animated = animated && showing && from && to;
    if (loaded && to)
        to->view();  // viewDidLoad comes before any appearance call
    if (showing) {
        if (from)
            from->beginAppearanceTransition(false, animated);
        if (to)
            to->beginAppearanceTransition(true, animated);
    }
    if (auto d = delegate(); d && to)
        d->navigationController_willShowViewController_animated(this, to.get(), animated);
    syncBarItems();

    m_transition.active = true;
    // The number ties a completion to its own transition. If a pop interrupts push 1, it finishes
    // it and starts 2; a late completion carrying 1 then no longer matches and is ignored.
    ++m_transition.generation;
    m_transition.from = from;
    m_transition.to = to;
    m_transition.removed = std::move(removed);
    m_transition.animated = animated;

    if (loaded && to) {
        CGRect bounds = m_content->bounds();
        auto toView = to->view();
        toView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        // An outgoing view that was never loaded is not loaded just to slide it away.
        auto fromView = from && from->isViewLoaded() ? from->view() : nullptr;
        if (animated && fromView) {
            double w = bounds.size.width;
            bool push = direction == Direction::Push;
            // With a width of 320, a push moves the new view from x 320 to 0 and the old one from
            // 0 to -320. A pop starts the new view at -320 and sends the old one to 320.
            toView->setFrame(CGRectOffset(bounds, push ? w : -w, 0));
            // On a pop the revealed view goes beneath the outgoing one, which is possible only
            // while that one is still a child of m_content.
            if (push || fromView->superview() != m_content)
                m_content->addSubview(toView);
            else
                m_content->insertSubview_belowSubview(toView, fromView);
            unsigned generation = m_transition.generation;
            std::weak_ptr<UINavigationController> weak = self;
            // The animation block refers to locals by reference and so must run before this call
            // returns. The completion runs later and therefore holds only a weak pointer and a
            // copied number.
            UIView::animateWithDuration_delay_options_animations_completion(
                kTransitionDuration, 0, UIViewAnimationOptionCurveEaseInOut,
                [&] {
                    toView->setFrame(bounds);
                    fromView->setFrame(CGRectOffset(bounds, push ? -w : w, 0));
                },
                [weak, generation](bool) {
                    auto nav = weak.lock();
                    if (nav && nav->m_transition.active && nav->m_transition.generation == generation)
                        nav->finishTransition();
                });
            return;
        }
        toView->setFrame(bounds);
        m_content->addSubview(toView);
    }
    // Also reached when the view is not loaded or the stack became empty, so that state and
    // parents are still settled.
    finishTransition();
}

void UINavigationController::finishTransition()
{
    auto self = selfAs<UINavigationController>();
    // The state is copied and cleared before anything is called. A completion set off by removing
    // the animations then finds the transition inactive, and a push made from a callback does not
    // finish it twice.
    Transition t = m_transition;
    m_transition.active = false;
    m_transition.from.reset();
    m_transition.to.reset();
    m_transition.removed.clear();
    if (t.from && t.from != t.to && t.from->isViewLoaded()) {
        auto fromView = t.from->view();
        fromView->layer().removeAllAnimations();
        if (fromView->superview() == m_content)
            fromView->removeFromSuperview();
        // A slide leaves the outgoing view a full width off to the side; resetting the frame
        // readies it for being shown again.
        if (m_content)
            fromView->setFrame(m_content->bounds());
    }
    if (t.to && t.to->isViewLoaded()) {
        auto toView = t.to->view();
        toView->layer().removeAllAnimations();
        if (m_content)
            toView->setFrame(m_content->bounds());
    }
    bool showing = isShowing();
    if (showing || t.from) {
        if (t.from)
            t.from->endAppearanceTransition();
        if (t.to)
            t.to->endAppearanceTransition();
    }
    // Parents are cleared after the end calls, so a removed controller can still reach its
    // container during them.
    for (auto& vc : t.removed)
        vc->setParentViewControllerInternal({});
    if (auto d = delegate(); d && t.to)
        d->navigationController_didShowViewController_animated(this, t.to.get(), t.animated);
}
