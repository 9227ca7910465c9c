/*
 * Builds a comment bar from a growing text field, a send button and, on request, share and
 * favourite buttons that share the send button's place. The bar is the field's delegate: when
 * editing begins it fades send in and the other two out, and when the field is about to change
 * height it resizes itself to match. Ending editing, by a tap on the backdrop or on send, reverses
 * the fade. Buttons are found by tag rather than kept in members, so the same code serves bars
 * with and without the optional pair. The field is created during initialisation, which must
 * therefore precede any use of the text or placeholder.
 */
#include "ui/KXGrowingTextView.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"

namespace {

constexpr double kEditingAnimation = 0.3;

// The caps are the points kept unstretched at the left and top edges; a top cap of 0 means the
// image does not stretch vertically. A missing image gives null instead of failing.
std::shared_ptr<UIImage> stretchable(const char* name, long left, long top)
{
    auto image = UIImage::imageNamed(name);
    return image ? image->stretchableImageWithLeftCapWidth_topCapHeight(left, top) : nullptr;
}

}  // namespace

KXGrowingTextView::~KXGrowingTextView()
{
    // textView() hands out shared ownership, so the field can outlive the bar; clearing the
    // delegate cuts its tie to the bar being destroyed.
    if (m_textView)
        m_textView->setDelegate({});
}

void KXGrowingTextView::initWithFrame(CGRect frame)
{
    UIView::initWithFrame(frame);
    auto self = selfAs<KXGrowingTextView>();
    const double width = frame.size.width, height = frame.size.height;

    // A tap on the bar outside the field and the button ends editing.
    auto backdrop = alloc<UIControl>();
    // Added first so that it lies beneath everything else: the field and buttons get their touches
    // before it, and the image views above it let touches through, as image views do by default.
    backdrop->initWithFrame(bounds());
    backdrop->setBackgroundColor(UIColor::clearColor());
    backdrop->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    backdrop->addTarget_action_forControlEvents(self, &KXGrowingTextView::backgroundTouched, UIControlEventTouchDown);
    addSubview(backdrop);

    auto background = alloc<UIImageView>();
    background->initWithFrame(CGRectMake(0, 0, width, height));
    background->setImage(stretchable("MessageEntryBackground.png", 13, 22));
    background->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(background);

    m_textView = alloc<GrowingTextView>();
    m_textView->initWithFrame(CGRectMake(6, 4, 220, 40));
    m_textView->setContentInset(UIEdgeInsetsMake(0, 5, 0, 5));
    m_textView->setMinNumberOfLines(1);
    m_textView->setMaxNumberOfLines(3);
    m_textView->setFont(UIFont::systemFontOfSize(15));
    m_textView->setBackgroundColor(UIColor::whiteColor());
    m_textView->internalTextView()->setScrollIndicatorInsets(UIEdgeInsetsMake(5, 0, 5, 0));
    m_textView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    addSubview(m_textView);

    auto inputFrame = alloc<UIImageView>();
    // Laid over the field as a border. It spans x 5 to 233 around the field's 6 to 226; in a bar
    // 320 wide, send starts at 241, leaving 8 points between them.
    inputFrame->initWithFrame(CGRectMake(5, 0, 228, 40));
    inputFrame->setImage(stretchable("MessageEntryInputField.png", 13, 22));
    inputFrame->setTag(kInputFrameTag);
    inputFrame->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    addSubview(inputFrame);

    auto send = UIButton::buttonWithType(UIButtonType::Custom);
    send->setFrame(CGRectMake(width - 79, 6.5, 63, 27));
    send->setTag(kSendButtonTag);
    // The flexible top margin keeps the button at the bottom edge while the bar grows upwards.
    send->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin);
    send->setTitle_forState("发 送", UIControlStateNormal);
    send->setTitleColor_forState(UIColor::whiteColor(), UIControlStateNormal);
    send->setTitleShadowColor_forState(UIColor::colorWithWhite_alpha(0, 0.4), UIControlStateNormal);
    send->titleLabel()->setFont(UIFont::boldSystemFontOfSize(18));
    send->titleLabel()->setShadowOffset(CGSizeMake(0, -1));
    send->setExclusiveTouch(true);
    auto sendImage = stretchable("MessageEntrySendButton.png", 13, 0);
    send->setBackgroundImage_forState(sendImage, UIControlStateNormal);
    send->setBackgroundImage_forState(sendImage, UIControlStateSelected);
    send->addTarget_action_forControlEvents(self, &KXGrowingTextView::buttonClicked, UIControlEventTouchUpInside);
    addSubview(send);

    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    // Set last, so the field's first fit to one line does not move the bar.
    m_textView->setDelegate(std::static_pointer_cast<GrowingTextViewDelegate>(self));
}

std::string KXGrowingTextView::text() const { return m_textView->text(); }

void KXGrowingTextView::setText(const std::string& text) { m_textView->setText(text); }

void KXGrowingTextView::setPlaceholder(const std::string& placeholder)
{
    if (placeholder == m_placeholder)
        return;
    m_placeholder = placeholder;
    m_textView->setPlaceholder(placeholder);
}

void KXGrowingTextView::setPlaceholderColor(const UIColor& color)
{
    if (color == m_placeholderColor)
        return;
    m_placeholderColor = color;
    m_textView->setPlaceholderColor(color);
}

