/*
 * Measures text by handing the font's spec to the gfx text engine and converting the result to a
 * CGSize. The variants differ in the limits they pass on: none, a box with a line-break mode, or a
 * width.
 */
#include "platform/uikit/UIStringDrawing.h"

#include "platform/gfx/Text.h"

namespace UIStringDrawing {

CGSize sizeWithFont(const std::string& text, const UIFont& font)
{
    auto s = gfx::measureText(text, font.fontSpec());
    return {s.width, s.height};
}

CGSize sizeWithFont_constrainedToSize_lineBreakMode(const std::string& text, const UIFont& font, CGSize size,
                                                    NSLineBreakMode mode)
{
    // The cast passes the mode on by number, so both enums must number their modes alike.
    auto s =
        gfx::measureText(text, font.fontSpec(), {size.width, size.height}, static_cast<gfx::LineBreakMode>(mode), 0);
    return {s.width, s.height};
}

CGSize sizeWithFont_constrainedToSize(const std::string& text, const UIFont& font, CGSize size)
{
    return sizeWithFont_constrainedToSize_lineBreakMode(text, font, size, NSLineBreakMode::ByWordWrapping);
}

CGSize sizeWithFont_forWidth_lineBreakMode(const std::string& text, const UIFont& font, CGFloat width,
                                           NSLineBreakMode mode)
{
    auto s = gfx::measureTextForWidth(text, font.fontSpec(), width, static_cast<gfx::LineBreakMode>(mode));
    return {s.width, s.height};
}

}  // namespace UIStringDrawing
