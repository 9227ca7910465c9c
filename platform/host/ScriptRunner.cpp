/*
 * Turns the text of a script into a list of steps, then plays that list through the driver.
 * Parsing goes line by line: parseLine picks out the step word, small helpers check its argument,
 * and the first bad line ends the parse with its number and reason. ScriptRunner::run hands each
 * step to runStep, then draws a frame and lets the main loop settle, so that the next step meets a
 * screen at rest. Finding a tap target, checking expected text and listing the screen in failure
 * messages share one test, seen, which asks what is drawn in front at the middle of a view.
 */
#include "platform/host/ScriptRunner.h"

#include "platform/foundation/Files.h"
#include "platform/foundation/Log.h"
#include "platform/host/HostInput.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIView.h"
#include "platform/uikit/UIWindow.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <set>

namespace host {

namespace {

// A wait longer than an hour is a typing slip, not a tour.
constexpr double kLongestWait = 3600;
// Screen points a drag may name; far beyond any screen, short of absurd numbers.
constexpr double kLargestCoordinate = 10000;

bool isSpace(char c) { return c == ' ' || c == '\t'; }

// Drops blanks and carriage returns from both ends, so a script saved with "\r\n" line ends parses
// like one with "\n". The result is a view into the same characters, valid just as long as the
// script text is.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && (isSpace(s.front()) || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (isSpace(s.back()) || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The argument without a trailing comment: white space followed by '#' ends it.
std::string_view withoutComment(std::string_view argument)
{
    // Starts at 1 because a '#' at the very front may be a tag. "OK  # done" becomes "OK", while
    // "A#1" stays whole because no white space comes before its '#'.
    for (std::size_t i = 1; i < argument.size(); ++i)
        if (argument[i] == '#' && isSpace(argument[i - 1]))
            return trim(argument.substr(0, i));
    return argument;
}

bool parseNumber(std::string_view s, double& out)
{
    if (s.empty())
        return false;
    // from_chars ignores the locale and takes neither leading white space nor a '+'. Its end must
    // be the end of the text, so "1.5s" fails, and isfinite turns away "inf" and "nan", which
    // from_chars accepts.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

// Reads "X,Y", so "160,400" gives x 160 and y 400. Negative values pass as long as neither part is
// further than 10000 from zero. `out` is written at the end, so a failed parse leaves it as it
// was.
bool parsePoint(std::string_view s, CGPoint& out)
{
    auto comma = s.find(',');
    if (comma == std::string_view::npos)
        return false;
    double x = 0, y = 0;
    if (!parseNumber(trim(s.substr(0, comma)), x) || !parseNumber(trim(s.substr(comma + 1)), y))
        return false;
    if (std::fabs(x) > kLargestCoordinate || std::fabs(y) > kLargestCoordinate)
        return false;
    out = {x, y};
    return true;
}

// The first character chooses the kind of query: "#99699" is a tag, ".KXTableView" a class, and
// anything else a text to match exactly. A longer text that begins with '#' or '.' can therefore
// not be tapped by its text, but a single "#" or "." can.
bool parseTarget(std::string_view arg, ViewQuery& query, std::string& reason)
{
    if (arg.size() > 1 && arg.front() == '#') {
        int tag = 0;
        auto digits = arg.substr(1);
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), tag);
        // Catches a number too large for int as well as characters left over: "#12a" stops at the
        // 'a' and is refused. A minus sign is accepted.
        if (ec != std::errc() || end != digits.data() + digits.size()) {
            reason = "tap #TAG needs a whole number, not \"" + std::string(digits) + "\"";
            return false;
        }
        query = ViewQuery::withTag(tag);
        return true;
    }
    if (arg.size() > 1 && arg.front() == '.') {
        auto name = arg.substr(1);
        for (char c : name) {
            bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
            if (!ok) {
                reason = "tap .CLASS needs a class name, not \"" + std::string(name) + "\"";
                return false;
            }
        }
        query = ViewQuery::ofClass(std::string(name));
        return true;
    }
    query = ViewQuery::withText(std::string(arg));
    return true;
}

// "\n" is the return key and "\b" deletes, as the driver types them; "\\" is a backslash.
bool unescapeTyped(std::string_view arg, std::string& out, std::string& reason)
{
    // Appends to `out`, which the caller passes in empty. The typed characters `ab\n` (four in the
    // script) come out as three: a, b and a line feed. Escapes other than the three known ones
    // fail, so that a slip is reported and not typed.
    for (std::size_t i = 0; i < arg.size(); ++i) {
        if (arg[i] != '\\') {
            out += arg[i];
            continue;
        }
        if (i + 1 >= arg.size()) {
            reason = "type: a lone \\ at the end (write \\\\ for a backslash)";
            return false;
        }
        char c = arg[++i];
        if (c == 'n')
            out += '\n';
        else if (c == 'b')
            out += '\b';
        else if (c == '\\')
            out += '\\';
        else {
            reason = std::string("type: unknown escape \\") + c + " (\\n, \\b and \\\\ are known)";
            return false;
        }
    }
    return true;
}

// A picture's name is one plain file name ending in .png: a script never writes outside its folder.
bool validShotName(std::string_view name, std::string& reason)
{
    constexpr std::string_view kPng = ".png";
    // The "<=" also refuses a name that is nothing but ".png". The comparison is by exact case, so
    // "a.PNG" is refused.
    if (name.size() <= kPng.size() || name.substr(name.size() - kPng.size()) != kPng) {
        reason = "shot needs a file name ending in .png";
        return false;
    }
    if (name.front() == '.') {
        reason = "shot: a file name may not start with '.'";
        return false;
    }
    // Read as unsigned char so that the bytes of UTF-8 names, 0x80 and up, are not taken for
    // negative values below 0x20. Names in other scripts than Latin thus pass.
    for (unsigned char c : name) {
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7f) {
            reason = "shot: a plain file name only, without folders or control characters";
            return false;
        }
    }
    return true;
}

