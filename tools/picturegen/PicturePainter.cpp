/*
 * Paints one small picture from a specification that names a shape and may give a size, three
 * colours and a caption. paintPicture() makes the bitmap, wraps it with the specification in a
 * Canvas and hands that to paint(), a long chain of branches chosen by the shape's name. The
 * branches share helpers for insets, polygons and text that shrinks to fit its box, and each
 * brings its own default colours. Later calls paint over earlier ones, so the order within a
 * branch is the order of layers from back to front.
 */
#include "tools/picturegen/PicturePainter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace picturegen {
namespace {

using gfx::Color;
using gfx::GraphicsContext;
using gfx::Point;
using gfx::Rect;

// The client's palette where a row leaves a colour out.
constexpr Color kRed = Color::rgb(0.78, 0.16, 0.18);
constexpr Color kGrey = Color::rgb(0.55, 0.55, 0.55);
constexpr Color kBorder = Color::rgb(0.82, 0.82, 0.82);
constexpr Color kWhite = Color::white(1);

// isKnownShape() answers from this list and paint() from its branches, so a new shape needs both:
// a listed name without a branch gives a picture with nothing painted. The "win-" branch takes any
// name with that start, so only this list limits the endings.
constexpr std::array kShapes = {
    "fill",        "vgrad",        "round",  "pill",         "frame",         "field-top", "field-mid", "field-bottom",
    "line",        "rule-gap",     "dash",   "chevron-left", "chevron-right", "tri-up",    "tri-down",  "notch",
    "dot",         "ring",         "glow",   "badge",        "check",         "box-on",    "box-off",   "box-part",
    "radio-on",    "radio-off",    "photo",  "avatar",       "cross",         "play",      "search",    "back",
    "bubble-left", "bubble-right", "launch", "glyph",        "disc",          "char",      "tab",       "tile",
    "ribbon",      "win-tl",       "win-tr", "win-bl",       "win-br",        "win-tc",
};

// Holds references, not copies: the graphics context and the specification must outlive it. Width
// and height are in the specification's units, before the bitmap's scale.
struct Canvas {
    GraphicsContext& gc;
    const PictureSpec& spec;
    double w, h;

