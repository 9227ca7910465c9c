/*
 * Turns a chat string into a finished bubble view, next to a few independent helpers for buttons,
 * view controllers and grey pictures. The string is first cut into plain runs and face codes, then
 * each character or face becomes a small subview placed by a running pen position. The size of
 * that message view alone decides the size of the bubble and its container, so a change to the
 * layout moves everything around it. No state is kept between calls, and the caller adds the
 * result to its own view.
 */
#include "ui/KXUIKit.h"

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStringDrawing.h"
#include "platform/uikit/UIViewController.h"

#include <algorithm>

namespace {

constexpr std::string_view kFaceOpen = "[/";
constexpr std::string_view kFaceClose = "]";

// Tells the two kinds of piece from splitMessage_into apart again. The minimum of three bytes
// keeps the name length, size minus 3, from wrapping below zero.
bool isFaceCode(const std::string& piece)
{
    return piece.size() >= kFaceOpen.size() + kFaceClose.size() && piece.starts_with(kFaceOpen) &&
        piece.ends_with(kFaceClose);
}

// The length in bytes of the UTF-8 character starting with `lead`.
std::size_t utf8Length(unsigned char lead)
{
    // Tested from the highest range down. ASCII and stray continuation bytes (0x80 to 0xBF) fall
    // through to 1, so a caller stepping by the result moves forward even on malformed text.
    if (lead >= 0xF0)
        return 4;
    if (lead >= 0xE0)
        return 3;
    if (lead >= 0xC0)
        return 2;
    return 1;
}

std::shared_ptr<UIView> plainView(CGRect frame)
{
    auto v = alloc<UIView>();
    v->initWithFrame(frame);
    v->setBackgroundColor(UIColor::clearColor());
    return v;
}

// A bubble picture: the bundle's png of that name, stretched between its caps.
std::shared_ptr<UIImage> bubbleImage(const std::string& name)
{
    auto path = NSBundle::mainBundle()->pathForResource_ofType(name, "png");
    auto image = path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
    // The caps keep the corners unstretched while the bubble grows with its text; a picture that
    // can't be found or read gives null.
    return image ? image->stretchableImageWithLeftCapWidth_topCapHeight(20, 14) : nullptr;
}

}  // namespace

std::shared_ptr<UIButton> KXUIKit::makeButton(CGRect frame, UIButtonType type, int tag, const std::string& title,
                                              std::shared_ptr<UIImage> normalImage,
                                              std::shared_ptr<UIImage> highlightedImage)
{
    // Buttons of other types drop both pictures. The action is attached by the public template,
    // not here.
    auto button = UIButton::buttonWithType(type);
    button->setFrame(frame);
    button->setTag(tag);
    button->setTitle_forState(title, UIControlStateNormal);
    if (type == UIButtonType::Custom) {
        button->setBackgroundImage_forState(std::move(normalImage), UIControlStateNormal);
        button->setBackgroundImage_forState(std::move(highlightedImage), UIControlStateHighlighted);
    }
    return button;
}

std::shared_ptr<UIViewController> KXUIKit::viewControllerForView(const std::shared_ptr<UIView>& view)
{
    // An ordinary view's next responder is its superview, so the cast fails and the climb goes on;
    // a null view or the top of the hierarchy ends it with null.
    for (auto v = view ? view->superview() : nullptr; v; v = v->superview())
        if (auto controller = std::dynamic_pointer_cast<UIViewController>(v->nextResponder()))
            return controller;
    return nullptr;
}

std::shared_ptr<UIImage> KXUIKit::grayifiedImage(const std::shared_ptr<UIImage>& image)
{
    if (!image)
        return nullptr;
    auto grey = image->image().grayscale();
    return grey ? UIImage::imageWithImage(std::move(grey)) : nullptr;
}

void KXUIKit::splitMessage_into(const std::string& message, std::vector<std::string>& pieces)
{
    std::size_t from = 0;
    while (from < message.size()) {
        const std::size_t open = message.find(kFaceOpen, from);
        // Without an opening mark, close takes npos too, so the one test below covers both a
        // missing "[/" and a missing "]". The remaining text then goes out whole, as a single
        // piece.
        const std::size_t close = open == std::string::npos ? open : message.find(kFaceClose, open + kFaceOpen.size());
        if (close == std::string::npos) {
            pieces.push_back(message.substr(from));
            return;
        }
        // Skips the empty run before a code at the very start or between two adjacent codes.
        if (open > from)
            pieces.push_back(message.substr(from, open - from));
        // For "hi[/ok]!" open is 2 and close is 6: "hi" went out above, this takes 5 bytes,
        // "[/ok]", and the search resumes at 7 with "!".
        pieces.push_back(message.substr(open, close + kFaceClose.size() - open));
        from = close + kFaceClose.size();
    }
}