void KXGrowingTextView::addShareAndFavorateButtons()
{
    // The share button stands for the pair, so a second call adds nothing.
    if (viewWithTag(kShareButtonTag))
        return;
    auto self = selfAs<KXGrowingTextView>();
    // The send button's place (63 × 27 at 79 from the right) holds both, 27 points square each.
    const double side = 27, x = bounds().size.width - 79, y = 6.5;
    const struct {
        int tag;
        const char* image;
        const char* pressed;
        double x;
    } buttons[] = {{kShareButtonTag, "商铺-分享@2x", "商铺-分享-选中@2x", x},
                   {kFavorateButtonTag, "商铺-收藏@2x", "商铺-收藏-选中@2x", x + 63 - side}};
    for (const auto& b : buttons) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(b.x, y, side, side));
        button->setTag(b.tag);
        button->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin);
        button->setBackgroundImage_forState(UIImage::imageNamed(b.image), UIControlStateNormal);
        button->setBackgroundImage_forState(UIImage::imageNamed(b.pressed), UIControlStateHighlighted);
        button->addTarget_action_forControlEvents(self, &KXGrowingTextView::buttonClicked, UIControlEventTouchUpInside);
        // A favourite button switched off before it was added starts out switched off.
        button->setUserInteractionEnabled(b.tag != kFavorateButtonTag || m_favorateEnabled);
        addSubview(button);
    }
    // At rest the buttons show and send does not.
    if (auto send = viewWithTag(kSendButtonTag)) {
        send->setUserInteractionEnabled(false);
        send->setAlpha(0);
    }
}

void KXGrowingTextView::showShareAndFavorateButtons()
{
    auto self = selfAs<KXGrowingTextView>();
    // In a bar without the optional pair the tag lookups find nothing, so send stays visible and
    // active. The closure holds the bar while it is needed.
    UIView::animateWithDuration_animations(kEditingAnimation, [self] {
        for (int tag : {kFavorateButtonTag, kShareButtonTag}) {
            if (auto button = self->viewWithTag(tag)) {
                button->setUserInteractionEnabled(tag != kFavorateButtonTag || self->m_favorateEnabled);
                button->setAlpha(1);
            }
        }
        // Where the buttons are, send gives way to them.
        if (self->viewWithTag(kShareButtonTag))
            if (auto send = self->viewWithTag(kSendButtonTag)) {
                send->setUserInteractionEnabled(false);
                send->setAlpha(0);
            }
    });
}

bool KXGrowingTextView::resignFirstResponder()
{
    // Focus belongs to the inner field, so that is released first; the result returned is the base
    // view's, not the field's.
    m_textView->resignFirstResponder();
    showShareAndFavorateButtons();
    return UIView::resignFirstResponder();
}

void KXGrowingTextView::backgroundTouched() { resignFirstResponder(); }

void KXGrowingTextView::setFavorateButtonEnabled(bool enabled)
{
    m_favorateEnabled = enabled;
    if (auto button = viewWithTag(kFavorateButtonTag))
        button->setUserInteractionEnabled(enabled);
}

void KXGrowingTextView::buttonClicked(UIButton* button)
{
    if (!button)
        return;
    auto self = selfAs<KXGrowingTextView>();  // the delegate may drop the bar
    switch (button->tag()) {
    case kSendButtonTag: {
        // Copied before the field gives up focus, so the delegate receives the text as it stood at
        // the tap. Empty text is passed on too.
        std::string text = m_textView->text();
        m_textView->resignFirstResponder();
        showShareAndFavorateButtons();
        if (auto d = delegate())
            d->kxGrowingTextView_didEndInputWithText(this, text);
        break;
    }
    case kShareButtonTag:
        if (auto d = delegate())
            d->shareButtonDidClickInGrowingTextView(this);
        break;
    case kFavorateButtonTag:
        if (auto d = delegate())
            d->favorateButtonDidClickInGrowingTextView(this);
        break;
    default: break;
    }
}

bool KXGrowingTextView::growingTextViewShouldBeginEditing(GrowingTextView*)
{
    // Only an explicit false from the delegate stops editing; having no delegate, or one that does
    // not answer, allows it.
    if (auto d = delegate())
        return d->kxGrowingTextViewShouldBeginEditing(this).value_or(true);
    return true;
}

void KXGrowingTextView::growingTextViewDidBeginEditing(GrowingTextView*)
{
    auto self = selfAs<KXGrowingTextView>();
    UIView::animateWithDuration_animations(kEditingAnimation, [self] {
        for (int tag : {kFavorateButtonTag, kShareButtonTag}) {
            if (auto button = self->viewWithTag(tag)) {
                button->setUserInteractionEnabled(false);
                button->setAlpha(0);
            }
        }
        if (auto send = self->viewWithTag(kSendButtonTag)) {
            send->setUserInteractionEnabled(true);
            send->setAlpha(1);
            // The optional buttons were added after send and cover the same area, so send is
            // raised above them. The order is not restored later: a send button with alpha 0 and
            // touches off does not block the buttons beneath it.
            self->bringSubviewToFront(send);
        }
    });
}

void KXGrowingTextView::growingTextView_willChangeHeight(GrowingTextView* view, double height)
{
    // The bar grows upwards by exactly the field's change, keeping its bottom edge.
    const double difference = view->frame().size.height - height;
    CGRect r = frame();
    r.origin.y += difference;
    r.size.height -= difference;
    setFrame(r);
}
