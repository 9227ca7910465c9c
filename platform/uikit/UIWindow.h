#pragma once
// Windows: the application window that covers the main screen, and windows above it
// (an alert-level window for sheets and pickers). Touches from the host enter the
// application, which hands them to the topmost visible window under the finger.

#include "platform/uikit/UIView.h"

#include <optional>

class UIViewController;

inline constexpr double UIWindowLevelNormal = 0;
inline constexpr double UIWindowLevelAlert = 2000;
inline constexpr double UIWindowLevelStatusBar = 1000;

class UIWindow : public UIView {
public:
    // A window starts hidden; makeKeyAndVisible shows it.
    void initWithFrame(CGRect frame) override;

    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    double windowLevel() const { return m_level; }
    void setWindowLevel(double level) { m_level = level; }

    // The controller whose view fills the window.
    std::shared_ptr<UIViewController> rootViewController() const { return m_root; }
    void setRootViewController(std::shared_ptr<UIViewController> controller);

    // Resigns the first responder when it is in this window; returns whether it did.
    bool endEditing(bool force);

    std::shared_ptr<UIResponder> nextResponder() const override;

    // One finger, in window coordinates, timed by the main loop's clock (`timestamp`, else now).
    // Began hit-tests (after laying out), moves and the end go to the view and recognisers found
    // then. Velocities come from these times, so a finger stamped when it moved flings as far
    // however late a busy loop handles it.
    void sendTouch(UITouchPhase phase, CGPoint location, std::optional<double> timestamp = std::nullopt);
    bool isTracking() const { return m_touch != nullptr; }

    // Called by a recogniser that has just recognised its touch.
    static void gestureRecognizerDidTakeTouch(UIGestureRecognizer& recognizer, UITouch& touch);

    // Seconds and points within which a second tap counts as a double tap.
    static constexpr double kMultiTapInterval = 0.35;
    static constexpr double kMultiTapDistance = 20;

private:
    void deliver(UITouchPhase phase);

    double m_level = UIWindowLevelNormal;
    std::shared_ptr<UIViewController> m_root;
    std::shared_ptr<UITouch> m_touch;
    std::shared_ptr<UIView> m_touchView;
    double m_lastTapTime = -1e9;
    CGPoint m_lastTapPoint;
    int m_lastTapCount = 0;
};
