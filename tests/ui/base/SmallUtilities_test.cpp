// The small view utilities: chat texts split at face codes and laid out in
// bubbles, the button builder, the controller lookup, screenshots, grey
// copies, the three-part stretch, the navigation-bar skin and which screens turn.

#include "tests/ui/UiTestSupport.h"
#include "ui/DirectionMPMoviePlayerViewController.h"
#include "ui/KXUIKit.h"
#include "ui/KXViewController.h"
#include "ui/UIImageNSObject.h"
#include "ui/UINavigationBarBackground.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"

namespace {

using Pieces = std::vector<std::string>;

// The fixture points image lookup at the test's bundle folder, so a test first writes the pictures
// it needs and then calls the utility that loads them by name. The helpers build a picture with
// known rows and name the colour of a pixel.
class SmallUtilitiesTest : public UiTest {
protected:
    SmallUtilitiesTest()
    {
        // A name that exists as given is used as it is. Otherwise ".png" is appended without a
        // further check, so "smile" becomes smile.png in the bundle folder. The folder is captured
        // by value, so the resolver keeps its own copy of the path.
        UIImage::setImageNamedResolver([folder = bundlePath()](const std::string& name) {
            const std::string exact = folder + "/" + name;
            return files::exists(exact) ? exact : exact + ".png";
        });
    }
    ~SmallUtilitiesTest() override
    {
        // Both the resolver and the bar appearance are shared by the whole process, and one test
        // below installs a skin. Resetting them here keeps a later test from seeing this one's
        // pictures.
        UIImage::setImageNamedResolver(nullptr);
        UINavigationBar::appearance().backgroundImage.reset();
    }

