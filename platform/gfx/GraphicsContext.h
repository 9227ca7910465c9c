#pragma once
// The one small drawing interface every view kind draws itself through. Coordinates are points in
// the current user space; the context maps them onto device pixels (scale 2 for the screen).
// State (transform, clip, alpha, shadow) is a stack: save() pushes it, restore() pops it.
// Views never hold a context beyond the call that hands it to them.

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Text.h"

namespace gfx {

// Where a user space lies on the device while only moves follow (a tree of views that are not
// turned): what drawing there will cover can be told without drawing, to the pixel that the
// context itself would reach.
class DevicePlacement {
public:
    // Device pixels per point `scale`, user space moved by (x0, y0) device pixels.
    DevicePlacement(double scaleX, double scaleY, double x0, double y0) : xx_(scaleX), yy_(scaleY), x0_(x0), y0_(y0) { }

    // As the context's translate().
    void translate(double dx, double dy);
    // The device pixels wholly inside `r` (a fill paints them at full strength), or with `touched`
    // every pixel `r` reaches into.
    PixelBox pixelsOf(const Rect& r, bool touched = false) const;
    // The device pixels drawImage(image, r) paints in opaque colour at full alpha and without a
    // shadow, drawn as moving content or not; empty unless the picture holds no transparency and
    // no caps.
    PixelBox opaquePixelsOfImage(const Image& image, const Rect& r, bool moving) const;

private:
    double xx_, yy_, x0_, y0_;
};

class GraphicsContext {
public:
    virtual ~GraphicsContext() = default;

    // Device pixels per point at the root of this context (2 for the screen, 1 for view snapshots).
    virtual double pixelScale() const = 0;

    // --- state ---------------------------------------------------------------------------------
    virtual void save() = 0;
    virtual void restore() = 0;

    virtual void translate(double dx, double dy) = 0;
    virtual void scale(double sx, double sy) = 0;
    virtual void rotate(double radians) = 0;  // positive turns +x towards +y (clockwise on screen)
    virtual void concatTransform(const AffineTransform& t) = 0;

    virtual void clipToRect(const Rect& r) = 0;
    virtual void clipToRoundedRect(const Rect& r, double radius) = 0;
    // Clips to the union of whole device pixel boxes, whatever the transform.
    virtual void clipToPixels(const std::vector<PixelBox>& boxes) = 0;
    // The current clip's bounds in user space; drawing outside them can be skipped.
    virtual Rect clipBounds() const = 0;
    // Whether filling `r` with an opaque colour would leave no trace of anything drawn before it:
    // the clip is rectangles on whole device pixels, all inside `r`, and `r` is not turned. Drawing
    // that the fill would cover can then be skipped without changing a pixel.
    virtual bool fillHidesAllBeneath(const Rect& r) const = 0;

    // What drawing will cover, in device pixels, so that drawing it would hide can be skipped.
    // The clip as whole device pixels; none unless every edge of it lies on a pixel edge and the
    // transform does not turn (a mirrored one is fine). An empty list: nothing can be drawn.
    virtual std::optional<std::vector<PixelBox>> wholePixelClip() const = 0;
    // Where the current user space lies on the device; none where the transform turns.
    virtual std::optional<DevicePlacement> placement() const = 0;

    // Multiplies the alpha of everything drawn after it (CGContextSetAlpha); saved and restored.
    virtual void setAlpha(double alpha) = 0;
    virtual double alpha() const = 0;

    // Drawing content that is moving (a list being dragged or flung); saved and restored. Pictures
    // scaled on the way are then drawn from a scaled copy kept in the picture cache, on the nearest
    // device pixel: scaling a 600-pixel picture into a thumbnail anew each frame costs more than
    // the rest of the frame. A still frame scales every picture exactly where it lies.
    virtual void setMoving(bool moving) = 0;
    virtual bool moving() const = 0;

    // Draws everything until the matching endTransparencyLayer() as one group, then composites it
    // with `alpha` (a view with alpha < 1 fades as a whole, not each subview on its own).
    virtual void beginTransparencyLayer(double alpha) = 0;
    virtual void endTransparencyLayer() = 0;

    // A shadow under each following fill, stroke, image and text until cleared or restored.
    virtual void setShadow(const Shadow& shadow) = 0;
    virtual void clearShadow() = 0;

    // --- shapes --------------------------------------------------------------------------------
    virtual void fillRect(const Rect& r, const Color& c) = 0;
    virtual void strokeRect(const Rect& r, const Color& c, double lineWidth) = 0;  // line centred on r
    virtual void fillRoundedRect(const Rect& r, double radius, const Color& c) = 0;
    virtual void strokeRoundedRect(const Rect& r, double radius, const Color& c, double lineWidth) = 0;
    virtual void fillEllipse(const Rect& r, const Color& c) = 0;
    virtual void strokeLine(Point from, Point to, const Color& c, double lineWidth) = 0;
    // Erases to transparent (the clip still applies).
    virtual void clearRect(const Rect& r) = 0;

    // A linear gradient from `start` to `end` filling `r`.
    virtual void fillLinearGradient(const Rect& r, Point start, Point end, std::span<const GradientStop> stops) = 0;

    // A simple path for arrows, carets and spinner spokes: build it, then fill or stroke it (which
    // consumes it).
    virtual void beginPath() = 0;
    virtual void moveTo(Point p) = 0;
    virtual void lineTo(Point p) = 0;
    // An arc around `center`; angles in radians from +x towards +y. `clockwise` as seen on screen
    // (+y is down, so clockwise runs towards increasing angles, as with UIBezierPath).
    virtual void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) = 0;
    virtual void closePath() = 0;
    virtual void fillPath(const Color& c) = 0;
    virtual void strokePath(const Color& c, double lineWidth) = 0;

    // --- pictures and text ---------------------------------------------------------------------
    // Draws the picture into `r`, scaled to fill it; a picture with cap insets keeps its caps and
    // stretches its middle. Content modes: see contentRect() in Image.h.
    virtual void drawImage(const Image& image, const Rect& r) = 0;
    // Draws the picture at its natural size with its top-left corner at `p` (drawAtPoint:).
    void drawImage(const Image& image, Point p) { drawImage(image, Rect{p, image.size()}); }

    // Draws text inside `r` from its top edge, laid out exactly as measureText(text, style.font,
    // r.size, style.lineBreakMode, style.numberOfLines) measures it, and returns that size.
    // The caller centres vertically (a label does) by offsetting r.
    virtual Size drawText(std::string_view text, const Rect& r, const TextStyle& style) = 0;
};

}  // namespace gfx
