// The launch picture the hosts show before the application launches: decoded from the bundle on
// a first launch, read from the decoded copy in the application home's caches on the next, and
// decoded again (the copy written anew where it can be) whenever the copy is missing, stale,
// damaged or unreadable. The application's launch cover then draws the very same pixels, and
// the first frame it draws is drawn whole.

#include "HostTestSupport.h"
#include "SdlTestSupport.h"
#include "Xvfb.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Threads.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/PictureCache.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/LaunchPicture.h"
#include "platform/host/WindowHost.h"
#include "platform/uikit/BundleImages.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using host::LaunchPicture;
using Shown = LaunchPicture::Shown;

// What a frame shows, pixel by pixel (red, green and blue: an opaque frame's fourth byte means
// nothing).
std::vector<std::uint32_t> shownPixels(const gfx::BitmapContext& frame)
{
    std::vector<std::uint32_t> out;
    out.reserve(std::size_t(frame.pixelWidth()) * std::size_t(frame.pixelHeight()));
    const std::uint8_t* data = frame.pixelData();
    for (int y = 0; y < frame.pixelHeight(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(frame.stride()));
        for (int x = 0; x < frame.pixelWidth(); ++x)
            out.push_back(row[x] & 0x00ffffffu);
    }
    return out;
}

// The same of a decoded picture file (opaque).
std::vector<std::uint32_t> pictureSeen(const std::string& path)
{
    const gfx::Image image = gfx::Image::fromFile(path);
    std::vector<std::uint32_t> out;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        for (int x = 0; x < image.pixelWidth(); ++x) {
            const gfx::Rgba8 p = image.pixelAt(x, y);
            out.push_back(std::uint32_t(p.r) << 16 | std::uint32_t(p.g) << 8 | p.b);
        }
    }
    return out;
}

long differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.size() != b.size())
        return -1;
    long count = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        count += a[i] != b[i];
    return count;
}

class LaunchPictureTest : public HostTest {
public:
    // Public: the cases of a table spoil copies through it.
    LaunchPictureTest()
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("launch-picture-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root / "bundle");
        fs::create_directories(m_root / "home");
        ::setenv("TRADEPORTAL_HOME", (m_root / "home").c_str(), 1);
        NSBundle::setMainBundlePath(bundle());
        BundleImages::install();
        writePicture("Default@2x.png", 960, 1);
        writePicture("Default-568h@2x.png", 1136, 2);
    }
    ~LaunchPictureTest() override
    {
        files::testing::setWriteStepHook({});
        UIImage::setImageNamedResolver({});
        NSBundle::setMainBundlePath("");
        ::unsetenv("TRADEPORTAL_HOME");
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }

    std::string bundle() const { return (m_root / "bundle").string(); }
    std::string picture(int height = 480) const
    {
        return bundle() + (height > 480 ? "/Default-568h@2x.png" : "/Default@2x.png");
    }
    std::string folder() const { return LaunchPicture::copyFolder(); }
    std::string copy(int height = 480) const { return LaunchPicture::copyPath(folder(), 640, height * 2); }
    static std::uintmax_t copyLength(int height = 480)
    {
        return sizeof(LaunchPicture::CopyHeader) + 640u * 4u * unsigned(height) * 2u;
    }

    // A picture of coloured bands, each a few rows high, in colours of its own `kind`: a copy
    // shifted by a row, or of another picture, shows. Launch pictures are the screen's size and
    // opaque; one of another size, with see-through bands, is drawn as the launch cover would.
    void writePicture(const std::string& name, int pixelHeight, int kind, int pixelWidth = 640, bool opaque = true)
    {
        gfx::BitmapContext picture({pixelWidth / 2.0, pixelHeight / 2.0}, 2, opaque);
        for (int band = 0; band * 3 < pixelHeight; ++band) {
            const double r = (band * 37 % 256) / 255.0, g = (band * kind * 11 % 256) / 255.0;
            const double b = ((band + 90 * kind) % 256) / 255.0;
            const double alpha = opaque || band % 2 ? 1 : 0.4;
            picture.context().fillRect({{0, band * 1.5}, {pixelWidth / 2.0, 1.5}}, gfx::Color::rgb(r, g, b, alpha));
            picture.context().fillRect({{double(band % 300), band * 1.5}, {7, 1.5}}, gfx::Color::rgb(b, r, g));
        }
        ASSERT_TRUE(picture.writePNG(bundle() + "/" + name));
    }
    // Moves a file's modification time a few seconds on, as a new picture copied in would.
    static void touchLater(const std::string& path)
    {
        fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(5));
    }

    // A host as the client starts: its launch picture shown before anything else; the writers'
    // work waits until the test runs it.
    Shown launch(host::HeadlessHost& headless) { return headless.showLaunchPicture(); }
    void runWriters() { workers.executor().runAll(); }

    ScopedManualExecutor workers;
    fs::path m_root;
};

