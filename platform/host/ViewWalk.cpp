/*
 * Works out, for one view at a time, whether it shows, where it lies and how far its own drawing
 * goes. placeView lays the view out through layOutShown, then gathers its presentation state into
 * a ViewPlacement, whose toSuperview maps single points by the steps apply gives a drawing
 * context. ownReach takes its bounds from the caller, and no state is kept here between calls.
 */
#include "platform/host/ViewWalk.h"

#include "platform/foundation/RunLoop.h"
#include "platform/host/Renderer.h"
#include "platform/uikit/CALayer.h"
#include "platform/uikit/UIImage.h"

#include <algorithm>

namespace host {

CGPoint ViewPlacement::toSuperview(CGPoint p) const
{
    // The transform turns about the centre, so the point is first measured from there: with size
    // 100 × 40, centre (60, 30) and no turn or shift, (0, 0) becomes (-50, -20), then (10, 10).
    double x = p.x - bounds.size.width / 2 + (shift ? shift->x : 0);
    double y = p.y - bounds.size.height / 2 + (shift ? shift->y : 0);
    if (turned) {
        // Kept apart because the next line still needs the old x.
        const double tx = transform.a * x + transform.c * y + transform.tx;
        y = transform.b * x + transform.d * y + transform.ty;
        x = tx;
    }
    return {center.x + x, center.y + y};
}

void layOutShown(UIView& view)
{
    if (!view.layoutShownIfNeeded())
        return;
    // Held weakly: a view gone by then is skipped.
    RunLoop::main().post([weak = std::weak_ptr<UIView>(view.selfAs<UIView>())] {
        if (auto v = weak.lock())
            v->layoutIfNeeded();
    });
}

std::optional<ViewPlacement> placeView(UIView& view)
{
    if (view.isHidden())
        return std::nullopt;
    ViewPlacement placed;
    placed.alpha = view.presentationAlpha();
    if (placed.alpha < 0.01)
        return std::nullopt;
    // After the early returns, so undrawn views cost no layout here, and before geometry and
    // subviews are read, which layout may change.
    layOutShown(view);
    placed.bounds = view.presentationBounds();
    placed.center = view.presentationCenter();
    placed.transform = view.presentationTransform();
    placed.turned = !CGAffineTransformIsIdentity(placed.transform);
    placed.shift = Renderer::transitionShift(view, placed.bounds.size, placed.alpha);
    placed.group = placed.alpha < 1 && !view.subviews().empty();
    return placed;
}

Reach ownReach(UIView& view, const CGRect& bounds)
{
    const double w = bounds.size.width, h = bounds.size.height;
    Reach r{0, 0, w, h};
    if (!view.clipsToBounds() && !view.drawsOnlyBackground()) {
        const double spill = std::max(0.0, view.drawingReach());
        r = {-spill, -spill, w + spill, h + spill};
        if (auto picture = view.drawnPicture()) {
            // In bounds coordinates, so a scrolled origin is taken off: x 120 with origin 100
            // gives 20.
            const gfx::Rect& p = picture->second;
            r.x0 = std::min(r.x0, p.minX() - bounds.origin.x), r.y0 = std::min(r.y0, p.minY() - bounds.origin.y);
            r.x1 = std::max(r.x1, p.maxX() - bounds.origin.x), r.y1 = std::max(r.y1, p.maxY() - bounds.origin.y);
        }
    }
    const CALayer& layer = view.layer();
    if (layer.shadowOpacity() > 0 && !layer.shadowColor().isClear()) {
        // Applies to clipping views too. Radius 3 reaches 7: with offset height 2 and h 40, y runs
        // from -5 to 49.
        const double reach = 2 * std::max(0.0, layer.shadowRadius()) + 1;
        const CGSize off = layer.shadowOffset();
        r.x0 = std::min(r.x0, off.width - reach), r.y0 = std::min(r.y0, off.height - reach);
        r.x1 = std::max(r.x1, w + off.width + reach), r.y1 = std::max(r.y1, h + off.height + reach);
    }
    return r;
}

}  // namespace host