// Returns false with a reason for a bad line. An empty line or a comment returns true with isStep
// false, so the caller must look at isStep before it keeps the step. On failure `step` may be half
// filled and has to be dropped.
bool parseLine(std::string_view raw, ScriptStep& step, bool& isStep, std::string& reason)
{
    std::string_view line = trim(raw);
    isStep = false;
    if (line.empty() || line.front() == '#')
        return true;
    // "  tap  OK  # yes" is trimmed first, then split into the word "tap" and the argument "OK".
    // White space at either end of an argument is lost, also for `type` and `expect`.
    auto space = line.find_first_of(" \t");
    std::string_view word = line.substr(0, space);
    std::string_view arg =
        space == std::string_view::npos ? std::string_view{} : withoutComment(trim(line.substr(space)));
    // Only `tap` takes an argument that starts with '#' (a tag); for every other step it is a comment.
    if (word != "tap" && !arg.empty() && arg.front() == '#')
        arg = {};
    using Kind = ScriptStep::Kind;
    auto needsArgument = [&](std::string_view what) {
        if (!arg.empty())
            return true;
        reason = std::string(word) + " needs " + std::string(what);
        return false;
    };

    if (word == "tap") {
        step.kind = Kind::Tap;
        // The argument is required because an empty text would make a query without conditions,
        // and such a query matches every view.
        if (!needsArgument("a text, #TAG or .CLASS") || !parseTarget(arg, step.query, reason))
            return false;
    } else if (word == "back") {
        step.kind = Kind::Back;
        if (!arg.empty()) {
            reason = "back takes nothing after it";
            return false;
        }
    } else if (word == "type") {
        step.kind = Kind::Type;
        if (!needsArgument("the text to type") || !unescapeTyped(arg, step.text, reason))
            return false;
    } else if (word == "drag") {
        step.kind = Kind::Drag;
        auto gap = arg.find_first_of(" \t");
        std::string_view rest = gap == std::string_view::npos ? std::string_view{} : trim(arg.substr(gap));
        // In "160,400 160,100 hold" the first gap leaves "160,100 hold" as the rest, and the
        // second splits off "hold". Any other third word empties the rest, so that parsing the
        // second point fails and the line is reported. A point may not contain white space, since
        // that would split it.
        auto second = rest.find_first_of(" \t");
        if (second != std::string_view::npos) {
            step.hold = trim(rest.substr(second)) == "hold";
            rest = step.hold ? rest.substr(0, second) : std::string_view{};
        }
        bool ok =
            gap != std::string_view::npos && parsePoint(arg.substr(0, gap), step.from) && parsePoint(rest, step.to);
        if (!ok) {
            reason = "drag needs two screen points, then hold if the finger rests: drag X,Y X,Y [hold]";
            return false;
        }
    } else if (word == "wait") {
        step.kind = Kind::Wait;
        // parseNumber also fails on an empty argument, so a bare `wait` gets this same message.
        // Both limits are allowed, and "wait 0" is a valid step.
        if (!parseNumber(arg, step.seconds) || step.seconds < 0 || step.seconds > kLongestWait) {
            reason = "wait needs a number of seconds from 0 to 3600";
            return false;
        }
    } else if (word == "expect") {
        step.kind = Kind::Expect;
        if (!needsArgument("the text that must be shown"))
            return false;
        step.text = arg;
    } else if (word == "shot") {
        step.kind = Kind::Shot;
        if (!needsArgument("a file name") || !validShotName(arg, reason))
            return false;
        step.text = arg;
    } else {
        reason = "unknown step \"" + std::string(word) + "\" (tap, back, type, drag, wait, expect, shot)";
        return false;
    }
    // Set last, once the word and its argument have passed every check.
    isStep = true;
    return true;
}

