#pragma once
// The picture view of the special-topic cards. A picture already in the image cache shows at
// once; otherwise a spinner turns while one load runs, and once the picture has been stored in
// the image cache the view tells its delegate, which rebuilds the card (the new card then finds
// the picture in the cache). The view never shows a delivered picture itself and reports no taps.
//
// While a load is under way the view keeps its delegate alive, so the screen that rebuilds the
// card is still there to hear of it; the hold ends with the report or, for a load that brought
// no stored picture, when the load is over.
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "ui/KXImageLoadingOperation.h"

#include <cstddef>
#include <memory>
#include <string>

class TurnwheelImageView;

struct TurnwheelImageViewDelegate {
    virtual ~TurnwheelImageViewDelegate() = default;
    // The view's picture has been fetched and stored in the image cache.
    virtual void TurnwheelImageViewDidTapped(TurnwheelImageView* view) = 0;
};

class TurnwheelImageView : public UIView, public ImageLoadRequester {
public:
    ~TurnwheelImageView() override;
    void initWithFrame(CGRect frame) override;
    void setFrame(CGRect frame) override;

    std::shared_ptr<TurnwheelImageViewDelegate> delegate() const { return m_delegate.lock(); }
    // Only stores the delegate.
    void setDelegate(std::weak_ptr<TurnwheelImageViewDelegate> delegate) { m_delegate = std::move(delegate); }

    // The same string object again while `delayed` is off changes nothing; null keeps what is shown.
    const std::shared_ptr<const std::string>& imageUrl() const { return m_imageUrl; }
    void setImageUrl(std::shared_ptr<const std::string> imageUrl);
    void setImageUrl(std::string imageUrl) { setImageUrl(std::make_shared<const std::string>(std::move(imageUrl))); }
    void setImageUrl(std::nullptr_t) { setImageUrl(std::shared_ptr<const std::string>()); }
    bool delayed() const { return m_delayed; }
    void setDelayed(bool delayed) { m_delayed = delayed; }

    void imageDidLoad(const ImageDidLoadInfo& info) override;

    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<UIActivityIndicatorView>& indicatorView() const { return m_indicatorView; }
    NSOperationQueue& operationQueue() { return *m_operationQueue; }
    // Whether the view holds its delegate (a load is under way).
    bool holdsDelegate() const { return m_delegateHold != nullptr; }

    // What the card shows until its picture is in the cache.
    static constexpr const char* kPlaceholder = "专题-默认图片.png";

    // The load is over (main thread), whatever it brought.
    void loadEnded();

private:
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIActivityIndicatorView> m_indicatorView;
    std::unique_ptr<NSOperationQueue> m_operationQueue;
    std::shared_ptr<const std::string> m_imageUrl;
    bool m_delayed = false;
    std::weak_ptr<TurnwheelImageViewDelegate> m_delegate;
    std::shared_ptr<TurnwheelImageViewDelegate> m_delegateHold;
    int m_loadsUnderWay = 0;
};
