#pragma once
// The frame a host keeps from one frame to the next. Drawing the next one, it looks at what each
// shown view would draw (where on the screen, and a digest of its look: UIView::addDrawingState)
// and compares that with what it drew before: only where something changed is drawn again. When a
// list has moved by whole pixels and nothing in it changed, what it showed is moved with it and
// only what came into view is drawn, as the platform's compositor scrolls a layer.
//
// Drawing in part paints exactly the pixels a whole frame would; with TRADEPORTAL_CHECK_FRAMES=1
// in the environment (the tests) every frame drawn in part is compared with a whole one, and a
// difference ends the process with what differs.

#include "platform/gfx/BitmapContext.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace host {

class RetainedFrame {
public:
    RetainedFrame();
    ~RetainedFrame();
    RetainedFrame(const RetainedFrame&) = delete;
    RetainedFrame& operator=(const RetainedFrame&) = delete;

    // Brings `frame` up to date with the views. The first frame, one after forget(), and one
    // where most of the screen changed are drawn whole.
    void draw(gfx::BitmapContext& frame);
    // What the frame shows is no longer what this drew (a new buffer): the next draw is whole.
    void forget();
    // The frame was drawn into at `boxes` (device pixels) by others, as the views were then (a
    // host drawing only what its animations change): the next draw draws those pixels again,
    // and those its moved content carries from there, with the rest of what changed.
    void drawnElsewhere(const std::vector<gfx::PixelBox>& boxes);

    // What the last draw painted, in device pixels: the whole frame, some parts, or nothing.
    const std::vector<gfx::PixelBox>& lastDrawn() const;
    // Where the last draw moved pixels instead (a list's content), or an empty box: a host that
    // shows the frame elsewhere shows this too.
    gfx::PixelBox lastMoved() const;
    // How the frames so far were drawn (for tests and measurements).
    struct Counts {
        std::uint64_t whole = 0, parts = 0, unchanged = 0, moved = 0;
    };
    Counts counts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace host
