#include "platform/host/Renderer.h"

#include "platform/foundation/Log.h"
#include "platform/gfx/PictureCache.h"
#include "platform/gfx/Text.h"
#include "platform/host/ViewWalk.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace host {

namespace {

gfx::Color toColor(const UIColor& c, double alpha = 1)
{
    return gfx::Color::rgb(c.red(), c.green(), c.blue(), c.alpha() * alpha);
}

// A pattern colour repeats its picture from the view's top-left corner.
void fillPattern(gfx::GraphicsContext& ctx, const UIImage& image, const gfx::Rect& r, double radius)
{
    gfx::Size tile = image.image().size();
    if (tile.width <= 0 || tile.height <= 0)
        return;
    ctx.save();
    ctx.clipToRoundedRect(r, radius);
    gfx::Rect visible = ctx.clipBounds();
    double startX = r.minX() + std::floor((std::max(visible.minX(), r.minX()) - r.minX()) / tile.width) * tile.width;
    double startY = r.minY() + std::floor((std::max(visible.minY(), r.minY()) - r.minY()) / tile.height) * tile.height;
    double endX = std::min(visible.maxX(), r.maxX()), endY = std::min(visible.maxY(), r.maxY());
    for (double y = startY; y < endY; y += tile.height) {
        for (double x = startX; x < endX; x += tile.width)
            ctx.drawImage(image.image(), gfx::Point{x, y});
    }
    ctx.restore();
}

void fillBackground(gfx::GraphicsContext& ctx, const UIColor& color, const gfx::Rect& r, double radius)
{
    if (color.patternImage())
        fillPattern(ctx, *color.patternImage(), r, radius);
    else if (radius > 0)
        ctx.fillRoundedRect(r, radius, toColor(color));
    else
        ctx.fillRect(r, toColor(color));
}

// Thin rounded bars along the right and bottom edges while the content moves, as the platform shows.
void drawScrollIndicators(UIScrollView& scroll, gfx::GraphicsContext& ctx, CGRect bounds)
{
    const gfx::Color colour = gfx::Color::white(0, 0.45);
    for (const gfx::Rect& bar : Renderer::scrollIndicators(scroll, bounds))
        ctx.fillRoundedRect(bar, Renderer::kIndicatorWidth / 2, colour);
}

// A view whose own background covers everything of its superview that can be seen: opaque,
// square, unturned and unmoved by a transition, its frame over the whole clip (`visible`, the
// clip's bounds, tells at once of most views that they are not).
bool hidesAllBeneath(UIView& view, gfx::GraphicsContext& ctx, const gfx::Rect& visible)
{
    if (view.isHidden() || view.presentationAlpha() < 1 || ctx.alpha() < 1 || view.layer().cornerRadius() > 0 ||
        !CGAffineTransformIsIdentity(view.presentationTransform()) || view.layer().activeTransition())
        return false;
    const UIColor background = view.presentationBackgroundColor();
    if (background.patternImage() || background.alpha() < 1)
        return false;
    const gfx::Rect frame = toGfx(view.presentationFrame());
    if (frame.minX() > visible.minX() || frame.minY() > visible.minY() || frame.maxX() < visible.maxX() ||
        frame.maxY() < visible.maxY())
        return false;
    return ctx.fillHidesAllBeneath(frame);
}

// Device pixels that drawing still to come must cover, and how many more views may be looked at
// to tell: a walk over a long list would cost more than the fill it saves.
struct Cover {
    static constexpr int kViewsLooked = 64;
    std::vector<gfx::PixelBox> left;
    int budget = kViewsLooked;
};

// Takes `covered` out of `left`.
void subtract(std::vector<gfx::PixelBox>& left, const gfx::PixelBox& covered)
{
    if (covered.isEmpty())
        return;
    std::vector<gfx::PixelBox> rest;
    for (const gfx::PixelBox& box : left) {
        const gfx::PixelBox common = box.intersection(covered);
        if (common.isEmpty()) {
            rest.push_back(box);
            continue;
        }
        // What lies above and below the common part, then beside it.
        if (box.y0 < common.y0)
            rest.push_back({box.x0, box.y0, box.x1, common.y0});
        if (common.y1 < box.y1)
            rest.push_back({box.x0, common.y1, box.x1, box.y1});
        if (box.x0 < common.x0)
            rest.push_back({box.x0, common.y0, common.x0, common.y1});
        if (common.x1 < box.x1)
            rest.push_back({common.x1, common.y0, box.x1, common.y1});
    }
    left.swap(rest);
}

bool touchesAny(const std::vector<gfx::PixelBox>& boxes, const gfx::PixelBox& box)
{
    return std::any_of(boxes.begin(), boxes.end(),
                       [&](const gfx::PixelBox& b) { return !b.intersection(box).isEmpty(); });
}

constexpr gfx::PixelBox kEverywhere{-1000000000, -1000000000, 1000000000, 1000000000};

// Set while a window's subviews beneath the views laid over them at the window's level (the tab
// strip over the screens) are drawn: the device pixels those views leave showing, in the context
// being drawn into (a snapshot of a view drawn meanwhile has nothing laid over it). What is drawn
// wholly outside them is painted over before the frame is done, so it is not drawn at all.
struct Showing {
    const gfx::GraphicsContext* ctx = nullptr;
    const std::vector<gfx::PixelBox>* boxes = nullptr;
};
thread_local Showing g_showing;

// The device pixels left showing in `ctx`, if views are laid over what is drawn there.
const std::vector<gfx::PixelBox>* showingIn(const gfx::GraphicsContext& ctx)
{
    return g_showing.ctx == &ctx ? g_showing.boxes : nullptr;
}

// Keeps of `boxes` only what lies within `within`.
void keepWithin(std::vector<gfx::PixelBox>& boxes, const std::vector<gfx::PixelBox>& within)
{
    std::vector<gfx::PixelBox> kept;
    for (const gfx::PixelBox& box : boxes)
        for (const gfx::PixelBox& w : within)
            if (const gfx::PixelBox common = box.intersection(w); !common.isEmpty())
                kept.push_back(common);
    boxes.swap(kept);
}

constexpr double kSpill = Renderer::kSpill;

// Whether everything `r` (the context's user space) reaches, widened by `margin` points, is
// painted over by the views laid over it (see g_showing).
bool paintedOver(gfx::GraphicsContext& ctx, const gfx::Rect& r, double margin = 0)
{
    const auto* showing = showingIn(ctx);
    if (!showing)
        return false;
    const auto at = ctx.placement();
    if (!at)
        return false;
    const gfx::Rect wide{{r.origin.x - margin, r.origin.y - margin},
                         {r.size.width + 2 * margin, r.size.height + 2 * margin}};
    return !touchesAny(*showing, at->pixelsOf(wide, true));
}

void takeCovered(UIView& view, gfx::DevicePlacement at, bool moving, gfx::PixelBox within, Cover& cover);

// Whether the view's own background is a plain opaque colour that fills its rect.
bool paintsOpaqueBackground(UIView& view)
{
    const UIColor background = view.presentationBackgroundColor();
    return view.layer().cornerRadius() <= 0 && !background.patternImage() && background.alpha() >= 1;
}

// Takes out of `cover` the device pixels that what `view` draws over its background (its picture
// and its subviews) paints in opaque colour, `at` being the view's frame (see takeCovered).
void takeCoveredByContent(UIView& view, gfx::DevicePlacement at, bool moving, gfx::PixelBox within, Cover& cover)
{
    const CGRect bounds = view.presentationBounds();
    at.translate(-bounds.origin.x, -bounds.origin.y);
    if (auto* scroll = dynamic_cast<UIScrollView*>(&view); scroll && scroll->isScrolling())
        moving = true;
    if (auto drawn = view.drawnPicture())
        subtract(cover.left, at.opaquePixelsOfImage(drawn->first, drawn->second, moving).intersection(within));
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend() && !cover.left.empty() && cover.budget > 0; ++it) {
        UIView& sub = **it;
        // As drawView skips them: a view that keeps to its frame and lies wholly elsewhere.
        const bool contained = sub.clipsToBounds() || sub.subviews().empty();
        if (sub.isHidden() || (contained && !touchesAny(cover.left, at.pixelsOf(toGfx(sub.presentationFrame()), true))))
            continue;
        takeCovered(sub, at, moving, within, cover);
    }
}