    // A picture of three bands: red on top, green in the middle row, blue below.
    static std::shared_ptr<UIImage> bands(int w, int h)
    {
        // At scale 1 a point is a pixel, so the rows can be checked by number. The halves use
        // integer division: a height of 10 gives red rows 0–4, green row 5 and blue rows 6–9.
        gfx::BitmapContext bitmap({double(w), double(h)}, 1, false);
        auto& ctx = bitmap.context();
        ctx.fillRect({{0, 0}, {double(w), double(h / 2)}}, gfx::Color::rgb(1, 0, 0));
        ctx.fillRect({{0, double(h / 2)}, {double(w), 1}}, gfx::Color::rgb(0, 1, 0));
        ctx.fillRect({{0, double(h / 2 + 1)}, {double(w), double(h - h / 2 - 1)}}, gfx::Color::rgb(0, 0, 1));
        return UIImage::imageWithImage(bitmap.makeImage());
    }
    static std::string colourAt(const std::shared_ptr<UIImage>& image, int x, int y)
    {
        // Coordinates are pixels, not points. Transparency is tested first, so an undrawn pixel is
        // told apart from a dark one. The channels are then tried in order, which means white
        // would be reported as red.
        auto p = image->image().pixelAt(x, y);
        if (p.a == 0)
            return "clear";
        return p.r > 200 ? "red" : p.g > 200 ? "green" : p.b > 200 ? "blue" : "other";
    }
};

TEST_F(SmallUtilitiesTest, ChatTextSplitsAtFaceCodes)
{
    // A face code runs from "[/" to the first "]" after it. A "]" with no code open is ordinary
    // text, as is a code that never closes. In "[/a]]b" the first bracket ends the code and the
    // second starts the next text piece.
    struct Case {
        std::string text;
        Pieces pieces;
    } cases[] = {
        {"你好[/微笑]再见", {"你好", "[/微笑]", "再见"}},
        {"[/a][/b]", {"[/a]", "[/b]"}},
        {"a]b", {"a]b"}},
        {"a]b[/c]d", {"a]b", "[/c]", "d"}},
        {"x[/y", {"x[/y"}},
        {"[/a]]b", {"[/a]", "]b"}},
        {"hi [/a]", {"hi ", "[/a]"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // The list starts with an entry already in it, to prove that splitting appends to what the
        // caller has and does not clear it.
        Pieces pieces{"earlier"};
        KXUIKit::splitMessage_into(c.text, pieces);
        Pieces expected{"earlier"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << c.text;
    }
}

TEST_F(SmallUtilitiesTest, MessageLinesWrapAtTheWidthAndFacesArePictures)
{
    writeBundleFile("smile.png", uitest::pngBytes(36, 36));
    auto one = KXUIKit::returnViewForMessage_fromMe("ab[/smile]", true);
    // Text is laid out one label per character, so "ab" and a face make three subviews: "a", "b"
    // and the picture.
    ASSERT_EQ(one->subviews().size(), 3u);
    auto face = std::dynamic_pointer_cast<UIImageView>(one->subviews()[2]);
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->image(), nullptr);
    // Letter widths depend on the font, so the expected x of the face is taken from the labels
    // themselves. The 36-pixel picture is shown at 18 by 18 points.
    const double ab = one->subviews()[0]->frame().size.width + one->subviews()[1]->frame().size.width;
    EXPECT_TRUE(RectNear(face->frame(), CGRectMake(ab, 0, 18, 18)));
    EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(one->subviews()[1])->text(), "b");
    EXPECT_TRUE(RectNear(one->frame(), CGRectMake(15, 1, ab + 18, 0))) << "one line: the last line's y is 0";

    // Twenty faces: 18 points each, a new line once 150 points are reached (after nine).
    std::string many;
    for (int i = 0; i < 20; ++i)
        many += "[/smile]";
    auto wrapped = KXUIKit::returnViewForMessage_fromMe(many, false);
    ASSERT_EQ(wrapped->subviews().size(), 20u);
    // The ninth face starts at 8 × 18 = 144 and ends at 162, past 150, so the tenth opens a new
    // line at y 18. Two full lines hold 18 faces, which leaves the last one second on the third
    // line, at x 18, y 36. The view's height is that last y, without the line's own 18 points.
    EXPECT_TRUE(RectNear(wrapped->subviews()[8]->frame(), CGRectMake(144, 0, 18, 18)));
    EXPECT_TRUE(RectNear(wrapped->subviews()[9]->frame(), CGRectMake(0, 18, 18, 18)));
    EXPECT_TRUE(RectNear(wrapped->subviews()[19]->frame(), CGRectMake(18, 36, 18, 18)));
    EXPECT_TRUE(RectNear(wrapped->frame(), CGRectMake(15, 1, 150, 36)));
}

TEST_F(SmallUtilitiesTest, BubblesPlaceTheMessageBubbleAndHeadOnTheSpeakersSide)
{
    // The bubble and head pictures are written before the view is built, because the checks below
    // require both image views to hold an image.
    writeBundleFile("bubble.png", uitest::pngBytes(60, 45));
    writeBundleFile("bubbleSelf.png", uitest::pngBytes(60, 45));
    writeBundleFile("face_test.png", uitest::pngBytes(40, 40));
    writeBundleFile("default_head_online.png", uitest::pngBytes(40, 40));
    // These codes wrap just like the twenty faces in the previous test. No picture is written for
    // them here, so the layout size does not depend on one being found.
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += "[/x]";  // 150 by 36 whatever the font
    for (bool fromMe : {true, false}) {
        SCOPED_TRACE(fromMe);
        auto container = KXUIKit::bubbleViewWithText_fromMe(text, fromMe);
        ASSERT_EQ(container->subviews().size(), 3u);
        auto bubble = std::dynamic_pointer_cast<UIImageView>(container->subviews()[0]);
        auto head = std::dynamic_pointer_cast<UIImageView>(container->subviews()[1]);
        auto message = container->subviews()[2];
        ASSERT_NE(bubble, nullptr);
        ASSERT_NE(head, nullptr);
        ASSERT_NE(bubble->image(), nullptr);
        // The caps mark the left 20 and top 14 points as unstretched, so the bubble's corners keep
        // their shape when it grows to fit the text.
        EXPECT_EQ(bubble->image()->leftCapWidth(), 20);
        EXPECT_EQ(bubble->image()->topCapHeight(), 14);
        EXPECT_NE(head->image(), nullptr);
        // Bubble 189 by 69, container 99 high.
        if (fromMe) {
            // On the speaker's own side the bubble comes first and the head follows at x 189,
            // making 189 + 50 = 239 wide. The container starts at 265 − 189 = 76, so a wider
            // bubble moves it left while its right edge stays at 315.
            EXPECT_TRUE(RectNear(container->frame(), CGRectMake(265 - 189, 0, 239, 99)));
            EXPECT_TRUE(RectNear(message->frame(), CGRectMake(9, 23, 150, 36)));
            EXPECT_TRUE(RectNear(bubble->frame(), CGRectMake(0, 15, 189, 69)));
            EXPECT_TRUE(RectNear(head->frame(), CGRectMake(189, 49, 50, 50)));
        } else {
            // For the other speaker the head takes the first 50 points, so the bubble starts at 50
            // and the message 15 points inside it. Vertical positions match the other side: the
            // head's bottom edge, 49 + 50, is the container's height of 99.
            EXPECT_TRUE(RectNear(container->frame(), CGRectMake(0, 0, 234, 99)));
            EXPECT_TRUE(RectNear(message->frame(), CGRectMake(65, 23, 150, 36)));
            EXPECT_TRUE(RectNear(bubble->frame(), CGRectMake(50, 15, 189, 69)));
            EXPECT_TRUE(RectNear(head->frame(), CGRectMake(0, 49, 50, 50)));
        }
    }
}

// A stand-alone target for the button action. It stores the sender's tag for each tap, so a test
// can tell which button fired.
struct Favourites {
    void remove(UIButton* sender) { taps.push_back(sender->tag()); }
    std::vector<int> taps;
};

TEST_F(SmallUtilitiesTest, ButtonBuilderGivesPicturesToCustomButtonsOnly)
{
    // The two pictures look the same but are separate objects. The checks below compare pointers,
    // so a builder that swapped the normal and highlighted pictures would be caught.
    auto normal = UIImage::imageWithImage(bands(10, 10)->image());
    auto pressed = UIImage::imageWithImage(bands(10, 10)->image());
    auto target = std::make_shared<Favourites>();
    struct Case {
        UIButtonType type;
        bool pictures;
    } cases[] = {{UIButtonType::Custom, true}, {UIButtonType::RoundedRect, false}, {UIButtonType::ContactAdd, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.type));
        // The tag differs for each button type, so the last recorded tap can only match if this
        // button, and not one from an earlier round, sent the action.
        auto button = KXUIKit::buttonWithFrame_type_tag_title_normalImage_highlightedImage_target_touchUpSelector(
            CGRectMake(10, 20, 60, 30), c.type, 7 + int(c.type), "删除", normal, pressed, target, &Favourites::remove);
        EXPECT_TRUE(RectNear(button->frame(), CGRectMake(10, 20, 60, 30)));
        EXPECT_EQ(button->titleForState(UIControlStateNormal).value_or(""), "删除");
        EXPECT_EQ(button->backgroundImageForState(UIControlStateNormal), c.pictures ? normal : nullptr);
        EXPECT_EQ(button->backgroundImageForState(UIControlStateHighlighted), c.pictures ? pressed : nullptr);
        // The action is sent directly, so no window or touch is needed to exercise the target and
        // method pair.
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(target->taps.back(), 7 + int(c.type));
    }
}

TEST_F(SmallUtilitiesTest, ControllerOfAViewIsFoundFromItsSuperviewUp)
{
    auto screen = alloc<KXViewController>();
    screen->init();
    auto row = make<UIView>(CGRectMake(0, 0, 10, 10));
    auto icon = make<UIView>(CGRectMake(0, 0, 5, 5));
    screen->view()->addSubview(row);
    row->addSubview(icon);
    // The search climbs from the icon to the row, which has no controller, and on to the screen's
    // view, which has one. The row gets the same answer one step sooner.
    EXPECT_EQ(KXUIKit::viewControllerForView(icon), screen);
    EXPECT_EQ(KXUIKit::viewControllerForView(row), screen);
    EXPECT_EQ(KXUIKit::viewControllerForView(screen->view()), nullptr) << "its own controller does not count";
    // A view without a superview gives the search nowhere to start, and a null view is accepted
    // and gives null too.
    EXPECT_EQ(KXUIKit::viewControllerForView(make<UIView>(CGRectMake(0, 0, 1, 1))), nullptr);
    EXPECT_EQ(KXUIKit::viewControllerForView(nullptr), nullptr);
}

TEST_F(SmallUtilitiesTest, ScreenshotAndGreyCopy)
{
    auto window = makeWindow();
    // The view sits away from the window's origin on purpose: pixel (0, 0) of the shot must be the
    // view's own corner, not the window's.
    auto v = make<UIView>(CGRectMake(5, 7, 30, 20));
    v->setBackgroundColor(UIColor::redColor());
    auto inner = make<UIView>(CGRectMake(10, 0, 10, 10));
    inner->setBackgroundColor(UIColor::blueColor());
    v->addSubview(inner);
    window->addSubview(v);
    auto shot = KXUIKit::screenshotInView(v);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->size(), CGSizeMake(30, 20));
    EXPECT_EQ(shot->scale(), 1);
    EXPECT_EQ(colourAt(shot, 0, 0), "red");
    // The inner view covers columns 10–19 and rows 0–9, so (15, 5) falls inside it, while (29, 19)
    // is the last pixel of the outer view.
    EXPECT_EQ(colourAt(shot, 15, 5), "blue");
    EXPECT_EQ(colourAt(shot, 29, 19), "red");

