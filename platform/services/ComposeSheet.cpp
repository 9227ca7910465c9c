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
    CGRect screen = UIScreen::mainScreen().bounds();
    auto root = alloc<UIView>();
    root->initWithFrame(screen);
    root->setBackgroundColor(UIColor::whiteColor());

    auto bar = alloc<UIView>();
    bar->initWithFrame(CGRectMake(0, 0, screen.size.width, 44));
    bar->setBackgroundColor(UIColor::colorWithWhite_alpha(0.92, 1));
    root->addSubview(bar);

    auto title = alloc<UILabel>();
    title->initWithFrame(CGRectMake(70, 0, screen.size.width - 140, 44));
    title->setText(sheetTitle());
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextAlignment(NSTextAlignment::Center);
    bar->addSubview(title);

    auto self = std::static_pointer_cast<ComposeSheet>(shared_from_this());
    m_cancelButton = UIButton::buttonWithType(UIButtonType::RoundedRect);
    m_cancelButton->setFrame(CGRectMake(6, 7, 60, 30));
    m_cancelButton->setTitle_forState("取消", UIControlStateNormal);
    m_cancelButton->addTarget_action_forControlEvents(self, &ComposeSheet::cancel, UIControlEventTouchUpInside);
    bar->addSubview(m_cancelButton);
    m_sendButton = UIButton::buttonWithType(UIButtonType::RoundedRect);
    m_sendButton->setFrame(CGRectMake(screen.size.width - 66, 7, 60, 30));
    m_sendButton->setTitle_forState("发送", UIControlStateNormal);
    m_sendButton->addTarget_action_forControlEvents(self, &ComposeSheet::send, UIControlEventTouchUpInside);
    bar->addSubview(m_sendButton);

    double y = 44;
    for (const auto& [name, value] : sheetFields()) {
        auto line = alloc<UILabel>();
        line->initWithFrame(CGRectMake(10, y, screen.size.width - 20, 36));
        line->setText(name + " " + value);
        line->setFont(UIFont::systemFontOfSize(15));
        root->addSubview(line);
        y += 37;
    }
    auto body = alloc<UILabel>();
    body->initWithFrame(CGRectMake(10, y + 6, screen.size.width - 20, screen.size.height - y - 12));
    body->setText(sheetBody());
    body->setFont(UIFont::systemFontOfSize(15));
    body->setNumberOfLines(0);
    root->addSubview(body);
    setView(root);
}

bool presentOverKeyWindow(const std::shared_ptr<UIViewController>& controller)
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto top = window ? window->rootViewController() : nullptr;
    if (!top)
        return false;
    while (top->presentedViewController())
        top = top->presentedViewController();
    top->presentViewController_animated_completion(controller, true, nullptr);
    return true;
}

bool settingSwitchIsOn(const char* name)
{
    std::string value = settings::text(name);
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return !(value == "0" || value == "no" || value == "false");
}
