#include "platform/host/RetainedFrame.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/Renderer.h"
#include "platform/host/ViewWalk.h"
#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace host {

using gfx::PixelBox;

namespace {

// Device placement of a view's coordinates: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Placement {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Placement translated(double x, double y) const { return {a, b, c, d, tx + a * x + c * y, ty + b * x + d * y}; }
    Placement concat(const CGAffineTransform& t) const
    {
        return {a * t.a + c * t.b, b * t.a + d * t.b,        a * t.c + c * t.d,
                b * t.c + d * t.d, a * t.tx + c * t.ty + tx, b * t.tx + d * t.ty + ty};
    }
    // Only scaled and moved, not turned or flipped: what moves by whole pixels stays whole.
    bool upright() const { return b == 0 && c == 0 && a > 0 && d > 0; }

    // The device rect `r` covers, as real numbers.
    void bounds(double x0, double y0, double x1, double y1, double out[4]) const
    {
        const double xs[4] = {a * x0 + c * y0 + tx, a * x1 + c * y0 + tx, a * x0 + c * y1 + tx, a * x1 + c * y1 + tx};
        const double ys[4] = {b * x0 + d * y0 + ty, b * x1 + d * y0 + ty, b * x0 + d * y1 + ty, b * x1 + d * y1 + ty};
        out[0] = *std::min_element(xs, xs + 4);
        out[1] = *std::min_element(ys, ys + 4);
        out[2] = *std::max_element(xs, xs + 4);
        out[3] = *std::max_element(ys, ys + 4);
    }
    // Every device pixel drawing inside the rect may touch: widened by a pixel for the smoothing
    // of edges, unless the rect lies upright on whole pixels, where nothing drawn inside it smooths
    // a pixel outside. (Widened, the navigation bar and the tab strip over a list reached a row
    // into it, and every frame of a moving list drew both bars' trees again for that row.)
    PixelBox touched(double x0, double y0, double x1, double y1) const
    {
        if (upright())
            if (auto box = whole(x0, y0, x1, y1))
                return *box;
        return near(x0, y0, x1, y1);
    }
    // The same, widened by a pixel whatever the rect.
    PixelBox near(double x0, double y0, double x1, double y1) const
    {
        double r[4];
        bounds(x0, y0, x1, y1, r);
        return {int(std::floor(r[0])) - 1, int(std::floor(r[1])) - 1, int(std::ceil(r[2])) + 1,
                int(std::ceil(r[3])) + 1};
    }
    // The device pixels the rect covers whole, when it lies on whole pixels; none otherwise.
    std::optional<PixelBox> whole(double x0, double y0, double x1, double y1) const
    {
        double r[4];
        bounds(x0, y0, x1, y1, r);
        PixelBox box;
        int* sides[4] = {&box.x0, &box.y0, &box.x1, &box.y1};
        for (int i = 0; i < 4; ++i) {
            const double rounded = std::round(r[i]);
            if (std::fabs(rounded - r[i]) > 1e-6)
                return std::nullopt;
            *sides[i] = int(rounded);
        }
        return box;
    }
};

PixelBox shifted(const PixelBox& box, int dx, int dy) { return {box.x0 + dx, box.y0 + dy, box.x1 + dx, box.y1 + dy}; }

PixelBox unite(const PixelBox& a, const PixelBox& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

long long areaOf(const PixelBox& box) { return box.isEmpty() ? 0 : (long long)(box.x1 - box.x0) * (box.y1 - box.y0); }

constexpr PixelBox kNowhere{0, 0, 0, 0};

bool checkFrames()
{
    static const bool check = [] {
        const char* value = std::getenv("TRADEPORTAL_CHECK_FRAMES");
        return value && *value && std::strcmp(value, "0") != 0;
    }();
    return check;
}

// What the walk carries from a view to its subviews.
struct Inherited {
    Placement at;  // the superview's bounds coordinates on the device
    PixelBox clip;  // device pixels the clips of the views above let drawing touch
    std::optional<PixelBox> wholeClip;  // the pixels they let show whole, where all lie on whole pixels
    std::uint64_t look = 0;  // what the views above change of a subview's pixels (alpha, moving)
    std::uint64_t path = 0;  // the views above, by address
    double alpha = 1;  // the context's alpha
    bool moving = false;  // content drawn as moving (GraphicsContext::setMoving)
    bool plain = true;  // no fading, rounded clip or border above: moved pixels stay right
};

}  // namespace

