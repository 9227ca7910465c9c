/*
 * Does the arithmetic behind rectangles and affine transforms and converts the value types to and
 * from text, without keeping any state. An infinite origin marks the null rectangle, which
 * intersection and inset return for "nothing left" and union passes over. Many rectangle functions
 * standardise negative sizes before comparing edges. Rotating a transform and boxing a transformed
 * rectangle build on the concat and point functions, and the text forms share one number writer
 * and one number scanner.
 */
#include "platform/uikit/Geometry.h"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

// The size is zero as well, but it is the origin that tells this from an ordinary empty rectangle.
const CGRect CGRectNull{{std::numeric_limits<CGFloat>::infinity(), std::numeric_limits<CGFloat>::infinity()}, {0, 0}};

bool CGRectIsNull(CGRect r) { return std::isinf(r.origin.x) || std::isinf(r.origin.y); }

// Moves the origin to the smaller corner and keeps the area covered: x = 10 with width -4 becomes
// x = 6 with width 4.
CGRect CGRectStandardize(CGRect r)
{
    if (r.size.width < 0) {
        r.origin.x += r.size.width;
        r.size.width = -r.size.width;
    }
    if (r.size.height < 0) {
        r.origin.y += r.size.height;
        r.size.height = -r.size.height;
    }
    return r;
}

// A negative size does not count as empty, since it standardises to a positive one.
bool CGRectIsEmpty(CGRect r) { return CGRectIsNull(r) || r.size.width == 0 || r.size.height == 0; }

bool CGRectContainsPoint(CGRect r, CGPoint p)
{
    r = CGRectStandardize(r);
    return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
        p.y < r.origin.y + r.size.height;
}

// Shared edges are allowed, unlike in the half-open point test, so a finite rectangle contains
// itself.
bool CGRectContainsRect(CGRect outer, CGRect inner)
{
    outer = CGRectStandardize(outer);
    inner = CGRectStandardize(inner);
    return inner.origin.x >= outer.origin.x && inner.origin.y >= outer.origin.y &&
        CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}

bool CGRectIntersectsRect(CGRect a, CGRect b) { return !CGRectIsNull(CGRectIntersection(a, b)); }

