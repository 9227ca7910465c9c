/*
 * Exercises buttons, plain controls, image views, labels, fonts, colours and gesture recognisers
 * through the calls an app would make. Touches go in through the shared application and reach
 * views in the test's window, while drawing goes to a bitmap whose pixels are read back. Handlers
 * write short words to a call log, so one string comparison checks which events fired, how often
 * and in what order. Time moves only when a test advances it or a touch helper does, which lets
 * the long press be checked on both sides of its limit.
 */
#include "UIKitTestSupport.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "platform/uikit/UIImageView.h"
#include "platform/gfx/Text.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIStringDrawing.h"

namespace {

// A picture of one colour, made by drawing, so no file is needed.
std::shared_ptr<UIImage> solidImage(CGSize points, gfx::Color color, double scale = 2)
{
    // The size is in points, not pixels: a 44×30 picture at the default scale of 2 still reports a
    // size of 44×30.
    gfx::BitmapContext bitmap({points.width, points.height}, scale);
    bitmap.context().fillRect({{0, 0}, {points.width, points.height}}, color);
    return UIImage::imageWithImage(bitmap.makeImage());
}

class ControlsTest : public UIKitTest {
protected:
    void SetUp() override { window = makeWindow(); }
    std::shared_ptr<UIWindow> window;
};

// The three actions take a button, nothing and a control, so registering them also covers the
// handler signatures a control accepts. The log is a bare pointer, so each test declares its log
// before the target and the log is destroyed after it.
struct Target {
    CallLog* log;
    void clicked(UIButton* sender) { log->add("clicked:" + std::to_string(sender->tag())); }
    void touchedDown() { log->add("down"); }
    void changed(UIControl*) { log->add("changed"); }
};

TEST_F(ControlsTest, TargetActionForTouchEvents)
{
    CallLog log;
    auto target = std::make_shared<Target>(Target{&log});
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(10, 10, 100, 40));
    button->setTag(7);
    // The same target and action are registered twice for one event, yet the tap below must log a
    // single click.
    button->addTarget_action_forControlEvents(target, &Target::clicked, UIControlEventTouchUpInside);
    button->addTarget_action_forControlEvents(target, &Target::clicked, UIControlEventTouchUpInside);  // once only
    button->addTarget_action_forControlEvents(target, &Target::touchedDown, UIControlEventTouchDown);
    window->addSubview(button);

    tap({50, 30});
    EXPECT_EQ(log.joined(), "down clicked:7");

    // Released far outside: touch-up-outside, no click.
    log.clear();
    // The phases are sent one by one here, because the highlight has to be read while the finger
    // is still down.
    auto app = UIApplication::sharedApplication();
    app->sendTouch(UITouchPhase::Began, {50, 30});
    EXPECT_TRUE(button->isHighlighted());
    app->sendTouch(UITouchPhase::Moved, {300, 400});
    EXPECT_FALSE(button->isHighlighted());
    app->sendTouch(UITouchPhase::Ended, {300, 400});
    EXPECT_EQ(log.joined(), "down");

    // Disabled: nothing.
    log.clear();
    button->setEnabled(false);
    tap({50, 30});
    EXPECT_EQ(log.joined(), "");

    // A target that is gone is skipped.
    button->setEnabled(true);
    // This is the test's only owning reference. If the button kept the target alive, the tap would
    // log "down clicked:7" again, so the empty log shows that it does not.
    target.reset();
    tap({50, 30});
    EXPECT_EQ(log.joined(), "");
}