    // These three let each shape choose its own default for a colour left out. Branches that must
    // tell "left out" from "given" look at the optional itself.
    Color fill(Color fallback) const { return spec.fill.value_or(fallback); }
    Color accent(Color fallback) const { return spec.accent.value_or(fallback); }
    Color ink(Color fallback) const { return spec.ink.value_or(fallback); }
    Rect bounds() const { return {{0, 0}, {w, h}}; }
};

// Takes the share `by` off each channel and keeps the alpha: 0.2 turns a red of 0.78 into 0.624.
Color darker(Color c, double by)
{
    return Color::rgb(c.red * (1 - by), c.green * (1 - by), c.blue * (1 - by), c.alpha);
}

// The largest bold font (at most `maxSize`) that shows `text` inside `box` without truncation.
gfx::FontSpec fittingFont(std::string_view text, gfx::Size box, double maxSize)
{
    // Tries sizes downwards in half points: from 17 that is at most 22 measurements, the last at
    // 6.5. Size 6 is returned without measuring, so in a very small box the text may still be too
    // large.
    double size = std::max(6.0, maxSize);
    while (size > 6) {
        auto font = gfx::FontSpec::boldSystem(size);
        auto measured = gfx::measureText(text, font);
        if (measured.width <= box.width && measured.height <= box.height)
            return font;
        size -= 0.5;
    }
    return gfx::FontSpec::boldSystem(6);
}

// Text centred in `box` both ways.
void drawCentred(GraphicsContext& gc, std::string_view text, Rect box, Color color, double maxSize)
{
    // A box can come out negative: a field 10 wide loses 8 on each side and is left with -6. Such
    // a box gets no text.
    if (text.empty() || box.size.width <= 0 || box.size.height <= 0)
        return;
    gfx::TextStyle style;
    style.font = fittingFont(text, box.size, maxSize);
    style.color = color;
    style.alignment = gfx::TextAlignment::Center;
    style.lineBreakMode = gfx::LineBreakMode::Clip;
    style.numberOfLines = 0;
    // Measured again with the chosen font to find the top edge: text 20 high in a box 40 high
    // starts 10 below the box's top.
    auto measured = gfx::measureText(text, style.font);
    Rect r{{box.origin.x, box.origin.y + (box.size.height - measured.height) / 2}, {box.size.width, measured.height}};
    gc.drawText(text, r, style);
}

void caption(const Canvas& c, Rect box, Color fallbackInk)
{
    // The size starts at 60% of the box's height but at most 17: a box 20 high starts at 12, one
    // 44 high at 17. A long caption then shrinks from there.
    drawCentred(c.gc, c.spec.caption, box, c.ink(fallbackInk), std::min(17.0, box.size.height * 0.6));
}

// Takes dx and dy off both sides, so the size loses twice as much. Nothing stops it from going
// below zero; drawCentred() checks for that.
Rect inset(Rect r, double dx, double dy)
{
    return {{r.origin.x + dx, r.origin.y + dy}, {r.size.width - 2 * dx, r.size.height - 2 * dy}};
}

// Fills the area inside the points, joined in the order given, with the last joined back to the
// first.
void polygon(GraphicsContext& gc, std::initializer_list<Point> points, Color color)
{
    gc.beginPath();
    bool first = true;
    for (auto p : points) {
        // The first point only places the pen; the others draw to it.
        first ? gc.moveTo(p) : gc.lineTo(p);
        first = false;
    }
    gc.closePath();
    gc.fillPath(color);
}

// Unlike polygon(), leaves the path open and strokes it, so the ends stay apart.
void polyline(GraphicsContext& gc, std::initializer_list<Point> points, Color color, double width)
{
    gc.beginPath();
    bool first = true;
    for (auto p : points) {
        first ? gc.moveTo(p) : gc.lineTo(p);
        first = false;
    }
    gc.strokePath(color, width);
}

void tick(GraphicsContext& gc, Rect r, Color color)
{
    const double s = std::min(r.size.width, r.size.height);
    const double x = r.origin.x + (r.size.width - s) / 2, y = r.origin.y + (r.size.height - s) / 2;
    polyline(gc, {{x + s * 0.25, y + s * 0.52}, {x + s * 0.43, y + s * 0.70}, {x + s * 0.76, y + s * 0.32}}, color,
             std::max(1.5, s * 0.12));
}

// A rounded field row whose rounded corners are only on the named edges, so that stacked rows
// (top, middle, bottom) read as one grouped box.
void fieldRow(const Canvas& c, bool roundTop, bool roundBottom)
{
    // A corner is made square by pushing it out of sight: the shape grows by the radius beyond
    // that edge and the clip cuts it off. A middle row 44 high is drawn from -7.5 to 51.5. The
    // border along such an edge is cut off as well.
    const double r = std::min(8.0, c.h / 3);
    Rect shape = inset(c.bounds(), 0.5, 0.5);
    if (!roundTop) {
        shape.origin.y -= r;
        shape.size.height += r;
    }
    if (!roundBottom)
        shape.size.height += r;
    // The clip must end with this pair, or it would stay in force for everything drawn later.
    c.gc.save();
    c.gc.clipToRect(c.bounds());
    c.gc.fillRoundedRect(shape, r, c.fill(kWhite));
    c.gc.strokeRoundedRect(shape, r, c.accent(kBorder), 1);
    c.gc.restore();
    caption(c, inset(c.bounds(), 8, 0), kGrey);
}

// The body leaves a strip free on the tail's side: at a width of 100 the strip is 8, and the body
// runs from 0.5 to 92 or from 8 to 99.5.
void bubble(const Canvas& c, bool tailRight)
{
    const double tail = std::min(8.0, c.w / 6);
    Rect body{{tailRight ? 0.5 : tail, 0.5}, {c.w - tail - 0.5, c.h - 1}};
    const double r = std::min(12.0, body.size.height / 2);
    c.gc.fillRoundedRect(body, r, c.fill(kWhite));
    // For a height of 40 the tail starts at 24 and has its tip at 36. Its base lies 2 inside the
    // body, so that no gap shows between the two.
    const double ty = c.h - std::min(c.h * 0.45, 16.0);
    if (tailRight)
        polygon(c.gc, {{c.w - tail - 2, ty}, {c.w, c.h - 4}, {c.w - tail - 2, c.h - 6}}, c.fill(kWhite));
    else
        polygon(c.gc, {{tail + 2, ty}, {0, c.h - 4}, {tail + 2, c.h - 6}}, c.fill(kWhite));
    c.gc.strokeRoundedRect(body, r, c.accent(kBorder), 1);
}

// A star of five points inside `r`.
void star(GraphicsContext& gc, Rect r, Color color)
{
    // Ten points, 36 degrees apart and starting straight up, alternate between the outer radius
    // and 45% of it; with 10 outside, the inner ones lie at 4.5.
    const Point centre{r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
    const double outer = std::min(r.size.width, r.size.height) / 2, inner = outer * 0.45;
    gc.beginPath();
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 ? inner : outer;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        Point p{centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)};
        i == 0 ? gc.moveTo(p) : gc.lineTo(p);
    }
    gc.closePath();
    gc.fillPath(color);
}

