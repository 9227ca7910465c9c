/*
 * Shows a view in a new window at alert level and keeps that window in a shared list until
 * dismissed. The list is what keeps a shown alert alive and what presentedContents searches.
 * Dismissing undoes presenting: off the list, hidden, key window handed back, content let go.
 */
#include "platform/uikit/UIAlertWindow.h"

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIScreen.h"

#include <algorithm>

namespace {
std::vector<std::shared_ptr<UIAlertWindow>>& presentedList()
{
    static std::vector<std::shared_ptr<UIAlertWindow>> list;
    return list;
}
}  // namespace

std::shared_ptr<UIAlertWindow> UIAlertWindow::present(const std::shared_ptr<UIView>& content)
{
    auto window = alloc<UIAlertWindow>();
    window->initWithFrame(UIScreen::mainScreen().bounds());
    window->setWindowLevel(UIWindowLevelAlert);
    window->setBackgroundColor(UIColor::colorWithWhite_alpha(0, 0.4));
    // Must be read before makeKeyAndVisible makes the new window key.
    window->m_previousKey = UIApplication::sharedApplication()->keyWindow();
    window->addSubview(content);
    presentedList().push_back(window);
    window->makeKeyAndVisible();
    return window;
}

void UIAlertWindow::dismiss()
{
    // The list may hold the last reference, so without this the erase below could destroy the
    // window in mid-call.
    auto self = selfAs<UIAlertWindow>();
    auto& list = presentedList();
    list.erase(std::remove(list.begin(), list.end(), self), list.end());
    setHidden(true);
    if (isKeyWindow()) {
        auto windows = UIApplication::sharedApplication()->windows();
        auto previous = m_previousKey.lock();
        if (previous && std::find(windows.begin(), windows.end(), previous) != windows.end())
            previous->makeKeyWindow();
    }
    // Walks a copy, because removing a view changes the window's own list.
    for (auto& v : std::vector<std::shared_ptr<UIView>>(subviews()))
        v->removeFromSuperview();
}

std::vector<std::shared_ptr<UIAlertWindow>> UIAlertWindow::presented() { return presentedList(); }

void UIAlertWindow::tearDownAll()
{
    auto windows = std::move(presentedList());
    presentedList().clear();
    for (auto& window : windows) {
        window->setHidden(true);
        for (auto& v : std::vector<std::shared_ptr<UIView>>(window->subviews()))
            v->removeFromSuperview();
    }
}
