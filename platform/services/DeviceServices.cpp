#include "platform/services/DeviceServices.h"

#include "platform/foundation/Log.h"
#include "platform/services/AlipayKit.h"
#include "platform/services/MFMailComposeViewController.h"
#include "platform/services/Outbox.h"
#include "platform/services/PushService.h"
#include "platform/services/Telephone.h"
#include "platform/services/WXApi.h"
#include "platform/uikit/UIApplication.h"

namespace deviceServices {

bool openInBrowser(const std::string& url) { return outbox::write("browser", ".txt", url + "\n").has_value(); }

bool openInAppStore(const std::string& url)
{
    // No store is reachable here: the page the phone would show is reduced to a
    // record and a log line saying the application is not available.
    logging::write(LogLevel::Info, "App Store: this application is not available on this device");
    return outbox::write("appstore", ".txt", url + "\n").has_value();
}

void install(UIApplication& application)
{
    pushService::install(application);
    application.setURLHandlerForScheme("tel", telephone::openTelURL);
    application.setURLHandlerForScheme("mailto", MFMailComposeViewController::openMailtoURL);
    application.setURLHandlerForScheme("http", openInBrowser);
    application.setURLHandlerForScheme("https", openInBrowser);
    application.setURLHandlerForScheme("itms", openInAppStore);
    application.setURLHandlerForScheme("itms-apps", openInAppStore);
    AlipayKit::installPaymentApplication(application);
    WXApi::installChatApplication(application);
}

}  // namespace deviceServices
