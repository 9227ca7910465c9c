/*
 * Builds a clipping container with a content view inside it and lays a child view over that
 * content, where flexible width and height let each inner view follow its parent's size.
 */
#include "platform/uikit/ContainerViews.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIScreen.h"

namespace container_views {

Views make()
{
    Views views;
    views.container = alloc<UIView>();
    views.container->initWithFrame(UIScreen::mainScreen().applicationFrame());
    views.container->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    views.container->setClipsToBounds(true);
    views.content = alloc<UIView>();
    // Bounds rather than frame, so an offset of the application frame is not applied again inside
    // the container.
    views.content->initWithFrame(views.container->bounds());
    views.content->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    views.content->setClipsToBounds(true);
    views.container->addSubview(views.content);
    return views;
}

// Nothing is removed here: a child placed earlier stays in `content`, beneath the new one.
void placeChild(UIView& content, const std::shared_ptr<UIView>& child)
{
    child->setFrame(content.bounds());
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content.addSubview(child);
}

}  // namespace container_views