TEST_F(ControlsTest, PlainControlTouchDownAndValueAndEditingEvents)
{
    CallLog log;
    auto target = std::make_shared<Target>(Target{&log});
    auto control = make<UIControl>(CGRectMake(0, 0, 320, 480));
    control->addTarget_action_forControlEvents(target, &Target::touchedDown, UIControlEventTouchDown);
    // One registration covers two events through a combined mask. Removing the target for one of
    // them must leave the other working.
    control->addTarget_action_forControlEvents(target, &Target::changed,
                                               UIControlEventValueChanged | UIControlEventEditingChanged);
    window->addSubview(control);
    tap({100, 100});
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    control->sendActionsForControlEvents(UIControlEventEditingChanged);
    control->removeTarget_forControlEvents(target, UIControlEventValueChanged);
    control->sendActionsForControlEvents(UIControlEventValueChanged);
    control->sendActionsForControlEvents(UIControlEventEditingChanged);
    // The tap gives "down", the first two sends give one "changed" each, and after the removal
    // only the editing event gives a third.
    EXPECT_EQ(log.joined(), "down changed changed changed");
}

TEST_F(ControlsTest, ButtonStatesFallBackToNormal)
{
    auto normal = solidImage({20, 10}, gfx::Color::rgb(1, 0, 0));
    auto pressed = solidImage({20, 10}, gfx::Color::rgb(0, 0, 1));
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle_forState("发 送", UIControlStateNormal);
    button->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
    // The tables are left with gaps on purpose of the lookup: there is no title colour for
    // highlighted and no background for selected, so those queries have to fall back.
    button->setTitleColor_forState(UIColor::redColor(), UIControlStateSelected);
    button->setBackgroundImage_forState(normal, UIControlStateNormal);
    button->setBackgroundImage_forState(pressed, UIControlStateHighlighted);

    struct Case {
        const char* name;
        bool highlighted, selected, enabled;
        std::shared_ptr<UIImage> background;
        UIColor titleColor;
    };
    // In the combined row the highlighted image is not used. Selected is tried in its place: it
    // has a red title colour, but no background, so the background falls back again to the normal
    // one.
    const Case cases[] = {
        {"normal", false, false, true, normal, UIColor::whiteColor()},
        {"highlighted", true, false, true, pressed, UIColor::whiteColor()},
        {"selected", false, true, true, normal, UIColor::redColor()},
        {"selected and highlighted falls back on selected", true, true, true, normal, UIColor::redColor()},
        {"disabled", false, false, false, normal, UIColor::whiteColor()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one button, so every flag is set again for each row and nothing carries
        // over from the row before.
        button->setEnabled(true);
        button->setHighlighted(c.highlighted);
        button->setSelected(c.selected);
        button->setEnabled(c.enabled);
        EXPECT_EQ(button->currentBackgroundImage(), c.background);
        EXPECT_EQ(button->currentTitleColor(), c.titleColor);
        // The label must follow the state as well; a correct lookup on the button alone would not
        // change what is shown.
        EXPECT_EQ(button->titleLabel()->textColor(), c.titleColor);
        EXPECT_EQ(button->currentTitle(), "发 送");
    }
}

TEST_F(ControlsTest, ButtonSizesToItsNormalImage)
{
    auto image = solidImage({44, 30}, gfx::Color::rgb(0, 1, 0));
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setBackgroundImage_forState(image, UIControlStateNormal);
    button->sizeToFit();
    EXPECT_EQ(button->frame().size, (CGSize{44, 30}));
    EXPECT_EQ(image->size(), (CGSize{44, 30}));
    EXPECT_EQ(image->scale(), 2);
}

TEST_F(ControlsTest, ImageViewTakesItsImageSizeAndDrawsByContentMode)
{
    // At scale 1 a point is a pixel, which keeps the positions in the table below easy to work
    // out.
    auto image = solidImage({10, 20}, gfx::Color::rgb(1, 0, 0), 1);
    auto view = alloc<UIImageView>();
    view->initWithImage(image);
    EXPECT_TRUE(RectNear(view->frame(), CGRectMake(0, 0, 10, 20)));
    EXPECT_FALSE(view->isUserInteractionEnabled());

    struct Case {
        UIViewContentMode mode;
        bool leftEdgeRed;  // pixel (1, 20) of a 40×40 view
        bool centreRed;  // pixel (20, 20)
        bool topRed;  // pixel (20, 1)
    };
    // Aspect fit scales by min(40/10, 40/20) = 2 and fills x = 10 to 30, so pixel x = 1 stays
    // empty. Aspect fill scales by 4 and covers y = -20 to 60. Centre keeps the size and covers x
    // = 15 to 25 and y = 10 to 30, which misses the pixel at y = 1.
    const Case cases[] = {
        {UIViewContentMode::ScaleToFill, true, true, true},
        {UIViewContentMode::ScaleAspectFit, false, true, true},  // 20×40 in the middle
        {UIViewContentMode::ScaleAspectFill, true, true, true},  // 40×80, overflowing
        {UIViewContentMode::Center, false, true, false},  // 10×20 in the middle
    };
    for (auto c : cases) {
        view->setFrame(CGRectMake(0, 0, 40, 40));
        view->setContentMode(c.mode);
        // Each mode draws into a new bitmap; on a shared one, red left by an earlier mode would
        // hide a missing edge.
        gfx::BitmapContext bitmap({40, 40}, 1);
        // drawRect paints into the current graphics context, so the bitmap's context is pushed
        // around the call and popped before the bitmap goes out of scope.
        UIGraphicsPushContext(&bitmap.context());
        view->drawRect(view->bounds());
        UIGraphicsPopContext();
        EXPECT_EQ(bitmap.pixelAt(1, 20).r > 200, c.leftEdgeRed) << int(c.mode);
        EXPECT_EQ(bitmap.pixelAt(20, 20).r > 200, c.centreRed) << int(c.mode);
        EXPECT_EQ(bitmap.pixelAt(20, 1).r > 200, c.topRed) << int(c.mode);
    }
}

TEST_F(ControlsTest, LabelMeasuresWithTheDrawingEngine)
{
    auto label = make<UILabel>(CGRectMake(0, 0, 150, 28));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setText("中华茶叶网 B2B trade portal with a long name");
    EXPECT_FALSE(label->isUserInteractionEnabled());
    // One line by default: the natural single-line width.
    CGSize one = label->sizeThatFits(CGSizeZero);
    EXPECT_EQ(one, UIStringDrawing::sizeWithFont(label->text(), label->font()));
    // The text has to be wider than 150 here, or the wrapping checks that follow would prove
    // nothing.
    EXPECT_GT(one.width, 150);
    // Unlimited lines wrap within the width and grow in height.
    label->setNumberOfLines(0);
    // A height of 0 means no limit: the result must equal a measure taken with the largest
    // possible height.
    CGSize wrapped = label->sizeThatFits({150, 0});
    EXPECT_LE(wrapped.width, 150);
    EXPECT_GT(wrapped.height, one.height);
    EXPECT_EQ(wrapped,
              UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
                  label->text(), label->font(), {150, CGFLOAT_MAX_SIZE}, NSLineBreakMode::ByTruncatingTail));
    // Within 150×28 only one whole line fits.
    CGSize boxed = UIStringDrawing::sizeWithFont_constrainedToSize_lineBreakMode(
        label->text(), label->font(), {150, 28}, NSLineBreakMode::ByClipping);
    EXPECT_LE(boxed.height, 28);
    label->sizeToFit();
    // By now the bounds are the fitted ones. Measuring again inside them must give the same size,
    // so a second fit would not shrink or rewrap the label.
    EXPECT_EQ(label->frame().size, wrapped.width > 0 ? label->sizeThatFits(label->bounds().size) : CGSizeZero);

    // Drawing puts dark pixels inside the label.
    label->setFrame(CGRectMake(0, 0, 150, 60));
    gfx::BitmapContext bitmap({150, 60}, 1);
    UIGraphicsPushContext(&bitmap.context());
    label->drawRect(label->bounds());
    UIGraphicsPopContext();
    // Pixels are counted by alpha, not by colour: one counts when it is more than half opaque. At
    // scale 1 the loops visit each of the 150×60 pixels once.
    int dark = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 150; ++x)
            dark += bitmap.pixelAt(x, y).a > 128 ? 1 : 0;
    EXPECT_GT(dark, 50);
}

