#pragma once
// The view tree. A view holds state only (geometry, look, subviews); the renderer
// walks the tree and draws each view through drawRect with the current graphics
// context. Frame, bounds and center are one geometry seen three ways.
//
// Ownership: a view holds its subviews strongly and its superview weakly. Main
// loop only.

#include "platform/uikit/CALayer.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIResponder.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace gfx {
class GraphicsContext;
class Image;
struct Rect;
}
class DrawingState;
class UIViewController;
class UIWindow;
class UIGestureRecognizer;

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum class UIViewContentMode {
    ScaleToFill = 0,
    ScaleAspectFit,
    ScaleAspectFill,
    Redraw,
    Center,
    Top,
    Bottom,
    Left,
    Right,
    TopLeft,
    TopRight,
    BottomLeft,
    BottomRight,
};
inline constexpr UIViewContentMode UIViewContentModeScaleToFill = UIViewContentMode::ScaleToFill;
inline constexpr UIViewContentMode UIViewContentModeScaleAspectFit = UIViewContentMode::ScaleAspectFit;
inline constexpr UIViewContentMode UIViewContentModeScaleAspectFill = UIViewContentMode::ScaleAspectFill;
inline constexpr UIViewContentMode UIViewContentModeCenter = UIViewContentMode::Center;

enum class UIViewAnimationCurve { EaseInOut = 0, EaseIn, EaseOut, Linear };

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionLayoutSubviews = 1 << 0,
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};

class UIView : public UIResponder {
public:
    UIView();
    ~UIView() override;

    // Two-phase creation: alloc<UIView>(), then one of these.
    virtual void initWithFrame(CGRect frame);
    void init() { initWithFrame(CGRectZero); }

    // The C++ class name ("UIView", "UILabel", "KXImageView"), for dumps and class tests.
    std::string className() const;

    // --- geometry -----------------------------------------------------------------------
    // The frame in the superview's coordinates: the bounds' size placed around the center
    // (the bounding box of the transformed bounds when a transform is set).
    CGRect frame() const;
    virtual void setFrame(CGRect frame);
    CGRect bounds() const { return m_bounds; }
    virtual void setBounds(CGRect bounds);
    CGPoint center() const { return m_center; }
    virtual void setCenter(CGPoint center);
    CGAffineTransform transform() const { return m_transform; }
    void setTransform(CGAffineTransform transform);

    // Presentation values (what is on screen now, mid-animation), read by the renderer.
    CGPoint presentationCenter() const;
    CGRect presentationBounds() const;
    CGRect presentationFrame() const;
    double presentationAlpha() const;
    UIColor presentationBackgroundColor() const;
    CGAffineTransform presentationTransform() const;
    // The model value of an animatable key path ("position", "bounds", "opacity", ...).
    CAValue modelValueForKeyPath(const std::string& keyPath) const;

    CGPoint convertPoint_toView(CGPoint point, const UIView* view) const;
    CGPoint convertPoint_fromView(CGPoint point, const UIView* view) const;
    CGRect convertRect_toView(CGRect rect, const UIView* view) const;
    CGRect convertRect_fromView(CGRect rect, const UIView* view) const;