// Takes out of `cover` the device pixels that drawing `view`'s tree paints in opaque colour, as
// drawView would draw it at `at` (its superview's bounds coordinates), inside `within` (the clips
// of the views in between). Only what surely ends opaque counts: a view that is translucent,
// turned, in a transition or not laid out yet counts for nothing.
void takeCovered(UIView& view, gfx::DevicePlacement at, bool moving, gfx::PixelBox within, Cover& cover)
{
    if (cover.left.empty() || view.isHidden())
        return;
    // A view with nothing beneath it and no opaque colour of its own (a label, a clear spacer)
    // paints nothing opaque; it is passed over without using up the budget, which is for views
    // that may hide something. A list row holds several such labels over the one view that
    // hides the page under it, and spent on them the budget ran out half way down the list.
    if (view.subviews().empty() && !paintsOpaqueBackground(view) && !view.drawnPicture())
        return;
    if (--cover.budget < 0)
        return;
    if (view.presentationAlpha() < 1 || view.needsLayout() || view.layer().activeTransition() ||
        !CGAffineTransformIsIdentity(view.presentationTransform()))
        return;
    const CGRect bounds = view.presentationBounds();
    const CGPoint center = view.presentationCenter();
    const gfx::Rect local{{0, 0}, {bounds.size.width, bounds.size.height}};
    const double radius = view.layer().cornerRadius();
    // As drawView places the view.
    at.translate(center.x, center.y);
    at.translate(-bounds.size.width / 2, -bounds.size.height / 2);
    if (paintsOpaqueBackground(view))
        subtract(cover.left, at.pixelsOf(local).intersection(within));
    if (view.clipsToBounds())
        within = radius > 0 ? gfx::PixelBox{} : within.intersection(at.pixelsOf(local));
    if (!within.isEmpty() && !cover.left.empty())
        takeCoveredByContent(view, at, moving, within, cover);
}

