#include "app/ClientServices.h"

#include "platform/uikit/BundleImages.h"
#include "data/InputLimits.h"
#include "payment/PlatformAlipayClientKit.h"
#include "platform/net/HttpRequest.h"
#include "platform/services/DeviceServices.h"
#include "platform/uikit/MPMoviePlayerController.h"
#include "platform/uikit/PhotoBrowser.h"
#include "platform/uikit/UIImage.h"

#include <functional>
#include <memory>

namespace ClientServices {

namespace {

// Fetches a URL on the HTTP client and calls `done` on the main loop with the request when it
// answered with a 2xx status, or with nothing otherwise (also when the body passes `maxBytes`,
// 0 for no bound).
void fetch(const std::string& url, std::function<void(const HttpRequestPtr&)> done, std::size_t maxBytes = 0)
{
    auto request = HttpRequest::requestWithURL(url);
    request->setMaxBodyBytes(maxBytes);
    // The request keeps the callbacks, and they keep the receiver, until the request ends.
    auto receiver = std::make_shared<std::function<void(const HttpRequestPtr&)>>(std::move(done));
    request->setDelegate(HttpDelegate(
        receiver,
        [receiver](const HttpRequestPtr& r) {
            const int status = r->responseStatusCode();
            (*receiver)(status >= 200 && status < 300 ? r : nullptr);
        },
        [receiver](const HttpRequestPtr&) { (*receiver)(nullptr); }));
    request->startAsynchronous();
}

}  // namespace

void install(UIApplication& application)
{
    deviceServices::install(application);
    BundleImages::install();
    AlipayClientKit::setShared(std::make_shared<PlatformAlipayClientKit>());
    Photo::setImageLoader([](const std::string& url, std::function<void(std::shared_ptr<UIImage>)> done) {
        fetch(url, [done = std::move(done)](const HttpRequestPtr& r) {
            if (!r) {
                done(nullptr);
                return;
            }
            const std::string& body = r->responseData();
            done(UIImage::imageWithData(std::vector<std::uint8_t>(body.begin(), body.end())));
        });
    });
    // Stream lists and movie segments are bounded as portal replies are.
    MPMoviePlayerController::setPlaylistLoader(
        [](const std::string& url, std::function<void(bool ok, std::string body)> done) {
            fetch(
                url,
                [done = std::move(done)](const HttpRequestPtr& r) {
                    if (r)
                        done(true, r->responseData());
                    else
                        done(false, std::string());
                },
                input_limits::replyBytes());
        });
}

}  // namespace ClientServices