// What a view drew in a frame.
struct Drawn {
    const UIView* view = nullptr;
    const UIView* parent = nullptr;
    int parentIndex = -1;  // its superview's place in the frame's list
    std::uint64_t path = 0;  // its superviews, by address
    std::uint64_t look = 0;  // everything about its own drawing but its place and scroll offset
    CGPoint origin{};  // its bounds' origin (a scroll view's offset)
    long long posX = 0, posY = 0;  // where its origin lies on the device, in 1/4096 pixels
    PixelBox reach;  // every pixel its own drawing may touch, unclipped
    PixelBox clip;  // what the views above let it touch
    PixelBox box;  // reach within clip
    PixelBox extent;  // box with its subviews' extents and its scroll bars
    PixelBox bars;  // a scroll view's indicators
    std::optional<PixelBox> shown;  // a scroll view: the device pixels its opaque background shows whole
    int rank = 0;  // among its superview's subviews drawn
    int order = 0, end = 0;  // where it and its subviews come in the drawing order
    bool unknown = false;  // draws what cannot be told: drawn again each frame
    bool onlyBackground = false;  // its class is known to draw nothing of its own (beside its background)
    // Of what it draws itself: nothing at all, or one opaque colour over these whole pixels.
    bool nothing = false;
    std::optional<PixelBox> solid;
    // Whole pixels its own drawing paints opaque whatever lies beneath (a background, a picture).
    PixelBox cover;
};

struct Frame {
    std::vector<Drawn> drawn;
    // The views drawn, by address, sorted once the walk is done.
    std::vector<std::pair<const UIView*, int>> index;
    void clear()
    {
        drawn.clear();
        index.clear();
    }
};

// Content moved as pixels: the scroll view's place in the drawing order, the device pixels moved
// within, and how far.
struct Move {
    int scroll = 0;
    PixelBox seen;  // what the scroll view shows that the views laid over it leave showing
    PixelBox area;  // of that, what moves
    int dx = 0, dy = 0;
};

struct RetainedFrame::Impl : Renderer::TreeExtents {
    Frame before, now;
    bool known = false;
    int width = 0, height = 0;
    double scale = 2;
    std::vector<PixelBox> drawn;
    PixelBox movedArea;
    // Drawn into by others since the last draw (drawnElsewhere).
    std::vector<PixelBox> elsewhere;
    Counts counts;

    void walk();
    std::optional<PixelBox> extentOf(const UIView& view) const override
    {
        auto it = std::lower_bound(now.index.begin(), now.index.end(), std::pair<const UIView*, int>(&view, -1));
        if (it == now.index.end() || it->first != &view)
            return std::nullopt;
        return now.drawn[std::size_t(it->second)].extent;
    }
    struct Noter;
    std::vector<PixelBox> damage(std::optional<Move>& moved);
    void check(gfx::BitmapContext& frame);
    std::optional<PixelBox> uniformBeneath(const Drawn& scroll, PixelBox shown) const;
    PixelBox leftShowing(const Drawn& scroll) const;
};

// Where what is drawn beneath a scroll view, within what its content shows, is one opaque colour,
// as a rectangle: moved pixels of its content then land on what would be drawn there anyway.
// Something else beneath it near an edge (a label of the next page, a pixel away) is left out
// of the rectangle; none when too little is left.
std::optional<PixelBox> RetainedFrame::Impl::uniformBeneath(const Drawn& scroll, PixelBox shown) const
{
    const long long least = areaOf(shown) / 2;
    if (scroll.solid && scroll.solid->intersection(shown) == shown)
        return shown;
    if (!scroll.nothing)
        return std::nullopt;
    for (int i = scroll.order - 1; i >= 0; --i) {
        const Drawn& e = now.drawn[i];
        const PixelBox under = e.box.intersection(shown);
        if (under.isEmpty())
            continue;
        if (e.solid && e.solid->intersection(shown) == shown)
            return shown;
        // Views that enclose the scroll view come first; those that draw nothing are passed.
        if (e.end > scroll.order && e.nothing)
            continue;
        // The largest part left beside it.
        const PixelBox sides[4] = {{under.x1, shown.y0, shown.x1, shown.y1},
                                   {shown.x0, shown.y0, under.x0, shown.y1},
                                   {shown.x0, under.y1, shown.x1, shown.y1},
                                   {shown.x0, shown.y0, shown.x1, under.y0}};
        const PixelBox* best = std::max_element(
            sides, sides + 4, [](const PixelBox& x, const PixelBox& y) { return areaOf(x) < areaOf(y); });
        if (areaOf(*best) < least)
            return std::nullopt;
        shown = *best;
    }
    return std::nullopt;
}

