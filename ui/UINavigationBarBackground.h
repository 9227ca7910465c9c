#pragma once
// UINavigationBar(Background): every navigation bar of the application draws
// the skin picture "Shop分类栏 背景@2x" stretched over its whole frame in place
// of its standard background.

#include "platform/uikit/Geometry.h"

#include <memory>

class UIImage;
class UINavigationBar;

namespace UINavigationBarBackground {

// The skin picture, through themedImageNamed.
std::shared_ptr<UIImage> backgroundImage();

// Draws the skin over (0, 0, the bar's frame width and height) into the
// current drawing context.
void drawRect(const UINavigationBar& bar, CGRect rect);

// Makes every bar without a picture of its own draw the skin: the bars'
// shared look takes it. The application calls it once at launch.
void install();

}  // namespace UINavigationBarBackground
