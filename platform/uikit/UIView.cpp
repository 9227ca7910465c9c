/*
 * Keeps the view tree and turns changes of geometry, look and structure into animation records,
 * hooks, layout and redraws. Position is stored as a centre plus bounds, and the frame is derived
 * from these and the transform. Setters of animatable values record the old and new value before
 * storing the new one, and the presentation getters prefer the layer's value over the stored one.
 * Tree changes run window and superview hooks around the edit of the subview list. Pending layout
 * is marked upwards to the root and carried out downwards. A stack of graphics contexts and a
 * record of confined tasks are shared by all views.
 */
#include "platform/uikit/UIView.h"

#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gfx/Image.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <cxxabi.h>
#include <typeinfo>

UIView::UIView() : m_layer(*this) { }

UIView::~UIView()
{
    // Recognizers are shared and may outlive the view, so each is told that it has no view now.
    for (auto& r : m_recognizers)
        r->setViewInternal({});
}

std::optional<std::pair<gfx::Image, gfx::Rect>> UIView::drawnPicture() const { return std::nullopt; }

void UIView::initWithFrame(CGRect frame)
{
    // Writes the fields directly instead of calling setFrame, so setting up records no animation
    // and runs no size hooks. A frame of {10, 20, 100, 50} gives bounds {0, 0, 100, 50} and centre
    // (60, 45).
    frame = CGRectStandardize(frame);
    m_bounds = {{0, 0}, frame.size};
    m_center = {CGRectGetMidX(frame), CGRectGetMidY(frame)};
    m_needsLayout = true;
}

namespace {

// The classes seen drawing with UIView's drawRect, that is, drawing nothing of their own. Few.
std::vector<const std::type_info*>& classesDrawingOnlyBackground()
{
    static std::vector<const std::type_info*> classes;
    return classes;
}

}  // namespace

void UIView::drawRect(CGRect)
{
    if (m_drawsOnlyBackground)
        return;
    // Being called is the signal. The object remembers it, and its dynamic class joins the list so
    // that other instances can know it before their first draw.
    m_drawsOnlyBackground = true;
    auto& classes = classesDrawingOnlyBackground();
    if (std::find(classes.begin(), classes.end(), &typeid(*this)) == classes.end())
        classes.push_back(&typeid(*this));
}

bool UIView::drawsOnlyBackground() const
{
    // Only a yes is cached. A no is looked up again each time, because the class may join the list
    // later.
    if (!m_drawsOnlyBackground) {
        const auto& classes = classesDrawingOnlyBackground();
        m_drawsOnlyBackground = std::find(classes.begin(), classes.end(), &typeid(*this)) != classes.end();
    }
    return m_drawsOnlyBackground;
}

std::string UIView::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // The name is copied before the buffer is freed, since __cxa_demangle allocates it with
    // malloc. If demangling fails the mangled name is returned, and freeing null does nothing.
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

// --- geometry ------------------------------------------------------------------------------

CGRect UIView::frame() const
{
    // Built around the origin so that the transform acts about the view's centre, then moved into
    // place. With a transform the result is the box around the transformed corners: a 100 by 50
    // view centred at (60, 45) and given a quarter turn has the frame {35, -5, 50, 100}. The
    // bounds origin plays no part.
    CGRect local{{-m_bounds.size.width / 2, -m_bounds.size.height / 2}, m_bounds.size};
    if (!CGAffineTransformIsIdentity(m_transform))
        local = CGRectApplyAffineTransform(local, m_transform);
    return CGRectOffset(local, m_center.x, m_center.y);
}

void UIView::setFrame(CGRect frame)
{
    frame = CGRectStandardize(frame);
    CGPoint center{CGRectGetMidX(frame), CGRectGetMidY(frame)};
    if (CGAffineTransformIsIdentity(m_transform)) {
        // Starts from the current bounds to keep their origin, so a scrolled view can be resized
        // without losing its offset.
        CGRect bounds = m_bounds;
        bounds.size = frame.size;
        if (!(center == m_center))
            setCenter(center);
        if (!(bounds == m_bounds))
            setBoundsInternal(bounds);
    } else {
        // With a transform the size is undefined on the platform; keep the size, move only.
        setCenter(center);
    }
}

