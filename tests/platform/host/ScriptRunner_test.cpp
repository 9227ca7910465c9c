// Scripts over the scripted driver: which lines are steps and which are refused (with their line
// and reason), and a run that taps, types, drags, waits, expects and takes pictures of a small
// screen, failing where a person would see that something is not there.

#include "HostTestSupport.h"

#include "platform/foundation/Files.h"
#include "platform/gfx/Image.h"
#include "platform/host/HeadlessHost.h"
#include "platform/host/ScriptRunner.h"
#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UITextField.h"

#include <filesystem>
#include <string>

namespace {

using host::ScriptError;
using host::ScriptStep;
using Kind = host::ScriptStep::Kind;

TEST(ScriptParse, GoodLinesBecomeSteps)
{
    struct Case {
        const char* line;
        Kind kind;
        std::string text;
    };
    const Case cases[] = {
        {"tap 供求", Kind::Tap, "供求"},
        {"  tap 供求            # the tab  ", Kind::Tap, "供求"},
        {"tap 绿茶 特级", Kind::Tap, "绿茶 特级"},  // a text may hold spaces
        {"tap C#", Kind::Tap, "C#"},  // '#' inside a word is text
        {"back", Kind::Back, ""},
        {"back # to the list", Kind::Back, ""},
        {"type 手机", Kind::Type, "手机"},
        {"type 手机\\n", Kind::Type, "手机\n"},
        {"type ab\\b\\\\", Kind::Type, "ab\b\\"},
        {"expect 绿茶", Kind::Expect, "绿茶"},
        {"shot supply.png", Kind::Shot, "supply.png"},
        {"shot 供求-1.png\r", Kind::Shot, "供求-1.png"},
        {"wait 1.5", Kind::Wait, ""},
        {"drag 160,400 160,100", Kind::Drag, ""},
    };
    for (const auto& c : cases) {
        ScriptError error;
        auto steps = host::parseScript(c.line, error);
        // Stops the test rather than noting a failure, because the lines below dereference the
        // result.
        ASSERT_TRUE(steps) << c.line << ": " << error.reason;
        ASSERT_EQ(steps->size(), 1u) << c.line;
        const ScriptStep& step = steps->front();
        EXPECT_EQ(step.kind, c.kind) << c.line;
        EXPECT_EQ(step.line, 1);
        // A tap keeps its argument in the query, since it may also name a tag or a class; the
        // other kinds keep theirs in the step's own text.
        if (c.kind == Kind::Tap)
            EXPECT_EQ(step.query.text, c.text) << c.line;
        else
            EXPECT_EQ(step.text, c.text) << c.line;
    }

    ScriptError error;
    // The first two lines show that '#' and '.' select by tag and by class, and that neither sign
    // is kept in the query. A wait of 0 is allowed, and so are points with fractions or negative
    // coordinates.
    auto steps = host::parseScript("tap #99699\ntap .KXTableView\nwait 0\ndrag 10.5,20 -3,400.25\n", error);
    ASSERT_TRUE(steps) << error.reason;
    ASSERT_EQ(steps->size(), 4u);
    EXPECT_EQ((*steps)[0].query.tag, 99699);
    EXPECT_TRUE((*steps)[0].query.text.empty());
    EXPECT_EQ((*steps)[1].query.className, "KXTableView");
    EXPECT_EQ((*steps)[2].seconds, 0);
    // 10.5 and 400.25 have exact binary forms, so plain equality is enough for the coordinates.
    EXPECT_EQ((*steps)[3].from.x, 10.5);
    EXPECT_EQ((*steps)[3].from.y, 20);
    EXPECT_EQ((*steps)[3].to.x, -3);
    EXPECT_EQ((*steps)[3].to.y, 400.25);
    EXPECT_FALSE((*steps)[3].hold);

    // A held drag: the finger rests before it lifts.
    steps = host::parseScript("drag 160,420 160,120 hold\ndrag 160,420\t160,120   hold # to the end\n", error);
    // The second line parts its points with a tab, has extra spaces before the word and ends in a
    // comment; it must still give the same held drag as the first.
    ASSERT_TRUE(steps) << error.reason;
    ASSERT_EQ(steps->size(), 2u);
    for (const ScriptStep& step : *steps) {
        EXPECT_TRUE(step.hold) << step.line;
        EXPECT_EQ(step.to.y, 120) << step.line;
    }
}

TEST(ScriptParse, CommentsBlankLinesAndLineNumbers)
{
    ScriptError error;
    auto steps = host::parseScript("\xEF\xBB\xBF# a tour\n\n   \nexpect 首页\r\n# env X=1\n\ttap 供求\n", error);
    ASSERT_TRUE(steps) << error.reason;
    ASSERT_EQ(steps->size(), 2u);
    EXPECT_EQ((*steps)[0].line, 4);
    EXPECT_EQ((*steps)[1].line, 6);
    // An empty script parses successfully into no steps; it is not an error, so the result can be
    // dereferenced.
    EXPECT_TRUE(host::parseScript("", error)->empty());
}

// A single bad line refuses the whole script, even when the lines around it are good.
TEST(ScriptParse, BadLinesNameTheirLineAndReason)
{
    struct Case {
        const char* line;
        const char* reason;  // a fragment of it
    };
    const Case cases[] = {
        {"press 供求", "unknown step \"press\""},
        {"TAP 供求", "unknown step"},
        {"tap", "tap needs"},
        {"tap   # only a comment", "whole number"},  // after tap, '#' starts a tag
        {"expect # only a comment", "expect needs"},
        {"tap #12a", "whole number"},
        {"tap #99999999999", "whole number"},
        {"tap .KX-Table", "class name"},
        {"back now", "back takes nothing"},
        {"type", "type needs"},
        {"type a\\", "lone \\"},
        {"type a\\t", "unknown escape"},
        {"drag 160,400", "two screen points"},
        {"drag 160,400 160", "two screen points"},
        {"drag a,b 1,2", "two screen points"},
        {"drag 1,2 3,4e9", "two screen points"},
        {"drag 1,2 3,4 slowly", "two screen points"},
        {"drag 1,2 hold", "two screen points"},
        {"wait", "wait needs"},
        {"wait -1", "wait needs"},
        {"wait 1.5s", "wait needs"},
        {"wait nan", "wait needs"},
        {"wait 7200", "wait needs"},
        {"expect", "expect needs"},
        {"shot", "shot needs"},
        {"shot supply.jpg", "ending in .png"},
        {"shot ../supply.png", "may not start with '.'"},
        {"shot tour/supply.png", "plain file name"},
        {"shot /tmp/supply.png", "plain file name"},
        {"shot .png", "ending in .png"},
    };
    for (const auto& c : cases) {
        ScriptError error;
        const std::string script = std::string("expect 首页\n# fine so far\n") + c.line + "\nback\n";
        EXPECT_FALSE(host::parseScript(script, error)) << c.line;
        EXPECT_EQ(error.line, 3) << c.line;
        // Only a fragment is looked for, so the rest of a reason can be reworded without touching
        // the table.
        EXPECT_NE(error.reason.find(c.reason), std::string::npos) << c.line << " -> " << error.reason;
    }
    ScriptError error;
    // The length is given because a string built from the literal alone would end at the zero byte
    // and leave the valid line "expect a". The ten characters include that byte and the b after
    // it.
    EXPECT_FALSE(host::parseScript(std::string("expect a\0b", 10), error));
    EXPECT_EQ(error.line, 1);
}

// A small screen: a navigation stack whose first page has a button, a label, a field and a list,
// and a second page pushed by the button; a cover view hides the lower part of the first page.
class ScriptRunTest : public HostTest {
protected:
    ScriptRunTest()
    {
        // The keyboard is shared by the whole process, so whatever an earlier test left in it is
        // cleared before this screen is built.
        UIKeyboard::sharedKeyboard().resetForTesting();
        window = makeWindow();
        first = alloc<UIViewController>();
        first->init();
        first->setTitle("首页");
        navigation = alloc<UINavigationController>();
        navigation->initWithRootViewController(first);
        window->setRootViewController(navigation);

        auto open = UIButton::buttonWithType(UIButtonType::Custom);
        open->setFrame(CGRectMake(20, 80, 120, 40));
        open->setBackgroundColor(UIColor::blueColor());
        open->setTitle_forState("详情", UIControlStateNormal);
        // Lets a script tap the button as #42 as well as by its title.
        open->setTag(42);
        // The navigation controller holds the page whose view holds this button. A strong pointer
        // in the button's handler would close that circle and keep them all alive.
        std::weak_ptr<UINavigationController> weakNavigation = navigation;
        open->addHandler_forControlEvents(
            [this, weakNavigation](UIControl*) {
                // A new second page is built on each tap, so a script can go back and open it
                // again.
                auto second = alloc<UIViewController>();
                second->init();
                second->setTitle("详情页");
                auto label = make<UILabel>(CGRectMake(20, 100, 200, 30));
                label->setText("龙井 特级 500g");
                second->view()->addSubview(label);
                if (auto n = weakNavigation.lock())
                    n->pushViewController_animated(second, true);
                // Counts taps that reached the button, whether or not a page was pushed; tests use
                // it to show that no tap happened.
                ++opened;
            },
            UIControlEventTouchUpInside);
        first->view()->addSubview(open);

        field = make<UITextField>(CGRectMake(20, 140, 200, 30));
        first->view()->addSubview(field);

        // Spans 400 to 430 points down, wholly inside the cover added next, which runs from 380 to
        // 480 across the full width.
        hidden = make<UILabel>(CGRectMake(20, 400, 200, 30));
        hidden->setText("被遮住的字");
        first->view()->addSubview(hidden);
        // Opaque, in front of the label: a person cannot see it.
        first->view()->addSubview(make<UIView>(CGRectMake(0, 380, 320, 100), UIColor::grayColor()));
        // Clear and in front of a label: it hides nothing.
        auto under = make<UILabel>(CGRectMake(20, 200, 200, 30));
        under->setText("透过来的字");
        first->view()->addSubview(under);
        first->view()->addSubview(make<UIView>(CGRectMake(0, 190, 320, 60)));
    }
    ~ScriptRunTest() override
    {
        // The field gives up the keyboard first, then the loop gets a second to finish what that
        // started, and only then is the shared keyboard reset for the next test.
        field->resignFirstResponder();
        main.loop.advanceBy(1);
        UIKeyboard::sharedKeyboard().resetForTesting();
        std::error_code ec;
        // With an error code the removal does not throw, which matters in a destructor. A test
        // that took no picture may have no folder to remove.
        std::filesystem::remove_all(folder, ec);
    }

