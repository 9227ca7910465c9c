/*
 * Turns elapsed time into eased progress and blends two animation values by that progress. The
 * timing curve is held as two control points, and the blend works on plain number arrays.
 */
#include "platform/uikit/CAAnimation.h"

#include <cmath>

CAMediaTimingFunction::CAMediaTimingFunction(Name name)
{
    switch (name) {
    case Name::Linear: m_c = {0, 0, 1, 1}; break;
    case Name::EaseIn: m_c = {0.42, 0, 1, 1}; break;
    case Name::EaseOut: m_c = {0, 0, 0.58, 1}; break;
    case Name::EaseInEaseOut: m_c = {0.42, 0, 0.58, 1}; break;
    case Name::Default: m_c = {0.25, 0.1, 0.25, 1}; break;
    }
}

double CAMediaTimingFunction::evaluate(double t) const
{
    if (t <= 0)
        return 0;
    if (t >= 1)
        return 1;
    auto bezier = [](double a, double b, double s) {
        double u = 1 - s;
        return 3 * u * u * s * a + 3 * u * s * s * b + s * s * s;
    };
    // Find s with x(s) = t by bisection (x is monotonic for control points in 0…1), then read y(s).
    double lo = 0, hi = 1, s = t;
    // Each pass halves the interval, so 40 passes narrow s to about 1e-12 if the tolerance has not
    // ended the search sooner.
    for (int i = 0; i < 40; ++i) {
        s = (lo + hi) / 2;
        double x = bezier(m_c[0], m_c[2], s);
        if (std::fabs(x - t) < 1e-9)
            break;
        (x < t ? lo : hi) = s;
    }
    return bezier(m_c[1], m_c[3], s);
}

CAValue CAValue::interpolate(const CAValue& from, const CAValue& to, double progress)
{
    // Starting from the target keeps its count. Slots that a shorter value never set are zero and
    // blend as zero. From 10 to 20 at progress 0.25 gives 12.5.
    CAValue out = to;
    int n = std::max(from.count, to.count);
    for (int i = 0; i < n; ++i)
        out.v[i] = from.v[i] + (to.v[i] - from.v[i]) * progress;
    return out;
}

std::shared_ptr<CABasicAnimation> CABasicAnimation::animationWithKeyPath(const std::string& keyPath)
{
    auto a = alloc<CABasicAnimation>();
    a->setKeyPath(keyPath);
    return a;
}