void UIView::setBounds(CGRect bounds) { setBoundsInternal(bounds); }

void UIView::setBoundsInternal(CGRect bounds)
{
    if (bounds == m_bounds)
        return;
    CGRect old = m_bounds;
    recordAnimation(kCAKeyBounds, CAValue(old), CAValue(bounds));
    // Stored before the hooks run, because autoresizeSubviews reads the new size from m_bounds. A
    // change of origin alone, as in scrolling, asks for no layout or redraw here and only calls
    // boundsOriginDidChange.
    m_bounds = bounds;
    if (!(old.size == bounds.size)) {
        if (m_autoresizesSubviews)
            autoresizeSubviews(old.size);
        setNeedsLayout();
        setNeedsDisplay();
        boundsSizeDidChange(old.size);
    }
    if (!(old.origin == bounds.origin))
        boundsOriginDidChange();
}

void UIView::setCenter(CGPoint center)
{
    if (center == m_center)
        return;
    recordAnimation(kCAKeyPosition, CAValue(m_center), CAValue(center));
    m_center = center;
}

void UIView::setTransform(CGAffineTransform transform)
{
    if (transform == m_transform)
        return;
    // Centre and bounds stay as they are, so no layout or redraw is requested; only the frame and
    // coordinate conversions come out differently.
    recordAnimation(kCAKeyTransform, CAValue(m_transform), CAValue(transform));
    m_transform = transform;
}

CAValue UIView::modelValueForKeyPath(const std::string& keyPath) const
{
    if (keyPath == kCAKeyPosition)
        return CAValue(m_center);
    if (keyPath == kCAKeyBounds)
        return CAValue(m_bounds);
    if (keyPath == kCAKeyOpacity)
        return CAValue(m_alpha);
    if (keyPath == kCAKeyBackgroundColor)
        return CAValue(m_backgroundColor);
    if (keyPath == kCAKeyTransform)
        return CAValue(m_transform);
    // An unknown key path gives an empty value.
    return {};
}

CGPoint UIView::presentationCenter() const
{
    auto v = m_layer.presentationValue(kCAKeyPosition);
    return v ? v->point() : m_center;
}

CGRect UIView::presentationBounds() const
{
    auto v = m_layer.presentationValue(kCAKeyBounds);
    return v ? v->rect() : m_bounds;
}

CGRect UIView::presentationFrame() const
{
    // Derived as in frame(), but from the presentation values, so it follows the view while it is
    // animating.
    CGRect b = presentationBounds();
    CGPoint c = presentationCenter();
    CGAffineTransform t = presentationTransform();
    CGRect local{{-b.size.width / 2, -b.size.height / 2}, b.size};
    if (!CGAffineTransformIsIdentity(t))
        local = CGRectApplyAffineTransform(local, t);
    return CGRectOffset(local, c.x, c.y);
}

double UIView::presentationAlpha() const
{
    auto v = m_layer.presentationValue(kCAKeyOpacity);
    return v ? v->number() : m_alpha;
}

UIColor UIView::presentationBackgroundColor() const
{
    auto v = m_layer.presentationValue(kCAKeyBackgroundColor);
    // A pattern wins over any colour animation still running from before it was set.
    return v && !m_backgroundColor.patternImage() ? v->color() : m_backgroundColor;
}

CGAffineTransform UIView::presentationTransform() const
{
    auto v = m_layer.presentationValue(kCAKeyTransform);
    return v ? v->transform() : m_transform;
}

