/*
 * Keeps a list of child controllers, a bar with one button per child and a content view that shows
 * the selected child's view. A tap and a call from code both end in setSelectedIndex, which
 * updates the bar and lets showSelected swap the views between the begin and end of the appearance
 * transitions. The bar can be filled before the view is loaded; loadView then places whatever
 * child is selected by that time. Changes in a child's navigation stack come in through
 * childStackDidChange and may hide the bar and resize the content.
 */
#include "platform/uikit/UITabBarController.h"

#include "platform/gfx/PictureCache.h"
#include "platform/uikit/ContainerViews.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"

#include <algorithm>

// ---- the bar --------------------------------------------------------------------------------

void UITabBar::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::colorWithRed_green_blue_alpha(0.1, 0.1, 0.1, 1));
}

void UITabBar::layoutSubviews()
{
    if (m_items.empty())
        return;
    // Items share the width evenly: four items on a 320-wide bar are 80 wide each, at x = 0, 80,
    // 160 and 240.
    const double width = bounds().size.width / double(m_items.size());
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setFrame(CGRectMake(width * double(i), 0, width, bounds().size.height));
}

void UITabBar::setItems(std::vector<std::shared_ptr<UIButton>> items)
{
    // The old buttons leave the view before the vector is replaced, since afterwards the bar has
    // no list of them to remove.
    for (auto& item : m_items)
        item->removeFromSuperview();
    m_items = std::move(items);
    for (auto& item : m_items)
        addSubview(item);
    // None of the new buttons is marked selected yet; the controller sets the selection after this
    // call.
    m_selectedIndex = -1;
    setNeedsLayout();
    // Laid out at once as well, so the buttons have their frames without waiting for the next
    // layout pass.
    layoutSubviews();
}

void UITabBar::setSelectedIndex(long index)
{
    m_selectedIndex = index;
    // An index that matches no button, such as -1, leaves them all unselected.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        m_items[i]->setSelected(long(i) == index);
}

// ---- the controller -------------------------------------------------------------------------

std::shared_ptr<UITabBar> UITabBarController::tabBar()
{
    // Made on first use and sized from the screen, because setViewControllers needs a bar before
    // the controller's view exists. layoutForBar later fits it to the real view.
    if (!m_bar) {
        const CGRect screen = UIScreen::mainScreen().applicationFrame();
        m_bar = alloc<UITabBar>();
        m_bar->initWithFrame(
            CGRectMake(0, screen.size.height - UITabBar::kHeight, screen.size.width, UITabBar::kHeight));
        m_bar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    }
    return m_bar;
}

std::shared_ptr<UIView> UITabBarController::contentView()
{
    // Asking for the view runs loadView if needed, and that is what fills m_content.
    view();
    return m_content;
}

void UITabBarController::loadView()
{
    // The order matters: m_content and the bar must exist and the view must be set before
    // layoutForBar uses them, and the child is placed last, when the content view has its final
    // size.
    auto views = container_views::make();
    m_content = views.content;
    views.container->addSubview(tabBar());
    setView(views.container);
    layoutForBar();
    if (auto selected = selectedViewController())
        container_views::placeChild(*m_content, selected->view());
}

void UITabBarController::layoutForBar()
{
    if (!isViewLoaded())
        return;
    const CGRect b = view()->bounds();
    m_bar->setHidden(m_barHiddenByPush);
    m_bar->setFrame(CGRectMake(0, b.size.height - UITabBar::kHeight, b.size.width, UITabBar::kHeight));
    // In a view 460 high the content gets 411 above the 49-high bar, or the full 460 while the bar
    // is hidden.
    const double height = m_barHiddenByPush ? b.size.height : b.size.height - UITabBar::kHeight;
    m_content->setFrame(CGRectMake(0, 0, b.size.width, height));
}