    // --- look ---------------------------------------------------------------------------
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    bool isHidden() const { return m_hidden; }
    virtual void setHidden(bool hidden);
    const UIColor& backgroundColor() const { return m_backgroundColor; }
    virtual void setBackgroundColor(const UIColor& color);
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips) { m_clipsToBounds = clips; }
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    UIViewContentMode contentMode() const { return m_contentMode; }
    void setContentMode(UIViewContentMode mode) { m_contentMode = mode; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    CALayer& layer() { return m_layer; }
    const CALayer& layer() const { return m_layer; }

    // --- input --------------------------------------------------------------------------
    bool isUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void setUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    bool isMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }

    // The deepest visible, interactive view under `point` (in this view's coordinates):
    // hidden views, views with interaction off and views with alpha below 0.01 are
    // skipped together with their subviews; later subviews win.
    virtual std::shared_ptr<UIView> hitTest_withEvent(CGPoint point, UIEvent* event);
    virtual bool pointInside_withEvent(CGPoint point, UIEvent* event);

    std::shared_ptr<UIResponder> nextResponder() const override;

    void addGestureRecognizer(std::shared_ptr<UIGestureRecognizer> recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }
    // Passing an empty list removes every recogniser.
    void setGestureRecognizers(std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers);

    // --- tree ---------------------------------------------------------------------------
    std::shared_ptr<UIView> superview() const { return m_superview.lock(); }
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return m_subviews; }
    std::shared_ptr<UIWindow> window() const;
    // Adds on top; a view that already has a superview moves.
    void addSubview(std::shared_ptr<UIView> view);
    // An index past the end appends.
    void insertSubview_atIndex(std::shared_ptr<UIView> view, long index);
    void insertSubview_belowSubview(std::shared_ptr<UIView> view, const std::shared_ptr<UIView>& sibling);
    void insertSubview_aboveSubview(std::shared_ptr<UIView> view, const std::shared_ptr<UIView>& sibling);
    void exchangeSubviewAtIndex_withSubviewAtIndex(long index1, long index2);
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    void removeFromSuperview();
    bool isDescendantOfView(const UIView* view) const;
    // This view or the first descendant with the tag, depth first.
    std::shared_ptr<UIView> viewWithTag(int tag);

    // Hooks around tree changes.
    virtual void willMoveToSuperview(UIView* newSuperview) { (void)newSuperview; }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(UIWindow* newWindow) { (void)newWindow; }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(UIView* subview) { (void)subview; }
    virtual void willRemoveSubview(UIView* subview) { (void)subview; }

    // --- layout -------------------------------------------------------------------------
    unsigned autoresizingMask() const { return m_autoresizingMask; }
    void setAutoresizingMask(unsigned mask) { m_autoresizingMask = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    // layoutSubviews runs only after setNeedsLayout or a size change, at the next
    // layoutIfNeeded (the host calls it on the window before each frame it draws).
    void setNeedsLayout();
    bool needsLayout() const { return m_needsLayout; }
    void layoutIfNeeded();
    // The same for this view and the subviews that are not hidden: what a hidden subview's tree
    // has to lay out is left for a later layoutIfNeeded, the views above it staying marked so
    // that it reaches it (and so does this once the subview is shown). True when some was left.
    bool layoutShownIfNeeded();
    virtual void layoutSubviews() { }
    virtual CGSize sizeThatFits(CGSize size) { return size; }
    void sizeToFit();

    // --- drawing ------------------------------------------------------------------------
    // Draws this view's own content (not its background, border or subviews, which the
    // renderer does) into UIGraphicsGetCurrentContext(), in bounds coordinates.
    // A class that draws overrides it, without calling this one: this one marks the view as
    // drawing nothing beyond its background (drawsOnlyBackground).
    virtual void drawRect(CGRect rect);
    // How far past its bounds drawRect may draw (points): a label's line taller than the label
    // stands out above and below it. A picture placed by drawnPicture counts apart.
    virtual double drawingReach() const { return 24; }
    // Known to draw nothing of its own: its drawRect, once called for a view of its class, was
    // UIView's.
    bool drawsOnlyBackground() const;
    // The picture drawRect paints and where, in bounds coordinates, so that the renderer can tell
    // what the view hides; none for a view that paints none (most views).
    virtual std::optional<std::pair<gfx::Image, gfx::Rect>> drawnPicture() const;
    // Adds to `state` everything drawRect reads beyond what the renderer itself draws from
    // (geometry, background, layer, alpha): the renderer redraws a view only where that or its
    // place changed. False when it cannot be told (drawing that follows a clock): the view is then
    // drawn again in every frame. A class that overrides drawRect overrides this too. drawRect lays
    // out by the model bounds, which run ahead of the presentation ones while a bounds animation
    // starts or waits out its delay, so a class whose drawRect reads bounds() adds them.
    virtual bool addDrawingState(DrawingState& state) const
    {
        (void)state;
        return true;
    }
    void setNeedsDisplay() { m_needsDisplay = true; }
    bool needsDisplay() const { return m_needsDisplay; }
    void clearNeedsDisplay() { m_needsDisplay = false; }

    // --- animations ---------------------------------------------------------------------
    // Changes made inside `animations` take effect at once in the model; the screen
    // follows over `duration` seconds. `completion` runs on a later turn of the main
    // loop with finished = false when a later animation of the same property (or a
    // removal) cut one of them short. A duration of 0 or less applies at once.
    static void animateWithDuration_delay_options_animations_completion(double duration, double delay, unsigned options,
                                                                        const std::function<void()>& animations,
                                                                        std::function<void(bool finished)> completion);
    static void animateWithDuration_animations_completion(double duration, const std::function<void()>& animations,
                                                          std::function<void(bool finished)> completion);
    static void animateWithDuration_animations(double duration, const std::function<void()>& animations);

    // The older form: changes between begin and commit animate together.
    static void beginAnimations_context(const std::string& animationID, void* context);
    static void commitAnimations();
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(UIViewAnimationCurve curve);
    static void setAnimationBeginsFromCurrentState(bool fromCurrentState);
    // The did-stop selector receives (animationID, finished, context) on the delegate.
    static void setAnimationDelegate(std::weak_ptr<void> delegate);

    // Main-loop tasks whose whole effect on screen lies within known views, for a host that then
    // redraws only those views: a task declares so once it knows (a scroll view's step, a pager's
    // timed slide). How many tasks have declared so far, and the views they named since the last
    // take (none named: the task changes nothing on screen). A declaration is a promise about the
    // whole running task: code that cannot tell what else its task does must not make it.
    static std::uint64_t confinedTasksRun();
    static std::vector<std::weak_ptr<UIView>> takeViewsChangedByConfinedTasks();
    static void noteTaskConfinedTo(std::initializer_list<std::shared_ptr<UIView>> views);
    template <class T> static void setAnimationDidStopSelector(void (T::*selector)(const std::string&, bool, void*))
    {
        setAnimationDidStopHandler(
            [selector](const std::shared_ptr<void>& delegate, const std::string& id, bool finished, void* context) {
                (static_cast<T*>(delegate.get())->*selector)(id, finished, context);
            });
    }
    using DidStopHandler = std::function<void(const std::shared_ptr<void>&, const std::string&, bool, void*)>;
    static void setAnimationDidStopHandler(DidStopHandler handler);

    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    static void performWithoutAnimation(const std::function<void()>& actions);

    // Internal: the controller whose view this is (set by UIViewController).
    std::shared_ptr<UIViewController> viewControllerForView() const { return m_viewController.lock(); }
    void setViewControllerForView(std::weak_ptr<UIViewController> controller)
    {
        m_viewController = std::move(controller);
    }

protected:
    // Called after the bounds' size changed (subclasses that size content follow it).
    virtual void boundsSizeDidChange(CGSize oldSize) { (void)oldSize; }
    // Called after the bounds' origin changed (scroll views).
    virtual void boundsOriginDidChange() { }

private:
    void markLayoutPending();
    // layoutIfNeeded, or with `hiddenToo` false layoutShownIfNeeded.
    bool layOutPending(bool hiddenToo);
    void setBoundsInternal(CGRect bounds);
    void autoresizeSubviews(CGSize oldSize);
    void applyAutoresizing(CGSize oldSuperSize, CGSize newSuperSize);
    void detachFromSuperview(UIView* newSuperview);
    void moveToWindow(UIWindow* oldWindow, UIWindow* newWindow, bool before);
    void recordAnimation(const std::string& keyPath, const CAValue& from, const CAValue& to);
    UIWindow* windowRaw() const;

    CGPoint m_center;
    CGRect m_bounds;
    CGAffineTransform m_transform;
    double m_alpha = 1;
    bool m_hidden = false;
    UIColor m_backgroundColor;
    bool m_clipsToBounds = false;
    bool m_opaque = true;
    UIViewContentMode m_contentMode = UIViewContentMode::ScaleToFill;
    int m_tag = 0;
    bool m_userInteractionEnabled = true;
    bool m_exclusiveTouch = false;
    bool m_multipleTouchEnabled = false;
    unsigned m_autoresizingMask = UIViewAutoresizingNone;
    bool m_autoresizesSubviews = true;
    bool m_needsLayout = true;
    // This view or one below it needs layout.
    bool m_layoutPending = true;
    bool m_needsDisplay = true;
    mutable bool m_drawsOnlyBackground = false;

    std::weak_ptr<UIView> m_superview;
    std::vector<std::shared_ptr<UIView>> m_subviews;
    std::weak_ptr<UIViewController> m_viewController;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers;
    CALayer m_layer;

    friend class CALayer;
    friend class UIWindow;
};

// The drawing context views draw into during drawRect (set by the renderer).
gfx::GraphicsContext* UIGraphicsGetCurrentContext();
void UIGraphicsPushContext(gfx::GraphicsContext* context);
void UIGraphicsPopContext();
