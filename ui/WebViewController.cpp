/*
 * Shows a web page, or map directions to a destination, in a web view with a spinner. The
 * initialiser stores the title and address before the view exists. viewDidLoad then builds the
 * views and, in page mode, loads the address at once; in directions mode the request is made from
 * the first position fix. The web view's callbacks drive the spinner. Leaving through back() or
 * destruction detaches the web view and the location manager, so that their callbacks no longer
 * reach this screen.
 */
#include "ui/WebViewController.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Settings.h"
#include "platform/foundation/Text.h"
#include "platform/services/ServiceURL.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ImageButton.h"
#include "ui/ThemedImage.h"

namespace {

// A scheme in front of the address ("tel:", "javascript:"), as opposed to a
// host with a port ("www.a.cn:8080", "localhost:8080"): a scheme holds no dot.
bool namesScheme(std::string_view address)
{
    auto colon = address.find(':');
    // With no colon, or with nothing in front of it, there is no scheme to name.
    if (colon == std::string_view::npos || colon == 0)
        return false;
    auto isAlpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    if (!isAlpha(address[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        char c = address[i];
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-')
            return false;
    }
    // "localhost" has no dot and passes the character test, so it is excluded by name, in upper or
    // lower case.
    return serviceURL::asciiLower(std::string(address.substr(0, colon))) != "localhost";
}

bool isWebScheme(const std::string& url)
{
    auto scheme = serviceURL::scheme(url);
    return scheme == "http" || scheme == "https";
}

}  // namespace

std::shared_ptr<UIButton> themedImageButton(const std::string& normal, const std::string& highlighted)
{
    return imageButton(themedImageNamed(normal), themedImageNamed(highlighted), CGPointZero, ButtonPictures::Image);
}

void stopAndDetachLocationManager(const std::shared_ptr<CLLocationManager>& manager)
{
    // Null is accepted because a screen in page mode has no location manager, yet back() and the
    // destructor call this in both modes.
    if (!manager)
        return;
    manager->stopUpdatingLocation();
    manager->setDelegate({});
}

double pageContentHeight(const UIView& view)
{
    const double height = view.bounds().size.height;
    // A view 568 points high gives 519 from system 7.0 on and 524 before that.
    return UIDevice::currentDevice().systemVersionFloat() >= 7.0 ? height - 49 : height - 44;
}

WebViewController::~WebViewController()
{
    // The web view is shared and may outlive this screen. It is null when the view was never
    // loaded.
    if (m_webView)
        m_webView->setDelegate({});
    stopAndDetachLocationManager(m_locationManager);
}

void WebViewController::initWithTitle_website_pathable(const std::string& title, const std::string& website,
                                                       bool pathable)
{
    init();
    setTitle(title);
    m_pathable = pathable;
    // In directions mode the address is a destination, not a page: no prefix.
    m_website = pathable ? text::trim(website) : addressForWebsite(website);
    if (pathable) {
        m_locationManager = alloc<CLLocationManager>();
        m_locationManager->init();
        // Needs a shared pointer to this object, which is why it is done here and not in a
        // constructor.
        m_locationManager->setDelegate(
            std::static_pointer_cast<CLLocationManagerDelegate>(selfAs<WebViewController>()));
        m_locationManager->setDesiredAccuracy(kCLLocationAccuracyBestForNavigation);
        // In metres: smaller movements bring no new update.
        m_locationManager->setDistanceFilter(10);
        if (CLLocationManager::locationServicesEnabled())
            m_locationManager->startUpdatingLocation();
    }
}

std::string WebViewController::addressForWebsite(const std::string& website)
{
    std::string address = text::trim(website);
    if (namesScheme(address))
        return address;
    return "http://" + address;
}

std::string WebViewController::directionsURL(double latitude, double longitude, const std::string& destination)
{
    return directionsURL(CLLocationCoordinate2DMake(latitude, longitude), destination);
}

std::string WebViewController::directionsURL(const std::optional<CLLocationCoordinate2D>& from,
                                             const std::string& destination)
{
    // The start is optional: without a position the URL holds only the destination. Coordinates
    // are written with six decimals, so 39.5 becomes 39.500000. Both values are encoded, since a
    // plain "&" in a destination would end the parameter early.
    std::string url = settings::mapServiceURL() + "/maps?";
    if (from)
        url += "saddr=" + text::percentEncodeComponent(text::format("%f,%f", from->latitude, from->longitude)) + "&";
    return url + "daddr=" + text::percentEncodeComponent(destination);
}

void WebViewController::setNavigationItem()
{
    navigationItem()->setTitle(title());
    navigationItem()->setLeftBarButtonItem(
        themedBarButtonItem("返回2.0@2x", "返回-选中2.0@2x", selfAs<WebViewController>(), &WebViewController::back));
}

void WebViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    setNavigationItem();
    auto v = view();
    m_webView = alloc<UIWebView>();
    m_webView->initWithFrame(CGRectMake(0, 0, 320, pageContentHeight(*v)));
    m_webView->setScalesPageToFit(true);
    // Set before any request is loaded, so that the first load already drives the spinner.
    m_webView->setDelegate(std::static_pointer_cast<UIWebViewDelegate>(selfAs<WebViewController>()));
    v->addSubview(m_webView);

    m_indicatorView = alloc<UIActivityIndicatorView>();
    m_indicatorView->initWithActivityIndicatorStyle(UIActivityIndicatorViewStyle::Gray);
    m_indicatorView->setFrame(CGRectMake(0, 0, 20, 20));
    m_indicatorView->setCenter(CGPointMake(v->center().x, v->center().y - 45));
    m_indicatorView->setAlpha(0);
    // Added after the web view so that it lies above the page.
    v->addSubview(m_indicatorView);

    if (m_pathable)
        return;  // the directions page loads on the first position fix
    // The address was already completed by the initialiser. A second pass changes nothing, because
    // the result then starts with a scheme.
    m_webView->loadRequest(NSURLRequest::requestWithURL(addressForWebsite(m_website)));
}

void WebViewController::back()
{
    // Popping may release the last other owner of this screen, and the delegate may let go of it
    // too; this reference keeps it alive until the method returns.
    auto keep = selfAs<WebViewController>();
    if (m_webView) {
        // Detached before stopping, because a stopped load can be reported as a failure. No
        // callback will then hide the spinner, so it is hidden by hand below.
        m_webView->setDelegate({});
        m_webView->stopLoading();
    }
    hideSpinner();
    stopAndDetachLocationManager(m_locationManager);
    // Told before the pop, while this screen is still on the navigation stack.
    if (auto d = delegate())
        d->webViewControllerWillBePopped(this);
    if (auto nav = navigationController())
        nav->popViewControllerAnimated(true);
}

void WebViewController::showSpinner()
{
    // The spinner exists only once the view has loaded. Calls are not counted, so a single hide
    // undoes any number of shows.
    if (!m_indicatorView)
        return;
    m_indicatorView->setAlpha(1);
    m_indicatorView->startAnimating();
}

void WebViewController::hideSpinner()
{
    if (!m_indicatorView)
        return;
    m_indicatorView->setAlpha(0);
    m_indicatorView->stopAnimating();
}

bool WebViewController::webView_shouldStartLoadWithRequest_navigationType(UIWebView*, const NSURLRequest& request,
                                                                          UIWebViewNavigationType)
{
    // Addresses handed to other handlers never finish here, so they show no spinner.
    if (isWebScheme(request.URL))
        showSpinner();
    // Nothing is held back: every navigation goes on, whatever its scheme.
    return true;
}

void WebViewController::webViewDidStartLoad(UIWebView*) { showSpinner(); }

void WebViewController::webViewDidFinishLoad(UIWebView*) { hideSpinner(); }

void WebViewController::webView_didFailLoadWithError(UIWebView*, const ServiceError&) { hideSpinner(); }

void WebViewController::locationManager_didUpdateToLocation_fromLocation(CLLocationManager* manager,
                                                                         const CLLocation& newLocation,
                                                                         const std::optional<CLLocation>&)
{
    // Another update may already be on its way when updating is stopped; without this test it
    // would load the directions again.
    if (m_located)
        return;
    // Float is precise enough here: near 116 degrees neighbouring values are about 0.0000076
    // apart, less than a metre on the ground.
    m_latitude = float(newLocation.coordinate.latitude);
    m_longitude = float(newLocation.coordinate.longitude);
    logging::debug("当前位置纬度[%f]经度[%f]", double(m_latitude), double(m_longitude));
    // One position is enough for the directions, so the receiver is not kept running while the
    // page is read.
    manager->stopUpdatingLocation();
    m_located = true;
    if (m_webView)
        m_webView->loadRequest(NSURLRequest::requestWithURL(directionsURL(m_latitude, m_longitude, m_website)));
}
