#include "platform/gfx/Text.h"

#include "platform/gfx/TextEngine.h"

namespace gfx {

Size measureText(std::string_view text, const FontSpec& font, Size constraint, LineBreakMode mode,
                 int numberOfLines) {
  Size result;
  TextEngine::shared().withLayout(text, font, constraint, mode, numberOfLines,
                                  [&](const LaidOutText& laid) { result = laid.size; });
  return result;
}

Size measureText(std::string_view text, const FontSpec& font) {
  return measureText(text, font, {kUnconstrained, kUnconstrained}, LineBreakMode::WordWrap, 0);
}

Size measureTextForWidth(std::string_view text, const FontSpec& font, double width, LineBreakMode mode) {
  return measureText(text, font, {width, kUnconstrained}, mode, 1);
}

}  // namespace gfx
