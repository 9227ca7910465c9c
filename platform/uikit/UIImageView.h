#pragma once
// Shows a picture by the view's content mode (scale to fill by default). Made with
// an image, it takes the image's size. It takes no touches by default.

#include <optional>
#include <utility>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIView.h"

class UIImageView : public UIView {
public:
    void initWithFrame(CGRect frame) override;
    // The frame becomes (0, 0, image size).
    void initWithImage(std::shared_ptr<UIImage> image);

    std::shared_ptr<UIImage> image() const { return m_image; }
    void setImage(std::shared_ptr<UIImage> image);
    std::shared_ptr<UIImage> highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(std::shared_ptr<UIImage> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);

    // The picture shown now (the highlighted one while highlighted, when there is one).
    std::shared_ptr<UIImage> currentImage() const;
    // What drawRect draws: the picture shown now and where, in bounds coordinates; none without
    // a picture.
    std::optional<std::pair<gfx::Image, gfx::Rect>> drawnPicture() const override;
    CGSize sizeThatFits(CGSize size) override;
    void drawRect(CGRect rect) override;
    // Within its bounds.
    double drawingReach() const override { return 0; }
    bool addDrawingState(DrawingState& state) const override;

private:
    std::shared_ptr<UIImage> m_image, m_highlightedImage;
    bool m_highlighted = false;
};