// Whether the view covers what lies beneath it; a clear container or an invisible button laid
// over a tile hides nothing, and neither does the text of a clear label (its frame is often far
// larger than its letters).
bool drawsSomething(UIView& view)
{
    if (!view.backgroundColor().isClear())
        return true;
    if (dynamic_cast<UITextField*>(&view))
        return true;  // its frame, placeholder or background
    // An image view without a picture leaves what lies beneath it in sight.
    if (auto* image = dynamic_cast<UIImageView*>(&view))
        return image->image() != nullptr;
    if (auto* button = dynamic_cast<UIButton*>(&view))
        return button->currentImage() || button->currentBackgroundImage();
    // A text field on a clear background still shows its text, or its placeholder while empty.
    if (auto* field = dynamic_cast<UITextField*>(&view))
        return !field->text().empty() || !field->placeholder().empty();
    return false;
}

// The frontmost view that draws at a point of `view` (its own coordinates), whether or not it
// takes touches: what a person sees there.
// The view looked for counts as drawing wherever it lies.
std::shared_ptr<UIView> topmostAt(UIView& view, CGPoint p, const UIView* wanted)
{
    // The same limits as the driver's search for views: a hidden or nearly transparent view takes
    // its whole subtree with it.
    if (view.isHidden() || view.alpha() < 0.01)
        return nullptr;
    const bool inside = CGRectContainsPoint(view.bounds(), p);
    // Without clipping the subviews are still searched when the point is outside this view,
    // because they may draw beyond its bounds.
    if (view.clipsToBounds() && !inside)
        return nullptr;
    auto subviews = view.subviews();
    // Later subviews lie in front, so the walk goes from last to first and the first hit wins. The
    // view itself is tried after its subviews because they are drawn over it. The point is
    // converted into each subview's coordinates before going down.
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it)
        if (auto hit = topmostAt(**it, (*it)->convertPoint_fromView(p, &view), wanted))
            return hit;
    return inside && (&view == wanted || drawsSomething(view)) ? view.selfAs<UIView>() : nullptr;
}

// Whether a person sees the view: its middle is on screen and nothing is drawn in front of it
// there (a tab behind the front one, a row scrolled out of sight, a launch cover on top).
bool seen(const std::shared_ptr<UIView>& view)
{
    // The same middle that a tap will touch, so a view that passes here is tested at the very
    // point where the finger lands.
    const CGPoint p = ScriptedDriver::centerOnScreen(*view);
    if (!CGRectContainsPoint(UIScreen::mainScreen().interfaceBounds(), p))
        return false;
    auto windows = UIApplication::sharedApplication()->windows();
    // From the front window to the back. A window that draws nothing at the point is looked
    // through, and the first one that does draw there decides the answer.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        UIWindow& window = **it;
        const CGRect f = window.frame();
        if (window.isHidden() || !CGRectContainsPoint(f, p))
            continue;
        auto top = topmostAt(window, {p.x - f.origin.x, p.y - f.origin.y}, view.get());
        if (!top)
            continue;
        // A hit on a part of the view counts as the view, such as a label lying over the middle of
        // the button that holds it. An unrelated view in front means it is covered.
        return top == view || top->isDescendantOfView(view.get()) || view->isDescendantOfView(top.get());
    }
    return false;
}

}  // namespace