    auto grey = KXUIKit::grayifiedImage(shot);
    ASSERT_NE(grey, nullptr);
    EXPECT_EQ(grey->size(), shot->size());
    // Equal channels make a pixel grey, whatever its brightness. The two points are the ones that
    // were red and blue in the shot, and both must stay fully opaque.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{15, 5}}) {
        auto p = grey->image().pixelAt(x, y);
        EXPECT_EQ(p.r, p.g);
        EXPECT_EQ(p.g, p.b);
        EXPECT_EQ(p.a, 255);
    }
    EXPECT_NE(grey->image().pixelAt(0, 0), grey->image().pixelAt(15, 5)) << "red and blue stay apart in grey";
    EXPECT_EQ(KXUIKit::grayifiedImage(nullptr), nullptr);
}

TEST_F(SmallUtilitiesTest, PartsAndTheMiddleRowStretch)
{
    // Red rows 0–9, green row 10, blue rows 11–20. The halves are 10 rows each;
    // the bottom half starts at the middle row.
    auto image = bands(20, 21);
    struct Part {
        int part;
        CGSize size;
        // The expected colours of the first and last row of each part. Part 3 begins on the green
        // row 10 and takes ten rows, so it ends on blue row 19 and row 20 is left out.
        std::string top, bottom;
    } parts[] = {{1, {20, 10}, "red", "red"}, {2, {20, 1}, "green", "green"}, {3, {20, 10}, "green", "blue"}};
    for (const auto& p : parts) {
        SCOPED_TRACE(p.part);
        auto piece = UIImage_NSObject::getPart_Image(p.part, image);
        ASSERT_NE(piece, nullptr);
        EXPECT_EQ(piece->size(), p.size);
        EXPECT_EQ(colourAt(piece, 5, 0), p.top);
        EXPECT_EQ(colourAt(piece, 5, int(p.size.height) - 1), p.bottom);
    }
    // Only 1, 2 and 3 name a part, and the numbers on either side give null.
    EXPECT_EQ(UIImage_NSObject::getPart_Image(0, image), nullptr);
    EXPECT_EQ(UIImage_NSObject::getPart_Image(4, image), nullptr);

    // Narrower than the picture: its width, the height doubled.
    auto tall = UIImage_NSObject::amplificationImage_size(image, CGSizeMake(10, 60));
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->size(), CGSizeMake(20, 120));
    // The top part fills rows 0–9 and the bottom part the last ten, 110–119. The single middle row
    // is stretched over the 100 rows between them. Row 110 is green as well, because the bottom
    // part starts with the middle row, so blue first shows at 111.
    EXPECT_EQ(colourAt(tall, 10, 9), "red");
    EXPECT_EQ(colourAt(tall, 10, 10), "green");
    EXPECT_EQ(colourAt(tall, 10, 109), "green");
    EXPECT_EQ(colourAt(tall, 10, 111), "blue");
    EXPECT_EQ(colourAt(tall, 10, 119), "blue");

    // Wider: the parts keep the picture's width and leave the right-hand strip empty.
    auto wide = UIImage_NSObject::amplificationImage_size(image, CGSizeMake(40, 60));
    EXPECT_EQ(wide->size(), CGSizeMake(40, 60));
    // Here the requested height of 60 is kept. Row 30 lies in the stretched middle, column 19 is
    // the last one the 20-point parts cover, and column 25 is in the empty strip.
    EXPECT_EQ(colourAt(wide, 19, 30), "green");
    EXPECT_EQ(colourAt(wide, 25, 30), "clear");
}

