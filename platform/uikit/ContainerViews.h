#pragma once
// What the toolkit's container controllers (navigation, tab bar) build their view from: a
// clipping view the size of the application frame with a clipping content view inside it, where
// the selected child's view goes over the content's bounds.
#include "platform/uikit/UIView.h"

#include <memory>

namespace container_views {

struct Views {
    std::shared_ptr<UIView> container;
    std::shared_ptr<UIView> content;
};
Views make();
// Puts `child` over the content's bounds, resizing with it.
void placeChild(UIView& content, const std::shared_ptr<UIView>& child);

}  // namespace container_views