// What of a scroll view's content the views laid over it leave showing: a bar along an edge that
// paints all of its width opaque (the tab strip) shows itself whatever the content beneath does.
PixelBox RetainedFrame::Impl::leftShowing(const Drawn& scroll) const
{
    PixelBox seen = *scroll.shown;
    for (std::size_t i = std::size_t(scroll.end); i < now.drawn.size(); ++i) {
        const PixelBox c = now.drawn[i].cover.intersection(seen);
        if (c.isEmpty())
            continue;
        if (c.x0 <= seen.x0 && c.x1 >= seen.x1) {
            if (c.y1 >= seen.y1)
                seen.y1 = c.y0;
            else if (c.y0 <= seen.y0)
                seen.y0 = c.y1;
        } else if (c.y0 <= seen.y0 && c.y1 >= seen.y1) {
            if (c.x1 >= seen.x1)
                seen.x1 = c.x0;
            else if (c.x0 <= seen.x0)
                seen.x0 = c.x1;
        }
    }
    return seen;
}

namespace {

// Moves a device placement along a view's placement (ViewPlacement::apply).
struct PlacementMove {
    Placement& at;
    void translate(double x, double y) { at = at.translated(x, y); }
    void concat(const CGAffineTransform& t) { at = at.concat(t); }
};

}  // namespace

// Notes what each view the walk finds would draw, where, and within which clip, in `frame`.
struct RetainedFrame::Impl::Noter {
    Frame& frame;

    struct Level {
        Inherited inner;  // what the view passes on to its subviews
        const UIView* view = nullptr;
        int index = -1;  // its place in the frame's list
        int subRank = 0;  // subviews walked so far
        UIScrollView* scroll = nullptr;
    };

    bool enter(UIView& view, const ViewPlacement& placed, Level* aboveLevel, Level& level);
    void startSubviews(Level&) { }
    // Those the renderer may leave out are left out here only when surely hidden.
    bool hidesAll(UIView& sub, const Level& level)
    {
        const Inherited& inner = level.inner;
        const UIColor bg = sub.presentationBackgroundColor();
        const bool hides = !sub.isHidden() && sub.presentationAlpha() >= 1 && inner.alpha >= 1 &&
            sub.layer().cornerRadius() <= 0 && CGAffineTransformIsIdentity(sub.presentationTransform()) &&
            !sub.layer().activeTransition() && !bg.patternImage() && bg.alpha() >= 1 && inner.at.upright();
        if (!hides)
            return false;
        const CGRect f = sub.presentationFrame();
        double r[4];
        inner.at.bounds(f.origin.x, f.origin.y, f.origin.x + f.size.width, f.origin.y + f.size.height, r);
        return r[0] <= inner.clip.x0 && r[1] <= inner.clip.y0 && r[2] >= inner.clip.x1 && r[3] >= inner.clip.y1;
    }
    // A view at the clip's edge is noted, drawing nothing there: a row about to come into a moving
    // list's view is then known before it does, and moves in with the content instead of being
    // drawn whole as new where it first shows (under the tab strip too).
    bool outside(UIView& sub, const Level& level)
    {
        const CGRect f = sub.presentationFrame();
        const PixelBox box =
            level.inner.at.near(f.origin.x, f.origin.y, f.origin.x + f.size.width, f.origin.y + f.size.height);
        return box.intersection(level.inner.clip).isEmpty();
    }
    void subviewsFrom(UIView&, const std::vector<std::shared_ptr<UIView>>&, std::size_t, Level&) { }
    bool enterSubview(UIView&, std::size_t, Level& level)
    {
        ++level.subRank;
        return true;
    }
    void leaveSubview(Level&) { }
    void leave(UIView& view, const ViewPlacement& placed, Level& level);
};

