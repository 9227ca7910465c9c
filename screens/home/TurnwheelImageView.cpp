#include "screens/home/TurnwheelImageView.h"

#include "data/KXCache.h"
#include "platform/foundation/RunLoop.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"

namespace {

// The picture of a URL as the image cache holds it; null when it is not there or does not decode.
std::shared_ptr<UIImage> cachedPicture(const std::string& url)
{
    const auto data = KXCache::sharedCache()->readDataByFileName_fromDirectory(
        KXImageLoadingOperation::savingPathForImageUrl(url), KXCacheFolderCacheImages);
    if (!data || data->empty())
        return nullptr;
    return UIImage::imageWithData(std::vector<std::uint8_t>(data->begin(), data->end()));
}

// The ordinary picture load, which then tells the view on the main loop that it is over: the
// report (when there is one) was posted before, so the view hears of the end after it.
class TurnwheelLoadingOperation : public KXImageLoadingOperation {
public:
    void setView(std::weak_ptr<TurnwheelImageView> view) { m_view = std::move(view); }
    void main() override
    {
        KXImageLoadingOperation::main();
        RunLoop::mainPtr()->post([view = m_view] {
            if (auto v = view.lock())
                v->loadEnded();
        });
    }

private:
    std::weak_ptr<TurnwheelImageView> m_view;
};

}  // namespace

TurnwheelImageView::~TurnwheelImageView()
{
    if (m_operationQueue)
        m_operationQueue->cancelAllOperations();
}

void TurnwheelImageView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setBackgroundColor(UIColor::clearColor());
    m_imageView = alloc<UIImageView>();
    m_imageView->initWithFrame(bounds());
    m_imageView->setBackgroundColor(UIColor::clearColor());
    m_imageView->setImage(UIImage::imageNamed(kPlaceholder));
    addSubview(m_imageView);

    m_indicatorView = alloc<UIActivityIndicatorView>();
    m_indicatorView->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::Gray);
    m_indicatorView->setFrame(CGRectMake(0, 0, 40, 40));
    m_indicatorView->setCenter(m_imageView->center());
    m_indicatorView->setAlpha(0);
    m_indicatorView->startAnimating();
    addSubview(m_indicatorView);
    m_operationQueue = std::make_unique<NSOperationQueue>();
}

void TurnwheelImageView::setFrame(CGRect frame)
{
    UIView::setFrame(frame);
    if (m_imageView)
        m_imageView->setFrame(bounds());
    if (m_indicatorView)
        m_indicatorView->setCenter(CGPointMake(frame.size.width / 2, frame.size.height / 2));
}

void TurnwheelImageView::setImageUrl(std::shared_ptr<const std::string> imageUrl)
{
    if (imageUrl == m_imageUrl && !m_delayed)
        return;
    m_imageUrl = std::move(imageUrl);
    if (!m_imageUrl)
        return;
    if (auto picture = cachedPicture(*m_imageUrl)) {
        m_imageView->setImage(picture);
        return;
    }
    m_indicatorView->setAlpha(1);
    auto operation = alloc<TurnwheelLoadingOperation>();
    operation->initWithObject_imageUrl_tag(selfAs<TurnwheelImageView>(), *m_imageUrl, 0);
    operation->setView(selfAs<TurnwheelImageView>());
    ++m_loadsUnderWay;
    if (auto d = m_delegate.lock())
        m_delegateHold = d;
    m_operationQueue->addOperation(operation);
}

void TurnwheelImageView::imageDidLoad(const ImageDidLoadInfo& info)
{
    if (!m_imageUrl || info.savingPath != KXImageLoadingOperation::savingPathForImageUrl(*m_imageUrl))
        return;
    // Only a picture that the cache now holds is reported: the rebuilt card looks for it there,
    // and a picture the cache refused (an error answer) would have it load again and again.
    if (!cachedPicture(*m_imageUrl))
        return;
    // The delegate rebuilds the card, which may free this view: both stay until the report is over.
    auto keep = selfAs<TurnwheelImageView>();
    m_indicatorView->stopAnimating();
    m_indicatorView->setAlpha(0);
    auto hold = std::move(m_delegateHold);
    m_delegateHold.reset();
    if (auto d = m_delegate.lock())
        d->TurnwheelImageViewDidTapped(this);
}

void TurnwheelImageView::loadEnded()
{
    if (m_loadsUnderWay > 0)
        --m_loadsUnderWay;
    if (m_loadsUnderWay == 0)
        m_delegateHold.reset();
}
