#pragma once
// Installs the device's services into the application at start-up: the push
// registrar, and the handlers of outgoing URLs — tel: (the call sheet), mailto:
// (the mail composer), http(s): (the phone's browser) and the App Store, plus
// the stand-in payment and chat applications when they count as installed.
// Hosts and integration tests call it once after creating the application.

#include <string>

class UIApplication;

namespace deviceServices {

void install(UIApplication& application);

// What the phone's browser stand-in and the App Store stand-in do with a URL
// handed to them: they record it in the outbox ("browser-…", "appstore-…"); the
// App Store says the application is not available here.
bool openInBrowser(const std::string& url);
bool openInAppStore(const std::string& url);

}  // namespace deviceServices