TEST_F(SmallUtilitiesTest, NavigationBarsDrawTheSkin)
{
    // The "@2x" picture has 640 by 88 pixels, which is 320 by 44 points, exactly the size of the
    // bar.
    writeBundleFile("Shop分类栏 背景@2x.png", uitest::pngBytes(640, 88, gfx::Color::rgb(1, 0, 0)));
    auto bar = make<UINavigationBar>(CGRectMake(0, 20, 320, 44));
    gfx::BitmapContext bitmap({320, 44}, 1, false);
    // The skin draws into whatever context is current, so the bitmap is pushed first. The pop must
    // follow, or later drawing would still be aimed at this bitmap.
    UIGraphicsPushContext(&bitmap.context());
    UINavigationBarBackground::drawRect(*bar, bar->bounds());
    UIGraphicsPopContext();
    auto drawn = UIImage::imageWithImage(bitmap.makeImage());
    // Opposite corners are sampled to show that the skin covers the whole bar.
    EXPECT_EQ(colourAt(drawn, 0, 0), "red");
    EXPECT_EQ(colourAt(drawn, 319, 43), "red");

    // The bar was created before this call and is given no picture of its own, yet it must report
    // the skin afterwards. The fixture's destructor takes the skin away again.
    UINavigationBarBackground::install();
    ASSERT_NE(bar->backgroundImageForBarMetrics(UIBarMetrics::Default), nullptr);
    EXPECT_EQ(bar->backgroundImageForBarMetrics(UIBarMetrics::Default)->size(), CGSizeMake(320, 44));
}