void RetainedFrame::Impl::walk()
{
    now.clear();
    Noter::Level root;
    root.inner.at = Placement{scale, 0, 0, scale, 0, 0};
    root.inner.clip = {0, 0, width, height};
    root.inner.wholeClip = root.inner.clip;
    // Every window is the first of its kind.
    root.subRank = 1;
    Noter noter{now};
    for (auto& window : UIApplication::sharedApplication()->windows()) {
        if (window->isHidden())
            continue;
        // As the renderer lays out a window before drawing it.
        layOutShown(*window);
        walkView(*window, noter, &root);
    }
    std::sort(now.index.begin(), now.index.end());
}

bool RetainedFrame::Impl::Noter::enter(UIView& view, const ViewPlacement& placed, Level* aboveLevel, Level& level)
{
    const Inherited& above = aboveLevel->inner;
    const int rank = aboveLevel->subRank - 1;
    const double alpha = placed.alpha;
    const CGRect bounds = placed.bounds;
    const CALayer& layer = view.layer();
    const bool turned = placed.turned;
    Placement at = above.at;
    PlacementMove move{at};
    placed.apply(move);
    const bool moving = above.moving || placed.shift.has_value();
    const double w = bounds.size.width, h = bounds.size.height;
    const bool group = placed.group;
    const double ownAlpha = group ? above.alpha : above.alpha * alpha;

    const int index = int(frame.drawn.size());
    frame.drawn.emplace_back();
    frame.index.emplace_back(&view, index);
    {
        Drawn& d = frame.drawn[index];
        d.view = &view;
        d.parent = aboveLevel->view;
        d.parentIndex = aboveLevel->index;
        d.path = above.path;
        d.rank = rank;
        d.order = index;
        d.origin = bounds.origin;
        d.posX = std::llround(at.tx * 4096);
        d.posY = std::llround(at.ty * 4096);

        const auto picture = view.drawsOnlyBackground() ? std::nullopt : view.drawnPicture();
        const bool shadowed = layer.shadowOpacity() > 0 && !layer.shadowColor().isClear();
        const Reach r = ownReach(view, bounds);
        d.reach = at.touched(r.x0, r.y0, r.x1, r.y1);
        d.clip = above.clip;
        d.box = d.reach.intersection(d.clip);
        DrawingState look;
        // The class by its type record, one per class in the program.
        look.add(std::uint64_t(reinterpret_cast<std::uintptr_t>(&typeid(view))))
            .add(above.look)
            .add(w)
            .add(h)
            .add(alpha)
            .add(group)
            .add(ownAlpha)
            .add(moving)
            .add(view.presentationBackgroundColor())
            .add(layer.cornerRadius())
            .add(layer.borderWidth())
            .add(layer.borderColor())
            .add(shadowed);
        if (shadowed)
            look.add(layer.shadowColor())
                .add(layer.shadowOpacity())
                .add(layer.shadowRadius())
                .add(layer.shadowOffset().width)
                .add(layer.shadowOffset().height);
        look.add(view.clipsToBounds()).add(view.contentMode());
        // How it is turned and scaled, and where it lies within a pixel: drawn a fraction of a
        // pixel elsewhere, its edges and letters fall on other pixels.
        look.add(at.a)
            .add(at.b)
            .add(at.c)
            .add(at.d)
            .add(std::llround((at.tx - std::floor(at.tx)) * 4096) % 4096)
            .add(std::llround((at.ty - std::floor(at.ty)) * 4096) % 4096);
        d.unknown = !view.addDrawingState(look);
        d.onlyBackground = view.drawsOnlyBackground();
        d.look = look.digest();
        const UIColor background = view.presentationBackgroundColor();
        const bool own = !view.drawsOnlyBackground() || layer.borderWidth() > 0 || shadowed;
        d.nothing = !own && background.isClear();
        if (alpha >= 1 && ownAlpha >= 1 && layer.cornerRadius() <= 0 && at.upright() && above.wholeClip) {
            const bool plainColour = !background.patternImage() && background.alpha() >= 1;
            if (plainColour) {
                if (auto whole = at.whole(0, 0, w, h)) {
                    d.cover = whole->intersection(*above.wholeClip);
                    if (!own)
                        d.solid = d.cover;
                }
            }
            if (picture) {
                gfx::DevicePlacement place(at.a, at.d, at.tx, at.ty);
                place.translate(-bounds.origin.x, -bounds.origin.y);
                PixelBox opaque =
                    place.opaquePixelsOfImage(picture->first, picture->second, moving).intersection(*above.wholeClip);
                if (view.clipsToBounds()) {
                    if (auto whole = at.whole(0, 0, w, h))
                        opaque = opaque.intersection(*whole);
                    else
                        opaque = kNowhere;
                }
                if (areaOf(opaque) > areaOf(d.cover))
                    d.cover = opaque;
            }
        }
    }

    Inherited inner;
    inner.at = at.translated(-bounds.origin.x, -bounds.origin.y);
    inner.clip = above.clip;
    inner.wholeClip = above.wholeClip;
    inner.alpha = ownAlpha;
    inner.moving = moving;
    inner.plain = above.plain && alpha >= 1 && !turned && layer.borderWidth() <= 0;
    auto* scroll = dynamic_cast<UIScrollView*>(&view);
    if (view.clipsToBounds()) {
        inner.clip = inner.clip.intersection(at.touched(0, 0, w, h));
        const auto whole = at.upright() ? at.whole(0, 0, w, h) : std::nullopt;
        inner.wholeClip =
            whole && inner.wholeClip ? std::optional(inner.wholeClip->intersection(*whole)) : std::nullopt;
        if (layer.cornerRadius() > 0)
            inner.plain = false;
    }
    {
        Drawn& d = frame.drawn[index];
        // A scroll view whose content can be moved as pixels: on whole pixels, nothing above it
        // fades or turns what it shows (and one colour beneath it: uniformBeneath).
        const UIColor background = view.presentationBackgroundColor();
        if (scroll && view.clipsToBounds() && above.plain && alpha >= 1 && !turned && at.upright() &&
            layer.cornerRadius() <= 0 && layer.borderWidth() <= 0 && inner.wholeClip && !layer.activeTransition())
            d.shown = inner.wholeClip;
        const bool movingContent = moving || (scroll && scroll->isScrolling());
        inner.moving = movingContent;
        DrawingState passed;
        passed.add(above.look).add(inner.alpha).add(movingContent);
        inner.look = passed.digest();
        DrawingState path;
        path.add(above.path).add(std::uint64_t(reinterpret_cast<std::uintptr_t>(&view)));
        inner.path = path.digest();
    }

    level.inner = inner;
    level.view = &view;
    level.index = index;
    level.scroll = scroll;
    return true;
}

