#include "platform/uikit/DrawingState.h"

#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

DrawingState& DrawingState::add(const UIColor& colour)
{
    return add(colour.red()).add(colour.green()).add(colour.blue()).add(colour.alpha()).add(colour.patternImage());
}

DrawingState& DrawingState::add(const UIFont& font)
{
    return add(std::string_view(font.fontName())).add(std::string_view(font.familyName())).add(font.pointSize()).add(font.isBold());
}

DrawingState& DrawingState::add(const UIImage* image)
{
    // The serial rather than the address: a picture freed and another made at its address are
    // not the same picture.
    return add(image ? image->serial() : std::uint64_t{0});
}