namespace {

// From this view's bounds space into its superview's space, and back.
CGPoint toSuperview(const UIView& v, CGPoint p)
{
    CGRect b = v.bounds();
    // Measured from the middle of the bounds, because the transform acts about the centre. With
    // bounds {0, 100, 320, 480} and centre (160, 240), the point (10, 150) becomes (-150, -190)
    // and then (10, 50): scrolling by 100 moves the content up by 100.
    CGPoint local{p.x - (b.origin.x + b.size.width / 2), p.y - (b.origin.y + b.size.height / 2)};
    if (!CGAffineTransformIsIdentity(v.transform()))
        local = CGPointApplyAffineTransform(local, v.transform());
    return {local.x + v.center().x, local.y + v.center().y};
}

CGPoint fromSuperview(const UIView& v, CGPoint p)
{
    // Undoes the steps of toSuperview in reverse order: centre, transform, then bounds.
    CGPoint local{p.x - v.center().x, p.y - v.center().y};
    if (!CGAffineTransformIsIdentity(v.transform()))
        local = CGPointApplyAffineTransform(local, CGAffineTransformInvert(v.transform()));
    CGRect b = v.bounds();
    return {local.x + b.origin.x + b.size.width / 2, local.y + b.origin.y + b.size.height / 2};
}

// Into the coordinates of the root of the tree (the window when there is one).
CGPoint toRoot(const UIView* v, CGPoint p)
{
    for (; v;) {
        auto super = v->superview();
        // The root itself is not converted, so its own centre and transform have no effect.
        if (!super)
            break;
        p = toSuperview(*v, p);
        v = super.get();
    }
    return p;
}

CGPoint fromRoot(const UIView* v, CGPoint p)
{
    // Views link only upwards, so the path is collected first and then walked back down from just
    // below the root. The view must not be null: the index arithmetic needs at least one entry,
    // and both callers ensure it.
    std::vector<const UIView*> chain;
    for (const UIView* u = v; u; u = u->superview().get())
        chain.push_back(u);
    // chain.back() is the root, whose own coordinates are the root space.
    for (size_t i = chain.size() - 1; i-- > 0;)
        p = fromSuperview(*chain[i], p);
    return p;
}

}  // namespace

CGPoint UIView::convertPoint_toView(CGPoint point, const UIView* view) const
{
    // Conversion goes through the root, so the result only makes sense when both views hang in the
    // same tree. A null view stands for the root's coordinates.
    CGPoint root = toRoot(this, point);
    return view ? fromRoot(view, root) : root;
}

CGPoint UIView::convertPoint_fromView(CGPoint point, const UIView* view) const
{
    CGPoint root = view ? toRoot(view, point) : point;
    return fromRoot(this, root);
}

CGRect UIView::convertRect_toView(CGRect rect, const UIView* view) const
{
    rect = CGRectStandardize(rect);
    CGPoint a = convertPoint_toView(rect.origin, view);
    CGPoint b = convertPoint_toView({CGRectGetMaxX(rect), CGRectGetMaxY(rect)}, view);
    // A mirrored or turned view can swap the two corners, giving a negative width or height;
    // standardizing makes them positive again.
    return CGRectStandardize({a, {b.x - a.x, b.y - a.y}});
}

CGRect UIView::convertRect_fromView(CGRect rect, const UIView* view) const
{
    rect = CGRectStandardize(rect);
    CGPoint a = convertPoint_fromView(rect.origin, view);
    CGPoint b = convertPoint_fromView({CGRectGetMaxX(rect), CGRectGetMaxY(rect)}, view);
    return CGRectStandardize({a, {b.x - a.x, b.y - a.y}});
}

// --- look ----------------------------------------------------------------------------------

void UIView::setAlpha(double alpha)
{
    // Clamped before the comparison, so setting 1.5 on an opaque view counts as no change and
    // records no animation.
    alpha = std::clamp(alpha, 0.0, 1.0);
    if (alpha == m_alpha)
        return;
    recordAnimation(kCAKeyOpacity, CAValue(m_alpha), CAValue(alpha));
    m_alpha = alpha;
}

void UIView::setHidden(bool hidden) { m_hidden = hidden; }

void UIView::setBackgroundColor(const UIColor& color)
{
    if (color == m_backgroundColor)
        return;
    // Only a change between two plain colours is recorded; one to or from a pattern takes effect
    // without animation.
    if (!color.patternImage() && !m_backgroundColor.patternImage())
        recordAnimation(kCAKeyBackgroundColor, CAValue(m_backgroundColor), CAValue(color));
    m_backgroundColor = color;
    setNeedsDisplay();
}

