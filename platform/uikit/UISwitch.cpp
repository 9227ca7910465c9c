/*
 * Draws a two-state switch from its bounds and flips it when a touch ends inside while it is
 * enabled.
 */
#include "platform/uikit/UISwitch.h"

#include "platform/uikit/DrawingState.h"
#include "platform/uikit/UIDrawingSupport.h"

void UISwitch::initWithFrame(CGRect frame)
{
    if (frame.size.width == 0 && frame.size.height == 0)
        frame.size = {79, 27};
    UIControl::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
}

void UISwitch::setOn_animated(bool on, bool) { setOn(on); }

void UISwitch::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    // Keeps the switch alive while the action handlers run.
    auto self = selfAs<UISwitch>();
    auto touch = touches.anyObject();
    bool inside = touch && pointInside_withEvent(touch->locationInView(this), event);
    UIControl::touchesEnded_withEvent(touches, event);
    if (!inside || !isEnabled())
        return;
    // The state changes before the actions go out, so a handler reading isOn() sees the new value.
    setOn(!m_on);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    if (!ctx)
        return;
    CGRect b = bounds();
    double radius = b.size.height / 2;
    ctx->fillRoundedRect(toGfx(b), radius, m_on ? toGfx(m_onTint) : gfx::Color::white(0.9));
    ctx->strokeRoundedRect(toGfx(CGRectInset(b, 0.5, 0.5)), radius, gfx::Color::white(0.6), 1);
    double d = b.size.height - 2;
    // With bounds of 79×27, d is 25 and the knob sits at x = 53 when on, 1 when off.
    CGRect knob{{m_on ? b.size.width - d - 1 : 1, 1}, {d, d}};
    ctx->fillEllipse(toGfx(knob), gfx::Color::white(1));
    ctx->strokeRoundedRect(toGfx(knob), d / 2, gfx::Color::white(0.7), 0.5);
}

bool UISwitch::addDrawingState(DrawingState& state) const
{
    // These are the values drawRect reads; a new drawing input has to be added here too.
    state.add(bounds()).add(m_on).add(m_onTint);
    return true;
}