// A label keeps the measure of its text between frames; whatever changes the measure (the
// text, the font, the break mode, the bounds, the lines) is measured anew.
TEST_F(ControlsTest, LabelTextRectFollowsWhatChangesItsMeasure)
{
    auto label = make<UILabel>(CGRectMake(0, 0, 120, 100));
    auto rect = [&](CGRect bounds, int lines) {
        return label->textRectForBounds_limitedToNumberOfLines(bounds, lines).size;
    };
    // What the engine measures now, as the label places it.
    auto fresh = [&](CGRect bounds, int lines) {
        // Goes straight to the measuring engine, past anything the label has kept. The width is
        // capped at the bounds, because the engine may report a line wider than the box while the
        // label does not.
        gfx::Size s = gfx::measureText(label->text(), label->font().fontSpec(), {bounds.size.width, bounds.size.height},
                                       static_cast<gfx::LineBreakMode>(label->lineBreakMode()), lines);
        return CGSize{std::min(s.width, bounds.size.width), s.height};
    };
    const CGRect wide = CGRectMake(0, 0, 120, 100), narrow = CGRectMake(0, 0, 40, 100);
    label->setText("短");
    const CGSize shortText = rect(wide, 1);
    EXPECT_EQ(shortText, fresh(wide, 1));
    label->setText("一段更长的文字 and more words");
    EXPECT_GT(rect(wide, 1).width, shortText.width);
    EXPECT_LT(rect(narrow, 1).width, rect(wide, 1).width);
    // Taken with the label's starting font, so it can serve as the reference when the font is
    // changed and put back.
    const CGSize oneLine = rect(narrow, 1);
    EXPECT_GT(rect(narrow, 0).height, oneLine.height);
    label->setFont(UIFont::systemFontOfSize(30));
    EXPECT_GT(rect(narrow, 1).height, oneLine.height);
    label->setFont(UIFont::systemFontOfSize(17));
    // Returning to 17 points must bring back the first measure exactly, not the one kept for 30
    // points.
    EXPECT_EQ(rect(narrow, 1), oneLine);
    // Words kept whole take more lines than characters packed as they come.
    const CGRect tall = CGRectMake(0, 0, 60, 400);
    // Short and long words alternate, so in a width of 60 keeping words whole leaves gaps at line
    // ends that character wrapping fills.
    label->setText("aa bbbbbbbbb cc dddddddddd ee fffffffff");
    label->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    const CGSize byWords = rect(tall, 0);
    // The bounds, line count, text and font stay the same as in the measure just taken, so a label
    // that overlooked the break mode would return the old height.
    label->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    EXPECT_EQ(rect(tall, 0), fresh(tall, 0));
    EXPECT_LT(rect(tall, 0).height, byWords.height);
}

