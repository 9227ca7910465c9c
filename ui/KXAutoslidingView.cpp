/*
 * Cycles a stack of picture buttons by bringing the next one to the front under a layer
 * transition. A reload rebuilds the buttons from the data source, queues a load for each item that
 * has an address and starts the first transition; after that, a transition that runs to its end
 * books the following one as a delayed request. Button tags, 500 plus the item index, link the
 * steps: sliding, taps and arriving pictures use them to get from item to button or back.
 * Initialisation must come before a reload with items, because it creates the queue the loads go
 * on.
 */
#include "ui/KXAutoslidingView.h"

#include "platform/foundation/PerformRequests.h"

KXAutoslidingView::~KXAutoslidingView()
{
    cancelPreviousPerformRequests(this);
    removeAllAnimations(layer());
    m_delegate.reset();
    m_dataSource.reset();
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

void KXAutoslidingView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    setClipsToBounds(true);
    layer().setMasksToBounds(true);
    m_operationQueue = std::make_unique<NSOperationQueue>();
    m_numberOfItems = 0;
    m_direction = 2;
    m_duration = 1.0;
    m_repeatInterval = 5.0;
    m_transitionType = 3;
    m_enabled = false;
    m_currentIndex = 0;
}

void KXAutoslidingView::removeAllAnimations(CALayer& layer)
{
    layer.removeAllAnimations();
    for (CALayer* sublayer : layer.sublayers())
        if (sublayer)
            removeAllAnimations(*sublayer);
}

void KXAutoslidingView::stopSliding()
{
    // The name must match the one given to performAfterDelay in animationDidStop_finished, or a
    // step already booked would outlive the stop.
    cancelPreviousPerformRequests(this, "animate");
    removeAllAnimations(layer());
}

void KXAutoslidingView::reload()
{
    stopSliding();
    // Loops over a copy, since removing a subview changes the list being walked.
    for (auto& subview : std::vector<std::shared_ptr<UIView>>(subviews()))
        subview->removeFromSuperview();
    m_numberOfItems = 0;
    // Stays -1 when the data source is gone, gives no count or reports zero items.
    m_currentIndex = -1;
    auto source = dataSource();
    if (source)
        if (auto count = source->numberOfItemsInKXAutoslidingView(this))
            m_numberOfItems = *count;
    if (m_numberOfItems < 1)
        return;
    m_currentIndex = 0;
    auto self = selfAs<KXAutoslidingView>();
    // Runs from the last item down to 0, so item 0 is added last and lies on top of the stack.
    for (long i = long(m_numberOfItems) - 1; i >= 0; --i) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(0, 0, bounds().size.width, kButtonHeight));
        button->setTag(kButtonTagBase + int(i));
        button->setExclusiveTouch(true);
        button->addTarget_action_forControlEvents(self, &KXAutoslidingView::buttonClicked, UIControlEventTouchUpInside);
        addSubview(button);
        if (!source)
            continue;
        button->setBackgroundImage_forState(source->defaultImageForAutoslidingView_atIndex(this, i),
                                            UIControlStateNormal);
        if (auto url = source->imageUrlForAutoslidingView_atIndex(this, i)) {
            auto operation = alloc<KXImageLoadingOperation>();
            // The load gets the button's own tag, which imageDidLoad uses to find the button
            // again; until then the default image shows.
            operation->initWithObject_imageUrl_tag(self, *url, kButtonTagBase + std::int32_t(i));
            m_operationQueue->addOperation(operation);
        }
    }
    animate();
}

void KXAutoslidingView::animate()
{
    auto transition = CATransition::animation();
    transition->setDuration(m_duration);
    transition->setTimingFunction(CAMediaTimingFunction::functionWithName(CAMediaTimingFunction::Name::EaseInEaseOut));
    transition->setDelegate(selfAs<KXAutoslidingView>());
    switch (m_transitionType) {
    case 0: transition->setType(kCATransitionPush); break;
    case 1: transition->setType(kCATransitionMoveIn); break;
    case 2: transition->setType(kCATransitionReveal); break;
    default: transition->setType(kCATransitionFade); break;
    }
    switch (m_direction) {
    case 0: transition->setSubtype(kCATransitionFromTop); break;
    case 1: transition->setSubtype(kCATransitionFromBottom); break;
    case 2: transition->setSubtype(kCATransitionFromLeft); break;
    default: transition->setSubtype(kCATransitionFromRight); break;
    }
    if (m_numberOfItems > 0) {
        // With three items the index runs 0, 1, 2, then 3 wraps to 0. A single item wraps onto
        // itself, so nothing is reordered, though the transition still plays.
        long next = m_currentIndex + 1;
        if (next >= long(m_numberOfItems))
            next = 0;
        if (next != m_currentIndex) {
            if (auto button = viewWithTag(kButtonTagBase + int(next)))
                bringSubviewToFront(button);
            m_currentIndex = next;
        }
    }
    layer().addAnimation_forKey(transition, "transition");
}

void KXAutoslidingView::animationDidStop_finished(CAAnimation*, bool finished)
{
    removeAllAnimations(layer());
    // The wait starts when the transition ends: with the defaults of 1 and 5 seconds, a new step
    // begins about every six seconds. An unfinished transition books nothing, which ends the
    // cycle.
    if (finished)
        performAfterDelay(selfAs<KXAutoslidingView>(), "animate", m_repeatInterval, &KXAutoslidingView::animate);
}

void KXAutoslidingView::buttonClicked(UIButton* sender)
{
    // Tag 502 reports item 2.
    if (auto d = delegate(); d && sender)
        d->kxAutoslidingView_didSelectedItemAtIndex(this, sender->tag() - kButtonTagBase);
}

void KXAutoslidingView::imageDidLoad(const ImageDidLoadInfo& info)
{
    // A failed load or a button that no longer exists leaves the current picture in place.
    if (auto button = std::dynamic_pointer_cast<UIButton>(viewWithTag(info.tag)); button && info.image)
        button->setBackgroundImage_forState(info.image, UIControlStateNormal);
}

void KXAutoslidingView::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    setUserInteractionEnabled(enabled);
    setAlpha(enabled ? 1 : 0);
    for (auto& subview : subviews()) {
        subview->setUserInteractionEnabled(enabled);
        subview->setAlpha(enabled ? 1 : 0);
    }
}

void KXAutoslidingView::setEnabled_animated(bool enabled, bool animated)
{
    if (!animated) {
        setEnabled(enabled);
        return;
    }
    auto self = selfAs<KXAutoslidingView>();
    UIView::animateWithDuration_animations(0.3, [self, enabled] { self->setEnabled(enabled); });
}