void RetainedFrame::Impl::Noter::leave(UIView&, const ViewPlacement& placed, Level& level)
{
    Drawn& d = frame.drawn[level.index];
    if (level.scroll) {
        const Inherited& inner = level.inner;
        for (const gfx::Rect& bar : Renderer::scrollIndicators(*level.scroll, placed.bounds))
            d.bars = unite(d.bars,
                           inner.at.touched(bar.minX(), bar.minY(), bar.maxX(), bar.maxY()).intersection(inner.clip));
    }
    d.end = int(frame.drawn.size());
    d.extent = unite(d.box, d.bars);
    for (int i = level.index + 1; i < d.end; i = frame.drawn[i].end)
        d.extent = unite(d.extent, frame.drawn[i].extent);
}

namespace {

// A view whose class was found, by its first drawing, to draw nothing of its own, and whose look
// is as before: the looser reach it was given until then (room for what a drawRect might draw past
// the bounds) covered pixels it never painted, since the same class drew the same way then. The
// frame after the first would otherwise draw the whole window again for the window itself.
bool narrowed(const Drawn& now, const Drawn& before)
{
    return now.onlyBackground && before.reach.intersection(now.reach) == now.reach;
}

}  // namespace

// The device pixels to draw again, and the content moved as pixels if any: the index of its
// scroll view and how far (device pixels).
std::vector<PixelBox> RetainedFrame::Impl::damage(std::optional<Move>& moved)
{
    std::vector<PixelBox> parts;
    auto add = [&](const PixelBox& box) {
        if (!box.isEmpty())
            parts.push_back(box);
    };
    auto old = [&](const Drawn& d) -> const Drawn* {
        auto it = std::lower_bound(before.index.begin(), before.index.end(), std::pair<const UIView*, int>(d.view, -1));
        return it == before.index.end() || it->first != d.view ? nullptr : &before.drawn[it->second];
    };

    // The scroll view whose content moved by whole pixels, the largest where several did.
    moved.reset();
    long long largest = 0;
    for (const Drawn& d : now.drawn) {
        if (!d.shown)
            continue;
        const Drawn* o = old(d);
        if (!o || !o->shown || *o->shown != *d.shown || o->path != d.path || o->look != d.look || o->reach != d.reach ||
            o->clip != d.clip || o->posX != d.posX || o->posY != d.posY ||
            (o->origin.x == d.origin.x && o->origin.y == d.origin.y))
            continue;
        const double dx = (o->origin.x - d.origin.x) * scale, dy = (o->origin.y - d.origin.y) * scale;
        if (std::fabs(dx - std::round(dx)) > 1e-6 || std::fabs(dy - std::round(dy)) > 1e-6)
            continue;
        const PixelBox seen = leftShowing(d);
        if (seen.isEmpty())
            continue;
        const auto area = uniformBeneath(d, seen);
        if (!area)
            continue;
        const int mx = int(std::round(dx)), my = int(std::round(dy));
        if (std::abs(mx) >= area->x1 - area->x0 || std::abs(my) >= area->y1 - area->y0)
            continue;
        if (areaOf(*area) > largest) {
            largest = areaOf(*area);
            moved = Move{d.order, seen, *area, mx, my};
        }
    }

    int mx = 0, my = 0, first = -1, last = -1;
    PixelBox shown = kNowhere, kept = kNowhere;
    if (moved) {
        const Drawn& s = now.drawn[moved->scroll];
        mx = moved->dx, my = moved->dy;
        first = s.order, last = s.end;
        shown = moved->area;
        // What shows of the scroll view beyond the moved area is drawn again.
        const PixelBox& seen = moved->seen;
        for (const PixelBox& band :
             {PixelBox{seen.x0, seen.y0, seen.x1, shown.y0}, PixelBox{seen.x0, shown.y1, seen.x1, seen.y1},
              PixelBox{seen.x0, shown.y0, shown.x0, shown.y1}, PixelBox{shown.x1, shown.y0, seen.x1, shown.y1}})
            add(band);
        kept = shown.intersection(shifted(shown, mx, my));
        // What came into view.
        if (kept.y0 > shown.y0)
            add({shown.x0, shown.y0, shown.x1, kept.y0});
        if (kept.y1 < shown.y1)
            add({shown.x0, kept.y1, shown.x1, shown.y1});
        if (kept.x0 > shown.x0)
            add({shown.x0, kept.y0, kept.x0, kept.y1});
        if (kept.x1 < shown.x1)
            add({kept.x1, kept.y0, shown.x1, kept.y1});
    }
    // Where pixels of `box` (before the move) went with the moved content.
    auto carried = [&](const PixelBox& box) { return shifted(box.intersection(shown), mx, my).intersection(kept); };
    // The moved scroll view's content in the frame before, by place in its drawing order.
    int firstBefore = -1, lastBefore = -1;
    if (moved) {
        if (const Drawn* o = old(now.drawn[moved->scroll])) {
            firstBefore = o->order;
            lastBefore = o->end;
        }
    }
    // Pixels of the frame before, `box` of a view there at `order`: where they were and where they
    // were carried. Where they were holds other pixels now if the view lay in the moved content,
    // as far as they moved: those that moved there with it.
    auto formerly = [&](const PixelBox& box, int order) {
        if (order > firstBefore && order < lastBefore) {
            // What did not move: the bands of the box outside the moved area.
            const PixelBox inside = box.intersection(shown);
            if (inside.isEmpty()) {
                add(box);
            } else {
                add({box.x0, box.y0, box.x1, inside.y0});
                add({box.x0, inside.y1, box.x1, box.y1});
                add({box.x0, inside.y0, inside.x0, inside.y1});
                add({inside.x1, inside.y0, box.x1, inside.y1});
            }
        } else {
            add(box);
        }
        add(carried(box));
    };
    // A view drawn before, changed or gone.
    auto was = [&](const Drawn& o) {
        formerly(o.box, o.order);
        add(o.bars);
        add(carried(o.bars));
    };

    std::vector<bool> matched(before.drawn.size(), false);
    // Subviews drawn in both frames, by superview: (superview, place in this frame, place before).
    struct Sibling {
        int parent, order, rank;
    };
    std::vector<Sibling> siblings;
    for (const Drawn& d : now.drawn) {
        const Drawn* o = old(d);
        if (o)
            matched[o - before.drawn.data()] = true;
        const bool inside = moved && d.order > first && d.order < last;
        bool same = o && !d.unknown && !o->unknown && o->path == d.path && o->look == d.look &&
            o->origin.x == d.origin.x && o->origin.y == d.origin.y;
        if (same && inside) {
            // Moved with the content: in the same place within it, clipped the same way where
            // its pixels were carried.
            same = d.reach == shifted(o->reach, mx, my) && d.posX == o->posX + 4096LL * mx &&
                d.posY == o->posY + 4096LL * my &&
                d.clip.intersection(kept) == shifted(o->clip, mx, my).intersection(kept);
        } else if (same) {
            same =
                (d.reach == o->reach || narrowed(d, *o)) && d.clip == o->clip && d.posX == o->posX && d.posY == o->posY;
        }
        if (moved && d.order == first)
            same = true;  // the moved scroll view itself: compared when it was chosen
        if (!same) {
            add(d.box);
            if (o)
                was(*o);
        } else if (moved && d.order >= last && !d.box.intersection(shown).isEmpty()) {
            // Drawn over the moved content: it was carried along with it and must be drawn again
            // where it stays.
            add(d.box.intersection(shown));
            add(carried(d.box));
        }
        // Scroll bars lie over the content; they move, and they were carried with it.
        if (o && (o->bars != d.bars || moved)) {
            add(d.bars);
            add(o->bars);
            add(carried(o->bars));
        } else if (!o) {
            add(d.bars);
        }
        // Siblings whose order changed: what lies under both is drawn again.
        if (o && d.parentIndex >= 0 && o->parent == d.parent && o->path == d.path)
            siblings.push_back({d.parentIndex, d.order, o->rank});
    }
    for (std::size_t i = 0; i < before.drawn.size(); ++i)
        if (!matched[i])
            was(before.drawn[i]);
    // What others drew shows the views as they were then, neither as before nor as now.
    for (const PixelBox& box : elsewhere) {
        add(box);
        add(carried(box));
    }
    // Siblings whose drawing order changed: the fewest that moved among the others (those off the
    // longest run that kept its order) are drawn again, over and under what they overlap.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const Sibling& a, const Sibling& b) { return a.parent < b.parent; });
    for (std::size_t start = 0; start < siblings.size();) {
        std::size_t end = start;
        while (end < siblings.size() && siblings[end].parent == siblings[start].parent)
            ++end;
        // Longest increasing run of former places, in this frame's order (patience sorting).
        std::vector<std::size_t> tails, previous(end - start, SIZE_MAX);
        for (std::size_t i = start; i < end; ++i) {
            auto at = std::lower_bound(tails.begin(), tails.end(), siblings[i].rank,
                                       [&](std::size_t t, int rank) { return siblings[t].rank < rank; });
            if (at != tails.begin())
                previous[i - start] = *(at - 1);
            if (at == tails.end())
                tails.push_back(i);
            else
                *at = i;
        }
        std::vector<bool> kept(end - start, false);
        for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = previous[i - start])
            kept[i - start] = true;
        for (std::size_t i = start; i < end; ++i) {
            if (kept[i - start])
                continue;
            const Drawn& d = now.drawn[std::size_t(siblings[i].order)];
            const Drawn* o = old(d);
            add(d.extent);
            if (o)
                formerly(o->extent, o->order);
        }
        start = end;
    }
    return parts;
}