// Set while a part of a frame is drawn: a part redraws a little of the screen under views that
// mostly stay (a banner sliding over the home tab), and looking for what hides a background there
// costs less than the fills it saves. A whole frame draws hundreds of views, most of them over
// nothing they could hide, and looking under each would cost more than their fills; it looks only
// under the few large ones (a window, a page), most of which a page or a list drawn over them hides.
thread_local bool g_drawingPart = false;
// A quarter of a 640 × 960 screen, in device pixels.
constexpr long long kLargeFillPixels = 640LL * 960 / 4;
// A sixteenth of it: a view laid over the screens as large as the tab strip.
constexpr long long kOverlayPixels = 640LL * 960 / 16;
std::atomic<std::uint64_t> g_backgroundsLeftOut{0};
std::atomic<std::uint64_t> g_backgroundsCut{0};

long long area(const gfx::PixelBox& box)
{
    return box.isEmpty() ? 0 : static_cast<long long>(box.x1 - box.x0) * (box.y1 - box.y0);
}

// Set while a part of a frame is drawn with the extents of the views' trees: the context drawn
// into (a snapshot drawn meanwhile has none), the part's device pixels, and where each tree draws.
struct PartExtents {
    const gfx::GraphicsContext* ctx = nullptr;
    const std::vector<gfx::PixelBox>* boxes = nullptr;
    const Renderer::TreeExtents* extents = nullptr;
};
thread_local PartExtents g_partExtents;

struct DrawingPart {
    DrawingPart() { g_drawingPart = true; }
    ~DrawingPart() { g_drawingPart = false; }
    DrawingPart(const DrawingPart&) = delete;
    DrawingPart& operator=(const DrawingPart&) = delete;
};

// The views laid over a window's screens: its topmost subviews (above `first`, the lowest one
// drawn) that are large, such as the tab strip. Returns the index of the lowest of them and leaves
// in `showing` the device pixels of the clip they do not paint over; 0 when there are none, or
// when they hide nothing.
std::size_t overlaysFrom(const std::vector<std::shared_ptr<UIView>>& subviews, std::size_t first,
                         gfx::GraphicsContext& ctx, std::vector<gfx::PixelBox>& showing)
{
    const auto at = ctx.placement();
    const auto clip = at ? ctx.wholePixelClip() : std::nullopt;
    if (!clip)
        return 0;
    // The lowest subview drawn lies beneath them all, whatever its size.
    while (first < subviews.size() && subviews[first]->isHidden())
        ++first;
    Cover cover;
    cover.left = *clip;
    std::size_t lowest = subviews.size();
    for (std::size_t i = subviews.size(); i > first + 1; --i) {
        UIView& sub = *subviews[i - 1];
        if (sub.isHidden())
            continue;
        if (area(at->pixelsOf(toGfx(sub.presentationFrame()))) < kOverlayPixels)
            break;
        cover.budget = Cover::kViewsLooked;
        takeCovered(sub, *at, ctx.moving(), kEverywhere, cover);
        lowest = i - 1;
    }
    if (lowest == subviews.size() || cover.left == *clip)
        return 0;
    showing = std::move(cover.left);
    return lowest;
}