TEST_F(ControlsTest, FontsAsValues)
{
    EXPECT_TRUE(UIFont::systemFontOfSize(15.5).isSystemFont());
    EXPECT_EQ(UIFont::systemFontOfSize(15.5).pointSize(), 15.5);
    EXPECT_TRUE(UIFont::boldSystemFontOfSize(18).isBold());
    auto helvetica = UIFont::fontWithName_size("Helvetica-Bold", 11);
    EXPECT_TRUE(helvetica.isBold());
    EXPECT_EQ(helvetica.fontSpec(), gfx::FontSpec::named("Helvetica-Bold", 11));
    auto arial = UIFont::fontWithName_size("Arial-Bold", 0);
    // A font made with size 0 has no size of its own and takes the one passed in, here 20.
    EXPECT_EQ(arial.effectiveSize(20), 20);
    // The comparison is exact, so the white level must reach the red component without being
    // narrowed to a float on the way.
    EXPECT_EQ(UIColor::colorWithWhite_alpha(226 / 255.0, 1).red(), 226 / 255.0);
    EXPECT_TRUE(UIColor::clearColor().isClear());
    EXPECT_EQ(UIColor::blackColor().colorWithAlphaComponent(0.2).alpha(), 0.2);
    auto pattern = UIColor::colorWithPatternImage(solidImage({2, 2}, gfx::Color::white(1)));
    EXPECT_TRUE(pattern.patternImage());
}