// --- input ---------------------------------------------------------------------------------

std::shared_ptr<UIView> UIView::hitTest_withEvent(CGPoint point, UIEvent* event)
{
    // A view rejected here, or by the bounds test below, takes its whole subtree with it: the part
    // of a subview that sticks out of its parent gets no touches.
    if (m_hidden || !m_userInteractionEnabled || m_alpha < 0.01)
        return nullptr;
    if (!pointInside_withEvent(point, event))
        return nullptr;
    // Copy: a hit test may be overridden to change the tree.
    auto subviews = m_subviews;
    // The last subview is in front, so the search runs backwards and the first hit wins. The point
    // is converted to each subview's own space first.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto hit = (*it)->hitTest_withEvent(fromSuperview(**it, point), event))
            return hit;
    }
    return selfAs<UIView>();
}

bool UIView::pointInside_withEvent(CGPoint point, UIEvent*) { return CGRectContainsPoint(m_bounds, point); }

std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    // A view that has a controller passes events to it rather than straight to the superview.
    if (auto vc = m_viewController.lock())
        return vc;
    return m_superview.lock();
}

void UIView::addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recognizer belongs to one view at a time, so it leaves its old view first. Adding it again
    // to the same view falls through to the duplicate check and changes nothing.
    if (auto old = recognizer->view(); old && old.get() != this)
        old->removeGestureRecognizer(recognizer);
    if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) != m_recognizers.end())
        return;
    recognizer->setViewInternal(std::static_pointer_cast<UIView>(shared_from_this()));
    m_recognizers.push_back(std::move(recognizer));
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    auto it = std::find(m_recognizers.begin(), m_recognizers.end(), recognizer);
    if (it == m_recognizers.end())
        return;
    (*it)->setViewInternal({});
    m_recognizers.erase(it);
}

void UIView::setGestureRecognizers(std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers)
{
    // A copy, because removal edits m_recognizers during the loop. A recognizer in both lists is
    // detached and attached again, which leaves the list in the order given.
    auto old = m_recognizers;
    for (auto& r : old)
        removeGestureRecognizer(r);
    for (auto& r : recognizers)
        addGestureRecognizer(r);
}

// --- tree ----------------------------------------------------------------------------------

UIWindow* UIView::windowRaw() const
{
    const UIView* v = this;
    while (auto super = v->m_superview.lock())
        v = super.get();
    // The topmost view is either the window or, in a detached tree, an ordinary view, for which
    // the cast gives null.
    return dynamic_cast<UIWindow*>(const_cast<UIView*>(v));
}

std::shared_ptr<UIWindow> UIView::window() const
{
    UIWindow* w = windowRaw();
    return w ? std::static_pointer_cast<UIWindow>(w->shared_from_this()) : nullptr;
}

void UIView::moveToWindow(UIWindow* oldWindow, UIWindow* newWindow, bool before)
{
    // Runs once before and once after the tree is edited, with the same pair of windows. Moving
    // within one window ends here, so no window hooks run.
    if (oldWindow == newWindow)
        return;
    auto self = selfAs<UIView>();  // the hooks may drop the last other owner
    auto vc = m_viewController.lock();
    if (before) {
        willMoveToWindow(newWindow);
        if (vc)
            vc->viewWillMoveToWindowInternal(newWindow != nullptr);
    }
    // Copied because the hooks may change the subviews. The order differs by pass:
    // willMoveToWindow reaches a parent before its children, didMoveToWindow the children before
    // their parent.
    auto subviews = m_subviews;
    for (auto& s : subviews)
        s->moveToWindow(oldWindow, newWindow, before);
    if (!before) {
        didMoveToWindow();
        if (vc)
            vc->viewDidMoveToWindowInternal(newWindow != nullptr);
    }
}