TEST_F(SmallUtilitiesTest, OnlyTheMoviePlayerTurnsToLandscape)
{
    auto player = alloc<DirectionMPMoviePlayerViewController>();
    player->initWithContentURL("http://127.0.0.1:9/video.mp4");
    auto screen = alloc<KXViewController>();
    screen->init();
    struct Case {
        UIInterfaceOrientation orientation;
        // The expected answers of the two controllers. An ordinary screen accepts upright portrait
        // only, the player accepts the two landscape directions only, and upside-down portrait
        // suits neither.
        bool player, screen;
    } cases[] = {{UIInterfaceOrientation::Portrait, false, true},
                 {UIInterfaceOrientation::PortraitUpsideDown, false, false},
                 {UIInterfaceOrientation::LandscapeRight, true, false},
                 {UIInterfaceOrientation::LandscapeLeft, true, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(player->shouldAutorotateToInterfaceOrientation(c.orientation), c.player) << int(c.orientation);
        EXPECT_EQ(screen->shouldAutorotateToInterfaceOrientation(c.orientation), c.screen) << int(c.orientation);
    }
    EXPECT_TRUE(player->shouldAutorotate());
    // The mask has one bit for each orientation: landscape right is 8 and landscape left is 16,
    // together 24. It has to agree with the answers in the table above.
    EXPECT_EQ(player->supportedInterfaceOrientations(), 24u);
}

}  // namespace