// What of a background's pixels `fill` the views laid over the screens leave showing (see
// g_showing), when they paint over a quarter of it or more: a list row half under the tab strip.
std::optional<std::vector<gfx::PixelBox>> partShowing(const gfx::GraphicsContext& ctx, const gfx::PixelBox& fill)
{
    const auto* showing = showingIn(ctx);
    if (!showing)
        return std::nullopt;
    std::vector<gfx::PixelBox> part{fill};
    keepWithin(part, *showing);
    long long shown = 0;
    for (const gfx::PixelBox& box : part)
        shown += area(box);
    if (shown * 4 > area(fill) * 3)
        return std::nullopt;
    (part.empty() ? g_backgroundsLeftOut : g_backgroundsCut).fetch_add(1, std::memory_order_relaxed);
    return part;
}

// What of `view`'s background the clip lets show and what is drawn over it (a banner's pictures
// over the screens behind it, a page over its window) leaves showing, in whole device pixels:
// empty when all of it is hidden, so the fill can be left out, or the boxes the fill can be kept to,
// without changing a pixel. None when it was not worked out, or when so much shows that keeping
// the fill to it would save little: the whole background is filled then. `ctx` is at the view's
// frame.
std::optional<std::vector<gfx::PixelBox>> backgroundShowing(UIView& view, gfx::GraphicsContext& ctx,
                                                            const gfx::Rect& local, double radius)
{
    if (ctx.alpha() < 1 || (view.clipsToBounds() && radius > 0))
        return std::nullopt;
    const auto at = ctx.placement();
    if (!at)
        return std::nullopt;
    const gfx::PixelBox fill = at->pixelsOf(local, true);
    if ((view.subviews().empty() && !view.drawnPicture()) || (!g_drawingPart && area(fill) < kLargeFillPixels))
        return partShowing(ctx, fill);
    const auto clip = ctx.wholePixelClip();
    if (!clip)
        return std::nullopt;
    Cover cover;
    for (const gfx::PixelBox& box : *clip)
        if (const gfx::PixelBox shown = box.intersection(fill); !shown.isEmpty())
            cover.left.push_back(shown);
    if (cover.left.empty())
        return std::nullopt;
    auto areaOf = [](const std::vector<gfx::PixelBox>& boxes) {
        long long total = 0;
        for (const gfx::PixelBox& box : boxes)
            total += area(box);
        return total;
    };
    // What the clip lets show, not the whole background: in a part of a frame the clip already
    // keeps the fill small, and only what the content hides of that is saved.
    const long long shown = areaOf(cover.left);
    // Nor what the views laid over the screens will paint over.
    if (const auto* showing = showingIn(ctx))
        keepWithin(cover.left, *showing);
    takeCoveredByContent(view, *at, ctx.moving(), view.clipsToBounds() ? at->pixelsOf(local) : kEverywhere, cover);
    // A quarter saved is worth a clip; less is not.
    if (areaOf(cover.left) * 4 > shown * 3)
        return std::nullopt;
    if (cover.left.empty())
        g_backgroundsLeftOut.fetch_add(1, std::memory_order_relaxed);
    else
        g_backgroundsCut.fetch_add(1, std::memory_order_relaxed);
    return std::move(cover.left);
}

// The bounds (x0, y0, x1, y1) of what drawing `view`'s tree may touch, in the view's own space
// (its frame's top-left at 0, 0): its own drawing as far as it may reach past its frame (a label's
// line, a picture placed outside, a shadow; as RetainedFrame judges it), and unless it clips, its
// shown subviews' trees, placed as the walk places them. Laid out first, top down, as drawing
// would lay it out.
Reach treeReach(UIView& view)
{
    layOutShown(view);
    const CGRect bounds = view.presentationBounds();
    Reach r = ownReach(view, bounds);
    if (!view.clipsToBounds()) {
        // Copied: a layout must not change the walk under it.
        const auto subviews = view.subviews();
        for (auto& sub : subviews) {
            const auto placed = placeView(*sub);
            if (!placed)
                continue;
            const Reach inner = treeReach(*sub);
            for (const CGPoint corner :
                 {placed->toSuperview({inner.x0, inner.y0}), placed->toSuperview({inner.x1, inner.y0}),
                  placed->toSuperview({inner.x0, inner.y1}), placed->toSuperview({inner.x1, inner.y1})}) {
                const double x = corner.x - bounds.origin.x, y = corner.y - bounds.origin.y;
                r.x0 = std::min(r.x0, x), r.y0 = std::min(r.y0, y);
                r.x1 = std::max(r.x1, x), r.y1 = std::max(r.y1, y);
            }
        }
    }
    return r;
}

