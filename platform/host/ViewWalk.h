#pragma once
// The one walk down a tree of views that both the renderer and the kept frame (RetainedFrame)
// take: which views are drawn, in which order, where each lies in its superview's space, and how
// far its own drawing reaches. The renderer draws what the walk finds; the kept frame notes what
// each view would draw, so that only what changed is drawn again. Each brings its own view of the
// clip: the drawing context's, or whole device pixels.

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIView.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

namespace host {

// A view about to be drawn, and where: its own space (its frame's top-left at 0, 0) in its
// superview's bounds coordinates.
struct ViewPlacement {
    CGRect bounds{};  // presentation bounds: its size, and where its content starts
    CGPoint center{};  // presentation centre, in its superview's bounds coordinates
    CGAffineTransform transform{};  // presentation transform
    bool turned = false;  // the transform is not the identity
    std::optional<CGPoint> shift;  // a transition sliding its content in (drawn as moving content)
    double alpha = 1;  // presentation alpha, fainter while a fading transition runs
    bool group = false;  // fades with its subviews as one picture

    // Moves `to` (with translate(x, y) and concat(transform)) from the superview's bounds
    // coordinates into the view's own space: to its centre, turned, back by half its size, and
    // along a transition's slide.
    template <class To> void apply(To& to) const
    {
        to.translate(center.x, center.y);
        if (turned)
            to.concat(transform);
        to.translate(-bounds.size.width / 2, -bounds.size.height / 2);
        if (shift)
            to.translate(shift->x, shift->y);
    }
    // A point of the view's own space in its superview's bounds coordinates.
    CGPoint toSuperview(CGPoint p) const;
};

// Lays `view` out and tells where it is drawn; none when it is not drawn at all (hidden, or all
// but transparent).
std::optional<ViewPlacement> placeView(UIView& view);

// Lays out what `view` shows before it is drawn (UIView::layoutShownIfNeeded). What its hidden
// views have to lay out (a tab behind the one in front, given its menus) is done on the loop's
// next turn: it changes nothing drawn, and the frame no longer waits for it.
void layOutShown(UIView& view);

// The bounds (x0, y0, x1, y1), in the view's own space, of what its own drawing may touch: its
// frame, a label's line standing out past it, a picture placed outside it, a shadow.
struct Reach {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
Reach ownReach(UIView& view, const CGRect& bounds);

// Walks the tree of `view` with `walker`, which says how each view is drawn:
//
//   struct Level;  what the walker carries from a view to its subviews
//   // `view` is drawn at `placed`, its superview's level being `above` (the one the walk was
//   // given for the view it starts from): readies `level`; false when nothing more of the view
//   // is drawn.
//   bool enter(UIView& view, const ViewPlacement& placed, Level* above, Level& level);
//   // Before the subviews are looked at (only for a view that has some).
//   void startSubviews(Level& level);
//   // Whether `sub` hides everything its siblings beneath it could show: those are not drawn.
//   bool hidesAll(UIView& sub, const Level& level);
//   // Whether `sub`, which keeps its drawing to its frame, lies wholly outside the clip.
//   bool outside(UIView& sub, const Level& level);
//   // The subviews of `view` drawn start from `first`.
//   void subviewsFrom(UIView& view, const std::vector<std::shared_ptr<UIView>>& subviews, std::size_t first, Level&
//   level);
//   // `sub`, at `index`, is about to be walked: false passes it over.
//   bool enterSubview(UIView& sub, std::size_t index, Level& level);
//   void leaveSubview(Level& level);
//   // The view's subviews are drawn.
//   void leave(UIView& view, const ViewPlacement& placed, Level& level);
//
// Subviews are drawn back to front, on a copy of the list: a drawRect or layout must not change
// the walk under it. Hidden ones are passed over, and so are those that keep their drawing to
// their frame and lie outside the clip (one that does not clip may have subviews anywhere, even
// when it has no size).
template <class Walker> void walkView(UIView& view, Walker& walker, typename Walker::Level* above = nullptr)
{
    const auto placed = placeView(view);
    if (!placed)
        return;
    typename Walker::Level level;
    if (!walker.enter(view, *placed, above, level))
        return;
    if (!view.subviews().empty()) {
        walker.startSubviews(level);
        const auto subviews = view.subviews();
        // Siblings lying wholly beneath an opaque one are not drawn at all (the screens under the
        // launch cover).
        std::size_t first = subviews.size();
        while (first > 0 && !walker.hidesAll(*subviews[first - 1], level))
            --first;
        if (first > 0)
            --first;
        walker.subviewsFrom(view, subviews, first, level);
        for (std::size_t i = first; i < subviews.size(); ++i) {
            UIView& sub = *subviews[i];
            if (sub.isHidden())
                continue;
            const bool contained = sub.clipsToBounds() || sub.subviews().empty();
            if (contained && walker.outside(sub, level))
                continue;
            if (!walker.enterSubview(sub, i, level))
                continue;
            walkView(sub, walker, &level);
            walker.leaveSubview(level);
        }
    }
    walker.leave(view, *placed, level);
}

}  // namespace host