    // Parses and runs a script on the fixture's screen. A script that does not parse is recorded
    // as a test failure and also comes back as a failed result with the parser's line and reason,
    // so callers can read the result either way.
    host::ScriptRunner::Result run(const std::string& script)
    {
        ScriptError error;
        auto steps = host::parseScript(script, error);
        EXPECT_TRUE(steps) << error.line << ": " << error.reason;
        host::ScriptRunner::Options options;
        options.screenshotFolder = folder;
        options.findTimeout = 0.05;  // nothing here arrives late
        options.quietSeconds = 0;
        // The runner is new for each call but the driver and the screen are not, so a second run
        // in one test starts from where the first left the screen.
        host::ScriptRunner runner(driver, options);
        return steps ? runner.run(*steps) : host::ScriptRunner::Result{false, error.line, error.reason};
    }

    // Must stay declared before the driver, which is built from it and so has to be destroyed
    // first.
    host::HeadlessHost headless{{320, 480}};
    host::ScriptedDriver driver{headless};
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> first;
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<UITextField> field;
    std::shared_ptr<UILabel> hidden;
    int opened = 0;
    // The process number keeps test processes running side by side from writing into, or deleting,
    // each other's pictures.
    std::string folder = ::testing::TempDir() + "script-run-" + std::to_string(::getpid());
};

TEST_F(ScriptRunTest, WalksForwardAndBackAndTakesPictures)
{
    // Goes forward twice, first by the button's title and then by its tag, and back after each.
    // The waits give each push or pop time to finish before the next step looks at the screen.
    auto result = run("expect 详情\n"
                      "expect 透过来的字\n"
                      "tap 详情\n"
                      "wait 1\n"
                      "expect 特级\n"  // part of a label's text is enough
                      "shot second.png\n"
                      "back\n"
                      "wait 1\n"
                      "tap #42\n"
                      "wait 1\n"
                      "back\n"
                      "wait 1\n"
                      "shot first.png\n");
    EXPECT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(opened, 2);
    // Each back took off the page its tap had pushed, leaving just the root.
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    for (const char* name : {"second.png", "first.png"}) {
        std::string error;
        // Reading the files back shows that the pictures were really written and can be decoded,
        // not just that the steps passed.
        auto shot = gfx::Image::fromFile(files::joinPath(folder, name), &error);
        ASSERT_FALSE(shot.isNull()) << name << ": " << error;
        // The screen is 320 points wide and is drawn at two pixels to a point.
        EXPECT_EQ(shot.pixelWidth(), 640);
    }
}

TEST_F(ScriptRunTest, TypesIntoTheFieldAndDragsWithoutFailing)
{
    // Without a first responder the type step would fail, as the table of failures below shows.
    ASSERT_TRUE(field->becomeFirstResponder());
    // The doubled backslash leaves \b for the script, which the parser turns into a backspace. The
    // field goes from 手机ab to 手机a. Of the drag, only its success is checked.
    auto result = run("type 手机ab\\b\ndrag 160,300 160,200\n");
    EXPECT_TRUE(result.ok) << result.message;
    EXPECT_EQ(field->text(), "手机a");
}

TEST_F(ScriptRunTest, FailuresNameTheirLineAndWhatWasOnScreen)
{
    struct Case {
        const char* script;
        int line;
        const char* fragment;
    };
    const Case cases[] = {
        {"expect 首页\nexpect 绿茶\n", 2, "expected \"绿茶\" on screen; on screen:"},
        {"expect 被遮住的字\n", 1, "expected \"被遮住的字\""},  // covered: not seen
        {"tap 被遮住的字\n", 1, "nothing to tap: no shown view with text \"被遮住的字\""},
        {"tap #7\n", 1, "nothing to tap"},
        {"tap .UITableView\n", 1, "class UITableView"},
        {"back\n", 1, "no back button shown"},
        {"type 手机\n", 1, "nothing takes typed text"},
    };
    // All cases share one screen, so none may change it; the count of opened pages at the end
    // confirms that no tap got through.
    for (const auto& c : cases) {
        auto result = run(c.script);
        EXPECT_FALSE(result.ok) << c.script;
        EXPECT_EQ(result.line, c.line) << c.script;
        EXPECT_NE(result.message.find(c.fragment), std::string::npos) << c.script << " -> " << result.message;
    }
    // Looks for a text other than the covered one, because the message quotes what was expected.
    // The covered text could then appear in it only through the list of what was on screen.
    auto result = run("expect 绿茶\n");
    EXPECT_NE(result.message.find("\"详情\""), std::string::npos) << result.message;  // what was there
    EXPECT_NE(result.message.find("\"首页\""), std::string::npos) << result.message;
    EXPECT_EQ(result.message.find("被遮住的字"), std::string::npos) << result.message;
    EXPECT_EQ(opened, 0);
}

// The run is ended from outside (a signal stops the host) while a step waits: the walk stops
// there, without failing, and takes no further step.
TEST_F(ScriptRunTest, AStoppedHostEndsTheWalkWhereItIs)
{
    // Falls due well inside the five-second wait. If the walk went on, the expect would fail on a
    // text that is nowhere, and the tap would raise the count.
    main.loop.schedule(0.5, [this] { headless.stop(0); });
    auto result = run("wait 5\nexpect 没有这种茶\ntap 详情\n");
    EXPECT_TRUE(result.ok) << result.line << ": " << result.message;
    EXPECT_EQ(opened, 0);
}

TEST_F(ScriptRunTest, AShotNeedsAFolder)
{
    ScriptError error;
    auto steps = host::parseScript("shot a.png\n", error);
    ASSERT_TRUE(steps);
    // Built by hand because the fixture's run always sets a folder. The parser accepts the shot
    // step; it is the runner that refuses it, with a message naming the option that is needed.
    host::ScriptRunner::Options options;
    options.findTimeout = 0.05;
    options.quietSeconds = 0;
    host::ScriptRunner runner(driver, options);
    auto result = runner.run(*steps);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message.find("--screenshots"), std::string::npos);
}

}  // namespace
