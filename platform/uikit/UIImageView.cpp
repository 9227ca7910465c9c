/*
 * Shows one of two pictures, plain or highlighted, placed in the bounds by the content mode. The
 * choice is made in currentImage alone, and sizing, drawing and the drawing state all ask it, so
 * they agree on what is shown. The setters store their value and request a redraw.
 */
#include "platform/uikit/UIImageView.h"

#include "platform/gfx/GraphicsContext.h"
#include "platform/uikit/DrawingState.h"

void UIImageView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    setUserInteractionEnabled(false);
}

void UIImageView::initWithImage(std::shared_ptr<UIImage> image)
{
    CGSize size = image ? image->size() : CGSizeZero;
    initWithFrame({{0, 0}, size});
    m_image = std::move(image);
}

void UIImageView::setImage(std::shared_ptr<UIImage> image)
{
    m_image = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(std::shared_ptr<UIImage> image)
{
    m_highlightedImage = std::move(image);
    setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted)
{
    m_highlighted = highlighted;
    setNeedsDisplay();
}

std::shared_ptr<UIImage> UIImageView::currentImage() const
{
    // Highlighted without a highlighted picture still shows the plain one.
    if (m_highlighted && m_highlightedImage)
        return m_highlightedImage;
    return m_image;
}

CGSize UIImageView::sizeThatFits(CGSize)
{
    auto image = currentImage();
    return image ? image->size() : CGSizeZero;
}

std::optional<std::pair<gfx::Image, gfx::Rect>> UIImageView::drawnPicture() const
{
    auto image = currentImage();
    if (!image)
        return std::nullopt;
    // The cast needs both content mode enums to number their cases alike.
    return std::pair{
        image->image(),
        gfx::contentRect(image->image().size(), toGfx(bounds()), static_cast<gfx::ContentMode>(contentMode()))};
}

void UIImageView::drawRect(CGRect)
{
    auto* ctx = UIGraphicsGetCurrentContext();
    auto drawn = drawnPicture();
    if (!ctx || !drawn)
        return;
    ctx->drawImage(drawn->first, drawn->second);
}

// Counts the picture shown, not both pictures and the flag, so replacing the highlighted picture
// while not highlighted leaves this state the same.
bool UIImageView::addDrawingState(DrawingState& state) const
{
    // The content mode, which places the picture, the renderer already counts.
    state.add(bounds()).add(currentImage());
    return true;
}
