#pragma once
// One edge of a view's frame moved, the rest kept: what the screens do when they slide a bar, a
// list or a search field in or out, or open and close a row's parts.
#include "platform/uikit/UIView.h"

inline void setX(UIView& view, double x)
{
    CGRect frame = view.frame();
    frame.origin.x = x;
    view.setFrame(frame);
}

inline void setY(UIView& view, double y)
{
    CGRect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

inline void setHeight(UIView& view, double height)
{
    CGRect frame = view.frame();
    frame.size.height = height;
    view.setFrame(frame);
}
