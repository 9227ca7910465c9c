#pragma once
// Draws the view tree. Views hold state only; this walks a window's tree and draws each view's
// presentation values (what is on screen at the main loop's current time, animations included):
// background, layer shadow, corner radius, clipping, the view's own drawRect, subviews, border,
// and the scroll indicators of a scroll view that is moving. The content of a moving scroll view is
// drawn as moving content (GraphicsContext::setMoving). Siblings behind an opaque view that hides
// all of them are not drawn, and in a part of a frame, neither is a background that the views and
// pictures over it hide. What the large views laid over a window's screens (the tab strip) paint
// over is not drawn either: views wholly beneath them, and the part of a background under them.

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class UIScrollView;
class UIView;
class UIWindow;

namespace host {

class Renderer {
public:
    // A whole frame: clears the picture and draws the screen into it (the hosts' frame buffer).
    static void drawFrame(gfx::BitmapContext& frame);
    // Part of a frame: clears and draws only `area` (screen points, widened to whole pixels) of a
    // frame that shows the screen as it was, everything else left as it is.
    static void drawFrame(gfx::BitmapContext& frame, CGRect area);
    // Where the tree of each view draws on the device, as a walk of the views just before found it
    // (RetainedFrame): drawing a part of a frame passes over the trees that lie wholly outside it.
    struct TreeExtents {
        virtual ~TreeExtents() = default;
        // None for a view the walk did not reach.
        virtual std::optional<gfx::PixelBox> extentOf(const UIView& view) const = 0;
    };
    // The same for the device pixels of `boxes`, with where the views' trees draw when known.
    static void drawParts(gfx::BitmapContext& frame, const std::vector<gfx::PixelBox>& boxes,
                          const TreeExtents* extents = nullptr);
    // The part of the screen (points) that running animations change from one frame to the next,
    // where nothing else changes: the frames, before and now, of the shown views they move or
    // fade, and the views a transition runs in. Empty when every running animation is out of
    // sight (CGRectNull); none when an animated view may draw where that cannot be told (draw
    // everything).
    static std::optional<CGRect> animatedArea();
    // Where `views` draw on the screen (points): empty for views out of sight (CGRectNull); none
    // where a turned view makes that hard to tell.
    static std::optional<CGRect> areaOf(const std::vector<std::weak_ptr<UIView>>& views);
    // Lays out and draws every visible window of the application, back to front, in screen
    // coordinates.
    static void drawScreen(gfx::GraphicsContext& ctx);
    // Lays out the window and draws it at its frame.
    static void drawWindow(UIWindow& window, gfx::GraphicsContext& ctx);
    // Draws `view` and its subviews at the view's presentation frame in the current user space
    // (that of its superview's bounds).
    static void drawView(UIView& view, gfx::GraphicsContext& ctx);

    // How many fills of a background were left out, since what was drawn over each hid all of it,
    // and how many were kept to the part left showing (for tests and measurements). A part of a
    // frame looks under every background, a whole frame under the large ones only.
    static std::uint64_t backgroundsLeftOut();
    static std::uint64_t backgroundsCut();

    // Where a transition running on `view` (of `size`) moves its content, for one that slides;
    // a fading one makes `alpha` fainter instead.
    static std::optional<CGPoint> transitionShift(const UIView& view, CGSize size, double& alpha);
    // The bars a scroll view shows while its content moves, in its bounds coordinates.
    static std::vector<gfx::Rect> scrollIndicators(const UIScrollView& scroll, CGRect bounds);

    // How far past its frame a view's own drawing may reach (points): a label's line taller than
    // the label stands out above and below it. A view with subviews that does not clip may draw
    // them anywhere, so only its own drawing is judged by this.
    static constexpr double kSpill = 24;
    // Width of a scroll indicator, in points.
    static constexpr double kIndicatorWidth = 2.5;
};

}  // namespace host