// Returns the steps in script order and leaves `error` untouched on success. A script that is
// empty or holds just comments gives an empty list, which is not an error.
std::optional<std::vector<ScriptStep>> parseScript(std::string_view script, ScriptError& error)
{
    // A byte-order mark that an editor put in front is not part of the first step.
    if (script.substr(0, 3) == "\xEF\xBB\xBF")
        script.remove_prefix(3);
    std::vector<ScriptStep> steps;
    int number = 0;
    while (!script.empty() || number == 0) {
        // Counts every line, blank ones and comments too, so that the number in a message is the
        // one an editor shows. A newline at the very end starts no further line: "back\n" is one
        // line.
        ++number;
        auto end = script.find('\n');
        std::string_view line = script.substr(0, end);
        script = end == std::string_view::npos ? std::string_view{} : script.substr(end + 1);
        ScriptStep step;
        step.line = number;
        bool isStep = false;
        std::string reason;
        if (line.find('\0') != std::string_view::npos) {
            error = {number, "a NUL byte in the line"};
            return std::nullopt;
        }
        if (!parseLine(line, step, isStep, reason)) {
            error = {number, reason};
            return std::nullopt;
        }
        if (isStep)
            steps.push_back(std::move(step));
        if (script.empty())
            break;
    }
    return steps;
}

// Keeps a reference to the driver, which must outlive the runner. The options are the runner's own
// copy.
ScriptRunner::ScriptRunner(ScriptedDriver& driver, Options options)
    : m_driver(driver), m_options(std::move(options)) { }