// Keeps what is drawn from here on to the device pixels `view`'s tree may touch (ctx at the
// view's frame), for a transparency layer: cairo makes a layer as large as the clip, and fills
// and composites all of it, so that a small overlay fading over the screen would cost a layer of
// the whole screen every frame. Nothing is clipped where the context is turned: a clip there
// would smooth its own edges.
void clipToTreeReach(UIView& view, gfx::GraphicsContext& ctx)
{
    const auto at = ctx.placement();
    if (!at)
        return;
    const Reach r = treeReach(view);
    gfx::PixelBox box = at->pixelsOf({{r.x0, r.y0}, {r.x1 - r.x0, r.y1 - r.y0}}, true);
    // A pixel more on each side, for the smoothing of edges.
    box = {box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1};
    ctx.clipToPixels({box});
}

// Whether the lowest window shown paints every pixel of the context's clip first, so that what the
// frame held there need not be cleared.
bool bottomWindowHidesAll(gfx::GraphicsContext& ctx)
{
    for (auto& window : UIApplication::sharedApplication()->windows())
        if (!window->isHidden())
            return hidesAllBeneath(*window, ctx, ctx.clipBounds());
    return false;
}

}  // namespace

void Renderer::drawFrame(gfx::BitmapContext& frame)
{
    frame.restart();
    if (!bottomWindowHidesAll(frame.context()))
        frame.clear();
    drawScreen(frame.context());
    gfx::PictureCache::wholeScreenDrawn();
    // A character no font has is drawn as a box: said once, as a warning, so that a walk through
    // the screens (the tours) fails on it. The text itself is not logged: it may be private.
    static bool told = false;
    if (!told && gfx::missingGlyphsDrawn() > 0) {
        told = true;
        logging::warning("a drawn text holds characters that no font has: they show as boxes");
    }
}

void Renderer::drawFrame(gfx::BitmapContext& frame, CGRect area)
{
    if (CGRectIsNull(area) || CGRectIsEmpty(area))
        return;
    const double scale = frame.scale();
    const gfx::PixelBox box{int(std::floor(CGRectGetMinX(area) * scale)), int(std::floor(CGRectGetMinY(area) * scale)),
                            int(std::ceil(CGRectGetMaxX(area) * scale)), int(std::ceil(CGRectGetMaxY(area) * scale))};
    if (!box.isEmpty())
        drawParts(frame, {box});
}

void Renderer::drawParts(gfx::BitmapContext& frame, const std::vector<gfx::PixelBox>& boxes, const TreeExtents* extents)
{
    if (boxes.empty())
        return;
    gfx::GraphicsContext& ctx = frame.context();
    ctx.save();
    ctx.clipToPixels(boxes);
    if (!bottomWindowHidesAll(ctx)) {
        const double scale = frame.scale();
        for (const gfx::PixelBox& box : boxes)
            frame.clear({{box.x0 / scale, box.y0 / scale}, {(box.x1 - box.x0) / scale, (box.y1 - box.y0) / scale}});
    }
    {
        DrawingPart part;
        const PartExtents outer = g_partExtents;
        g_partExtents = {&ctx, &boxes, extents};
        drawScreen(ctx);
        g_partExtents = outer;
    }
    ctx.restore();
}