TEST_F(LaunchPictureTest, ThePictureIsOnScreenBeforeTheApplicationLaunches)
{
    struct Delegate : UIApplicationDelegate {
        std::function<void()> launched;
        bool application_didFinishLaunchingWithOptions(UIApplication*, const Value&) override
        {
            launched();
            return true;
        }
    };
    host::HeadlessHost headless({320, 480});
    EXPECT_EQ(launch(headless), Shown::Decoded);
    auto delegate = std::make_shared<Delegate>();
    long atLaunch = -2;
    delegate->launched = [&] { atLaunch = differing(shownPixels(headless.frame()), pictureSeen(picture())); };
    UIApplication::sharedApplication()->setDelegate(delegate);
    UIApplication::sharedApplication()->launchWithOptions(Value::object());
    EXPECT_EQ(atLaunch, 0);
}

TEST_F(LaunchPictureTest, TheCopyIsWrittenAfterAFirstLaunchAndReadByTheNext)
{
    for (int height : {480, 568}) {
        SCOPED_TRACE(height);
        UIScreen::mainScreen().setSize({320, double(height)});
        {
            host::HeadlessHost first({320, double(height)});
            EXPECT_EQ(launch(first), Shown::Decoded);
            EXPECT_EQ(differing(shownPixels(first.frame()), pictureSeen(picture(height))), 0);
            // Written on a worker, not on the way to the first frame.
            EXPECT_FALSE(files::exists(copy(height)));
        }
        runWriters();
        ASSERT_TRUE(files::exists(copy(height)));
        EXPECT_EQ(fs::file_size(copy(height)), copyLength(height));
        host::HeadlessHost next({320, double(height)});
        EXPECT_EQ(launch(next), Shown::FromCopy);
        EXPECT_EQ(differing(shownPixels(next.frame()), pictureSeen(picture(height))), 0);
        EXPECT_EQ(workers.executor().pending(), 0u);
    }
    // Each screen keeps its own copy.
    EXPECT_TRUE(files::exists(copy(480)));
    EXPECT_TRUE(files::exists(copy(568)));
}

