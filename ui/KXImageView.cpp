/*
 * Turns a URL into a background load and shows the picture that comes back, or hands it to the
 * delegate when the view is delayed. setImageUrl queues an operation that holds this view, and the
 * operation answers through imageDidLoad, where the cache name is checked against the URL current
 * by then. Gestures take a separate path: setDelegate installs the recognisers, whose actions
 * forward to the weakly held delegate. initWithFrame has to run before a URL is set, since it
 * makes the queue.
 */
#include "ui/KXImageView.h"

#include "platform/foundation/Log.h"
#include "platform/uikit/UIGestureRecognizer.h"

KXImageView::~KXImageView()
{
    setGestureRecognizers({});
    // The queue is null when initWithFrame never ran.
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

void KXImageView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    m_imageView = alloc<UIImageView>();
    m_imageView->initWithFrame(bounds());
    m_imageView->setBackgroundColor(UIColor::clearColor());
    addSubview(m_imageView);
    m_operationQueue = std::make_unique<NSOperationQueue>();
}

void KXImageView::setFrame(CGRect frame)
{
    UIView::setFrame(frame);
    if (m_imageView)
        m_imageView->setFrame(bounds());
}

void KXImageView::setImageUrl(std::shared_ptr<const std::string> imageUrl)
{
    // Compares pointers, not text. While delayed is on, even the same object loads again, so the
    // delegate gets its picture once more.
    if (imageUrl == m_imageUrl && !m_delayed)
        return;
    m_imageUrl = std::move(imageUrl);
    // Null still replaces the stored URL first, so imageDidLoad drops a picture that is already on
    // its way.
    if (!m_imageUrl)
        return;
    auto operation = alloc<KXImageLoadingOperation>();
    operation->initWithObject_imageUrl_tag(selfAs<KXImageView>(), *m_imageUrl, 0);
    m_operationQueue->addOperation(operation);
}

void KXImageView::imageDidLoad(const ImageDidLoadInfo& info)
{
    // The arrival of a picture is a task of its own (see KXImageLoadingOperation): unless a
    // delegate takes the picture, its whole effect lies within this view, and the window redraws
    // only the view.
    if (!m_delayed)
        noteTaskConfinedTo({selfAs<UIView>()});
    setBackgroundColor(UIColor::clearColor());
    if (!info.image)
        return;
    // A view that asked for "a/1.png" and then "a/2.png" drops the late "a_1.png", because the
    // current URL gives "a_2.png".
    if (!m_imageUrl || info.savingPath != KXImageLoadingOperation::savingPathForImageUrl(*m_imageUrl))
        return;
    // The flag counts as it stands on arrival, not as it stood when the load was queued.
    if (!m_delayed) {
        m_imageView->setImage(info.image);
        return;
    }
    if (auto d = delegate())
        d->kxImageView_didFinishLoadingImage(this, info.image);
    else
        logging::debug(
            "由于KXImageView被设置了延迟加载，此时可能需要应用对图片进行处理，所以delegate不能为空，请检查代码");
}

void KXImageView::setDelegate(std::weak_ptr<KXImageViewDelegate> delegate)
{
    // Neither pointer ordering before the other means both share one owner. This also works for
    // expired pointers, and null over null ends here.
    if (!m_delegate.owner_before(delegate) && !delegate.owner_before(m_delegate))
        return;
    m_delegate = std::move(delegate);
    if (m_delegate.expired()) {
        setGestureRecognizers({});
        return;
    }
    auto self = selfAs<KXImageView>();
    auto tapRecognizer = alloc<UITapGestureRecognizer>();
    tapRecognizer->initWithTarget_action(self, &KXImageView::tap);
    addGestureRecognizer(tapRecognizer);
    auto pressRecognizer = alloc<UILongPressGestureRecognizer>();
    pressRecognizer->initWithTarget_action(self, &KXImageView::longPressed);
    pressRecognizer->setMinimumPressDuration(kLongPressDuration);
    addGestureRecognizer(pressRecognizer);
    for (unsigned direction : {UISwipeGestureRecognizerDirectionLeft, UISwipeGestureRecognizerDirectionRight,
                               UISwipeGestureRecognizerDirectionUp, UISwipeGestureRecognizerDirectionDown}) {
        auto swipeRecognizer = alloc<UISwipeGestureRecognizer>();
        swipeRecognizer->initWithTarget_action(self, &KXImageView::swipe);
        swipeRecognizer->setDirection(direction);
        addGestureRecognizer(swipeRecognizer);
    }
}

void KXImageView::tap(UIGestureRecognizer*)
{
    if (auto d = delegate())
        d->kxImageViewDidTapped(this);
}

void KXImageView::longPressed(UIGestureRecognizer* recognizer)
{
    // A long press goes on reporting after it begins, as the finger moves and lifts; passing only
    // Began gives one call for each press.
    if (recognizer->state() != UIGestureRecognizerState::Began)
        return;
    if (auto d = delegate())
        d->kxImageViewDidLongPressed(this);
}

void KXImageView::swipe(UIGestureRecognizer* recognizer)
{
    // The action receives the base type, and only a swipe recogniser carries the direction.
    auto* swipeRecognizer = dynamic_cast<UISwipeGestureRecognizer*>(recognizer);
    if (!swipeRecognizer)
        return;
    if (auto d = delegate())
        d->kxImageView_didSwipeWithDirection(this, swipeRecognizer->direction());
}
