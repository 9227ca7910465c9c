#pragma once
// A view that shows the picture of a URL, loaded on an operation queue of its
// own, and reports taps, long presses and swipes to its delegate.
//
// A view reused for another URL (a row scrolled back in) shows only the picture
// of its current URL: a picture of an earlier URL that arrives late is dropped.

#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/UIImageView.h"
#include "ui/KXImageLoadingOperation.h"

#include <cstddef>
#include <memory>
#include <string>

class KXImageView;
class UIGestureRecognizer;

// All optional.
struct KXImageViewDelegate {
    virtual ~KXImageViewDelegate() = default;
    virtual void kxImageViewDidTapped(KXImageView* view) { (void)view; }
    // Once, when a press of 0.8 seconds begins.
    virtual void kxImageViewDidLongPressed(KXImageView* view) { (void)view; }
    // Direction bits: right 1, left 2, up 4, down 8.
    virtual void kxImageView_didSwipeWithDirection(KXImageView* view, unsigned direction)
    {
        (void)view, (void)direction;
    }
    // The picture arrived while `delayed` is on; the view does not show it.
    virtual void kxImageView_didFinishLoadingImage(KXImageView* view, const std::shared_ptr<UIImage>& image)
    {
        (void)view, (void)image;
    }
};

class KXImageView : public UIView, public ImageLoadRequester {
public:
    ~KXImageView() override;
    void initWithFrame(CGRect frame) override;
    void setFrame(CGRect frame) override;

    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    NSOperationQueue& operationQueue() { return *m_operationQueue; }

    // The URL is a string object: giving the view the same object again while
    // `delayed` is off changes nothing; an equal text in another object loads
    // again. Null keeps what is shown and loads nothing.
    const std::shared_ptr<const std::string>& imageUrl() const { return m_imageUrl; }
    void setImageUrl(std::shared_ptr<const std::string> imageUrl);
    // A new string object each call.
    void setImageUrl(std::string imageUrl) { setImageUrl(std::make_shared<const std::string>(std::move(imageUrl))); }
    void setImageUrl(const char* imageUrl) { setImageUrl(std::string(imageUrl)); }
    void setImageUrl(std::nullptr_t) { setImageUrl(std::shared_ptr<const std::string>()); }

    bool delayed() const { return m_delayed; }
    void setDelayed(bool delayed) { m_delayed = delayed; }

    std::shared_ptr<KXImageViewDelegate> delegate() const { return m_delegate.lock(); }
    // A delegate brings six recognisers (tap, long press, swipes left, right, up
    // and down); null removes every recogniser of the view. The same delegate
    // again changes nothing.
    void setDelegate(std::weak_ptr<KXImageViewDelegate> delegate);

    void imageDidLoad(const ImageDidLoadInfo& info) override;

    void tap(UIGestureRecognizer* recognizer);
    void longPressed(UIGestureRecognizer* recognizer);
    void swipe(UIGestureRecognizer* recognizer);

    static constexpr double kLongPressDuration = 0.8;

private:
    std::shared_ptr<UIImageView> m_imageView;
    std::unique_ptr<NSOperationQueue> m_operationQueue;
    std::shared_ptr<const std::string> m_imageUrl;
    bool m_delayed = false;
    std::weak_ptr<KXImageViewDelegate> m_delegate;
};