namespace {

// Where `view`'s tree draws, in its bounds coordinates; none where a turned view makes that hard
// to tell.
std::optional<CGRect> drawnExtent(const UIView& view)
{
    CGRect extent = view.bounds();
    if (view.clipsToBounds())
        return extent;
    for (auto& sub : view.subviews()) {
        if (sub->isHidden())
            continue;
        if (!CGAffineTransformIsIdentity(sub->transform()))
            return std::nullopt;
        auto inner = drawnExtent(*sub);
        if (!inner)
            return std::nullopt;
        const CGRect frame = sub->frame(), bounds = sub->bounds();
        extent = CGRectUnion(extent,
                             CGRectOffset(*inner, frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y));
    }
    return extent;
}

// Adds to `area` what the animations of `view`'s tree change; false when that cannot be told.
bool addAnimatedArea(UIView& view, CGRect& area)
{
    if (view.isHidden())
        return true;
    const CALayer& layer = view.layer();
    if (layer.isAnimating()) {
        if (!CGAffineTransformIsIdentity(view.transform()) ||
            !CGAffineTransformIsIdentity(view.presentationTransform()))
            return false;
        auto extent = drawnExtent(view);
        if (!extent)
            return false;
        // The tree where the model puts it and where the animation shows it now.
        const CGRect frame = view.frame(), bounds = view.bounds();
        const CGRect shownFrame = view.presentationFrame(), shownBounds = view.presentationBounds();
        CGRect moved =
            CGRectUnion(CGRectOffset(*extent, frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y),
                        CGRectOffset(*extent, shownFrame.origin.x - shownBounds.origin.x,
                                     shownFrame.origin.y - shownBounds.origin.y));
        // A shadow reaches past the frame by its blur and offset.
        if (layer.shadowOpacity() > 0) {
            const double reach = 2 * std::max(0.0, layer.shadowRadius()) + 1;
            moved = CGRectUnion(moved,
                                CGRectOffset(CGRectInset(moved, -reach, -reach), layer.shadowOffset().width,
                                             layer.shadowOffset().height));
        }
        auto super = view.superview();
        CGRect onScreen = super ? super->convertRect_toView(moved, nullptr) : moved;
        if (auto window = view.window())
            onScreen = CGRectOffset(onScreen, window->frame().origin.x, window->frame().origin.y);
        area = CGRectUnion(area, onScreen);
        // Everything below is drawn within it.
        return true;
    }
    for (auto& sub : view.subviews())
        if (!addAnimatedArea(*sub, area))
            return false;
    return true;
}

}  // namespace

std::uint64_t Renderer::backgroundsLeftOut() { return g_backgroundsLeftOut.load(std::memory_order_relaxed); }
std::uint64_t Renderer::backgroundsCut() { return g_backgroundsCut.load(std::memory_order_relaxed); }

std::optional<CGRect> Renderer::animatedArea()
{
    CGRect area = CGRectNull;
    for (auto& window : UIApplication::sharedApplication()->windows()) {
        if (!window->isHidden() && !addAnimatedArea(*window, area))
            return std::nullopt;
    }
    return area;
}

std::optional<CGRect> Renderer::areaOf(const std::vector<std::weak_ptr<UIView>>& views)
{
    CGRect area = CGRectNull;
    for (const auto& weak : views) {
        auto view = weak.lock();
        if (!view)
            continue;
        auto window = view->window();
        if (!window)
            continue;
        bool shown = true;
        for (std::shared_ptr<UIView> v = view; v; v = v->superview()) {
            if (v->isHidden()) {
                shown = false;
                break;
            }
            if (!CGAffineTransformIsIdentity(v->transform()) ||
                !CGAffineTransformIsIdentity(v->presentationTransform()))
                return std::nullopt;
        }
        if (!shown)
            continue;
        auto extent = drawnExtent(*view);
        if (!extent)
            return std::nullopt;
        const CGRect frame = view->frame(), bounds = view->bounds();
        const CGRect inSuper =
            CGRectOffset(*extent, frame.origin.x - bounds.origin.x, frame.origin.y - bounds.origin.y);
        auto super = view->superview();
        CGRect onScreen = super ? super->convertRect_toView(inSuper, nullptr) : inSuper;
        onScreen = CGRectOffset(onScreen, window->frame().origin.x, window->frame().origin.y);
        area = CGRectUnion(area, onScreen);
    }
    return area;
}

std::optional<CGPoint> Renderer::transitionShift(const UIView& view, CGSize size, double& alpha)
{
    // A transition shows the new content arriving: sliding in from its side (push, move-in) or
    // fading in; the old content is already gone from the model, so a reveal shows the new content
    // at rest.
    auto state = view.layer().activeTransition();
    if (!state)
        return std::nullopt;
    const auto& t = *state->transition;
    const double rest = 1 - std::clamp(state->progress, 0.0, 1.0);
    if (t.type() == kCATransitionFade) {
        alpha *= 1 - rest;
        return std::nullopt;
    }
    if (t.type() != kCATransitionPush && t.type() != kCATransitionMoveIn)
        return std::nullopt;
    const std::string& side = t.subtype();
    if (side == kCATransitionFromLeft)
        return CGPoint{-rest * size.width, 0};
    if (side == kCATransitionFromTop)
        return CGPoint{0, -rest * size.height};
    if (side == kCATransitionFromBottom)
        return CGPoint{0, rest * size.height};
    return CGPoint{rest * size.width, 0};
}

