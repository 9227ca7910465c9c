#pragma once
// The base of views, view controllers and the application: the responder chain
// that touches travel up when a view does not handle them.

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UITouch.h"

#include <memory>

class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder() = default;

    // The next object up the chain: a view's controller or superview, a
    // controller's view's superview, the window's application. Null at the end.
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    // The window-wide first responder (text input), or null.
    static std::shared_ptr<UIResponder> currentFirstResponder();

    // The default handlers pass the touches on to the next responder.
    virtual void touchesBegan_withEvent(const UITouchSet& touches, UIEvent* event);
    virtual void touchesMoved_withEvent(const UITouchSet& touches, UIEvent* event);
    virtual void touchesEnded_withEvent(const UITouchSet& touches, UIEvent* event);
    virtual void touchesCancelled_withEvent(const UITouchSet& touches, UIEvent* event);

    // shared_from_this() in the caller's own type.
    template <class T> std::shared_ptr<T> selfAs() { return std::static_pointer_cast<T>(shared_from_this()); }
    template <class T> std::shared_ptr<const T> selfAs() const
    {
        return std::static_pointer_cast<const T>(shared_from_this());
    }
};
