#pragma once
// A digest of what a view's own drawing depends on. The renderer keeps the frame it drew and,
// for the next one, redraws only where a view's digest or its place on the screen changed: two
// equal digests drawn at the same place paint the same pixels.

#include <bit>
#include <cstdint>
#include <memory>
#include <string_view>
#include <type_traits>

struct CGPoint;
struct CGRect;
struct CGSize;
struct UIEdgeInsets;
class UIColor;
class UIFont;
class UIImage;

class DrawingState {
public:
    DrawingState& add(std::uint64_t value)
    {
        m_digest = mix(m_digest ^ value);
        return *this;
    }
    DrawingState& add(double value) { return add(std::bit_cast<std::uint64_t>(value == 0 ? 0.0 : value)); }
    DrawingState& add(bool value) { return add(std::uint64_t{value ? 1u : 2u}); }
    DrawingState& add(int value) { return add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
    DrawingState& add(long value) { return add(static_cast<std::uint64_t>(static_cast<std::int64_t>(value))); }
    DrawingState& add(long long value) { return add(static_cast<std::uint64_t>(value)); }
    DrawingState& add(unsigned value) { return add(std::uint64_t{value}); }
    DrawingState& add(std::string_view text)
    {
        // The length first, so that ("ab", "c") and ("a", "bc") differ.
        add(static_cast<std::uint64_t>(text.size()));
        std::uint64_t word = 0;
        int filled = 0;
        for (unsigned char c : text) {
            word = word << 8 | c;
            if (++filled == 8) {
                add(word);
                word = 0;
                filled = 0;
            }
        }
        return filled ? add(word) : *this;
    }
    DrawingState& add(const char* text) { return add(std::string_view(text)); }
    DrawingState& add(const CGPoint& point);
    DrawingState& add(const CGSize& size);
    DrawingState& add(const CGRect& rect);
    DrawingState& add(const UIEdgeInsets& insets);
    DrawingState& add(const UIColor& colour);
    DrawingState& add(const UIFont& font);
    // A picture by its identity: pictures do not change once made (none counts as one).
    DrawingState& add(const UIImage* image);
    DrawingState& add(const std::shared_ptr<UIImage>& image) { return add(image.get()); }
    template <class E>
    requires std::is_enum_v<E> DrawingState& add(E value)
    {
        return add(static_cast<std::uint64_t>(static_cast<std::underlying_type_t<E>>(value)));
    }

    std::uint64_t digest() const { return m_digest; }

private:
    // splitmix64's finaliser: every input bit reaches every output bit.
    static std::uint64_t mix(std::uint64_t x)
    {
        x += 0x9e3779b97f4a7c15ULL;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        return x ^ (x >> 31);
    }

    std::uint64_t m_digest = 0x6a09e667f3bcc908ULL;
};