// Each way a copy can be wrong: the picture is still shown as the bundle has it, decoded, and the
// copy is written anew, which the launch after reads.
TEST_F(LaunchPictureTest, AStaleWrongOrDamagedCopyIsPassedOverAndWrittenAnew)
{
    const struct {
        const char* what;
        std::function<void(LaunchPictureTest&)> spoil;
    } cases[] = {
        {"the bundle's picture changed",
         [](LaunchPictureTest& t) {
             t.writePicture("Default@2x.png", 960, 3);
             touchLater(t.picture());
         }},
        {"the bundle's picture touched, its pixels the same", [](LaunchPictureTest& t) { touchLater(t.picture()); }},
        {"a copy of the taller screen's picture",
         [](LaunchPictureTest& t) {
             UIScreen::mainScreen().setSize({320, 568});
             {
                 host::HeadlessHost tall({320, 568});
                 ASSERT_EQ(t.launch(tall), Shown::Decoded);
             }
             t.runWriters();
             UIScreen::mainScreen().setSize({320, 480});
             fs::copy_file(t.copy(568), t.copy(480), fs::copy_options::overwrite_existing);
         }},
        {"cut short", [](LaunchPictureTest& t) { fs::resize_file(t.copy(), copyLength() - 2560); }},
        {"cut within its header", [](LaunchPictureTest& t) { fs::resize_file(t.copy(), 20); }},
        {"empty", [](LaunchPictureTest& t) { fs::resize_file(t.copy(), 0); }},
        {"a byte too long", [](LaunchPictureTest& t) { fs::resize_file(t.copy(), copyLength() + 1); }},
        {"a header of garbage",
         [](LaunchPictureTest& t) {
             std::string bytes = *files::readWhole(t.copy());
             std::memset(bytes.data(), 0xa5, sizeof(LaunchPicture::CopyHeader));
             ASSERT_TRUE(files::writeAtomically(t.copy(), bytes));
         }},
        {"another version",
         [](LaunchPictureTest& t) {
             std::string bytes = *files::readWhole(t.copy());
             bytes[offsetof(LaunchPicture::CopyHeader, version)] ^= 0x40;
             ASSERT_TRUE(files::writeAtomically(t.copy(), bytes));
         }},
        {"a header naming a larger picture, with the length it names",
         [](LaunchPictureTest& t) {
             std::string bytes = *files::readWhole(t.copy());
             LaunchPicture::CopyHeader header;
             std::memcpy(&header, bytes.data(), sizeof header);
             header.width = 700;
             header.stride = 2800;
             header.height = 1000;
             std::memcpy(bytes.data(), &header, sizeof header);
             bytes.resize(sizeof header + 2800u * 1000u, '\x33');
             ASSERT_TRUE(files::writeAtomically(t.copy(), bytes));
         }},
        {"a link to another file",
         [](LaunchPictureTest& t) {
             const std::string elsewhere = (t.m_root / "elsewhere").string();
             fs::rename(t.copy(), elsewhere);
             fs::create_symlink(elsewhere, t.copy());
         }},
        {"a folder in its place",
         [](LaunchPictureTest& t) {
             fs::remove(t.copy());
             fs::create_directories(t.copy());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder());
        writePicture("Default@2x.png", 960, 1);
        {
            host::HeadlessHost first({320, 480});
            ASSERT_EQ(launch(first), Shown::Decoded);
        }
        runWriters();
        ASSERT_EQ(fs::file_size(copy()), copyLength());
        c.spoil(*this);

        host::HeadlessHost spoiled({320, 480});
        EXPECT_EQ(launch(spoiled), Shown::Decoded);
        EXPECT_EQ(differing(shownPixels(spoiled.frame()), pictureSeen(picture())), 0);
        runWriters();
        const bool folderInPlace = fs::is_directory(copy());
        host::HeadlessHost after({320, 480});
        // A folder in the copy's place is not replaced: the picture is decoded at every launch.
        EXPECT_EQ(launch(after), folderInPlace ? Shown::Decoded : Shown::FromCopy);
        EXPECT_EQ(differing(shownPixels(after.frame()), pictureSeen(picture())), 0);
        runWriters();
    }
}

TEST_F(LaunchPictureTest, CachesThatCannotBeWrittenCostOnlyTheDecoding)
{
    // The copies' folder cannot be made: a file holds its name.
    fs::create_directories(fs::path(folder()).parent_path());
    ASSERT_TRUE(files::writeAtomically(folder(), "not a folder"));
    for (int run = 0; run < 2; ++run) {
        host::HeadlessHost headless({320, 480});
        EXPECT_EQ(launch(headless), Shown::Decoded);
        EXPECT_EQ(differing(shownPixels(headless.frame()), pictureSeen(picture())), 0);
        runWriters();
        EXPECT_FALSE(fs::is_directory(folder()));
    }
}

// A run that ends while its copy is being written leaves the copy before it (or none) in place,
// never half of one; what the interrupted write left beside it goes with the next write.
TEST_F(LaunchPictureTest, ARunEndedWhileWritingTheCopyLeavesNoHalfCopy)
{
    struct Ended { };
    for (const bool copyBefore : {false, true}) {
        SCOPED_TRACE(copyBefore ? "over an older copy" : "the first copy");
        fs::remove_all(folder());
        writePicture("Default@2x.png", 960, 1);
        if (copyBefore) {
            host::HeadlessHost first({320, 480});
            ASSERT_EQ(launch(first), Shown::Decoded);
            runWriters();
            // The bundle's picture changes: the next launch decodes it and writes a new copy.
            writePicture("Default@2x.png", 960, 4);
            touchLater(picture());
        }
        const std::string before = files::readWhole(copy()).value_or("");
        {
            host::HeadlessHost interrupted({320, 480});
            ASSERT_EQ(launch(interrupted), Shown::Decoded);
        }
        files::testing::setWriteStepHook([](const std::string&, files::testing::WriteStep step) {
            if (step == files::testing::WriteStep::TemporaryWritten)
                throw Ended{};
        });
        EXPECT_THROW(runWriters(), Ended);
        files::testing::setWriteStepHook({});
        EXPECT_EQ(files::readWhole(copy()).value_or(""), before);
        EXPECT_EQ(files::list(folder()).size(), copyBefore ? 2u : 1u);

        host::HeadlessHost next({320, 480});
        EXPECT_EQ(launch(next), Shown::Decoded);
        EXPECT_EQ(differing(shownPixels(next.frame()), pictureSeen(picture())), 0);
        runWriters();
        EXPECT_EQ(files::list(folder()), std::vector<std::string>{"launch-640x960.pixels"});
        host::HeadlessHost last({320, 480});
        EXPECT_EQ(launch(last), Shown::FromCopy);
        EXPECT_EQ(differing(shownPixels(last.frame()), pictureSeen(picture())), 0);
    }
}

TEST_F(LaunchPictureTest, ABundleWithoutTheLaunchPictureShowsNothing)
{
    fs::remove(picture());
    host::HeadlessHost headless({320, 480});
    const auto black = shownPixels(headless.frame());
    EXPECT_EQ(launch(headless), Shown::Nothing);
    EXPECT_EQ(differing(shownPixels(headless.frame()), black), 0);
    EXPECT_EQ(workers.executor().pending(), 0u);
    // Nor is a picture that does not decode shown.
    ASSERT_TRUE(files::writeAtomically(picture(), "no picture"));
    EXPECT_EQ(launch(headless), Shown::Nothing);
    EXPECT_EQ(workers.executor().pending(), 0u);
}

// The launch cover as the application lays it out: the window and what the application shows
// beneath, a white view over all of it and the launch picture filling that.
std::shared_ptr<UIView> addLaunchCover(UIWindow& window, double height)
{
    auto beneath = alloc<UIView>();
    beneath->initWithFrame(CGRectMake(0, height - 53, 320, 53));
    beneath->setBackgroundColor(UIColor::redColor());
    window.addSubview(beneath);
    auto cover = alloc<UIView>();
    cover->initWithFrame(CGRectMake(0, 0, 320, height));
    cover->setBackgroundColor(UIColor::whiteColor());
    auto picture = alloc<UIImageView>();
    picture->initWithFrame(CGRectMake(0, 0, 320, height));
    picture->setImage(UIImage::imageNamed(BundleImages::launchImageName(height)));
    cover->addSubview(picture);
    window.addSubview(cover);
    return cover;
}

TEST_F(LaunchPictureTest, TheApplicationsFirstFrameShowsTheSamePixelsDrawnWhole)
{
    for (const bool otherSize : {false, true}) {
        if (otherSize) {
            writePicture("Default@2x.png", 1000, 5, 600, false);
            writePicture("Default-568h@2x.png", 1100, 6, 600, false);
        }
        for (int height : {480, 568}) {
            for (const bool fromCopy : {false, true}) {
                SCOPED_TRACE(std::to_string(height) + (otherSize ? ", a see-through picture of another size" : "") +
                             (fromCopy ? ", from the copy" : ", decoded"));
                UIApplication::sharedApplication()->resetForTesting();
                UIImage::clearImageNamedCache();
                UIScreen::mainScreen().setSize({320, double(height)});
                host::HeadlessHost headless({320, double(height)});
                EXPECT_EQ(launch(headless), fromCopy ? Shown::FromCopy : Shown::Decoded);
                runWriters();
                const auto launchPicture = shownPixels(headless.frame());
                if (!otherSize)
                    EXPECT_EQ(differing(launchPicture, pictureSeen(picture(height))), 0);
                auto window = makeWindow();
                addLaunchCover(*window, height);
                headless.renderFrame();
                EXPECT_EQ(headless.retainedFrame().counts().whole, 1u);
                EXPECT_EQ(differing(shownPixels(headless.frame()), launchPicture), 0);
            }
        }
    }
}

// The copy holds the pixels the application's launch cover decodes its picture to, when the
// picture fills the frame at its own size and has no transparency: they are kept as the picture's
// decoded pixels, and the cover's first frame decodes nothing. A copy that is stale, cut short or
// missing, and a picture the frame did not show pixel for pixel, keep nothing.
TEST_F(LaunchPictureTest, TheCopyGivesTheCoverItsPicturesPixelsWhenItHoldsExactlyThem)
{
    const struct {
        const char* what;
        std::function<void(LaunchPictureTest&)> change;  // after the copy was written
        bool kept;
    } cases[] = {
        {"an opaque picture of the frame's size", [](LaunchPictureTest&) {}, true},
        {"the bundle's picture touched since", [](LaunchPictureTest& t) { touchLater(t.picture()); }, false},
        {"the copy cut short", [](LaunchPictureTest& t) { fs::resize_file(t.copy(), copyLength() - 1); }, false},
        {"no copy", [](LaunchPictureTest& t) { fs::remove(t.copy()); }, false},
    };
    const struct {
        const char* what;
        int width, height;
        bool opaque;
    } pictures[] = {{"opaque, the frame's size", 640, 960, true},
                    {"with transparency, the frame's size", 640, 960, false},
                    {"opaque, another size", 600, 900, true}};
    for (const auto& p : pictures) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(p.what) + ", " + c.what);
            gfx::PictureCache::clear();
            UIImage::clearImageNamedCache();
            fs::remove_all(folder());
            writePicture("Default@2x.png", p.height, 4, p.width, p.opaque);
            {
                host::HeadlessHost first({320, 480});
                ASSERT_EQ(launch(first), Shown::Decoded);
            }
            runWriters();
            c.change(*this);
            const gfx::Image cover = UIImage::imageNamed(BundleImages::launchImageName(480))->image();
            const bool kept = p.opaque && p.width == 640 && p.height == 960 && c.kept;
            const std::size_t before = gfx::PictureCache::bytesHeld();
            EXPECT_EQ(LaunchPicture::keepCopyAsDecoded(cover, folder(), 480, 640, 960), kept);
            EXPECT_EQ(gfx::PictureCache::holds(cover), kept);
            if (kept) {
                // Nothing else of the picture is made beside them, while drawing reads them.
                std::vector<std::uint32_t> seen;
                for (int y = 0; y < cover.pixelHeight(); ++y)
                    for (int x = 0; x < cover.pixelWidth(); ++x) {
                        const gfx::Rgba8 px = cover.pixelAt(x, y);
                        seen.push_back(std::uint32_t(px.r) << 16 | std::uint32_t(px.g) << 8 | px.b);
                    }
                EXPECT_EQ(gfx::PictureCache::bytesHeld(), before + 640u * 960u * 4u);
                EXPECT_EQ(differing(seen, pictureSeen(picture())), 0);
            }
        }
    }
}

