#pragma once
// The whole client against peers/ with the settings read afresh and the client's services
// installed, as the tab screens' tests drive it: launched, its menus in, the launch cover gone.
#include "app/ClientServices.h"
#include "platform/foundation/Settings.h"
#include "tests/app/AppShellFixture.h"

class OnlineShellTest : public AppShellTest {
protected:
    // The settings are read once per process; a screen test of the same program may have read
    // them from a bundle of its own.
    OnlineShellTest()
    {
        settings::reload();
        ClientServices::install(*UIApplication::sharedApplication());
    }

    // Peers up (unless the test started them already, with faults of its own), the client
    // launched with its menus, the launch cover gone.
    void launchOnline()
    {
        if (!server)
            startPeers();
        launch();
        ASSERT_TRUE(waitForMenus());
        fadeCover();
    }
};
