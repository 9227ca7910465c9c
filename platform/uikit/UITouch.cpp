/*
 * Keeps a touch's current, previous and starting points in window coordinates and converts the
 * first two to a view's space on request.
 */
#include "platform/uikit/UITouch.h"

#include "platform/uikit/UIView.h"

CGPoint UITouch::locationInView(const UIView* view) const
{
    return view ? view->convertPoint_fromView(m_location, nullptr) : m_location;
}

CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    return view ? view->convertPoint_fromView(m_previous, nullptr) : m_previous;
}

void UITouch::moveTo(CGPoint locationInWindow, double timestamp)
{
    // Must come before the new location is stored, or both would be equal.
    m_previous = m_location;
    m_location = locationInWindow;
    m_timestamp = timestamp;
}

void UITouch::setStart(CGPoint locationInWindow, double timestamp)
{
    m_start = m_location = m_previous = locationInWindow;
    m_startTime = m_timestamp = timestamp;
}