// --- gestures ---------------------------------------------------------------------------------------

struct GestureLog {
    CallLog* log;
    void handle(UIGestureRecognizer* r)
    {
        // Indexed by the integer value of the recogniser's state, so the order of the words must
        // match the order of the enum.
        static const char* names[] = {"possible", "began", "changed", "ended", "cancelled", "failed"};
        // The position is relative to the recogniser's own view: a touch at window x = 150 in a
        // view that starts at 100 is logged as 50.
        CGPoint p = r->locationInView(r->view());
        log->add(std::string(names[int(r->state())]) + "@" + std::to_string(int(p.x)));
    }
};

TEST_F(ControlsTest, TapRecognizer)
{
    CallLog log;
    auto target = std::make_shared<GestureLog>(GestureLog{&log});
    auto view = make(CGRectMake(100, 100, 100, 100));
    auto tapper = std::make_shared<UITapGestureRecognizer>();
    tapper->initWithTarget_action(target, &GestureLog::handle);
    view->addGestureRecognizer(tapper);
    window->addSubview(view);
    tap({150, 150});
    EXPECT_EQ(log.joined(), "ended@50");
    // Moving too far is no tap.
    drag({150, 150}, 40, 0, false, 4, 0.1);
    EXPECT_EQ(log.joined(), "ended@50");
    // Without its recognisers the view hears nothing.
    view->setGestureRecognizers({});
    tap({150, 150});
    EXPECT_EQ(log.joined(), "ended@50");
    EXPECT_EQ(tapper->view(), nullptr);
}

TEST_F(ControlsTest, LongPressReportsBeganAfterItsDuration)
{
    CallLog log;
    auto target = std::make_shared<GestureLog>(GestureLog{&log});
    auto view = make(CGRectMake(0, 0, 320, 480));
    auto press = std::make_shared<UILongPressGestureRecognizer>();
    press->initWithTarget_action(target, &GestureLog::handle);
    press->setMinimumPressDuration(0.8);
    view->addGestureRecognizer(press);
    window->addSubview(view);
    auto app = UIApplication::sharedApplication();
    app->sendTouch(UITouchPhase::Began, {60, 60});
    // 0.79 s is just short of the 0.8 s limit, and 0.02 s more makes 0.81 s. The press must
    // therefore begin while the finger is still down, not when it lifts.
    advance(0.79);
    EXPECT_EQ(log.joined(), "");
    advance(0.02);
    EXPECT_EQ(log.joined(), "began@60");
    app->sendTouch(UITouchPhase::Ended, {60, 60});
    EXPECT_EQ(log.joined(), "began@60 ended@60");
    // Released early: nothing.
    log.clear();
    tap({60, 60});
    // Waiting well past the limit shows that lifting the finger also dropped the pending press,
    // instead of letting it fire later.
    advance(2);
    EXPECT_EQ(log.joined(), "");
}

