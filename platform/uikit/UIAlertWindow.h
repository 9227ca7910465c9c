#pragma once
// The window that alerts and action sheets appear in: alert level, covering the
// screen with a dimming veil that swallows touches meant for the screen below.
// While presented it is kept alive by a list of presented windows, so an alert
// the caller released stays on screen until a button dismisses it.

#include "platform/uikit/UIWindow.h"

#include <memory>
#include <vector>

class UIAlertWindow : public UIWindow {
public:
    // A new window over the whole screen holding `content`, made visible and key.
    static std::shared_ptr<UIAlertWindow> present(const std::shared_ptr<UIView>& content);
    // Takes the window away (the key window goes back to the one below).
    void dismiss();
    // The windows presented now, oldest first.
    static std::vector<std::shared_ptr<UIAlertWindow>> presented();
    // The application's end: every presented window goes without a word to anyone, and lets go of
    // its content (an alert holds its window while shown, so each would keep the other).
    static void tearDownAll();
    // The views of class T presented now (alerts, sheets), oldest first.
    template <class T> static std::vector<std::shared_ptr<T>> presentedContents()
    {
        std::vector<std::shared_ptr<T>> out;
        for (auto& w : presented())
            for (auto& v : w->subviews())
                if (auto content = std::dynamic_pointer_cast<T>(v))
                    out.push_back(content);
        return out;
    }

private:
    std::weak_ptr<UIWindow> m_previousKey;
};
