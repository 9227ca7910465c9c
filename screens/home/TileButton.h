#pragma once
// The clear button that covers a home tile, added last so that it lies over picture and caption
// and a tap anywhere on the tile reaches the tile's action.
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"

#include <memory>

template <class Tile> std::shared_ptr<UIButton> addCoveringButton(Tile& tile, void (Tile::*action)(UIButton*))
{
    const CGSize size = tile.frame().size;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, size.width, size.height));
    button->setBackgroundColor(UIColor::clearColor());
    button->addTarget_action_forControlEvents(tile.template selfAs<Tile>(), action, UIControlEventTouchUpInside);
    tile.addSubview(button);
    return button;
}
