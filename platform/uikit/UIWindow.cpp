/*
 * Turns finger reports into touches for views and gesture recognisers, and keeps the window's root
 * view and key status. sendTouch builds a touch at Began, fixing its view and its list of
 * recognisers, and later phases move that same touch. deliver then passes each phase to the
 * recognisers first and to the view second. A recogniser that takes the touch calls back through
 * gestureRecognizerDidTakeTouch, which fails its rivals and cancels the view. m_touch and
 * m_touchView hold the one touch in progress, while the last-tap fields carry over to the next.
 */
#include "platform/uikit/UIWindow.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>
#include <cmath>

void UIWindow::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setHidden(true);
    UIApplication::sharedApplication()->registerWindow(selfAs<UIWindow>());
}

void UIWindow::makeKeyWindow() { UIApplication::sharedApplication()->setKeyWindow(selfAs<UIWindow>()); }

void UIWindow::makeKeyAndVisible()
{
    setHidden(false);
    UIApplication::sharedApplication()->bringWindowToFront(selfAs<UIWindow>());
    makeKeyWindow();
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow().get() == this; }

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    if (m_root == controller)
        return;
    // The old view is removed only if it still sits directly in this window, as it may have been
    // moved elsewhere. isViewLoaded() comes first so that a view is not loaded just to be dropped.
    if (m_root && m_root->isViewLoaded() && m_root->view()->superview().get() == this)
        m_root->view()->removeFromSuperview();
    m_root = std::move(controller);
    if (m_root) {
        auto view = m_root->view();
        view->setFrame(UIScreen::mainScreen().applicationFrame());
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        addSubview(view);
    }
}

bool UIWindow::endEditing(bool)
{
    // The flag is ignored: the responder may refuse to resign, and its answer is returned. A first
    // responder that is not a view gives false.
    auto responder = UIResponder::currentFirstResponder();
    auto view = std::dynamic_pointer_cast<UIView>(responder);
    if (!view || !view->isDescendantOfView(this))
        return false;
    return view->resignFirstResponder();
}

std::shared_ptr<UIResponder> UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

void UIWindow::sendTouch(UITouchPhase phase, CGPoint location, std::optional<double> timestamp)
{
    double now = timestamp.value_or(RunLoop::main().now());
    // A finger never moves back in time: an older stamp than the touch's last counts as then.
    if (m_touch && phase != UITouchPhase::Began)
        now = std::max(now, m_touch->timestamp());
    if (phase == UITouchPhase::Began) {
        // One finger is tracked at a time. A Began during a touch cancels the old one first, so
        // its view and recognisers get an ending and m_touch is free.
        if (m_touch)
            sendTouch(UITouchPhase::Cancelled, m_touch->locationInView(nullptr));
        // Pending layout is done first, so that the hit test sees current frames.
        layoutIfNeeded();
        auto touch = std::make_shared<UITouch>();
        touch->setStart(location, now);
        touch->setWindow(selfAs<UIWindow>());
        // Measured from where and when the last touch ended. If that was at 10.00 s on (100, 100),
        // a Began at 10.30 s on (112, 109) is 0.30 s and 15 points away, within both limits, so a
        // count of 1 becomes 2. The starting time of -1e9 keeps the first touch at 1.
        bool again = now - m_lastTapTime <= kMultiTapInterval &&
            std::hypot(location.x - m_lastTapPoint.x, location.y - m_lastTapPoint.y) <= kMultiTapDistance;
        touch->setTapCount(again ? m_lastTapCount + 1 : 1);
        CGPoint inBounds = convertPoint_fromView(location, nullptr);
        auto hit = hitTest_withEvent(inBounds, nullptr);
        touch->setView(hit);
        // Walks from the hit view up to the root, so inner recognisers stand first in the list and
        // get each phase first. A delegate can keep its recogniser out for the whole touch.
        for (auto v = hit; v; v = v->superview()) {
            for (auto& r : v->gestureRecognizers()) {
                if (!r->isEnabled())
                    continue;
                auto d = r->delegate();
                if (d && !d->gestureRecognizer_shouldReceiveTouch(r.get(), touch.get()))
                    continue;
                touch->mutableGestureRecognizers().push_back(r);
            }
        }
        m_touch = touch;
        m_touchView = hit;
    } else {
        // A move or end with no touch in progress, such as one after a cancel, is dropped.
        if (!m_touch)
            return;
        m_touch->moveTo(location, now);
    }
    deliver(phase);
}

