#pragma once
// Tells the navigation strip how to make its six tab root screens (they live in the screens'
// folders, above the application shell). The executable and the tests call it before launching.
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIViewController.h"

#include <functional>
#include <memory>

void registerTabScreens();

// A maker of a tab root: a new T, made with plain init.
template <class T> std::function<std::shared_ptr<UIViewController>()> tabScreenMaker()
{
    return [] {
        auto screen = alloc<T>();
        screen->init();
        return std::static_pointer_cast<UIViewController>(screen);
    };
}
