#pragma once
// What a phone shows the moment an application is started, before any of the application's code
// runs: the bundle's launch picture (BundleImages::launchImageName) over the whole screen. The
// application's own launch cover then shows the same picture until its first screen is ready, so
// that a person sees one picture from the start on.
//
// To show it at once, the host keeps the picture as the screen shows it, decoded, in a file of the
// platform's own in the application home's caches (copyFolder(): Library/Caches/Snapshots): a
// header (magic, version, the pixels' width, height and row length, the bundle file's size and
// modification time) followed by the frame's pixels. A launch that finds that copy reads it
// straight into the frame; one that has to decode the picture (no copy yet, or one of another
// picture, another screen, cut short or damaged) draws it as the application would, and the copy
// is written anew on a worker, through a temporary file and a rename so that a run ended at any
// moment never leaves half a copy in its place. A copy that cannot be written costs nothing but
// the next launch's decoding.

#include "platform/foundation/Threads.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"

#include <cstdint>
#include <string>

namespace host {

class LaunchPicture {
public:
    enum class Shown {
        Nothing,  // the bundle has no launch picture for this screen, or it does not decode
        FromCopy,  // read from the decoded copy
        Decoded,  // decoded from the bundle (and a new copy handed to the writer)
    };

    // The folder the copies are kept in: <home>/Library/Caches/Snapshots.
    static std::string copyFolder();
    // The copy in `folder` for a frame of `pixelWidth` × `pixelHeight` pixels (each size of screen
    // keeps its own).
    static std::string copyPath(const std::string& folder, int pixelWidth, int pixelHeight);

    // Draws the main bundle's launch picture for the frame's screen over the whole of `frame`: from
    // the copy in `folder` when that copy is of this very bundle file and this frame, else decoded
    // from the bundle file, and then a new copy is written on `writer`. With Nothing the frame is
    // left as it was.
    static Shown draw(gfx::BitmapContext& frame, const std::string& folder, Executor& writer);

    // Keeps the copy in `folder` for a frame of `pixelWidth` × `pixelHeight` pixels showing a screen
    // `screenHeight` points high as the decoded pixels of `picture`, the launch picture as the
    // application has it (the same bundle file), when that copy holds exactly those pixels: it is a
    // copy of this very bundle file, and the picture is of the frame's size and has no
    // transparency, so that the frame showed nothing else. Reading the copy takes a fraction of
    // decoding the picture. False when it is not kept (no such copy, or one cut short): the picture
    // is decoded when needed, as any other.
    static bool keepCopyAsDecoded(const gfx::Image& picture, const std::string& folder, double screenHeight,
                                  int pixelWidth, int pixelHeight);

    // The header of a copy, as it lies at the start of the file (native byte order: the copy never
    // leaves the device that wrote it).
    struct CopyHeader {
        char magic[8];
        std::uint32_t version = 0;
        // The pixels that follow: `height` rows of `stride` bytes, each `width` 32-bit pixels in
        // the frame's own format (BitmapContext::pixelData).
        std::uint32_t width = 0, height = 0, stride = 0;
        // The bundle file the pixels were decoded from, as it was then.
        std::uint64_t pictureBytes = 0;
        std::int64_t pictureSeconds = 0, pictureNanoseconds = 0;
    };
    static constexpr char kMagic[8] = {'L', 'A', 'U', 'N', 'C', 'H', 'P', 'X'};
    static constexpr std::uint32_t kVersion = 1;
};

}  // namespace host
