/*
 * Builds the compose screen in code and holds two helpers that the composers share. loadView asks
 * the subclass for its look, title, fields and body, lays them out from top to bottom with a
 * running y, and connects the two buttons to the virtual send and cancel, so a tap ends in the
 * subclass. The texts are read once, while the view is built. presentOverKeyWindow puts a finished
 * controller on screen, and settingSwitchIsOn reads a setting as an on/off switch.
 */
#include "platform/services/ComposeSheet.h"

#include "platform/foundation/Settings.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

#include <algorithm>
#include <cctype>

void ComposeSheet::loadView()
{
    const CGRect screen = UIScreen::mainScreen().bounds();
    const double w = screen.size.width;
    auto root = alloc<UIView>();
    root->initWithFrame(screen);
    root->setBackgroundColor(UIColor::whiteColor());
    const BarLook look = barLook();

    // The bar: one colour across, the title in its middle, Cancel and Send as words on it (the
    // way a phone's own bars show their buttons), a hairline under it.
    auto bar = alloc<UIView>();
    bar->initWithFrame(CGRectMake(0, 0, w, kBarHeight));
    bar->setBackgroundColor(look.bar);
    root->addSubview(bar);
    auto hairline = alloc<UIView>();
    hairline->initWithFrame(CGRectMake(0, kBarHeight - 0.5, w, 0.5));
    hairline->setBackgroundColor(UIColor::colorWithWhite_alpha(0, 0.2));
    bar->addSubview(hairline);

    auto title = alloc<UILabel>();
    // The 70 point inset on both sides keeps the title clear of the buttons, which are 64 wide and
    // sit at the edges.
    title->initWithFrame(CGRectMake(70, 0, w - 140, kBarHeight));
    title->setBackgroundColor(UIColor::clearColor());
    title->setText(sheetTitle());
    title->setTextColor(look.title);
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextAlignment(NSTextAlignment::Center);
    bar->addSubview(title);

    // shared_from_this needs the sheet to be owned by a shared_ptr already, so a sheet on the
    // stack cannot load its view.
    auto self = std::static_pointer_cast<ComposeSheet>(shared_from_this());
    auto barButton = [&](const char* text, double x, bool bold) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(x, 0, 64, kBarHeight));
        button->setTitle_forState(text, UIControlStateNormal);
        button->setTitleColor_forState(look.buttons, UIControlStateNormal);
        button->setTitleColor_forState(look.buttons.colorWithAlphaComponent(0.35), UIControlStateHighlighted);
        button->titleLabel()->setFont(bold ? UIFont::boldSystemFontOfSize(16) : UIFont::systemFontOfSize(16));
        bar->addSubview(button);
        return button;
    };
    // Both button members are filled here, so sendButton() and cancelButton() return null until
    // the view has been loaded.
    m_cancelButton = barButton("取消", 0, false);
    m_cancelButton->addTarget_action_forControlEvents(self, &ComposeSheet::cancel, UIControlEventTouchUpInside);
    m_sendButton = barButton("发送", w - 64, true);
    m_sendButton->addTarget_action_forControlEvents(self, &ComposeSheet::send, UIControlEventTouchUpInside);

    // One line a field, each over a hairline, then the body right under them, as long as it is.
    double y = kBarHeight;
    // y is the top of the next free line. With two fields it goes 44, 88, 132, and the body then
    // starts at 142.
    for (const auto& [name, value] : sheetFields()) {
        auto line = alloc<UILabel>();
        line->initWithFrame(CGRectMake(15, y, w - 30, kFieldHeight));
        line->setText(name + " " + value);
        line->setFont(UIFont::systemFontOfSize(15));
        root->addSubview(line);
        auto rule = alloc<UIView>();
        rule->initWithFrame(CGRectMake(15, y + kFieldHeight - 0.5, w - 15, 0.5));
        rule->setBackgroundColor(UIColor::colorWithWhite_alpha(0.8, 1));
        root->addSubview(rule);
        y += kFieldHeight;
    }
    auto body = alloc<UILabel>();
    body->initWithFrame(CGRectMake(15, y + 10, w - 30, 0));
    body->setText(sheetBody());
    body->setFont(UIFont::systemFontOfSize(15));
    body->setNumberOfLines(0);
    // The body may use what is left below the fields, less 10 points above and 10 below: 568 - 132
    // - 20 = 416 with two fields on a 568 point screen. The max keeps the room from going negative
    // when the fields fill the screen.
    const double room = std::max(0.0, screen.size.height - y - 20);
    // The height can only be measured once text, font and line count are set, hence the second
    // frame. The min cuts a long body at the bottom of the screen, as nothing here scrolls.
    body->setFrame(CGRectMake(15, y + 10, w - 30, std::min(room, body->sizeThatFits(CGSizeMake(w - 30, room)).height)));
    root->addSubview(body);
    setView(root);
}

bool presentOverKeyWindow(const std::shared_ptr<UIViewController>& controller)
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top)
        return false;
    // A controller that already presents another is covered by it, so the new one has to go on the
    // last of the chain.
    while (top->presentedViewController())
        top = top->presentedViewController();
    top->presentViewController_animated_completion(controller, true, nullptr);
    return true;
}

bool settingSwitchIsOn(const char* name)
{
    // The text is compared whole after lowering its case, so "No" is off, while " 0" with a blank
    // is on. An empty text equals none of the three words and therefore counts as on.
    std::string value = settings::text(name);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return !(value == "0" || value == "no" || value == "false");
}
