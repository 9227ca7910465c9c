/*
 * Breaks geometry, colours, fonts and images down into scalars and passes them to the basic add
 * overloads, each of which mixes its value into one running digest. Order matters as well as
 * content, so a view has to add its fields in a fixed sequence for equal states to give equal
 * digests.
 */
#include "platform/uikit/DrawingState.h"

#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"

DrawingState& DrawingState::add(const CGPoint& point) { return add(point.x).add(point.y); }

DrawingState& DrawingState::add(const CGSize& size) { return add(size.width).add(size.height); }

DrawingState& DrawingState::add(const CGRect& rect) { return add(rect.origin).add(rect.size); }

DrawingState& DrawingState::add(const UIEdgeInsets& insets)
{
    return add(insets.top).add(insets.left).add(insets.bottom).add(insets.right);
}

DrawingState& DrawingState::add(const UIColor& colour)
{
    // The pattern counts too, since colours with equal components can still paint different
    // images.
    return add(colour.red()).add(colour.green()).add(colour.blue()).add(colour.alpha()).add(colour.patternImage());
}

DrawingState& DrawingState::add(const UIFont& font)
{
    return add(std::string_view(font.fontName()))
        .add(std::string_view(font.familyName()))
        .add(font.pointSize())
        .add(font.isBold());
}

DrawingState& DrawingState::add(const UIImage* image)
{
    // The serial rather than the address: a picture freed and another made at its address are
    // not the same picture.
    return add(image ? image->serial() : std::uint64_t{0});
}