void UITabBarController::setViewControllers(std::vector<std::shared_ptr<UIViewController>> controllers)
{
    // Remembers the selected child by pointer, because its index may differ in the new list.
    auto previous = selectedViewController();
    const bool showing = isShownOrAppearing();
    // A selected child that is not in the new list is taken off screen first. When the controller
    // is showing, the removal happens between the begin and end of its disappearance.
    if (previous && std::find(controllers.begin(), controllers.end(), previous) == controllers.end()) {
        if (showing)
            previous->beginAppearanceTransition(false, false);
        if (previous->isViewLoaded() && previous->view()->superview() == m_content)
            previous->view()->removeFromSuperview();
        if (showing)
            previous->endAppearanceTransition();
        previous.reset();
    }
    // Children that are dropped lose their parent link. This has to be done while m_children still
    // holds the old list.
    for (auto& child : m_children)
        if (std::find(controllers.begin(), controllers.end(), child) == controllers.end())
            child->setParentViewControllerInternal({});
    m_children = std::move(controllers);
    auto self = selfAs<UIViewController>();
    std::vector<std::shared_ptr<UIButton>> items;
    auto me = selfAs<UITabBarController>();
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        m_children[i]->setParentViewControllerInternal(self);
        auto item = UIButton::buttonWithType(UIButtonType::Custom);
        // The tag carries the child's index back to itemTapped: the third child gets 9002, and
        // 9002 - 9000 gives 2.
        item->setTag(UITabBar::kItemTagBase + int(i));
        item->setTitle_forState(m_children[i]->title(), UIControlStateNormal);
        item->setTitleColor_forState(UIColor::lightGrayColor(), UIControlStateNormal);
        item->setTitleColor_forState(UIColor::whiteColor(), UIControlStateSelected);
        item->addTarget_action_forControlEvents(me, &UITabBarController::itemTapped, UIControlEventTouchUpInside);
        items.push_back(item);
    }
    tabBar()->setItems(std::move(items));
    if (m_children.empty()) {
        m_selectedIndex = NSNotFound;
        return;
    }
    // The selection keeps its child where it can, else starts at the first.
    long index = 0;
    if (previous)
        index = long(std::find(m_children.begin(), m_children.end(), previous) - m_children.begin());
    // Cleared so that setSelectedIndex(0) below is not taken for an unchanged selection when the
    // removed child was also at index 0, and so that showSelected finds no old child to hide.
    m_selectedIndex = NSNotFound;
    if (previous) {
        // The kept child's view is already in place, so just the index and the bar are updated,
        // without any appearance calls.
        m_selectedIndex = index;
        tabBar()->setSelectedIndex(index);
        return;
    }
    setSelectedIndex(index);
}

std::shared_ptr<UIViewController> UITabBarController::selectedViewController() const
{
    if (m_selectedIndex < 0 || m_selectedIndex >= long(m_children.size()))
        return nullptr;
    return m_children[std::size_t(m_selectedIndex)];
}

void UITabBarController::setSelectedViewController(const std::shared_ptr<UIViewController>& controller)
{
    auto it = std::find(m_children.begin(), m_children.end(), controller);
    if (it != m_children.end())
        setSelectedIndex(long(it - m_children.begin()));
}

void UITabBarController::setSelectedIndex(long index)
{
    // Selecting the current index again is ignored too, so the child gets no second round of
    // appearance calls.
    if (index < 0 || index >= long(m_children.size()) || index == m_selectedIndex)
        return;
    const long previous = m_selectedIndex;
    m_selectedIndex = index;
    tabBar()->setSelectedIndex(index);
    // The first selection replaces no other child and so does not count as a change of screen.
    if (previous != NSNotFound)
        gfx::PictureCache::screenChanged();
    // Runs after m_selectedIndex has changed, because showSelected takes the new child from it and
    // the old one from the argument.
    showSelected(previous);
}

