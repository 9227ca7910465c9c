#pragma once
// The graphics context on cairo. Hosts that own a cairo surface (a window's frame buffer) can wrap
// it directly; everyone else uses BitmapContext.

#include <cairo.h>

#include <cstdint>

#include <string>
#include <vector>

#include "platform/gfx/GraphicsContext.h"

namespace gfx {

class CairoGraphicsContext final : public GraphicsContext {
public:
    // Draws into `cr` (referenced, not taken over). `pixelScale` is what the caller already applied
    // to cr's transform: device pixels per point.
    CairoGraphicsContext(cairo_t* cr, double pixelScale);
    ~CairoGraphicsContext() override;
    CairoGraphicsContext(const CairoGraphicsContext&) = delete;
    CairoGraphicsContext& operator=(const CairoGraphicsContext&) = delete;

    cairo_t* cairo() const { return m_cr; }

    double pixelScale() const override { return m_pixelScale; }
    void save() override;
    void restore() override;
    void translate(double dx, double dy) override;
    void scale(double sx, double sy) override;
    void rotate(double radians) override;
    void concatTransform(const AffineTransform& t) override;
    void clipToRect(const Rect& r) override;
    void clipToRoundedRect(const Rect& r, double radius) override;
    void clipToPixels(const std::vector<PixelBox>& boxes) override;
    Rect clipBounds() const override;
    bool fillHidesAllBeneath(const Rect& r) const override;
    std::optional<std::vector<PixelBox>> wholePixelClip() const override;
    std::optional<DevicePlacement> placement() const override;
    void setAlpha(double alpha) override;
    void setMoving(bool moving) override { m_state.moving = moving; }
    bool moving() const override { return m_state.moving; }
    double alpha() const override { return m_state.alpha; }
    void beginTransparencyLayer(double alpha) override;
    void endTransparencyLayer() override;
    // Device pixels of every transparency layer begun so far, in every context (for tests and
    // measurements): cairo makes each as large as the clip is then.
    static std::uint64_t layerPixels();
    void setShadow(const Shadow& shadow) override;
    void clearShadow() override;

    void fillRect(const Rect& r, const Color& c) override;
    void strokeRect(const Rect& r, const Color& c, double lineWidth) override;
    void fillRoundedRect(const Rect& r, double radius, const Color& c) override;
    void strokeRoundedRect(const Rect& r, double radius, const Color& c, double lineWidth) override;
    void fillEllipse(const Rect& r, const Color& c) override;
    void strokeLine(Point from, Point to, const Color& c, double lineWidth) override;
    void clearRect(const Rect& r) override;
    void fillLinearGradient(const Rect& r, Point start, Point end, std::span<const GradientStop> stops) override;

    void beginPath() override;
    void moveTo(Point p) override;
    void lineTo(Point p) override;
    void addArc(Point center, double radius, double startAngle, double endAngle, bool clockwise) override;
    void closePath() override;
    void fillPath(const Color& c) override;
    void strokePath(const Color& c, double lineWidth) override;

    void drawImage(const Image& image, const Rect& r) override;
    using GraphicsContext::drawImage;
    Size drawText(std::string_view text, const Rect& r, const TextStyle& style) override;

private:
    struct State {
        double alpha = 1;
        Shadow shadow;
        bool moving = false;
    };
    struct Layer {
        double alpha;
        State outer;
        size_t depth;
    };

    // What `op` paints, where the shadow's mask can be told from it: `userBounds` filled as a rect
    // with that corner radius, or laid-out text by everything that places its glyphs (see
    // drawText), in a colour of that alpha.
    struct Painted {
        double radius = -1;  // none below 0
        double alpha = 1;
        const std::string* text = nullptr;
    };
    // Runs `op` on the context, first on a blurred mask for the shadow when one is set. The blurred
    // mask of a filled rect or of text, drawn again where it was, is kept rather than blurred again.
    template <class Op> void paint(const Rect& userBounds, const Op& op, Painted painted = {});
    void paintShadow(const Rect& userBounds, void (*run)(cairo_t*, const void*), const void* op, Painted painted);
    void setSource(cairo_t* c, const Color& color) const;

    cairo_t* m_cr;
    double m_pixelScale;
    State m_state;
    std::vector<State> m_saved;
    std::vector<Layer> m_layers;
};

}  // namespace gfx
