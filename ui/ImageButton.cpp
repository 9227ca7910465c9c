/*
 * Makes a picture button in one call: the chosen mode decides whether both pictures go in as
 * backgrounds or as images, and the frame takes its size from the normal picture alone, whatever
 * the highlighted one measures.
 */
#include "ui/ImageButton.h"

std::shared_ptr<UIButton> imageButton(const std::shared_ptr<UIImage>& normal,
                                      const std::shared_ptr<UIImage>& highlighted, CGPoint origin, ButtonPictures as)
{
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    if (as == ButtonPictures::Background) {
        button->setBackgroundImage_forState(normal, UIControlStateNormal);
        button->setBackgroundImage_forState(highlighted, UIControlStateHighlighted);
    } else {
        button->setImage_forState(normal, UIControlStateNormal);
        button->setImage_forState(highlighted, UIControlStateHighlighted);
    }
    const CGSize size = pictureSize(normal);
    button->setFrame(CGRectMake(origin.x, origin.y, size.width, size.height));
    return button;
}