std::vector<gfx::Rect> Renderer::scrollIndicators(const UIScrollView& scroll, CGRect bounds)
{
    std::vector<gfx::Rect> bars;
    if (!scroll.isDragging() && !scroll.isDecelerating())
        return bars;
    const double w = kIndicatorWidth, inset = 2;
    CGSize content = scroll.contentSize();
    CGPoint minOffset = scroll.minimumContentOffset();
    if (scroll.showsVerticalScrollIndicator() && content.height > bounds.size.height && bounds.size.height > 0) {
        double track = bounds.size.height - 2 * inset;
        double length = std::max(7.0, track * bounds.size.height / content.height);
        double span = content.height - bounds.size.height;
        double fraction = span > 0 ? (bounds.origin.y - minOffset.y) / span : 0;
        double y = inset + std::clamp(fraction, 0.0, 1.0) * (track - length);
        bars.push_back({{bounds.origin.x + bounds.size.width - w - inset, bounds.origin.y + y}, {w, length}});
    }
    if (scroll.showsHorizontalScrollIndicator() && content.width > bounds.size.width && bounds.size.width > 0) {
        double track = bounds.size.width - 2 * inset;
        double length = std::max(7.0, track * bounds.size.width / content.width);
        double span = content.width - bounds.size.width;
        double fraction = span > 0 ? (bounds.origin.x - minOffset.x) / span : 0;
        double x = inset + std::clamp(fraction, 0.0, 1.0) * (track - length);
        bars.push_back({{bounds.origin.x + x, bounds.origin.y + bounds.size.height - w - inset}, {length, w}});
    }
    return bars;
}

void Renderer::drawScreen(gfx::GraphicsContext& ctx)
{
    for (auto& window : UIApplication::sharedApplication()->windows()) {
        if (!window->isHidden())
            drawWindow(*window, ctx);
    }
}

void Renderer::drawWindow(UIWindow& window, gfx::GraphicsContext& ctx)
{
    layOutShown(window);
    drawView(window, ctx);
}

namespace {

// Moves the context along a view's placement (ViewPlacement::apply).
struct ContextMove {
    gfx::GraphicsContext& ctx;
    void translate(double x, double y) { ctx.translate(x, y); }
    void concat(const CGAffineTransform& t) { ctx.concatTransform({t.a, t.b, t.c, t.d, t.tx, t.ty}); }
};

// Draws the views the walk finds into `ctx`, each in its superview's bounds coordinates.
struct TreeDrawer {
    gfx::GraphicsContext& ctx;

    struct Level {
        gfx::Rect local;  // the view's frame in its own space
        double radius = 0;  // its corner radius
        bool group = false;  // drawn in a transparency layer
        UIScrollView* scroll = nullptr;
        gfx::Rect visible;  // the clip's bounds, for its subviews
        std::vector<gfx::PixelBox> showing;  // what the views laid over a window's screens leave showing
        std::size_t overlays = 0;  // the subviews beneath those views end here
        Showing outer;  // g_showing as it was before a subview was drawn
    };