void UIView::detachFromSuperview(UIView* newSuperview)
{
    auto super = m_superview.lock();
    if (!super)
        return;
    // The caller must hold a reference to this view, since erasing it from the list may drop the
    // last other owner. The caller also runs the window hooks and didMoveToSuperview.
    willMoveToSuperview(newSuperview);
    super->willRemoveSubview(this);
    auto& list = super->m_subviews;
    // Looked up after the hooks, which may have changed the list.
    auto it = std::find_if(list.begin(), list.end(), [this](auto& v) { return v.get() == this; });
    if (it != list.end())
        list.erase(it);
    m_superview.reset();
}

void UIView::insertSubview_atIndex(std::shared_ptr<UIView> view, long index)
{
    if (!view || view.get() == this)
        return;
    // Both windows are read before the edit, because afterwards the old one could no longer be
    // found by climbing from the view.
    UIWindow* oldWindow = view->windowRaw();
    UIWindow* newWindow = windowRaw();
    view->moveToWindow(oldWindow, newWindow, true);
    if (view->m_superview.lock().get() == this) {
        // Within the same parent this is only a reorder, and the index counts positions after the
        // removal. With [A, B, C], moving A to index 2 leaves [B, C] and then gives [B, C, A].
        m_subviews.erase(std::find(m_subviews.begin(), m_subviews.end(), view));
        index = std::clamp(index, 0L, long(m_subviews.size()));
        m_subviews.insert(m_subviews.begin() + index, view);
        return;
    }
    if (view->m_superview.expired())
        view->willMoveToSuperview(this);
    else
        view->detachFromSuperview(this);
    // Clamped only now, as the hooks or the detaching may have changed the list. A negative index
    // means the back, one that is too large the front.
    index = std::clamp(index, 0L, long(m_subviews.size()));
    m_subviews.insert(m_subviews.begin() + index, view);
    view->m_superview = selfAs<UIView>();
    // A mark made before the view joined this parent never reached the views above. It is cleared
    // first because markLayoutPending stops at a view that is already marked.
    if (view->m_layoutPending) {
        view->m_layoutPending = false;
        view->markLayoutPending();
    }
    view->didMoveToSuperview();
    didAddSubview(view.get());
    view->moveToWindow(oldWindow, newWindow, false);
}

void UIView::addSubview(std::shared_ptr<UIView> view)
{
    // Adding a present subview again only brings it to the front and runs no hooks.
    if (view && view->m_superview.lock().get() == this) {
        bringSubviewToFront(view);
        return;
    }
    insertSubview_atIndex(std::move(view), long(m_subviews.size()));
}

void UIView::insertSubview_belowSubview(std::shared_ptr<UIView> view, const std::shared_ptr<UIView>& sibling)
{
    // Removed first so that the sibling's index is counted without it. With [A, B, C], putting A
    // below C leaves [B, C], finds C at 1 and gives [B, A, C]. A sibling that is not found puts
    // the view in front of all.
    if (view && view->m_superview.lock().get() == this)
        view->removeFromSuperview();
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    insertSubview_atIndex(std::move(view), it == m_subviews.end() ? long(m_subviews.size()) : it - m_subviews.begin());
}

void UIView::insertSubview_aboveSubview(std::shared_ptr<UIView> view, const std::shared_ptr<UIView>& sibling)
{
    if (view && view->m_superview.lock().get() == this)
        view->removeFromSuperview();
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    // One past the sibling is directly in front of it.
    insertSubview_atIndex(std::move(view),
                          it == m_subviews.end() ? long(m_subviews.size()) : it - m_subviews.begin() + 1);
}

void UIView::exchangeSubviewAtIndex_withSubviewAtIndex(long index1, long index2)
{
    long n = long(m_subviews.size());
    // An index out of range leaves the order untouched.
    if (index1 < 0 || index2 < 0 || index1 >= n || index2 >= n)
        return;
    std::swap(m_subviews[index1], m_subviews[index2]);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // Rotating keeps the others in order: bringing B of [A, B, C, D] to the front gives [A, C, D,
    // B].
    std::rotate(it, it + 1, m_subviews.end());
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view)
{
    auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (it == m_subviews.end())
        return;
    // Sending C of [A, B, C, D] to the back gives [C, A, B, D].
    std::rotate(m_subviews.begin(), it, it + 1);
}

