#pragma once
// The picture buttons the screens build by hand: a custom button showing a normal and a
// highlighted picture, as big as its normal picture. A picture missing from the bundle gives a
// button of no size rather than a fault, so a theme without it still lays out.
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImage.h"

#include <memory>
#include <string>

// The size of `image`, or no size where there is no picture.
inline CGSize pictureSize(const std::shared_ptr<UIImage>& image) { return image ? image->size() : CGSizeZero; }

// How a button shows its pictures: stretched as its background, or as its image (centred, the
// title's place beside it).
enum class ButtonPictures { Background, Image };

// A custom button at `origin`, sized to `normal`, showing `normal` and, while held, `highlighted`.
std::shared_ptr<UIButton> imageButton(const std::shared_ptr<UIImage>& normal,
                                      const std::shared_ptr<UIImage>& highlighted, CGPoint origin,
                                      ButtonPictures as = ButtonPictures::Background);
