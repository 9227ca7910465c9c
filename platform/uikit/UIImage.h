#pragma once
// Pictures for views: a decoded drawing-layer image with its size in points, cap
// insets for stretching, and look-up by name in the application's bundle.

#include "platform/gfx/Image.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/Geometry.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIImage {
public:
    explicit UIImage(gfx::Image image) : m_image(std::move(image)), m_serial(nextSerial()) { }

    // Null when the picture is missing or does not decode.
    static std::shared_ptr<UIImage> imageWithImage(gfx::Image image);
    static std::shared_ptr<UIImage> imageWithData(const std::vector<std::uint8_t>& bytes);
    static std::shared_ptr<UIImage> imageWithContentsOfFile(const std::string& path);
    // A picture of the bundle by name ("返回2.0@2x", "info_bkg.png"): the resolver turns
    // the name into a file path (the bundle installs it); read once, then shared, and decoded
    // when first drawn (its pixels then live in the picture cache, gfx/PictureCache.h).
    static std::shared_ptr<UIImage> imageNamed(const std::string& name);
    using NameResolver = std::function<std::string(const std::string& name)>;
    static void setImageNamedResolver(NameResolver resolver);
    // Forgets the pictures looked up by name (a memory warning does).
    static void clearImageNamedCache();

    CGSize size() const;
    double scale() const { return m_image.scale(); }
    const gfx::Image& image() const { return m_image; }
    // Tells pictures apart for as long as the process runs (a picture does not change once made).
    std::uint64_t serial() const { return m_serial; }

    UIEdgeInsets capInsets() const;
    long leftCapWidth() const { return m_leftCap; }
    long topCapHeight() const { return m_topCap; }
    std::shared_ptr<UIImage> stretchableImageWithLeftCapWidth_topCapHeight(long leftCapWidth, long topCapHeight) const;
    std::shared_ptr<UIImage> resizableImageWithCapInsets(UIEdgeInsets insets) const;

private:
    static std::uint64_t nextSerial();

    gfx::Image m_image;
    std::uint64_t m_serial;
    long m_leftCap = 0, m_topCap = 0;
};

std::vector<std::uint8_t> UIImagePNGRepresentation(const std::shared_ptr<UIImage>& image);

// Conversions between the toolkit's values and the drawing layer's.
inline gfx::Rect toGfx(CGRect r) { return {{r.origin.x, r.origin.y}, {r.size.width, r.size.height}}; }
inline gfx::Point toGfx(CGPoint p) { return {p.x, p.y}; }
inline gfx::Size toGfx(CGSize s) { return {s.width, s.height}; }
inline CGSize fromGfx(gfx::Size s) { return {s.width, s.height}; }
inline CGRect fromGfx(gfx::Rect r) { return {{r.origin.x, r.origin.y}, {r.size.width, r.size.height}}; }