namespace {

// Fewer, larger parts: boxes that overlap or lie close are drawn as one, and many become their
// bounding box.
void simplify(std::vector<PixelBox>& parts, const PixelBox& screen)
{
    for (auto& box : parts)
        box = box.intersection(screen);
    std::erase_if(parts, [](const PixelBox& b) { return b.isEmpty(); });
    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t i = 0; i < parts.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < parts.size(); ++j) {
                const PixelBox both = unite(parts[i], parts[j]);
                // Together when drawing both as one costs little more than apart.
                if (areaOf(both) <= areaOf(parts[i]) + areaOf(parts[j]) + 8 * 1024) {
                    parts[i] = both;
                    parts.erase(parts.begin() + long(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    if (parts.size() > 32) {
        PixelBox all = kNowhere;
        for (const auto& box : parts)
            all = unite(all, box);
        parts = {all};
    }
}

}  // namespace

void RetainedFrame::Impl::check(gfx::BitmapContext& frame)
{
    gfx::BitmapContext whole(frame.size(), frame.scale(), true);
    Renderer::drawFrame(whole);
    const std::uint8_t* a = frame.pixelData();
    const std::uint8_t* b = whole.pixelData();
    PixelBox wrong = kNowhere;
    int wrongPixels = 0, worst = 0;
    for (int y = 0; y < height; ++y) {
        const auto* rowA = reinterpret_cast<const std::uint32_t*>(a + std::ptrdiff_t(y) * frame.stride());
        const auto* rowB = reinterpret_cast<const std::uint32_t*>(b + std::ptrdiff_t(y) * whole.stride());
        for (int x = 0; x < width; ++x) {
            if (!((rowA[x] ^ rowB[x]) & 0x00ffffffu))
                continue;
            // Cairo composites a clipped drawing by other paths than a whole one: translucent
            // colours round a step apart, and a smoothed edge on the clip's side a few steps.
            // Neither is a difference anyone sees; what was left undrawn is.
            int most = 0;
            for (int shift = 0; shift < 24; shift += 8)
                most = std::max(most, std::abs(int(rowA[x] >> shift & 0xff) - int(rowB[x] >> shift & 0xff)));
            if (most > 2) {
                wrong = unite(wrong, {x, y, x + 1, y + 1});
                ++wrongPixels;
                worst = std::max(worst, most);
            }
        }
    }
    if (wrong.isEmpty() || (wrongPixels <= 16 && worst <= 32))
        return;
    std::string parts;
    for (const auto& box : drawn)
        parts += " [" + std::to_string(box.x0) + "," + std::to_string(box.y0) + "-" + std::to_string(box.x1) + "," +
            std::to_string(box.y1) + "]";
    logging::error("%@",
                   "a frame drawn in part differs from the whole frame in pixels " + std::to_string(wrong.x0) + "," +
                       std::to_string(wrong.y0) + " to " + std::to_string(wrong.x1) + "," + std::to_string(wrong.y1) +
                       "; drawn:" + parts);
    std::abort();
}

RetainedFrame::RetainedFrame() : m_impl(std::make_unique<Impl>()) { }
RetainedFrame::~RetainedFrame() = default;

void RetainedFrame::forget() { m_impl->known = false; }

void RetainedFrame::drawnElsewhere(const std::vector<gfx::PixelBox>& boxes)
{
    auto& elsewhere = m_impl->elsewhere;
    elsewhere.insert(elsewhere.end(), boxes.begin(), boxes.end());
    // A host that draws the same few views over and over between two draws of this (a banner
    // sliding) names the same boxes again and again.
    if (elsewhere.size() > 64) {
        PixelBox all = kNowhere;
        for (const auto& box : elsewhere)
            all = unite(all, box);
        elsewhere = {all};
    }
}

const std::vector<gfx::PixelBox>& RetainedFrame::lastDrawn() const { return m_impl->drawn; }

gfx::PixelBox RetainedFrame::lastMoved() const { return m_impl->movedArea; }

RetainedFrame::Counts RetainedFrame::counts() const { return m_impl->counts; }

void RetainedFrame::draw(gfx::BitmapContext& frame)
{
    // What the views are compared by and what is drawn of them are seen at one instant.
    RunLoop::FrameInstant instant(RunLoop::main());
    Impl& s = *m_impl;
    if (frame.pixelWidth() != s.width || frame.pixelHeight() != s.height || frame.scale() != s.scale) {
        s.known = false;
        s.width = frame.pixelWidth();
        s.height = frame.pixelHeight();
        s.scale = frame.scale();
    }
    std::swap(s.before, s.now);
    s.walk();
    const PixelBox screen{0, 0, s.width, s.height};
    s.drawn.clear();
    s.movedArea = kNowhere;
    std::optional<Move> moved;
    std::vector<PixelBox> parts;
    if (s.known) {
        parts = s.damage(moved);
        simplify(parts, screen);
    }
    s.elsewhere.clear();
    long long area = 0;
    for (const auto& box : parts)
        area += areaOf(box);
    // Most of the screen: a whole frame costs no more and asks nothing of what was there.
    if (!s.known || area * 2 > areaOf(screen)) {
        s.known = true;
        ++s.counts.whole;
        Renderer::drawFrame(frame);
        s.drawn = {screen};
        return;
    }
    if (moved) {
        frame.movePixels(moved->area, moved->dx, moved->dy);
        s.movedArea = moved->area;
        ++s.counts.moved;
    }
    if (parts.empty()) {
        ++s.counts.unchanged;
    } else {
        ++s.counts.parts;
        Renderer::drawParts(frame, parts, &s);
    }
    s.drawn = std::move(parts);
    if (checkFrames())
        s.check(frame);
}

}  // namespace host