// The first matching branch paints, and a name that matches none paints nothing.
void paint(const Canvas& c)
{
    auto& gc = c.gc;
    const std::string_view shape = c.spec.shape;
    const Rect all = c.bounds();
    // The shorter side: radii and line widths follow it, so that marks keep their proportions in
    // long pictures.
    const double m = std::min(c.w, c.h);

    if (shape == "fill") {
        // The separator drawn next is 1 high, or the whole height where the picture is lower than
        // that.
        gc.fillRect(all, c.fill(kWhite));
        // An accent is the row's separator along the lower edge.
        if (c.spec.accent)
            gc.fillRect({{0, c.h - std::min(1.0, c.h)}, {c.w, std::min(1.0, c.h)}}, *c.spec.accent);
        caption(c, inset(all, 2, 0), kWhite);
    } else if (shape == "vgrad") {
        // Without an accent the lower colour comes from the fill, so a row that gives one colour
        // still gets a matching gradient.
        const std::array stops{gfx::GradientStop{0, c.fill(kRed)},
                               gfx::GradientStop{1, c.accent(darker(c.fill(kRed), 0.2))}};
        gc.fillLinearGradient(all, {0, 0}, {0, c.h}, stops);
        caption(c, inset(all, 4, 0), kWhite);
    } else if (shape == "round" || shape == "pill" || shape == "badge") {
        // At 100 × 30 "round" has a radius of 6, while the other two have 15, which makes their
        // ends half circles.
        const double r = shape == "round" ? std::min(6.0, m / 3) : m / 2;
        Rect body = inset(all, 0.5, 0.5);
        // A fill left out means red, but one given as clear means no body at all, which leaves
        // just the outline and the caption.
        if (!c.spec.fill || !c.spec.fill->isClear())
            gc.fillRoundedRect(body, r, c.fill(kRed));
        if (c.spec.accent)
            gc.strokeRoundedRect(body, r, *c.spec.accent, 1);
        // A badge without text shows a star in a centred square: at 60 × 20 the insets are 22 and
        // 2, leaving 16 × 16.
        if (shape == "badge" && c.spec.caption.empty())
            star(gc, inset(all, c.w / 2 - m / 2 + 2, 2), c.ink(kWhite));
        // The side inset keeps text off the round ends, but takes at most half the width in all.
        caption(c, inset(all, std::min(r, c.w / 4), 1), kWhite);
    } else if (shape == "frame") {
        Rect body = inset(all, 0.5, 0.5);
        const double r = std::min(4.0, m / 4);
        // No default here: without a fill the inside stays unpainted.
        if (c.spec.fill)
            gc.fillRoundedRect(body, r, *c.spec.fill);
        gc.strokeRoundedRect(body, r, c.accent(kBorder), 1);
        caption(c, inset(all, 4, 4), kGrey);
    } else if (shape == "field-top") {
        fieldRow(c, true, false);
    } else if (shape == "field-mid") {
        fieldRow(c, false, false);
    } else if (shape == "field-bottom") {
        fieldRow(c, false, true);
    } else if (shape == "line") {
        gc.fillRect(all, c.fill(kBorder));
    } else if (shape == "rule-gap") {
        // A divider whose middle is left open for the caption the screen lays over it.
        const double gap = std::min(c.w * 0.4, 84.0), side = (c.w - gap) / 2;
        // At a width of 320 the gap is 84 and each side 118; at 100 the gap is 40% and each side
        // 30.
        gc.fillRect({{0, 0}, {side, c.h}}, c.fill(kBorder));
        gc.fillRect({{c.w - side, 0}, {side, c.h}}, c.fill(kBorder));
    } else if (shape == "dash") {
        // Dashes of 4 with gaps of 3. The last is cut at the edge: a width of 10 gives one of 4
        // and one of 3.
        for (double x = 0; x < c.w; x += 7)
            gc.fillRect({{x, 0}, {std::min(4.0, c.w - x), c.h}}, c.fill(kBorder));
    } else if (shape == "chevron-left" || shape == "chevron-right") {
        const double s = std::min(c.w, c.h) * 0.55, cx = c.w / 2, cy = c.h / 2;
        // The sign of dx turns the arrow: the tip lies at cx + dx and both arm ends at cx - dx, so
        // a negative value points left.
        const double dx = shape == "chevron-left" ? -s / 4 : s / 4;
        polyline(gc, {{cx - dx, cy - s / 2}, {cx + dx, cy}, {cx - dx, cy + s / 2}}, c.fill(kGrey),
                 std::max(1.5, s / 6));
    } else if (shape == "tri-up") {
        polygon(gc, {{c.w / 2, 0}, {c.w, c.h}, {0, c.h}}, c.fill(kGrey));
    } else if (shape == "tri-down") {
        polygon(gc, {{0, 0}, {c.w, 0}, {c.w / 2, c.h}}, c.fill(kGrey));
    } else if (shape == "notch") {
        // The selected item's marker: a small triangle standing on the picture's lower edge.
        const double half = std::min(6.0, c.w / 2);
        // Normally 12 wide and 5.4 high; in pictures narrower than 12 it shrinks with the width.
        polygon(gc, {{c.w / 2, c.h - half * 0.9}, {c.w / 2 + half, c.h}, {c.w / 2 - half, c.h}}, c.fill(kWhite));
    } else if (shape == "dot") {
        gc.fillEllipse(inset(all, 0.5, 0.5), c.fill(kRed));
        if (c.spec.accent)
            gc.strokeRoundedRect(inset(all, 0.5, 0.5), m / 2, *c.spec.accent, 1);
        caption(c, inset(all, m * 0.15, m * 0.15), kWhite);
    } else if (shape == "ring") {
        if (c.spec.fill)
            gc.fillEllipse(inset(all, 1, 1), *c.spec.fill);
        // The line is 3 wide and its path lies 1.5 inside, so its outer edge just touches the
        // picture's edge.
        gc.strokeRoundedRect(inset(all, 1.5, 1.5), m / 2 - 1.5, c.accent(kRed), 3);
        caption(c, inset(all, m * 0.2, m * 0.2), kRed);
    } else if (shape == "glow") {
        // Six ellipses, each 7% smaller on every side than the one before, add up towards the
        // middle. With the default colour each has an alpha of 0.18, which over an empty ground
        // builds up to about 0.7 in the centre.
        const Color core = c.fill(Color::rgb(1, 0.75, 0.3, 0.6));
        for (int i = 0; i < 6; ++i) {
            Color layer = core;
            layer.alpha = core.alpha * 0.3;
            gc.fillEllipse(inset(all, c.w * 0.07 * i, c.h * 0.07 * i), layer);
        }
    } else if (shape == "ribbon") {
        // A hanging mark (member levels): a band with a notch cut into its foot.
        const double notch = std::min(c.w * 0.4, c.h / 4);
        // At 40 × 100 the cut is 16 deep. The caption's box ends above it, so that text never runs
        // into the notch.
        polygon(gc, {{0, 0}, {c.w, 0}, {c.w, c.h}, {c.w / 2, c.h - notch}, {0, c.h}}, c.fill(kRed));
        drawCentred(gc, c.spec.caption, {{1, 1}, {c.w - 2, c.h - notch - 1}}, c.ink(kWhite), c.w * 0.8);
    } else if (shape == "check") {
        if (c.spec.accent)
            gc.fillEllipse(inset(all, 0.5, 0.5), *c.spec.accent);
        tick(gc, inset(all, m * 0.1, m * 0.1), c.fill(kWhite));
    } else if (shape == "box-on" || shape == "box-off" || shape == "box-part") {
        Rect box = inset(all, 1, 1);
        const double r = m / 5;
        // The empty box ignores the fill and takes a border; the other two use the fill as their
        // ground and have no border.
        if (shape == "box-off") {
            gc.fillRoundedRect(box, r, kWhite);
            gc.strokeRoundedRect(box, r, c.accent(kBorder), 1.5);
        } else {
            gc.fillRoundedRect(box, r, c.fill(kRed));
            if (shape == "box-on")
                tick(gc, box, kWhite);
            else
                gc.fillRect({{c.w * 0.25, c.h / 2 - m * 0.06}, {c.w * 0.5, m * 0.12}}, kWhite);
        }
    } else if (shape == "radio-on" || shape == "radio-off") {
        Rect ring = inset(all, 1, 1);
        gc.fillEllipse(ring, kWhite);
        // The chosen button takes its ring from the fill, the other from the accent. The dot added
        // next covers the middle 44% of the picture.
        gc.strokeRoundedRect(ring, m / 2 - 1, shape == "radio-on" ? c.fill(kRed) : c.accent(kBorder), 1.5);
        if (shape == "radio-on")
            gc.fillEllipse(inset(all, m * 0.28, m * 0.28), c.fill(kRed));
    } else if (shape == "photo") {
        // A picture not loaded yet: a pale card with hills and a sun.
        gc.fillRect(all, c.fill(Color::rgb(0.92, 0.92, 0.93)));
        // One colour serves hills and sun, so a single accent recolours the whole drawing.
        const Color hills = c.accent(Color::rgb(0.78, 0.80, 0.83));
        polygon(gc,
                {{0, c.h},
                 {c.w * 0.35, c.h * 0.45},
                 {c.w * 0.6, c.h * 0.75},
                 {c.w * 0.75, c.h * 0.6},
                 {c.w, c.h * 0.9},
                 {c.w, c.h}},
                hills);
        const double sun = m * 0.16;
        gc.fillEllipse({{c.w * 0.72 - sun, c.h * 0.28 - sun}, {sun * 2, sun * 2}}, hills);
        if (!c.spec.caption.empty())
            drawCentred(gc, c.spec.caption, {{0, c.h * 0.05}, {c.w, c.h * 0.3}}, c.ink(kGrey),
                        std::min(15.0, c.h * 0.2));
    } else if (shape == "avatar") {
        // The lower ellipse runs from 58% to 128% of the height, beyond the picture's edge, so
        // just its upper part shows, as shoulders under the head.
        gc.fillRoundedRect(all, m / 8, c.fill(Color::rgb(0.88, 0.89, 0.91)));
        const Color person = c.accent(Color::white(1));
        gc.fillEllipse({{c.w * 0.33, c.h * 0.18}, {c.w * 0.34, c.h * 0.34}}, person);
        gc.fillEllipse({{c.w * 0.15, c.h * 0.58}, {c.w * 0.7, c.h * 0.7}}, person);
    } else if (shape == "cross") {
        gc.fillEllipse(inset(all, 1, 1), c.fill(kGrey));
        // Start and end of each stroke within the centred square: 6.4 and 13.6 for a side of 20.
        const double a = m * 0.32, b = m * 0.68;
        gc.strokeLine({c.w / 2 - m / 2 + a, c.h / 2 - m / 2 + a}, {c.w / 2 - m / 2 + b, c.h / 2 - m / 2 + b}, kWhite,
                      m * 0.1);
        gc.strokeLine({c.w / 2 - m / 2 + b, c.h / 2 - m / 2 + a}, {c.w / 2 - m / 2 + a, c.h / 2 - m / 2 + b}, kWhite,
                      m * 0.1);
    } else if (shape == "play") {
        gc.fillEllipse(inset(all, 1, 1), c.fill(Color::rgb(0, 0, 0, 0.45)));
        gc.strokeRoundedRect(inset(all, 2, 2), m / 2 - 2, c.accent(kWhite), std::max(1.5, m * 0.04));
        // The corners average to 0.507 of the width, so the triangle looks centred though its box
        // sits to the right.
        polygon(gc, {{c.w * 0.40, c.h * 0.30}, {c.w * 0.72, c.h * 0.5}, {c.w * 0.40, c.h * 0.70}}, c.accent(kWhite));
    } else if (shape == "search") {
        if (c.spec.fill)
            gc.fillRoundedRect(inset(all, 4, 4), 6, *c.spec.fill);
        // The lens is moved up and left by 0.3 of its radius to make room for the handle. With a
        // radius of 8 it reaches 10.4 to the left of the middle and the handle's end lies 10.4 to
        // the right, so the whole sign is centred.
        const double r = m * 0.2, cx = c.w / 2 - r * 0.3, cy = c.h / 2 - r * 0.3;
        const Color lens = c.ink(kWhite);
        gc.strokeRoundedRect({{cx - r, cy - r}, {2 * r, 2 * r}}, r, lens, std::max(1.5, m * 0.06));
        // 0.7 of the radius both ways is just on the lens's rim, where the handle has to begin.
        gc.strokeLine({cx + r * 0.7, cy + r * 0.7}, {cx + r * 1.6, cy + r * 1.6}, lens, std::max(2.0, m * 0.08));
    } else if (shape == "back") {
        // A back button: a rounded body with a point towards the left.
        const double tip = std::min(10.0, c.h / 2.5), r = std::min(5.0, c.h / 4);
        const Color body = c.fill(darker(kRed, 0.25));
        gc.fillRoundedRect({{tip, 0.5}, {c.w - tip - 0.5, c.h - 1}}, r, body);
        // The triangle's base lies one radius inside the body, which covers the two rounded
        // corners on the left.
        polygon(gc, {{tip + r, 0.5}, {0.5, c.h / 2}, {tip + r, c.h - 0.5}}, body);
        caption(c, {{tip, 0}, {c.w - tip - 2, c.h}}, kWhite);
    } else if (shape == "bubble-left" || shape == "bubble-right") {
        bubble(c, shape == "bubble-right");
    } else if (shape == "launch") {
        const std::array stops{gfx::GradientStop{0, c.fill(kRed)},
                               gfx::GradientStop{1, c.accent(darker(c.fill(kRed), 0.35))}};
        gc.fillLinearGradient(all, {0, 0}, {0, c.h}, stops);
        const double logo = c.w * 0.3;
        Rect mark{{(c.w - logo) / 2, c.h * 0.3}, {logo, logo}};
        gc.fillRoundedRect(mark, logo / 5, Color::white(1, 0.95));
        // The caption's first line is the title and the rest the subtitle. Without a break, find
        // gives npos: substr then returns the whole text as title, and the empty subtitle is not
        // drawn.
        auto newline = c.spec.caption.find('\n');
        std::string title = c.spec.caption.substr(0, newline);
        std::string subtitle = newline == std::string::npos ? std::string() : c.spec.caption.substr(newline + 1);
        // Three bytes are one Chinese character in UTF-8, so the mark shows the title's first
        // character; a Latin title gives three letters.
        drawCentred(gc, std::string(title.substr(0, 3)), inset(mark, logo * 0.12, logo * 0.12), c.fill(kRed),
                    logo * 0.3);
        drawCentred(gc, title, {{0, mark.origin.y + logo + 16}, {c.w, 40}}, c.ink(kWhite), 28);
        drawCentred(gc, subtitle, {{0, c.h - 70}, {c.w, 24}}, c.ink(kWhite), 13);
    } else if (shape == "glyph" || shape == "disc") {
        Rect body = inset(all, 0.5, 0.5);
        gc.fillRoundedRect(body, shape == "disc" ? m / 2 : m / 5, c.fill(kRed));
        // The largest size allowed is the whole short side, so in practice the box decides how big
        // the text becomes.
        drawCentred(gc, c.spec.caption, inset(all, m * 0.18, m * 0.18), c.ink(kWhite), m);
    } else if (shape == "char") {
        drawCentred(gc, c.spec.caption, all, c.ink(kWhite), m * 1.2);
    } else if (shape == "tab") {
        // A strip button: the label sits under the picture's upper part, so the mark stays there.
        if (c.spec.accent)
            gc.fillRect(all, *c.spec.accent);
        // The mark's centre is fixed at 34% of the height: a tab 64 × 50 gets a square of 22.5
        // from 5.75 down, leaving the lower part free.
        const double s = std::min(c.w * 0.5, c.h * 0.45);
        Rect mark{{(c.w - s) / 2, c.h * 0.34 - s / 2}, {s, s}};
        // A given fill makes a solid mark with white text; without one there is just an outline,
        // with outline and text in the same ink.
        if (c.spec.fill) {
            gc.fillRoundedRect(mark, s / 4, *c.spec.fill);
            drawCentred(gc, c.spec.caption, inset(mark, s * 0.15, s * 0.15), c.ink(kWhite), s);
        } else {
            gc.strokeRoundedRect(inset(mark, 0.75, 0.75), s / 4, c.ink(kGrey), 1.5);
            drawCentred(gc, c.spec.caption, inset(mark, s * 0.18, s * 0.18), c.ink(kGrey), s);
        }
    } else if (shape.starts_with("win-")) {
        // A cell of the plain home grid: a coloured card with its name where the grid's own
        // (invisible) caption lies, top or bottom, left, right or centred, as the shape's suffix
        // says, and a large symbol in the rest of the card.
        gc.fillRoundedRect(inset(all, 0.5, 0.5), std::min(8.0, m / 8), c.fill(kRed));
        // The first line is the name and the rest the symbol; without a break the symbol is empty
        // and not drawn.
        auto newline = c.spec.caption.find('\n');
        const std::string name = c.spec.caption.substr(0, newline);
        const std::string symbol = newline == std::string::npos ? std::string() : c.spec.caption.substr(newline + 1);
        // Reads the two letters after "win-": in "win-tl" position 4 is 't' for top and position 5
        // 'l' for left. Any other letter at 5 is centred.
        const bool top = shape[4] == 't';
        // For a card 150 high the band is 30 and the edge 6, so the name's box starts at 6 at the
        // top or at 114 at the bottom.
        const double band = std::max(20.0, c.h * 0.2), margin = c.w > 100 ? 8 : 5, edge = c.h > 100 ? 6 : 4;
        const Rect box{{margin, top ? edge : c.h - edge - band}, {c.w - 2 * margin, band}};
        gfx::TextStyle style;
        style.font = fittingFont(name, box.size, band * 0.74);
        style.color = c.ink(kWhite);
        style.alignment = shape[5] == 'l' ? gfx::TextAlignment::Left
            : shape[5] == 'r'             ? gfx::TextAlignment::Right
                                          : gfx::TextAlignment::Center;
        style.lineBreakMode = gfx::LineBreakMode::Clip;
        const double textHeight = gfx::measureText(name, style.font).height;
        // drawCentred() sets centred alignment itself, so the name is placed here by hand:
        // vertically by its measured height, sideways by the style.
        gc.drawText(name, {{box.origin.x, box.origin.y + (band - textHeight) / 2}, box.size}, style);
        // What the band and its edge leave over, 114 of 150 in either case; it begins under the
        // band when the name is at the top.
        const Rect rest{{0, top ? edge + band : 0}, {c.w, c.h - band - edge}};
        const double s = std::min(rest.size.width, rest.size.height) * 0.62;
        drawCentred(gc, symbol, {{(c.w - s) / 2, rest.origin.y + (rest.size.height - s) / 2}, {s, s}},
                    Color::white(1, 0.92), s);
    } else if (shape == "tile") {
        // A grid entry: a card with a round mark and the entry's name under it.
        Rect card = inset(all, 0.5, 0.5);
        gc.fillRoundedRect(card, std::min(8.0, m / 8), c.fill(kWhite));
        gc.strokeRoundedRect(card, std::min(8.0, m / 8), kBorder, 1);
        // The mark's size follows the short side but its top follows the height, so in a tall card
        // it stays in the upper part.
        const double s = m * 0.42;
        Rect mark{{(c.w - s) / 2, c.h * 0.14}, {s, s}};
        gc.fillEllipse(mark, c.accent(kRed));
        auto newline = c.spec.caption.find('\n');
        std::string name = c.spec.caption.substr(0, newline);
        // The part after the break is the sign in the mark; without one, the name's first three
        // bytes stand in, which is one Chinese character in UTF-8.
        std::string glyph = newline == std::string::npos ? name.substr(0, 3) : c.spec.caption.substr(newline + 1);
        drawCentred(gc, glyph, inset(mark, s * 0.18, s * 0.18), kWhite, s);
        drawCentred(gc, name, {{4, c.h * 0.66}, {c.w - 8, c.h * 0.24}}, c.ink(Color::white(0.3)), 15);
    }
}

}  // namespace

// Compares the text exactly, capitals included, with one entry after another.
bool isKnownShape(std::string_view shape) { return std::find(kShapes.begin(), kShapes.end(), shape) != kShapes.end(); }

// The specification's size counts in units, and `scale` is passed to the bitmap, so the drawing
// code never deals with it. The shape is not checked here; isKnownShape() is there for that. The
// canvas refers to the bitmap and ends with this call.
gfx::BitmapContext paintPicture(const PictureSpec& spec, double scale)
{
    gfx::BitmapContext bitmap({spec.width, spec.height}, scale);
    Canvas canvas{bitmap.context(), spec, spec.width, spec.height};
    paint(canvas);
    return bitmap;
}

}  // namespace picturegen