void UITabBarController::showSelected(long previous)
{
    std::shared_ptr<UIViewController> from;
    if (previous >= 0 && previous < long(m_children.size()))
        from = m_children[std::size_t(previous)];
    auto to = selectedViewController();
    const bool showing = isShownOrAppearing();
    if (to && isViewLoaded())
        to->view();  // viewDidLoad comes before any appearance call
    // Both begin calls come before the views are swapped and both end calls after it, with the
    // outgoing child first each time.
    if (showing) {
        if (from)
            from->beginAppearanceTransition(false, false);
        if (to)
            to->beginAppearanceTransition(true, false);
    }
    if (isViewLoaded()) {
        if (from && from->isViewLoaded() && from->view()->superview() == m_content)
            from->view()->removeFromSuperview();
        // The new child may want a different bar state, so the content view is resized before the
        // child is placed in it.
        m_barHiddenByPush = wantsBarHidden();
        layoutForBar();
        if (to)
            container_views::placeChild(*m_content, to->view());
    }
    if (showing) {
        if (from)
            from->endAppearanceTransition();
        if (to)
            to->endAppearanceTransition();
    }
}

void UITabBarController::itemTapped(UIButton* sender)
{
    if (!sender)
        return;
    const long index = sender->tag() - UITabBar::kItemTagBase;
    if (index < 0 || index >= long(m_children.size()))
        return;
    // The child and the delegate are held in local pointers, so both last until the final call
    // even if a callback changes the children or the delegate.
    auto child = m_children[std::size_t(index)];
    auto d = delegate();
    if (d && !d->tabBarController_shouldSelectViewController(this, child.get()))
        return;
    if (index == m_selectedIndex) {
        // A second tap on the selected item goes back to the root of its navigation stack.
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(child))
            navigation->popToRootViewControllerAnimated(true);
    } else {
        setSelectedIndex(index);
    }
    if (d)
        d->tabBarController_didSelectViewController(this, child.get());
}

bool UITabBarController::wantsBarHidden() const
{
    // With only the root on the stack nothing has been pushed, so the bar stays whatever the
    // root's flag says.
    auto navigation = std::dynamic_pointer_cast<UINavigationController>(selectedViewController());
    if (!navigation || navigation->viewControllers().size() < 2)
        return false;
    // Like the toolkit: any screen on a pushed stack asking for it hides the bar, the root
    // included (a screen sets the flag on itself just before a push and clears it after the pop).
    for (auto& screen : navigation->viewControllers())
        if (screen->hidesBottomBarWhenPushed())
            return true;
    return false;
}

void UITabBarController::childStackDidChange(UIViewController* child)
{
    // Changes in a child that is not selected can wait: showSelected works out the bar state again
    // when that child is selected.
    if (!child || child != selectedViewController().get())
        return;
    const bool hidden = wantsBarHidden();
    if (hidden == m_barHiddenByPush)
        return;
    m_barHiddenByPush = hidden;
    layoutForBar();
    // The content view has just changed height, so the selected child's view is fitted to it
    // again.
    if (auto selected = selectedViewController(); selected && selected->isViewLoaded())
        selected->view()->setFrame(m_content->bounds());
}

std::shared_ptr<UITabBarController> UITabBarController::of(const UIViewController& controller)
{
    // Climbs the parent links and returns the nearest tab-bar controller, or null when the chain
    // ends without one.
    for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController())
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(parent))
            return tabs;
    return nullptr;
}

// The four appearance methods pass the controller's own transitions on to the selected child: the
// two "will" methods begin a transition and the two "did" methods end it.
void UITabBarController::viewWillAppear(bool animated)
{
    if (auto selected = selectedViewController())
        selected->beginAppearanceTransition(true, animated);
}

void UITabBarController::viewDidAppear(bool)
{
    if (auto selected = selectedViewController())
        selected->endAppearanceTransition();
}

void UITabBarController::viewWillDisappear(bool animated)
{
    if (auto selected = selectedViewController())
        selected->beginAppearanceTransition(false, animated);
}

void UITabBarController::viewDidDisappear(bool)
{
    if (auto selected = selectedViewController())
        selected->endAppearanceTransition();
}

void UITabBarController::collectControllerTree(std::vector<std::shared_ptr<UIViewController>>& out)
{
    // Adds what the base class collects for this controller first, then the trees of all children,
    // including those not on screen.
    UIViewController::collectControllerTree(out);
    for (auto& child : m_children)
        child->collectControllerTree(out);
}