// The kept frame does not take the launch picture for what the views drew: shown over a frame of
// the views, the next frame draws them again although none of them changed.
TEST_F(LaunchPictureTest, TheNextFrameDrawsOverTheLaunchPicture)
{
    host::HeadlessHost headless({320, 480});
    auto window = makeWindow();
    auto page = alloc<UIView>();
    page->initWithFrame(CGRectMake(20, 40, 200, 300));
    page->setBackgroundColor(UIColor::blueColor());
    window->addSubview(page);
    // Until the kept frame knows the views: a frame that changes nothing draws nothing.
    for (int frames = 0; frames < 3 && headless.retainedFrame().counts().unchanged == 0; ++frames)
        headless.renderFrame();
    ASSERT_EQ(headless.retainedFrame().counts().unchanged, 1u);
    const auto views = shownPixels(headless.frame());
    ASSERT_EQ(launch(headless), Shown::Decoded);
    ASSERT_GT(differing(shownPixels(headless.frame()), views), 0);
    const auto whole = headless.retainedFrame().counts().whole;
    headless.renderFrame();
    EXPECT_EQ(headless.retainedFrame().counts().whole, whole + 1);
    EXPECT_EQ(differing(shownPixels(headless.frame()), views), 0);
}

// The window host shows the picture in its window as soon as the window is open, and the
// application's first frame over it.
class LaunchPictureWindowTest : public LaunchPictureTest {
protected:
    void SetUp() override
    {
        if (!host_testing::Xvfb::available())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(server.start(&error, "800x1200x24")) << error;
        display.emplace("DISPLAY", server.display());
        driver.emplace("SDL_VIDEODRIVER", "x11");
    }
    host_testing::Xvfb server;
    std::string error;
    std::optional<host_testing::ScopedEnv> display, driver;
};