// The speaker flag has no effect on the layout.
std::shared_ptr<UIView> KXUIKit::returnViewForMessage_fromMe(const std::string& message, bool)
{
    auto view = plainView(CGRectZero);
    std::vector<std::string> pieces;
    splitMessage_into(message, pieces);
    const UIFont font = UIFont::systemFontOfSize(15.5);
    double x = 0, y = 0, widest = 0;
    // Each item starts a new line once the running line has reached the width.
    auto place = [&](const std::shared_ptr<UIView>& item, CGSize size) {
        // The test comes before placing, so an item may run past the limit: eight faces end at
        // 144, the ninth still joins them and ends at 162, and the tenth starts the next line.
        if (x >= kMaxLineWidth) {
            y += kFaceSize;
            x = 0;
        }
        item->setFrame(CGRectMake(x, y, size.width, size.height));
        view->addSubview(item);
        x += size.width;
        widest = std::max(widest, x);
    };
    for (const auto& piece : pieces) {
        if (isFaceCode(piece)) {
            auto face = alloc<UIImageView>();
            face->initWithImage(UIImage::imageNamed(
                piece.substr(kFaceOpen.size(), piece.size() - kFaceOpen.size() - kFaceClose.size())));
            place(face, CGSizeMake(kFaceSize, kFaceSize));
            continue;
        }
        for (std::size_t i = 0; i < piece.size();) {
            // A character cut off at the end of the piece takes just the bytes that are left.
            const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(piece[i])), piece.size() - i);
            const std::string character = piece.substr(i, n);
            i += n;
            auto label = alloc<UILabel>();
            label->initWithFrame(CGRectZero);
            label->setFont(font);
            label->setText(character);
            label->setBackgroundColor(UIColor::clearColor());
            place(label,
                  UIStringDrawing::sizeWithFont_constrainedToSize(character, font, CGSizeMake(kMaxLineWidth, 40)));
        }
    }
    // y is the top of the last line, not its bottom: a one-line message reports height 0, and the
    // bubble's fixed 33 points make room for that line. The width is capped, so the 162 above
    // counts as 150.
    view->setFrame(CGRectMake(15, 1, std::min(widest, kMaxLineWidth), y));
    return view;
}

std::shared_ptr<UIView> KXUIKit::bubbleViewWithText_fromMe(const std::string& text, bool fromMe)
{
    auto message = returnViewForMessage_fromMe(text, fromMe);
    const CGSize messageSize = message->frame().size;
    auto bubble = alloc<UIImageView>();
    bubble->initWithImage(bubbleImage(fromMe ? "bubbleSelf" : "bubble"));
    auto head = alloc<UIImageView>();
    head->initWithImage(UIImage::imageNamed(fromMe ? "face_test.png" : "default_head_online.png"));

    const double bubbleWidth = messageSize.width + 39;
    const double bubbleHeight = messageSize.height + 33;
    const double containerHeight = bubbleHeight + 30;
    std::shared_ptr<UIView> container;
    if (fromMe) {
        // The right edge stays at 315 whatever the text: a message 100 wide gives a bubble of 139
        // and a container from 126, 189 wide.
        container = plainView(CGRectMake(265 - bubbleWidth, 0, bubbleWidth + kHeadSize, containerHeight));
        // Replaces the origin the message view came with; its size is kept.
        message->setFrame(CGRectMake(9, 23, messageSize.width, messageSize.height));
        bubble->setFrame(CGRectMake(0, 15, bubbleWidth, bubbleHeight));
        head->setFrame(CGRectMake(bubbleWidth, containerHeight - kHeadSize, kHeadSize, kHeadSize));
    } else {
        container = plainView(CGRectMake(0, 0, bubbleWidth + 45, containerHeight));
        message->setFrame(CGRectMake(65, 23, messageSize.width, messageSize.height));
        bubble->setFrame(CGRectMake(50, 15, bubbleWidth, bubbleHeight));
        head->setFrame(CGRectMake(0, containerHeight - kHeadSize, kHeadSize, kHeadSize));
    }
    // The message goes in last so that it is drawn over the bubble.
    container->addSubview(bubble);
    container->addSubview(head);
    container->addSubview(message);
    return container;
}
