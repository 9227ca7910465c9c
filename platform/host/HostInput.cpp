/*
 * Turns text, back presses and scroll steps given by the host into calls on the toolkit's views.
 * Typing goes from the first responder through one replaceable handler, which by default feeds a
 * TextInputSink directly and leaves other responders to the shared keyboard. Going back and
 * scrolling start from the visible windows, frontmost first, and search their view trees. Each
 * entry point returns false or null when it finds nothing to act on.
 */
#include "platform/host/HostInput.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>

namespace host {

namespace {

// The toolkit's own text fields and views take typing through the keyboard, which also
// applies their keyboard type and delegate; a backspace deletes, a line feed presses Return.
bool keyboardInput(const std::string& text)
{
    auto& keyboard = UIKeyboard::sharedKeyboard();
    bool took = true;
    std::string run;
    auto flush = [&] {
        // The call stands before `took`, so later pieces are still typed after one has failed.
        if (!run.empty())
            took = keyboard.typeText(run) && took;
        run.clear();
    };
    for (char c : text) {
        if (c == '\b') {
            flush();
            took = keyboard.deleteBackward() && took;
        } else if (c == '\n') {
            flush();
            took = keyboard.pressReturn() && took;
        } else {
            run += c;
        }
    }
    flush();
    return took;
}

// A sink receives line feeds as ordinary characters, and its result is always true. For "ab\bc" it
// gets insertText("ab"), deleteBackward(), insertText("c").
bool sinkInput(UIResponder& responder, const std::string& text)
{
    auto* sink = dynamic_cast<TextInputSink*>(&responder);
    if (!sink)
        return keyboardInput(text);
    // Runs of ordinary characters go in whole; a backspace deletes one character.
    std::string run;
    for (char c : text) {
        if (c == '\b') {
            if (!run.empty())
                sink->insertText(run);
            run.clear();
            sink->deleteBackward();
        } else {
            run += c;
        }
    }
    if (!run.empty())
        sink->insertText(run);
    return true;
}

TextInputHandler& handler()
{
    // Returned by reference so that setTextInputHandler can replace it in place.
    static TextInputHandler h = sinkInput;
    return h;
}

std::vector<std::shared_ptr<UIWindow>> visibleWindowsFrontToBack()
{
    auto list = UIApplication::sharedApplication()->windows();
    std::vector<std::shared_ptr<UIWindow>> out;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if (!(*it)->isHidden())
            out.push_back(*it);
    }
    return out;
}

// Each alpha on the way up is tested alone, not multiplied: 0.05 inside 0.1 still counts as shown.
bool isShown(const UIView& view)
{
    for (const UIView* v = &view; v; v = v->superview().get()) {
        if (v->isHidden() || v->alpha() < 0.01)
            return false;
    }
    return true;
}

// A bar item's view is the button itself or a custom view holding it.
std::shared_ptr<UIControl> firstControlIn(const std::shared_ptr<UIView>& view)
{
    if (auto control = std::dynamic_pointer_cast<UIControl>(view))
        return control;
    for (auto& sub : view->subviews()) {
        if (auto control = firstControlIn(sub))
            return control;
    }
    return nullptr;
}

// The frontmost navigation bar showing a back button in `view`'s tree (later subviews are in front).
std::shared_ptr<UIControl> backButtonIn(UIView& view)
{
    if (view.isHidden() || view.alpha() < 0.01)
        return nullptr;
    // Children are searched before the view itself, so a bar nested deeper wins over one that
    // contains it.
    auto subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) {
        if (auto found = backButtonIn(**it))
            return found;
    }
    auto* bar = dynamic_cast<UINavigationBar*>(&view);
    if (!bar || !bar->backItem())
        return nullptr;
    auto left = bar->shownLeftView();
    auto control = left ? firstControlIn(left) : nullptr;
    // firstControlIn ignores visibility, so the button's own chain of superviews is checked here.
    // A null lets the search go on to views further back.
    if (!control || !control->isEnabled() || !isShown(*control))
        return nullptr;
    return control;
}

}  // namespace

// An empty `h` puts the default handler back; the returned one lets a caller restore what was set
// before.
TextInputHandler setTextInputHandler(TextInputHandler h)
{
    TextInputHandler previous = std::move(handler());
    handler() = h ? std::move(h) : TextInputHandler(sinkInput);
    return previous;
}

bool typeText(const std::string& text)
{
    auto responder = UIResponder::currentFirstResponder();
    if (!responder)
        return false;
    return handler()(*responder, text);
}

bool goBack()
{
    for (auto& window : visibleWindowsFrontToBack()) {
        if (auto button = backButtonIn(*window)) {
            button->sendActionsForControlEvents(UIControlEventTouchUpInside);
            return true;
        }
    }
    return false;
}

std::shared_ptr<UIView> viewAtPoint(CGPoint p)
{
    for (auto& window : visibleWindowsFrontToBack()) {
        if (!window->isUserInteractionEnabled())
            continue;
        CGRect f = window->frame();
        if (!CGRectContainsPoint(f, p))
            continue;
        // Pending layout is applied first, so the hit test sees current frames.
        window->layoutIfNeeded();
        // The frontmost window containing the point decides, even when its hit test finds nothing.
        // With its origin at (0, 20), p (10, 50) becomes (10, 30).
        return window->hitTest_withEvent({p.x - f.origin.x, p.y - f.origin.y}, nullptr);
    }
    return nullptr;
}

std::shared_ptr<UIScrollView> scrollViewAtPoint(CGPoint p)
{
    for (auto v = viewAtPoint(p); v; v = v->superview()) {
        // A scroll view with scrolling disabled is passed over in favour of one enclosing it.
        auto scroll = std::dynamic_pointer_cast<UIScrollView>(v);
        if (scroll && scroll->isScrollEnabled())
            return scroll;
    }
    return nullptr;
}

bool scrollAtPoint(CGPoint p, double dx, double dy)
{
    auto scroll = scrollViewAtPoint(p);
    if (!scroll)
        return false;
    CGPoint lo = scroll->minimumContentOffset(), hi = scroll->maximumContentOffset();
    CGPoint from = scroll->contentOffset();
    // std::clamp needs low ≤ high, hence the max. With limits 0 to 100, 90 plus 30 stops at 100; a
    // further step down returns false.
    CGPoint to{std::clamp(from.x + dx, lo.x, std::max(lo.x, hi.x)),
               std::clamp(from.y + dy, lo.y, std::max(lo.y, hi.y))};
    if (to == from)
        return false;
    scroll->stopScrolling();
    scroll->setContentOffset(to);
    return true;
}

}  // namespace host