void UIView::removeFromSuperview()
{
    auto super = m_superview.lock();
    if (!super)
        return;
    // The superview's list may hold the last reference; this one keeps the view alive through the
    // remaining hooks.
    auto self = selfAs<UIView>();
    UIWindow* oldWindow = windowRaw();
    moveToWindow(oldWindow, nullptr, true);
    detachFromSuperview(nullptr);
    didMoveToSuperview();
    moveToWindow(oldWindow, nullptr, false);
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    // The walk starts at the view itself, so a view counts as its own descendant. A null argument
    // gives false.
    for (const UIView* v = this; v; v = v->m_superview.lock().get()) {
        if (v == view)
            return true;
    }
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int tag)
{
    // Depth first, with the view itself before its subviews; the first match wins when tags
    // repeat.
    if (m_tag == tag)
        return selfAs<UIView>();
    for (auto& s : m_subviews) {
        if (auto found = s->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// --- layout --------------------------------------------------------------------------------

void UIView::setNeedsLayout()
{
    // Two flags work together: m_needsLayout means this view must lay out, m_layoutPending that it
    // or something below it must.
    m_needsLayout = true;
    markLayoutPending();
}

void UIView::markLayoutPending()
{
    // Every view above one with layout pending has it marked too, so a walk stops at the first.
    for (UIView* v = this; v && !v->m_layoutPending;) {
        v->m_layoutPending = true;
        auto parent = v->m_superview.lock();
        v = parent.get();
    }
}

void UIView::layoutIfNeeded() { layOutPending(true); }

// Does not enter hidden subviews, and returns true when one of them still has layout pending.
bool UIView::layoutShownIfNeeded() { return layOutPending(false); }

bool UIView::layOutPending(bool hiddenToo)
{
    // A tree with nothing to lay out is not walked: the host asks before every frame.
    if (!m_layoutPending)
        return false;
    // Both flags are cleared before layoutSubviews runs, so a setNeedsLayout made during it marks
    // the way up again instead of being lost.
    m_layoutPending = false;
    auto self = selfAs<UIView>();
    if (m_needsLayout) {
        m_needsLayout = false;
        layoutSubviews();
    }
    // The recursive call stands before the `||` in the loop; the other way round, the first
    // leftover would stop the remaining subviews from being laid out.
    bool left = false;
    // Copy: layoutSubviews of a child may add or remove siblings.
    auto subviews = m_subviews;
    for (auto& s : subviews)
        left = (!hiddenToo && s->m_hidden ? s->m_layoutPending : s->layOutPending(hiddenToo)) || left;
    // What was left keeps the way down to it marked.
    if (left)
        m_layoutPending = true;
    return left;
}

void UIView::sizeToFit()
{
    CGSize size = sizeThatFits(m_bounds.size);
    // Without a transform the origin stays put, so the view grows to the right and down rather
    // than about its centre.
    CGRect f = frame();
    f.size = size;
    setFrame(f);
}

void UIView::autoresizeSubviews(CGSize oldSize)
{
    auto subviews = m_subviews;
    for (auto& s : subviews)
        s->applyAutoresizing(oldSize, m_bounds.size);
}

namespace {

// Shares `delta` among the flexible parts of one axis in proportion to their current sizes
// (equally when they are all zero), as the platform does.
void distribute(double delta, double parts[3], const bool flexible[3])
{
    // The three parts are the leading margin, the size and the trailing margin. With parts 50,
    // 100, 150, both margins flexible and a delta of 60, the total is 200: the margins grow by 15
    // and 45 to 65 and 195.
    double total = 0;
    int count = 0;
    for (int i = 0; i < 3; ++i) {
        if (flexible[i]) {
            total += parts[i];
            ++count;
        }
    }
    if (count == 0)
        return;
    for (int i = 0; i < 3; ++i) {
        if (!flexible[i])
            continue;
        // The zero test avoids dividing by zero; a delta of 30 over three empty parts gives each
        // 10.
        parts[i] += total != 0 ? delta * parts[i] / total : delta / count;
    }
}

}  // namespace

void UIView::applyAutoresizing(CGSize oldSuper, CGSize newSuper)
{
    unsigned m = m_autoresizingMask;
    if (m == UIViewAutoresizingNone)
        return;
    CGRect f = frame();
    // The trailing margin is measured in the old superview size, so the three parts add up to that
    // width and, once the delta is shared out, to the new one.
    double h[3] = {f.origin.x, f.size.width, oldSuper.width - f.origin.x - f.size.width};
    bool hf[3] = {bool(m & UIViewAutoresizingFlexibleLeftMargin), bool(m & UIViewAutoresizingFlexibleWidth),
                  bool(m & UIViewAutoresizingFlexibleRightMargin)};
    double v[3] = {f.origin.y, f.size.height, oldSuper.height - f.origin.y - f.size.height};
    bool vf[3] = {bool(m & UIViewAutoresizingFlexibleTopMargin), bool(m & UIViewAutoresizingFlexibleHeight),
                  bool(m & UIViewAutoresizingFlexibleBottomMargin)};
    distribute(newSuper.width - oldSuper.width, h, hf);
    distribute(newSuper.height - oldSuper.height, v, vf);
    // A size stops at 0 when the superview shrinks too far, while margins may become negative.
    setFrame({{h[0], v[0]}, {std::max(0.0, h[1]), std::max(0.0, v[1])}});
}

// --- current graphics context ----------------------------------------------------------------

namespace {
// A stack, so drawing can nest and return to the outer context. The pointers are not owned: a
// context must live until it is popped.
std::vector<gfx::GraphicsContext*> g_contexts;
}

gfx::GraphicsContext* UIGraphicsGetCurrentContext() { return g_contexts.empty() ? nullptr : g_contexts.back(); }

void UIGraphicsPushContext(gfx::GraphicsContext* context) { g_contexts.push_back(context); }

void UIGraphicsPopContext()
{
    // A pop without a matching push is ignored.
    if (!g_contexts.empty())
        g_contexts.pop_back();
}

namespace {

struct ConfinedTasks {
    // Counts the tasks that named the views they change; taking the views does not reset it.
    std::uint64_t run = 0;
    // The main loop's count of tasks run when the last declaration came: a task that declares
    // twice counts once.
    std::optional<std::uint64_t> lastTask;
    // Weak, so waiting to be taken does not keep a view alive.
    std::vector<std::weak_ptr<UIView>> changed;
};

ConfinedTasks& confinedTasks()
{
    static ConfinedTasks tasks;
    return tasks;
}

}  // namespace

std::uint64_t UIView::confinedTasksRun() { return confinedTasks().run; }

std::vector<std::weak_ptr<UIView>> UIView::takeViewsChangedByConfinedTasks()
{
    // Leaves the list empty, so each call gets only the views noted since the last one.
    return std::exchange(confinedTasks().changed, {});
}

void UIView::noteTaskConfinedTo(std::initializer_list<std::shared_ptr<UIView>> views)
{
    auto& tasks = confinedTasks();
    for (const auto& view : views) {
        // Views listed before the null one stay noted, but the task is not counted.
        if (!view)
            return;  // a view that is not there: nothing is promised
        // Each living view is noted once, however many tasks name it; an expired entry matches
        // nothing and keeps its place until the list is taken.
        if (std::none_of(tasks.changed.begin(), tasks.changed.end(), [&](const auto& w) { return w.lock() == view; })) {
            // Bounded by the views changing at once; taken every frame by a host that asks. Past
            // the bound the task does not count, and the host draws the whole frame.
            if (tasks.changed.size() >= 64)
                return;
            tasks.changed.push_back(view);
        }
    }
    const std::uint64_t task = RunLoop::main().tasksRun();
    // An empty lastTask differs from any number, so the very first declaration counts too.
    if (tasks.lastTask != task) {
        tasks.lastTask = task;
        ++tasks.run;
    }
}
