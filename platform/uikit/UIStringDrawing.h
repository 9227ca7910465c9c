#pragma once
// Text measuring on texts (the platform's NSString drawing additions), done by the
// drawing layer's text engine so that what is measured is what a label draws.

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIFont.h"

#include <string>

enum class NSLineBreakMode {
    ByWordWrapping = 0,
    ByCharWrapping = 1,
    ByClipping = 2,
    ByTruncatingHead = 3,
    ByTruncatingTail = 4,
    ByTruncatingMiddle = 5,
};
// The older names the screens use.
using UILineBreakMode = NSLineBreakMode;
inline constexpr NSLineBreakMode UILineBreakModeWordWrap = NSLineBreakMode::ByWordWrapping;
inline constexpr NSLineBreakMode UILineBreakModeCharacterWrap = NSLineBreakMode::ByCharWrapping;
inline constexpr NSLineBreakMode UILineBreakModeClip = NSLineBreakMode::ByClipping;
inline constexpr NSLineBreakMode UILineBreakModeTailTruncation = NSLineBreakMode::ByTruncatingTail;

enum class NSTextAlignment { Left = 0, Center = 1, Right = 2 };
using UITextAlignment = NSTextAlignment;
inline constexpr NSTextAlignment UITextAlignmentLeft = NSTextAlignment::Left;
inline constexpr NSTextAlignment UITextAlignmentCenter = NSTextAlignment::Center;
inline constexpr NSTextAlignment UITextAlignmentRight = NSTextAlignment::Right;

// A dimension that does not constrain.
inline constexpr CGFloat CGFLOAT_MAX_SIZE = 1e7;

namespace UIStringDrawing {

// One line, never wrapped (explicit line breaks still start lines).
CGSize sizeWithFont(const std::string& text, const UIFont& font);
// Wrapped within `size`, as many lines as fit.
CGSize sizeWithFont_constrainedToSize_lineBreakMode(const std::string& text, const UIFont& font, CGSize size,
                                                    NSLineBreakMode mode = NSLineBreakMode::ByWordWrapping);
CGSize sizeWithFont_constrainedToSize(const std::string& text, const UIFont& font, CGSize size);
CGSize sizeWithFont_forWidth_lineBreakMode(const std::string& text, const UIFont& font, CGFloat width,
                                           NSLineBreakMode mode);

}  // namespace UIStringDrawing
