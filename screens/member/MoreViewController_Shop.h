#pragma once
// Root screen of the More tab: its title from the menu configuration's "more" section and the
// mark on its messages entry. The entries and the pages they open come with the member screens.
#include "app/TabRootScreen.h"
#include "ui/KXViewController.h"

class MoreViewController_Shop : public KXViewController, public TabRootScreen {
public:
    void init() override;
    void viewDidLoad() override;
    void reloadMenus() override;
    void setBarHided(bool hided) override;

    // The messages entry is marked as new while unread messages are waiting.
    bool hasNewMessages() const { return m_hasNewMessages; }

private:
    bool m_hasNewMessages = false;
};