ScriptRunner::Result ScriptRunner::run(const std::vector<ScriptStep>& steps)
{
    for (const auto& step : steps) {
        std::string why;
        const auto started = std::chrono::steady_clock::now();
        // Asked before each step, so that a stop during the settling of one step keeps the next
        // from starting.
        if (m_driver.stopped())
            break;
        // A stop makes the driver's waits end unfinished, which looks like a failed step here.
        // Asking again tells the two apart, and a stopped run is returned as ok.
        if (!runStep(step, why))
            return m_driver.stopped() ? Result{} : Result{false, step.line, why};
        const auto acted = std::chrono::steady_clock::now();
        // The frame comes before the settling because views that build their content when drawn
        // start their loads only then, and the settling should wait for those.
        m_driver.drawFrame();
        // Whether the screen came to rest in time is not checked: after settleTimeout the run goes
        // on, and a later `tap` or `expect` fails if what it needs is still missing. With a quiet
        // time of 0 or less the loop just runs off what is ready.
        if (m_options.quietSeconds > 0)
            m_driver.settleWithRequests(m_options.settleTimeout, m_options.quietSeconds, m_options.timerHorizon);
        else
            RunLoop::main().runUntilIdle();
        // Where a slow walk spends its time: in the step itself (waiting for its target) or in
        // the settling after it.
        if (logging::enabled(LogLevel::Debug)) {
            const auto settled = std::chrono::steady_clock::now();
            const auto ms = [](auto from, auto to) {
                return int(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
            };
            logging::debug("script line %d: step %d ms, settle %d ms", step.line, ms(started, acted),
                           ms(acted, settled));
        }
    }
    return {};
}

// Carries out one step without the settling after it. On false `why` holds the message; when the
// driver was stopped the caller drops it.
bool ScriptRunner::runStep(const ScriptStep& step, std::string& why)
{
    using Kind = ScriptStep::Kind;
    switch (step.kind) {
    case Kind::Tap: {
        auto view = waitForTarget(step.query);
        if (!view) {
            why = "nothing to tap: no shown view with " + step.query.describe() + "; on screen: " + screenSummary();
            return false;
        }
        // The touch is sent to a point on the screen and not to the view found, so it goes through
        // the same touch handling as a finger.
        m_driver.tap(ScriptedDriver::centerOnScreen(*view));
        return true;
    }
    case Kind::Back: {
        // The back button may still be on its way in; goBack does nothing until one is shown.
        if (!m_driver.waitFor([&] { return m_driver.back(); }, m_options.findTimeout)) {
            why = "no back button shown; on screen: " + screenSummary();
            return false;
        }
        return true;
    }
    case Kind::Type:
        // Does not wait for a first responder to appear: the step before it must have brought one
        // up.
        if (!m_driver.type(step.text)) {
            why = "nothing takes typed text (no first responder; tap a text field first)";
            return false;
        }
        return true;
    case Kind::Drag: {
        ScriptedDriver::DragOptions options;
        // The driver wants a distance, not an end point: from 160,400 to 160,100 is dx 0 and dy
        // -300. Without `hold` the finger lifts while moving, so scrolling may run on afterwards.
        options.fling = !step.hold;
        m_driver.drag(step.from, step.to.x - step.from.x, step.to.y - step.from.y, options);
        return true;
    }
    // Returns true even when a stop cuts the wait short; run notices the stop before the next
    // step.
    case Kind::Wait: m_driver.advance(step.seconds); return true;
    case Kind::Expect:
        if (!m_driver.waitFor([&] { return textShown(step.text); }, m_options.findTimeout)) {
            why = "expected \"" + step.text + "\" on screen; on screen: " + screenSummary();
            return false;
        }
        return true;
    case Kind::Shot: {
        if (m_options.screenshotFolder.empty()) {
            why = "shot needs a screenshot folder (--screenshots DIR)";
            return false;
        }
        files::makeFolders(m_options.screenshotFolder);
        std::string error;
        if (!m_driver.screenshot(files::joinPath(m_options.screenshotFolder, step.text), &error)) {
            why = "cannot write " + step.text + ": " + error;
            return false;
        }
        return true;
    }
    }
    // Each case above returns, so this is reached only by a kind outside the enum.
    return true;
}

// The frontmost match a person sees.
std::shared_ptr<UIView> ScriptRunner::waitForTarget(const ViewQuery& query)
{
    std::shared_ptr<UIView> found;
    auto look = [&] {
        // The search runs afresh at each look, since the screen may change while waiting. Matches
        // come front to back, and covered ones are passed over in favour of a visible one further
        // back.
        for (auto& view : m_driver.findAll(query)) {
            if (seen(view)) {
                found = view;
                return true;
            }
        }
        return false;
    };
    // A stop during the wait gives null even if a view had been found.
    return m_driver.waitFor(look, m_options.findTimeout) ? found : nullptr;
}

// A match anywhere inside one view's text is enough, unlike `tap`, which compares the whole text.
// A phrase spread over two labels is not found.
bool ScriptRunner::textShown(const std::string& text) const
{
    for (auto& shown : shownTexts())
        if (shown.find(text) != std::string::npos)
            return true;
    return false;
}

std::vector<std::string> ScriptRunner::shownTexts() const
{
    std::vector<std::string> out;
    std::set<std::string> known;
    // A query without conditions matches every view that is not hidden or transparent; the ones
    // without text are dropped below.
    for (auto& view : m_driver.findAll(ViewQuery{})) {
        std::string text = ScriptedDriver::textOf(*view);
        // A text becomes known only once a visible view shows it, so a covered copy in front does
        // not keep out a visible one behind. Asking `known` first spares the walk through the
        // windows for repeats.
        if (!text.empty() && !known.count(text) && seen(view) && known.insert(text).second)
            out.push_back(std::move(text));
    }
    return out;
}

std::string ScriptRunner::screenSummary() const
{
    constexpr std::size_t kMostTexts = 40;
    auto texts = shownTexts();
    if (texts.empty())
        return "(no text)";
    std::string out;
    for (std::size_t i = 0; i < texts.size() && i < kMostTexts; ++i) {
        if (i)
            out += " | ";
        out += "\"" + texts[i] + "\"";
    }
    // Keeps a failure message readable on a crowded screen: of 43 texts the first 40, the
    // frontmost, are listed and "3 more" follows.
    if (texts.size() > kMostTexts)
        out += " | … " + std::to_string(texts.size() - kMostTexts) + " more";
    return out;
}

}  // namespace host
