#pragma once
// Line-based scripts over the scripted driver, so that a person, CI or any outside check can walk
// the client without writing C++ (the client's --script FILE):
//
//   tap 供求                 the frontmost shown view whose text is exactly this
//   tap #99699               the frontmost shown view with this tag
//   tap .KXTableView         the frontmost shown view of this class
//   back                     the back button of the top screen's navigation bar
//   type 手机                into the first responder ("\n" is the return key, "\b" deletes, "\\" a backslash)
//   drag 160,400 160,100     a finger from one screen point to another, lifted as it moves (a flick)
//   drag 160,400 160,100 hold   ... resting before it lifts, so nothing moves on after it
//   wait 1.5                 real seconds, the main loop running
//   expect 绿茶              a shown view's text holds this, else the run fails
//   shot supply.png          a picture of the screen, into the screenshot folder
//   # a comment              (also after a step: " # ..." ends it; right after `tap`, "#" is a tag)
//
// A script is read whole before it runs, so a bad line stops it before any step is taken. `tap`,
// `back` and `expect` wait (running the main loop) for what they need to appear, up to a time-out,
// because screens fill in as the server answers; every step lets the loop settle afterwards.

#include "platform/host/ScriptedDriver.h"
#include "platform/uikit/Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptStep {
    enum class Kind { Tap, Back, Type, Drag, Wait, Expect, Shot };
    Kind kind = Kind::Wait;
    int line = 0;  // 1-based line of the script
    ViewQuery query;  // tap
    std::string text;  // type, expect, shot (the file name)
    CGPoint from{}, to{};  // drag
    bool hold = false;  // drag: the finger rests before lifting
    double seconds = 0;  // wait
};

struct ScriptError {
    int line = 0;
    std::string reason;
};

// The steps of a whole script, or the first bad line and why it is bad.
std::optional<std::vector<ScriptStep>> parseScript(std::string_view script, ScriptError& error);

class ScriptRunner {
public:
    struct Options {
        std::string screenshotFolder;  // where `shot` writes; a script with `shot` needs one
        double findTimeout = 10;  // real seconds `tap`, `back` and `expect` wait
        double quietSeconds = 0.1;  // the loop must be idle this long after a step (animations end)
        double timerHorizon = 0.5;  // and no timer may fall due within this many seconds
        double settleTimeout = 10;  // ... but no longer than this
    };
    struct Result {
        bool ok = true;
        int line = 0;  // the failed step's line
        std::string message;  // why it failed, with what was on screen where that helps
    };

    ScriptRunner(ScriptedDriver& driver, Options options);
    // Runs the steps in order and stops at the first that fails. A run ended from outside (the
    // host was stopped) stops where it is, without failing.
    Result run(const std::vector<ScriptStep>& steps);

    // The texts shown on screen, front to back, each once (for failure messages).
    std::vector<std::string> shownTexts() const;

private:
    bool runStep(const ScriptStep& step, std::string& why);
    std::shared_ptr<UIView> waitForTarget(const ViewQuery& query);
    bool textShown(const std::string& text) const;
    std::string screenSummary() const;

    ScriptedDriver& m_driver;
    Options m_options;
};

}  // namespace host
