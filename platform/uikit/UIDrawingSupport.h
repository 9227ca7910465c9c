#pragma once
// Small conversions the controls of this half of the toolkit share when they draw
// through the drawing layer.

#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIStringDrawing.h"

#include <string_view>

inline gfx::Color toGfx(const UIColor& c) { return gfx::Color::rgb(c.red(), c.green(), c.blue(), c.alpha()); }

// One line of text centred vertically in `r`, aligned horizontally as asked.
inline void drawTextLine(gfx::GraphicsContext& ctx, std::string_view text, CGRect r, const UIFont& font,
                         const UIColor& color, NSTextAlignment alignment = NSTextAlignment::Center,
                         NSLineBreakMode mode = NSLineBreakMode::ByTruncatingTail)
{
    if (text.empty())
        return;
    gfx::TextStyle style;
    style.font = font.fontSpec();
    style.color = toGfx(color);
    style.alignment = static_cast<gfx::TextAlignment>(alignment);
    style.lineBreakMode = static_cast<gfx::LineBreakMode>(mode);
    style.numberOfLines = 1;
    auto size = gfx::measureText(text, style.font, {r.size.width, gfx::kUnconstrained}, style.lineBreakMode, 1);
    double y = r.origin.y + std::floor((r.size.height - size.height) / 2);
    ctx.drawText(text, {{r.origin.x, y}, {r.size.width, size.height}}, style);
}
