#pragma once
// KXUIKit: class operations that build views and images: the button builder
// (the favourites screens use it), the controller of a view, a screenshot of
// a view, chat bubbles whose text may hold face codes ("[/name]", drawn as the
// bundle picture of that name) and a grey copy of a picture.
//
// screenshotInView draws through the hosts' renderer and lives in a file of its
// own: a program that calls it links tp_host (every host program does).

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"

#include <memory>
#include <string>
#include <vector>

class UIImage;
class UIView;
class UIViewController;

class KXUIKit {
public:
    // A button of `type` with the frame, the tag and the normal title; only a
    // custom button (type 0) takes the two pictures, as its normal and
    // highlighted backgrounds. The action runs on touch-up inside.
    template <class T, class Action>
    static std::shared_ptr<UIButton> buttonWithFrame_type_tag_title_normalImage_highlightedImage_target_touchUpSelector(
        CGRect frame, UIButtonType type, int tag, const std::string& title, std::shared_ptr<UIImage> normalImage,
        std::shared_ptr<UIImage> highlightedImage, const std::shared_ptr<T>& target, Action touchUpSelector)
    {
        auto button = makeButton(frame, type, tag, title, std::move(normalImage), std::move(highlightedImage));
        if (target)
            button->addTarget_action_forControlEvents(target, touchUpSelector, UIControlEventTouchUpInside);
        return button;
    }

    // The controller of the nearest ancestor (from the superview up) whose next
    // responder is a controller; the view's own controller does not count.
    static std::shared_ptr<UIViewController> viewControllerForView(const std::shared_ptr<UIView>& view);

    // The view as drawn now, at its frame's size, scale 1, with transparency.
    static std::shared_ptr<UIImage> screenshotInView(const std::shared_ptr<UIView>& view);

    // The same picture in 8-bit grey without alpha; null for no picture.
    static std::shared_ptr<UIImage> grayifiedImage(const std::shared_ptr<UIImage>& image);

    // Appends the pieces of a chat text in order: plain runs and face codes
    // ("[/" name "]", the first "]" after the "[/"). No empty pieces.
    static void splitMessage_into(const std::string& message, std::vector<std::string>& pieces);

    // The message laid out left to right in lines at most 150 points wide, one
    // label per character and an 18×18 picture per face code.
    static std::shared_ptr<UIView> returnViewForMessage_fromMe(const std::string& message, bool fromMe);

    // The message in its bubble with the speaker's head: ours on the right,
    // the other side's on the left.
    static std::shared_ptr<UIView> bubbleViewWithText_fromMe(const std::string& text, bool fromMe);

    static constexpr double kMaxLineWidth = 150;
    static constexpr double kFaceSize = 18;
    static constexpr double kHeadSize = 50;

private:
    static std::shared_ptr<UIButton> makeButton(CGRect frame, UIButtonType type, int tag, const std::string& title,
                                                std::shared_ptr<UIImage> normalImage,
                                                std::shared_ptr<UIImage> highlightedImage);
};
