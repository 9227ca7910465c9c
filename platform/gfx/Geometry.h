#pragma once
// Plain geometry and colour values of the drawing layer, in points.
//
// NOTE: The toolkit's own CGPoint/CGSize/CGRect/UIEdgeInsets/UIColor live in platform/uikit. These
// have the same field names and layout, so the toolkit can alias them or convert member by member;
// the drawing layer must not depend on the toolkit above it.

#include <cmath>

namespace gfx {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const { return origin.x; }
    double minY() const { return origin.y; }
    double maxX() const { return origin.x + size.width; }
    double maxY() const { return origin.y + size.height; }
    bool isEmpty() const { return size.width <= 0 || size.height <= 0; }
    bool intersects(const Rect& o) const
    {
        return !isEmpty() && !o.isEmpty() && minX() < o.maxX() && o.minX() < maxX() && minY() < o.maxY() &&
            o.minY() < maxY();
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Whole device pixels: columns x0 … x1 − 1 of rows y0 … y1 − 1.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;

    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    PixelBox intersection(const PixelBox& o) const
    {
        return {x0 > o.x0 ? x0 : o.x0, y0 > o.y0 ? y0 : o.y0, x1 < o.x1 ? x1 : o.x1, y1 < o.y1 ? y1 : o.y1};
    }
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Insets in the toolkit's order: top, left, bottom, right.
struct EdgeInsets {
    double top = 0;
    double left = 0;
    double bottom = 0;
    double right = 0;
    bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
    friend bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (the toolkit's affine transform).
struct AffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    friend bool operator==(const AffineTransform&, const AffineTransform&) = default;
};

// Components 0…1, not premultiplied.
struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 0;

    static constexpr Color rgb(double r, double g, double b, double a = 1) { return {r, g, b, a}; }
    static constexpr Color white(double w, double a = 1) { return {w, w, w, a}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    bool isClear() const { return alpha <= 0; }
    friend bool operator==(const Color&, const Color&) = default;
};

// A colour stop of a linear gradient; location 0…1 along the gradient's axis.
struct GradientStop {
    double location = 0;
    Color color;
};

// A drop shadow under whatever is drawn next. The offset is in points of the context's user space
// at the time it is drawn; blur is a radius in points (0: a hard-edged copy).
struct Shadow {
    Size offset;
    double blur = 0;
    Color color;
    bool isVisible() const { return !color.isClear(); }
};

}  // namespace gfx