    bool enter(UIView& view, const ViewPlacement& placed, Level*, Level& level)
    {
        const CGRect bounds = placed.bounds;
        level.local = {{0, 0}, {bounds.size.width, bounds.size.height}};
        const gfx::Rect& local = level.local;
        const CALayer& layer = view.layer();

        ctx.save();
        ContextMove move{ctx};
        placed.apply(move);
        // Content sliding in is moving content.
        if (placed.shift)
            ctx.setMoving(true);

        const bool shadowed = layer.shadowOpacity() > 0 && !layer.shadowColor().isClear();
        // Wholly beneath the views laid over the screens: a view that keeps its tree to its bounds
        // is not drawn, and neither is any view's own background.
        const bool overlaid = !shadowed && paintedOver(ctx, local);
        if (overlaid && view.clipsToBounds()) {
            ctx.restore();
            return false;
        }

        // A view with subviews fades as one picture; a single view can simply draw fainter.
        level.group = placed.group;
        if (level.group) {
            clipToTreeReach(view, ctx);
            ctx.beginTransparencyLayer(placed.alpha);
        } else if (placed.alpha < 1)
            ctx.setAlpha(ctx.alpha() * placed.alpha);

        level.radius = std::max(0.0, layer.cornerRadius());
        const double radius = level.radius;
        const UIColor background = view.presentationBackgroundColor();
        if (overlaid) {
            if (!background.isClear())
                g_backgroundsLeftOut.fetch_add(1, std::memory_order_relaxed);
        } else if (!background.isClear()) {
            if (shadowed) {
                CGSize offset = layer.shadowOffset();
                ctx.setShadow({{offset.width, offset.height},
                               layer.shadowRadius(),
                               toColor(layer.shadowColor(), layer.shadowOpacity())});
                fillBackground(ctx, background, local, radius);
                ctx.clearShadow();
            } else if (auto showing = backgroundShowing(view, ctx, local, radius); !showing) {
                fillBackground(ctx, background, local, radius);
            } else if (!showing->empty()) {
                ctx.save();
                ctx.clipToPixels(*showing);
                fillBackground(ctx, background, local, radius);
                ctx.restore();
            }
        }
        if (view.clipsToBounds()) {
            if (radius > 0)
                ctx.clipToRoundedRect(local, radius);
            else
                ctx.clipToRect(local);
        }

        // Content and subviews live in bounds coordinates (a scroll view's offset moves them).
        ctx.save();
        ctx.translate(-bounds.origin.x, -bounds.origin.y);
        level.scroll = dynamic_cast<UIScrollView*>(&view);
        if (level.scroll && level.scroll->isScrolling())
            ctx.setMoving(true);
        // Its own drawing, unless that too is painted over, as far as it may reach past the bounds.
        if (!overlaid || !paintedOver(ctx, toGfx(bounds), kSpill)) {
            UIGraphicsPushContext(&ctx);
            view.drawRect(bounds);
            UIGraphicsPopContext();
        }
        view.clearNeedsDisplay();
        return true;
    }

    void startSubviews(Level& level) { level.visible = ctx.clipBounds(); }
    bool hidesAll(UIView& sub, const Level& level) { return hidesAllBeneath(sub, ctx, level.visible); }
    bool outside(UIView& sub, const Level& level) { return !level.visible.intersects(toGfx(sub.presentationFrame())); }

    // A window's subviews beneath those laid over them are drawn knowing what those hide.
    void subviewsFrom(UIView& view, const std::vector<std::shared_ptr<UIView>>& subviews, std::size_t first,
                      Level& level)
    {
        if (dynamic_cast<UIWindow*>(&view))
            level.overlays = overlaysFrom(subviews, first, ctx, level.showing);
    }

    bool enterSubview(UIView& sub, std::size_t index, Level& level)
    {
        // One that does not clip, in a part of a frame, by where the walk before found its tree.
        const bool contained = sub.clipsToBounds() || sub.subviews().empty();
        if (!contained && g_partExtents.extents && g_partExtents.ctx == &ctx) {
            const auto extent = g_partExtents.extents->extentOf(sub);
            if (extent && !touchesAny(*g_partExtents.boxes, *extent))
                return false;
        }
        level.outer = g_showing;
        if (index < level.overlays)
            g_showing = {&ctx, &level.showing};
        return true;
    }
    void leaveSubview(Level& level) { g_showing = level.outer; }

    void leave(UIView& view, const ViewPlacement& placed, Level& level)
    {
        if (level.scroll)
            drawScrollIndicators(*level.scroll, ctx, placed.bounds);
        ctx.restore();

        // The border lies over the content and subviews, inside the edge.
        const CALayer& layer = view.layer();
        const gfx::Rect& local = level.local;
        if (layer.borderWidth() > 0 && !layer.borderColor().isClear()) {
            double width = std::max(layer.borderWidth(), 1 / ctx.pixelScale());
            gfx::Rect inner{{width / 2, width / 2}, {local.size.width - width, local.size.height - width}};
            if (!inner.isEmpty()) {
                if (level.radius > 0)
                    ctx.strokeRoundedRect(inner, std::max(0.0, level.radius - width / 2), toColor(layer.borderColor()),
                                          width);
                else
                    ctx.strokeRect(inner, toColor(layer.borderColor()), width);
            }
        }

        if (level.group)
            ctx.endTransparencyLayer();
        ctx.restore();
    }
};

}  // namespace

void Renderer::drawView(UIView& view, gfx::GraphicsContext& ctx)
{
    TreeDrawer drawer{ctx};
    walkView(view, drawer);
}

}  // namespace host
