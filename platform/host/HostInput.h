#pragma once
// Input that is not a finger: typed text, the back key and the mouse wheel. The window host and
// the scripted driver both deliver it through these functions, so a test types exactly as a
// person at the window does.

#include "platform/uikit/Geometry.h"

#include <functional>
#include <memory>
#include <string>

class UIResponder;
class UIScrollView;
class UIView;

namespace host {

// What a first responder that takes typed text answers. Text views of the toolkit take text by
// answering this (or through setTextInputHandler below).
struct TextInputSink {
    virtual ~TextInputSink() = default;
    virtual void insertText(const std::string& text) = 0;
    virtual void deleteBackward() = 0;
};

// Delivers typed text (UTF-8; "\b" deletes backwards, "\n" is the return key) to `responder`.
// Returns false when it does not take text.
using TextInputHandler = std::function<bool(UIResponder& responder, const std::string& text)>;
// Replaces the default handler, which talks to a TextInputSink. Returns the previous one.
TextInputHandler setTextInputHandler(TextInputHandler handler);

// Types into the current first responder. False when there is none or it takes no text.
bool typeText(const std::string& text);

// Escape: presses the back button of the frontmost navigation bar that shows one. False when no
// back button is shown.
bool goBack();

// The innermost scroll view under a point of the screen that can scroll, or null.
std::shared_ptr<UIScrollView> scrollViewAtPoint(CGPoint screenPoint);
// Moves that scroll view's content by (dx, dy) points, kept within its edges (the mouse wheel).
bool scrollAtPoint(CGPoint screenPoint, double dx, double dy);

// The view under a point of the screen: the frontmost visible window's hit-test result.
std::shared_ptr<UIView> viewAtPoint(CGPoint screenPoint);

}  // namespace host
