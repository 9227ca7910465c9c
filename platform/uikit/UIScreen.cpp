/*
 * Gives out the single screen and device objects, built on first use, and derives the
 * status-bar-free frame and the numeric system version.
 */
#include "platform/uikit/UIScreen.h"

#include "platform/uikit/UIApplication.h"

#include <cstdlib>

UIScreen& UIScreen::mainScreen()
{
    static UIScreen screen;
    return screen;
}

CGRect UIScreen::applicationFrame() const
{
    if (UIApplication::sharedApplication()->isStatusBarHidden())
        return bounds();
    return {{0, kStatusBarHeight}, {m_size.width, m_size.height - kStatusBarHeight}};
}

UIDevice& UIDevice::currentDevice()
{
    static UIDevice device;
    return device;
}

// strtod stops at a second dot, so "6.1.3" reads as 6.1; text without a leading number gives 0.
double UIDevice::systemVersionFloat() const { return std::strtod(m_systemVersion.c_str(), nullptr); }
