#pragma once
// Pushed pages against peers/: the map service at the peers' address, the simulated
// device back at its defaults, and a window whose navigation controller holds one
// plain root screen to push onto.

#include "tests/ui/PicturePeers.h"

#include "platform/services/CLLocationManager.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UINavigationController.h"

#include <cstdlib>
#include <memory>

class PagePeers : public PicturePeers {
protected:
    PagePeers()
    {
        ::setenv("TRADEPORTAL_MAP_SERVICE_URL", server->baseUrl().c_str(), 1);
        locationDevice::reset();
        window = makeWindow();
        auto root = alloc<UIViewController>();
        root->init();
        nav = alloc<UINavigationController>();
        nav->initWithRootViewController(root);
        window->setRootViewController(nav);
        advance(1);
    }
    ~PagePeers() override
    {
        locationDevice::reset();
        ::unsetenv("TRADEPORTAL_MAP_SERVICE_URL");
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> nav;
};