void UIWindow::deliver(UITouchPhase phase)
{
    // Local copies, because a handler below may call sendTouch again and replace or clear the
    // members.
    auto touch = m_touch;
    auto view = m_touchView;
    touch->setPhase(phase);
    UITouchSet touches(touch);
    UIEvent event(touches, touch->timestamp());
    auto recognizers = touch->gestureRecognizers();
    for (auto& r : recognizers) {
        // Asked at each turn, as a recogniser earlier in the list may have changed this one's
        // state by taking the touch.
        if (!r->isActive())
            continue;
        switch (phase) {
        case UITouchPhase::Began: r->touchesBegan_withEvent(touches, &event); break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary: r->touchesMoved_withEvent(touches, &event); break;
        case UITouchPhase::Ended: r->touchesEnded_withEvent(touches, &event); break;
        case UITouchPhase::Cancelled: r->touchesCancelled_withEvent(touches, &event); break;
        }
    }
    // If a recogniser took the touch in the loop above, the view has already had touchesCancelled
    // and must not get this phase too.
    if (view && !touch->isCancelledForView()) {
        switch (phase) {
        case UITouchPhase::Began: view->touchesBegan_withEvent(touches, &event); break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary: view->touchesMoved_withEvent(touches, &event); break;
        case UITouchPhase::Ended: view->touchesEnded_withEvent(touches, &event); break;
        case UITouchPhase::Cancelled: view->touchesCancelled_withEvent(touches, &event); break;
        }
    }
    if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled) {
        // Each recogniser on the list is reset, including those skipped as inactive, ready for the
        // next touch.
        for (auto& r : recognizers)
            r->reset();
        // A cancelled touch leaves the tap fields alone, so it neither starts nor extends a run of
        // taps.
        if (phase == UITouchPhase::Ended) {
            m_lastTapTime = touch->timestamp();
            m_lastTapPoint = touch->locationInView(nullptr);
            m_lastTapCount = touch->tapCount();
        }
        // A handler may have begun a newer touch meanwhile; that one must stay.
        if (m_touch == touch) {
            m_touch.reset();
            m_touchView.reset();
        }
    }
}

void UIWindow::gestureRecognizerDidTakeTouch(UIGestureRecognizer& recognizer, UITouch& touch)
{
    for (auto& other : touch.gestureRecognizers()) {
        // Only recognisers still waiting are failed; those that have already moved on keep their
        // state.
        if (other.get() == &recognizer || other->state() != UIGestureRecognizerState::Possible)
            continue;
        auto d1 = recognizer.delegate();
        auto d2 = other->delegate();
        // Consent from either delegate is enough for both to go on. With no delegates, the other
        // one fails.
        bool together =
            (d1 &&
             d1->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(&recognizer, other.get())) ||
            (d2 && d2->gestureRecognizer_shouldRecognizeSimultaneouslyWithGestureRecognizer(other.get(), &recognizer));
        if (!together)
            other->failBecauseOtherRecognized();
    }
    if (recognizer.cancelsTouchesInView() && !touch.isCancelledForView()) {
        // Flagged before the view is called, so that deliver skips the view from now on and a
        // second recogniser does not cancel it again.
        touch.setCancelledForView();
        if (auto view = touch.view()) {
            touch.setPhase(UITouchPhase::Cancelled);
            UITouchSet touches;
            // The touch is owned by its window; hand the view a set that shares it.
            if (auto window = touch.window(); window && window->m_touch.get() == &touch)
                touches.add(window->m_touch);
            UIEvent event(touches, touch.timestamp());
            view->touchesCancelled_withEvent(touches, &event);
        }
    }
}
