/*
 * Records a single first responder for the whole process and hands unhandled touches up the chain.
 * Taking the role first asks the current holder to resign, and a refusal leaves the record as it
 * was. The record is a weak pointer, so it keeps no responder alive and a destroyed one reads back
 * as null.
 */
#include "platform/uikit/UIResponder.h"

namespace {
// Main loop only, like every responder.
std::weak_ptr<UIResponder> g_firstResponder;
}  // namespace

bool UIResponder::becomeFirstResponder()
{
    if (!canBecomeFirstResponder())
        return false;
    auto current = g_firstResponder.lock();
    if (current.get() == this)
        return true;
    if (current && !current->resignFirstResponder())
        return false;
    // The responder must already be owned by a shared_ptr: weak_from_this() is empty otherwise,
    // and nobody would hold the role.
    g_firstResponder = weak_from_this();
    return true;
}

bool UIResponder::resignFirstResponder()
{
    if (g_firstResponder.lock().get() == this)
        g_firstResponder.reset();
    return true;
}

bool UIResponder::isFirstResponder() const { return g_firstResponder.lock().get() == this; }

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return g_firstResponder.lock(); }

void UIResponder::touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesBegan_withEvent(touches, event);
}

void UIResponder::touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesMoved_withEvent(touches, event);
}

void UIResponder::touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesEnded_withEvent(touches, event);
}

void UIResponder::touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesCancelled_withEvent(touches, event);
}