// What the window itself holds, as an opaque frame's pixels.
std::vector<std::uint32_t> windowPixels()
{
    std::vector<std::uint32_t> out;
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 1000 && !window; ++id)
        window = SDL_GetWindowFromID(id);
    SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!surface)
        return out;
    for (int y = 0; y < surface->h; ++y) {
        for (int x = 0; x < surface->w; ++x) {
            std::uint32_t word;
            std::memcpy(&word, static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
            std::uint8_t r, g, b;
            SDL_GetRGB(word, surface->format, &r, &g, &b);
            out.push_back(std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b);
        }
    }
    return out;
}

TEST_F(LaunchPictureWindowTest, TheWindowShowsThePictureOnceOpenThenTheApplicationsFirstFrame)
{
    for (const bool fromCopy : {false, true}) {
        SCOPED_TRACE(fromCopy ? "from the copy" : "decoded");
        UIApplication::sharedApplication()->resetForTesting();
        host_testing::OverlookSdlAllocations overlook;
        host::WindowHost window({{320, 480}, 2.0, "launch"});
        ASSERT_TRUE(window.open(&error)) << error;
        EXPECT_EQ(window.showLaunchPicture(), fromCopy ? Shown::FromCopy : Shown::Decoded);
        runWriters();
        EXPECT_EQ(window.presents().frames, 1);
        EXPECT_EQ(window.presents().whole, 1);
        EXPECT_EQ(differing(windowPixels(), pictureSeen(picture())), 0);
        if (!fromCopy) {
            files::makeFolders(TP_SCREENSHOT_DIR);
            EXPECT_TRUE(window.frame().writePNG(std::string(TP_SCREENSHOT_DIR) + "/launch-picture-window.png"));
        }
        auto app = makeWindow();
        addLaunchCover(*app, 480);
        window.pumpOnce(0);
        EXPECT_EQ(window.presents().frames, 2);
        EXPECT_EQ(window.presents().whole, 2);
        EXPECT_EQ(differing(windowPixels(), pictureSeen(picture())), 0);
    }
}

// The client's own launch pictures, as the build lays out its bundle, on both screens.
TEST_F(LaunchPictureWindowTest, TheClientsOwnPictureOnBothScreens)
{
    NSBundle::setMainBundlePath("");
    for (const int height : {480, 568}) {
        SCOPED_TRACE(height);
        UIApplication::sharedApplication()->resetForTesting();
        UIScreen::mainScreen().setSize({320, double(height)});
        host_testing::OverlookSdlAllocations overlook;
        host::WindowHost window({{320, double(height)}, 2.0, "launch"});
        ASSERT_TRUE(window.open(&error)) << error;
        EXPECT_EQ(window.showLaunchPicture(), Shown::Decoded);
        runWriters();
        const std::string file = BundleImages::pathForImageNamed(BundleImages::launchImageName(height));
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(differing(windowPixels(), pictureSeen(file)), 0);
        files::makeFolders(TP_SCREENSHOT_DIR);
        EXPECT_TRUE(window.frame().writePNG(std::string(TP_SCREENSHOT_DIR) + "/launch-picture-window-" +
                                            std::to_string(height) + ".png"));
    }
}

}  // namespace
