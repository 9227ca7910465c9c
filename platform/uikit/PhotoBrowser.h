#pragma once
// A full-screen browser of photos, one page each, side by side in a paging scroll
// view; swiping moves a page, a double tap zooms the photo in (up to
// kMaximumZoom) and out again. The delegate gives the count and each photo; a
// photo is a picture at hand or a URL the browser fetches when its page comes
// near (through a loader the application installs, which owns the network and
// the image cache). The title shows "n / count". With its action button shown,
// the button reports the current photo to the delegate.

#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UIViewController.h"

class UIBarButtonItem;

#include <functional>
#include <memory>
#include <string>
#include <vector>

class PhotoBrowser;

class Photo : public std::enable_shared_from_this<Photo> {
public:
    static std::shared_ptr<Photo> photoWithImage(std::shared_ptr<UIImage> image);
    static std::shared_ptr<Photo> photoWithURL(const std::string& url);

    // Fetches a picture by URL and hands it (or null) back on the main loop.
    using Loader = std::function<void(const std::string& url, std::function<void(std::shared_ptr<UIImage>)> done)>;
    static void setImageLoader(Loader loader);

    const std::string& url() const { return m_url; }
    std::shared_ptr<UIImage> underlyingImage() const { return m_image; }
    bool isLoading() const { return m_loading; }
    bool didFail() const { return m_failed; }
    // Starts the fetch once; `done` runs when the picture is there (at once when it already is).
    void loadUnderlyingImageAndNotify(std::function<void()> done);

private:
    std::string m_url;
    std::shared_ptr<UIImage> m_image;
    bool m_loading = false;
    bool m_failed = false;
    std::vector<std::function<void()>> m_waiting;
};

struct PhotoBrowserDelegate {
    virtual ~PhotoBrowserDelegate() = default;
    virtual long numberOfPhotosInPhotoBrowser(PhotoBrowser* browser) = 0;
    virtual std::shared_ptr<Photo> photoBrowser_photoAtIndex(PhotoBrowser* browser, long index) = 0;
    virtual void photoBrowser_actionButtonPressedForPhotoAtIndex(PhotoBrowser*, long index) { (void)index; }
    virtual void photoBrowser_didDisplayPhotoAtIndex(PhotoBrowser*, long index) { (void)index; }
};

// One page: a photo that zooms inside its own scroll view.
class PhotoZoomingScrollView : public UIScrollView {
public:
    void initWithFrame(CGRect frame) override;
    void displayImage(std::shared_ptr<UIImage> image, bool loading);
    double zoomScale() const { return m_zoom; }
    void setZoomScale(double scale);
    std::shared_ptr<UIImageView> imageView() const { return m_imageView; }
    void layoutSubviews() override;

private:
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIActivityIndicatorView> m_spinner;
    double m_zoom = 1;
};

class PhotoBrowser : public UIViewController, public UIScrollViewDelegate {
public:
    void initWithDelegate(std::weak_ptr<PhotoBrowserDelegate> delegate);

    std::shared_ptr<PhotoBrowserDelegate> delegate() const { return m_delegate.lock(); }
    bool displayActionButton() const { return m_displayActionButton; }
    void setDisplayActionButton(bool display);
    // Works before and after the view is shown.
    void setInitialPageIndex(long index);
    long currentPageIndex() const { return m_current; }
    long numberOfPhotos() const { return long(m_photos.size()); }
    void reloadData();
    // The page view of a photo while it is near the screen, or null.
    std::shared_ptr<PhotoZoomingScrollView> pageAtIndex(long index) const;
    std::shared_ptr<UIScrollView> pagingScrollView() const { return m_paging; }
    void actionButtonPressed(UIBarButtonItem* sender = nullptr);

    void loadView() override;
    void viewDidLoad() override;
    void scrollViewDidScroll(UIScrollView*) override;

    static constexpr double kPadding = 10;
    static constexpr double kMaximumZoom = 2.5;

private:
    double pageWidth() const;
    void jumpToPage(long index);
    void updatePages();
    void updateTitle();
    void handleDoubleTap(UIGestureRecognizer* recognizer);

    std::weak_ptr<PhotoBrowserDelegate> m_delegate;
    bool m_displayActionButton = false;
    long m_current = 0;
    std::vector<std::shared_ptr<Photo>> m_photos;
    std::vector<std::shared_ptr<PhotoZoomingScrollView>> m_pages;
    std::shared_ptr<UIScrollView> m_paging;
};
