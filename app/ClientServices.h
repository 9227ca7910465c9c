#pragma once
// What the client plugs into the platform before it launches: the device's services (push,
// outgoing URLs, the payment and chat applications), the bundle's named-picture lookup, the
// payment client kit behind the payment adapter, and the network loaders of the photo browser
// and the movie player. The executable and the whole-client tests call it once.
class UIApplication;

namespace ClientServices {

void install(UIApplication& application);

}  // namespace ClientServices
