#pragma once
// The in-application web page: a pushed screen with a title, a back button and
// one web view showing a given address. In directions mode (`pathable`) it
// shows the map service's directions page from the phone's first position fix
// to the given destination instead.
//
// Only http and https pages load inside the page: an address without a scheme
// gets "http://" in front, while one that names another scheme keeps it, so a
// "tel:" or "mailto:" address goes to the application's handler for it and any
// other scheme ("javascript:") loads nothing.
#include "platform/services/CLLocationManager.h"
#include "platform/services/UIWebView.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIViewController.h"

#include <memory>
#include <string>

class UIActivityIndicatorView;
class WebViewController;

struct WebViewControllerDelegate {
    virtual ~WebViewControllerDelegate() = default;
    virtual void webViewControllerWillBePopped(WebViewController* controller) { (void)controller; }
};

// A custom bar button sized to its normal image, with its highlighted image;
// both looked up with themedImageNamed.
std::shared_ptr<UIButton> themedImageButton(const std::string& normal, const std::string& highlighted);

// A bar item holding such a button, whose tap (touch up inside) calls `action` on `target`.
template <class T, class Action>
std::shared_ptr<UIBarButtonItem> themedBarButtonItem(const std::string& normal, const std::string& highlighted,
                                                     const std::shared_ptr<T>& target, Action action)
{
    auto button = themedImageButton(normal, highlighted);
    button->addTarget_action_forControlEvents(target, action, UIControlEventTouchUpInside);
    auto item = alloc<UIBarButtonItem>();
    item->initWithCustomView(button);
    return item;
}

// Stops a page's location updates and detaches the page from its manager, so
// no late fix reaches a page that is leaving; nothing without a manager.
void stopAndDetachLocationManager(const std::shared_ptr<CLLocationManager>& manager);

// The height of a pushed page's content view: the view's height less the bar
// (44 points, or 49 from system version 7.0 on, where the view reaches under it).
double pageContentHeight(const UIView& view);

class WebViewController : public UIViewController, public UIWebViewDelegate, public CLLocationManagerDelegate {
public:
    ~WebViewController() override;
    void initWithTitle_website_pathable(const std::string& title, const std::string& website, bool pathable);

    // The address the normal mode loads: trimmed, "http://" in front unless it names a scheme.
    static std::string addressForWebsite(const std::string& website);
    // The directions page from (latitude, longitude) to `destination`, each query value encoded on its own.
    static std::string directionsURL(double latitude, double longitude, const std::string& destination);
    // Without a start position the page has no start address (the service then asks for one).
    static std::string directionsURL(const std::optional<CLLocationCoordinate2D>& from, const std::string& destination);

    const std::string& website() const { return m_website; }
    bool pathable() const { return m_pathable; }
    std::shared_ptr<WebViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<WebViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<CLLocationManager> locationManager() const { return m_locationManager; }
    std::shared_ptr<UIWebView> webView() const { return m_webView; }
    std::shared_ptr<UIActivityIndicatorView> indicatorView() const { return m_indicatorView; }

    void viewDidLoad() override;
    virtual void setNavigationItem();
    virtual void back();

    // UIWebViewDelegate
    bool webView_shouldStartLoadWithRequest_navigationType(UIWebView* webView, const NSURLRequest& request,
                                                           UIWebViewNavigationType type) override;
    void webViewDidStartLoad(UIWebView* webView) override;
    void webViewDidFinishLoad(UIWebView* webView) override;
    void webView_didFailLoadWithError(UIWebView* webView, const ServiceError& error) override;

    // CLLocationManagerDelegate
    void locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager, const CLLocation& newLocation,
                                                          const std::optional<CLLocation>& oldLocation) override;

private:
    void showSpinner();
    void hideSpinner();

    std::weak_ptr<WebViewControllerDelegate> m_delegate;
    std::shared_ptr<CLLocationManager> m_locationManager;
    std::string m_website;
    bool m_pathable = false;
    bool m_located = false;
    float m_longitude = 0, m_latitude = 0;
    std::shared_ptr<UIWebView> m_webView;
    std::shared_ptr<UIActivityIndicatorView> m_indicatorView;
};
