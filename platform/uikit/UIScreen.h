#pragma once
// The device the client runs on: the main screen's size (320×480 or 320×568 points,
// chosen by the host or a setting), its scale, which way the interface is turned, and the
// system version that layouts branch on. Settable so tests and hosts can pick them.

#include "platform/uikit/Geometry.h"

#include <string>

class UIScreen {
public:
    static UIScreen& mainScreen();

    // The device held upright, whichever way the interface is turned (as on the phone, whose
    // screens lay out in these points).
    CGRect bounds() const { return {{0, 0}, m_size}; }
    // The screen minus the 20-point status bar at the top while it shows.
    CGRect applicationFrame() const;
    double scale() const { return m_scale; }

    // Host or settings: the screen's size in points.
    void setSize(CGSize size) { m_size = size; }
    void setScale(double scale) { m_scale = scale; }

    // The interface turned to landscape: the application turns it while a screen that shows
    // only in landscape is in front (UIApplication::turnInterfaceToOrientation).
    bool isLandscape() const { return m_landscape; }
    void setLandscape(bool landscape) { m_landscape = landscape; }
    // What the windows cover and a host shows: bounds(), width and height swapped while the
    // interface is turned to landscape.
    CGRect interfaceBounds() const { return {{0, 0}, m_landscape ? CGSize{m_size.height, m_size.width} : m_size}; }

    static constexpr double kStatusBarHeight = 20;

private:
    CGSize m_size{320, 480};
    double m_scale = 2;
    bool m_landscape = false;
};

class UIDevice {
public:
    static UIDevice& currentDevice();
    // The text the system reports ("6.1"); floatValue() reads it as the screens do.
    const std::string& systemVersion() const { return m_systemVersion; }
    double systemVersionFloat() const;
    void setSystemVersion(std::string version) { m_systemVersion = std::move(version); }
    const std::string& model() const { return m_model; }
    const std::string& systemName() const { return m_systemName; }

private:
    std::string m_systemVersion = "6.1";
    std::string m_model = "iPhone";
    std::string m_systemName = "iPhone OS";
};