CGRect CGRectIntersection(CGRect a, CGRect b)
{
    if (CGRectIsNull(a) || CGRectIsNull(b))
        return CGRectNull;
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    CGFloat x0 = std::fmax(a.origin.x, b.origin.x);
    CGFloat y0 = std::fmax(a.origin.y, b.origin.y);
    CGFloat x1 = std::fmin(CGRectGetMaxX(a), CGRectGetMaxX(b));
    CGFloat y1 = std::fmin(CGRectGetMaxY(a), CGRectGetMaxY(b));
    if (x1 < x0 || y1 < y0)
        return CGRectNull;
    // Rects that only touch do not intersect.
    if ((x1 == x0 && a.size.width > 0 && b.size.width > 0) || (y1 == y0 && a.size.height > 0 && b.size.height > 0))
        return CGRectNull;
    // A rectangle of zero width or height can get this far and yields an empty but non-null
    // overlap: {{5, 0}, {0, 10}} with {{0, 0}, {10, 10}} gives {{5, 0}, {0, 10}}.
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect CGRectUnion(CGRect a, CGRect b)
{
    // Null has to be caught before the edges are compared, because its infinite origin would push
    // the far edge to infinity. Empty rectangles that are not null still extend the union.
    if (CGRectIsNull(a))
        return b;
    if (CGRectIsNull(b))
        return a;
    a = CGRectStandardize(a);
    b = CGRectStandardize(b);
    CGFloat x0 = std::fmin(a.origin.x, b.origin.x);
    CGFloat y0 = std::fmin(a.origin.y, b.origin.y);
    CGFloat x1 = std::fmax(CGRectGetMaxX(a), CGRectGetMaxX(b));
    CGFloat y1 = std::fmax(CGRectGetMaxY(a), CGRectGetMaxY(b));
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

CGRect CGRectOffset(CGRect r, CGFloat dx, CGFloat dy)
{
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

// Negative amounts grow the rectangle. A width of 10 inset by 5 leaves width 0, still a valid
// result, while an inset of 6 leaves -2 and so gives null.
CGRect CGRectInset(CGRect r, CGFloat dx, CGFloat dy)
{
    r = CGRectStandardize(r);
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    if (r.size.width < 0 || r.size.height < 0)
        return CGRectNull;
    return r;
}

// Rounds the edges outwards rather than the size, so the result covers the input: x = 0.5 with
// width 1 spans 0.5 to 1.5 and becomes x = 0 with width 2.
CGRect CGRectIntegral(CGRect r)
{
    r = CGRectStandardize(r);
    CGFloat x0 = std::floor(r.origin.x), y0 = std::floor(r.origin.y);
    CGFloat x1 = std::ceil(r.origin.x + r.size.width), y1 = std::ceil(r.origin.y + r.size.height);
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

// Works on the rectangle as given, without standardising; insets larger than the size leave it
// negative, not null.
CGRect UIEdgeInsetsInsetRect(CGRect r, UIEdgeInsets in)
{
    r.origin.x += in.left;
    r.origin.y += in.top;
    r.size.width -= in.left + in.right;
    r.size.height -= in.top + in.bottom;
    return r;
}

CGAffineTransform CGAffineTransformMakeRotation(CGFloat angle)
{
    CGFloat c = std::cos(angle), s = std::sin(angle);
    // Quarter turns come out exact, so a rotated frame reads back as whole numbers.
    if (std::fabs(c) < 1e-12)
        c = 0;
    if (std::fabs(s) < 1e-12)
        s = 0;
    return {c, s, -s, c, 0, 0};
}

CGAffineTransform CGAffineTransformMakeScale(CGFloat sx, CGFloat sy) { return {sx, 0, 0, sy, 0, 0}; }

CGAffineTransform CGAffineTransformMakeTranslation(CGFloat tx, CGFloat ty) { return {1, 0, 0, 1, tx, ty}; }

// Applies t1 first, then t2. Scaling by 2 and then translating by 10 takes x = 3 to 16; the
// reverse order gives 26.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return {t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d,           t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

// The rotation comes before `t`, so it turns about the origin of the coordinates that `t` maps
// from.
CGAffineTransform CGAffineTransformRotate(CGAffineTransform t, CGFloat angle)
{
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t)
{
    CGFloat det = t.a * t.d - t.b * t.c;
    // A transform that flattens the plane, such as a scale by 0, has no inverse and comes back
    // unchanged.
    if (det == 0)
        return t;
    return {
        t.d / det, -t.b / det, -t.c / det, t.a / det, (t.c * t.ty - t.d * t.tx) / det, (t.b * t.tx - t.a * t.ty) / det};
}

CGPoint CGPointApplyAffineTransform(CGPoint p, CGAffineTransform t)
{
    return {t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}

// Leaves out tx and ty, as a size has no position. A rotation can make the components negative.
CGSize CGSizeApplyAffineTransform(CGSize s, CGAffineTransform t)
{
    return {t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}

// A quarter turn maps (x, y) to (-y, x), so {{0, 0}, {10, 20}} becomes {{-20, 0}, {20, 10}}. All
// four corners are needed because, under rotation, any of them can become an extreme.
CGRect CGRectApplyAffineTransform(CGRect r, CGAffineTransform t)
{
    r = CGRectStandardize(r);
    CGPoint corners[4] = {r.origin,
                          {r.origin.x + r.size.width, r.origin.y},
                          {r.origin.x, r.origin.y + r.size.height},
                          {r.origin.x + r.size.width, r.origin.y + r.size.height}};
    CGFloat x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (CGPoint c : corners) {
        CGPoint p = CGPointApplyAffineTransform(c, t);
        x0 = std::fmin(x0, p.x);
        y0 = std::fmin(y0, p.y);
        x1 = std::fmax(x1, p.x);
        y1 = std::fmax(y1, p.y);
    }
    return {{x0, y0}, {x1 - x0, y1 - y0}};
}

namespace {

std::string number(CGFloat v)
{
    if (v == 0)
        v = 0;  // no "-0"
    // The shortest plain decimal that reads back as the same number ("19.5", "320").
    char buf[64];
    // Adds decimals until the text parses back to the same value: 19.5 fails as a whole number and
    // succeeds with one decimal.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
        if (std::strtod(buf, nullptr) == v)
            return buf;
    }
    // Reached by values too small for 17 decimals and by those too long for the buffer, whose
    // cut-off text does not read back equal; these may be written with an exponent.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Returns exactly `count` entries, so callers can index them even for empty text; numbers beyond
// `count` are ignored.
std::vector<CGFloat> numbers(const std::string& text, size_t count)
{
    std::vector<CGFloat> out(count, 0);
    const char* p = text.c_str();
    size_t i = 0;
    while (*p && i < count) {
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end != p) {
            out[i++] = v;
            p = end;
        } else {
            // No number starts here, so step over one character, such as a brace or comma; without
            // this the loop would never end.
            ++p;
        }
    }
    return out;
}

}  // namespace

std::string NSStringFromCGPoint(CGPoint p) { return "{" + number(p.x) + ", " + number(p.y) + "}"; }

std::string NSStringFromCGSize(CGSize s) { return "{" + number(s.width) + ", " + number(s.height) + "}"; }

std::string NSStringFromCGRect(CGRect r)
{
    return "{" + NSStringFromCGPoint(r.origin) + ", " + NSStringFromCGSize(r.size) + "}";
}

std::string NSStringFromUIEdgeInsets(UIEdgeInsets in)
{
    return "{" + number(in.top) + ", " + number(in.left) + ", " + number(in.bottom) + ", " + number(in.right) + "}";
}

CGPoint CGPointFromString(const std::string& text)
{
    auto n = numbers(text, 2);
    return {n[0], n[1]};
}

CGSize CGSizeFromString(const std::string& text)
{
    auto n = numbers(text, 2);
    return {n[0], n[1]};
}

CGRect CGRectFromString(const std::string& text)
{
    auto n = numbers(text, 4);
    return {{n[0], n[1]}, {n[2], n[3]}};
}

UIEdgeInsets UIEdgeInsetsFromString(const std::string& text)
{
    auto n = numbers(text, 4);
    return {n[0], n[1], n[2], n[3]};
}
