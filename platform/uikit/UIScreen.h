#pragma once
// The device the client runs on: the main screen's size (320×480 or 320×568 points,
// chosen by the host or a setting), its scale, and the system version that layouts
// branch on. Settable so tests and hosts can pick them.

#include "platform/uikit/Geometry.h"

#include <string>

class UIScreen {
public:
    static UIScreen& mainScreen();

    CGRect bounds() const { return {{0, 0}, m_size}; }
    // The screen minus the 20-point status bar at the top while it shows.
    CGRect applicationFrame() const;
    double scale() const { return m_scale; }

    // Host or settings: the screen's size in points.
    void setSize(CGSize size) { m_size = size; }
    void setScale(double scale) { m_scale = scale; }

    static constexpr double kStatusBarHeight = 20;

private:
    CGSize m_size{320, 480};
    double m_scale = 2;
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