TEST_F(ControlsTest, SwipeDirections)
{
    struct Case {
        unsigned direction;
        double dx, dy;
        bool recognised;
    };
    // The left row drifts 5 points sideways to its direction and must still count. The row with
    // two directions joined needs only one of them to match.
    const Case cases[] = {
        {UISwipeGestureRecognizerDirectionRight, 80, 0, true},
        {UISwipeGestureRecognizerDirectionRight, -80, 0, false},
        {UISwipeGestureRecognizerDirectionLeft, -80, 5, true},
        {UISwipeGestureRecognizerDirectionUp, 0, -80, true},
        {UISwipeGestureRecognizerDirectionDown, 0, 80, true},
        {UISwipeGestureRecognizerDirectionLeft | UISwipeGestureRecognizerDirectionRight, 80, 0, true},
        {UISwipeGestureRecognizerDirectionDown, 0, 20, false},  // too short
    };
    // Each direction has its own bit, which is what allows several to be joined with | in one
    // recogniser.
    EXPECT_EQ(unsigned(UISwipeGestureRecognizerDirectionRight), 1u);
    EXPECT_EQ(unsigned(UISwipeGestureRecognizerDirectionLeft), 2u);
    EXPECT_EQ(unsigned(UISwipeGestureRecognizerDirectionUp), 4u);
    EXPECT_EQ(unsigned(UISwipeGestureRecognizerDirectionDown), 8u);
    for (auto c : cases) {
        auto view = make(CGRectMake(0, 0, 320, 480));
        auto swipe = std::make_shared<UISwipeGestureRecognizer>();
        int fired = 0;
        swipe->addHandler([&](UIGestureRecognizer*) { ++fired; });
        swipe->setDirection(c.direction);
        view->addGestureRecognizer(swipe);
        window->addSubview(view);
        drag({160, 240}, c.dx, c.dy, true, 4, 0.12);
        // Exactly one call counts as recognised, so a swipe that fired twice during one drag would
        // fail its row too.
        EXPECT_EQ(fired == 1, c.recognised) << c.direction << " " << c.dx << "," << c.dy;
        // The handler refers to a counter that lives for one pass of the loop, so the view leaves
        // the window before that counter goes out of scope.
        view->removeFromSuperview();
    }
}

TEST_F(ControlsTest, RecognisedTapCancelsTheViewsTouches)
{
    // Records which touch callbacks the view itself receives. The overrides use the log pointer
    // unchecked, so it has to be set before the first touch.
    struct Touchy : UIView {
        CallLog* log;
        void touchesBegan_withEvent(const UITouchSet&, UIEvent*) override { log->add("began"); }
        void touchesEnded_withEvent(const UITouchSet&, UIEvent*) override { log->add("ended"); }
        void touchesCancelled_withEvent(const UITouchSet&, UIEvent*) override { log->add("cancelled"); }
    };
    CallLog log;
    auto view = make<Touchy>(CGRectMake(0, 0, 100, 100));
    view->log = &log;
    auto tapper = std::make_shared<UITapGestureRecognizer>();
    tapper->addHandler([&](UIGestureRecognizer*) { log.add("tap"); });
    view->addGestureRecognizer(tapper);
    window->addSubview(view);
    tap({50, 50});
    EXPECT_EQ(log.joined(), "began cancelled tap");  // the view is put right before the action runs
    log.clear();
    // Without cancelling, the view gets its normal ending, but only after the action has run.
    tapper->setCancelsTouchesInView(false);
    tap({50, 50});
    EXPECT_EQ(log.joined(), "began tap ended");
}

TEST_F(ControlsTest, TouchesOfAnUntouchableCoverGoNowhereBelow)
{
    // While the launch cover is on the window it takes every touch.
    CallLog log;
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setFrame(CGRectMake(0, 0, 320, 480));
    button->addHandler_forControlEvents([&](UIControl*) { log.add("tapped"); }, UIControlEventTouchUpInside);
    window->addSubview(button);
    // Added after the button with the same frame, so it lies on top. It has no handler of its own,
    // and the touch it takes must not fall through to the button beneath.
    auto cover = make(CGRectMake(0, 0, 320, 480));
    window->addSubview(cover);
    tap({100, 100});
    EXPECT_EQ(log.joined(), "");
    // The second tap shows that the button worked all along and that only the cover kept the first
    // one from it.
    cover->removeFromSuperview();
    tap({100, 100});
    EXPECT_EQ(log.joined(), "tapped");
}

}  // namespace
