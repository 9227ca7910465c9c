#pragma once
// The full-screen movie player screen of the item pages: it turns to
// landscape only, while every other screen stays upright.

#include "platform/uikit/MPMoviePlayerController.h"

class DirectionMPMoviePlayerViewController : public MPMoviePlayerViewController {
public:
    bool shouldAutorotateToInterfaceOrientation(UIInterfaceOrientation orientation) override
    {
        return orientation == UIInterfaceOrientation::LandscapeRight ||
            orientation == UIInterfaceOrientation::LandscapeLeft;
    }
    bool shouldAutorotate() override { return true; }
    unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskLandscape; }
};
