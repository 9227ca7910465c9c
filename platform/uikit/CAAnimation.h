#pragma once
// Layer animations: timing curves, basic property animations, transitions. An
// animation added to a layer runs on the main run loop's clock; its delegate
// hears animationDidStop_finished with finished = true when it ran to its end,
// and false when it was removed (or replaced under the same key) before that.

#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class CAAnimation;

// A cubic timing curve from (0,0) to (1,1).
class CAMediaTimingFunction {
public:
    enum class Name { Linear, EaseIn, EaseOut, EaseInEaseOut, Default };
    CAMediaTimingFunction() : CAMediaTimingFunction(Name::Linear) { }
    explicit CAMediaTimingFunction(Name name);
    CAMediaTimingFunction(double c1x, double c1y, double c2x, double c2y) : m_c{c1x, c1y, c2x, c2y} { }
    static CAMediaTimingFunction functionWithName(Name name) { return CAMediaTimingFunction(name); }
    // Progress (0…1) of the value at time fraction t (0…1).
    double evaluate(double t) const;

private:
    std::array<double, 4> m_c;
};

// A value an animation moves between: up to six numbers (an opacity, a point, a
// rect, a colour, an affine transform), interpolated number by number.
struct CAValue {
    std::array<double, 6> v{};
    int count = 0;

    CAValue() = default;
    CAValue(double d) : v{d}, count(1) { }
    CAValue(CGPoint p) : v{p.x, p.y}, count(2) { }
    CAValue(CGRect r) : v{r.origin.x, r.origin.y, r.size.width, r.size.height}, count(4) { }
    CAValue(const UIColor& c) : v{c.red(), c.green(), c.blue(), c.alpha()}, count(4) { }
    CAValue(const CGAffineTransform& t) : v{t.a, t.b, t.c, t.d, t.tx, t.ty}, count(6) { }

    double number() const { return v[0]; }
    CGPoint point() const { return {v[0], v[1]}; }
    CGRect rect() const { return {{v[0], v[1]}, {v[2], v[3]}}; }
    UIColor color() const { return UIColor::colorWithRed_green_blue_alpha(v[0], v[1], v[2], v[3]); }
    CGAffineTransform transform() const { return {v[0], v[1], v[2], v[3], v[4], v[5]}; }
    static CAValue interpolate(const CAValue& from, const CAValue& to, double progress);
    friend bool operator==(const CAValue&, const CAValue&) = default;
};

struct CAAnimationDelegate {
    virtual ~CAAnimationDelegate() = default;
    virtual void animationDidStart(CAAnimation* animation) { (void)animation; }
    virtual void animationDidStop_finished(CAAnimation* animation, bool finished)
    {
        (void)animation;
        (void)finished;
    }
};

// The key paths a view's layer animates.
inline const std::string kCAKeyPosition = "position";
inline const std::string kCAKeyBounds = "bounds";
inline const std::string kCAKeyOpacity = "opacity";
inline const std::string kCAKeyBackgroundColor = "backgroundColor";
inline const std::string kCAKeyTransform = "transform";

class CAAnimation : public std::enable_shared_from_this<CAAnimation> {
public:
    virtual ~CAAnimation() = default;

    // 0 means the platform's default of 0.25 seconds.
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    double effectiveDuration() const { return m_duration > 0 ? m_duration : 0.25; }
    // 0 means "when added"; otherwise a time on the main run loop's clock.
    double beginTime() const { return m_beginTime; }
    void setBeginTime(double t) { m_beginTime = t; }
    const CAMediaTimingFunction& timingFunction() const { return m_timing; }
    void setTimingFunction(const CAMediaTimingFunction& f) { m_timing = f; }
    bool isRemovedOnCompletion() const { return m_removedOnCompletion; }
    void setRemovedOnCompletion(bool removed) { m_removedOnCompletion = removed; }

    std::shared_ptr<CAAnimationDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<CAAnimationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Heard after the delegate; how view animations learn that one of theirs stopped.
    void setStopHandler(std::function<void(bool finished)> handler) { m_stopHandler = std::move(handler); }
    const std::function<void(bool)>& stopHandler() const { return m_stopHandler; }

private:
    double m_duration = 0;
    double m_beginTime = 0;
    CAMediaTimingFunction m_timing;
    bool m_removedOnCompletion = true;
    std::weak_ptr<CAAnimationDelegate> m_delegate;
    std::function<void(bool)> m_stopHandler;
};

class CAPropertyAnimation : public CAAnimation {
public:
    const std::string& keyPath() const { return m_keyPath; }
    void setKeyPath(std::string keyPath) { m_keyPath = std::move(keyPath); }

private:
    std::string m_keyPath;
};

class CABasicAnimation : public CAPropertyAnimation {
public:
    static std::shared_ptr<CABasicAnimation> animationWithKeyPath(const std::string& keyPath);
    // Missing ends are read from the layer's model value when the animation is added.
    const std::optional<CAValue>& fromValue() const { return m_from; }
    const std::optional<CAValue>& toValue() const { return m_to; }
    void setFromValue(CAValue v) { m_from = v; }
    void setToValue(CAValue v) { m_to = v; }

private:
    std::optional<CAValue> m_from, m_to;
};

inline const std::string kCATransitionFade = "fade";
inline const std::string kCATransitionMoveIn = "moveIn";
inline const std::string kCATransitionPush = "push";
inline const std::string kCATransitionReveal = "reveal";
inline const std::string kCATransitionFromRight = "fromRight";
inline const std::string kCATransitionFromLeft = "fromLeft";
inline const std::string kCATransitionFromTop = "fromTop";
inline const std::string kCATransitionFromBottom = "fromBottom";

// A transition between the layer's look before and after the change it covers;
// the renderer shows the old content leaving and the new arriving by type and side.
class CATransition : public CAAnimation {
public:
    static std::shared_ptr<CATransition> animation() { return alloc<CATransition>(); }
    const std::string& type() const { return m_type; }
    void setType(std::string type) { m_type = std::move(type); }
    const std::string& subtype() const { return m_subtype; }
    void setSubtype(std::string subtype) { m_subtype = std::move(subtype); }

private:
    std::string m_type = kCATransitionFade;
    std::string m_subtype;
};
