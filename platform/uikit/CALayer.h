#pragma once
// The layer behind every view: border, corner radius, shadow and opacity, and the
// list of running animations. The renderer reads presentation values here: a
// property with a running animation shows its interpolated value at the main run
// loop's current time, otherwise the view's model value.

#include "platform/uikit/CAAnimation.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIView;

class CALayer {
public:
    explicit CALayer(UIView& view) : m_view(view) { }
    CALayer(const CALayer&) = delete;
    CALayer& operator=(const CALayer&) = delete;
    ~CALayer();

    // The view this layer belongs to (its delegate on the platform).
    UIView& delegate() const { return m_view; }
    // The layers of the view's superview and subviews, in z-order.
    CALayer* superlayer() const;
    std::vector<CALayer*> sublayers() const;

    double borderWidth() const { return m_borderWidth; }
    void setBorderWidth(double width) { m_borderWidth = width; }
    const UIColor& borderColor() const { return m_borderColor; }
    void setBorderColor(const UIColor& color) { m_borderColor = color; }
    double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius) { m_cornerRadius = radius; }
    // The same flag as the view's clipsToBounds.
    bool masksToBounds() const;
    void setMasksToBounds(bool masks);
    const UIColor& shadowColor() const { return m_shadowColor; }
    void setShadowColor(const UIColor& color) { m_shadowColor = color; }
    CGSize shadowOffset() const { return m_shadowOffset; }
    void setShadowOffset(CGSize offset) { m_shadowOffset = offset; }
    double shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(double opacity) { m_shadowOpacity = opacity; }
    double shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(double radius) { m_shadowRadius = radius; }
    // The same value as the view's alpha.
    double opacity() const;
    void setOpacity(double opacity);

    // Adds (or, under a key already in use, replaces) an animation. A replaced one
    // stops with finished = false. An empty key never replaces.
    void addAnimation_forKey(std::shared_ptr<CAAnimation> animation, const std::string& key);
    void removeAnimationForKey(const std::string& key);
    void removeAllAnimations();
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    std::vector<std::string> animationKeys() const;

    // The interpolated value of a key path with a running basic animation, at the
    // main loop's current time; nothing when no animation of it is on the layer.
    std::optional<CAValue> presentationValue(const std::string& keyPath) const;

    struct TransitionState {
        std::shared_ptr<CATransition> transition;
        double progress = 0;  // eased, 0…1
    };
    // The transition running on this layer, if any.
    std::optional<TransitionState> activeTransition() const;

    // Whether an animation or transition of this layer is running.
    bool isAnimating() const;
    // How many animations are running in the whole program; hosts keep drawing frames while any are.
    static int runningAnimationCount();

private:
    struct Entry {
        std::string key;
        std::shared_ptr<CAAnimation> animation;
        std::uint64_t serial = 0;
        double begin = 0, end = 0;
        CAValue from, to;
        bool done = false;
    };
    void stop(size_t index, bool finished);
    void finishDue(std::uint64_t serial);
    double progress(const Entry& e, double now) const;

    UIView& m_view;
    double m_borderWidth = 0;
    UIColor m_borderColor = UIColor::blackColor();
    double m_cornerRadius = 0;
    UIColor m_shadowColor = UIColor::blackColor();
    CGSize m_shadowOffset{0, -3};
    double m_shadowOpacity = 0;
    double m_shadowRadius = 3;
    std::vector<Entry> m_animations;
};
