#pragma once
// The comment input bar at the bottom of the comment page: a field that grows
// from one to three lines as the user types (upwards, keeping the bar's bottom
// edge where it is) and a send button that hands the text to the delegate.
// The bar never clears its text itself: the comment page does so after a
// successful post, so a failed post keeps what the user wrote.
//
// Tags inside the bar: 1 the share button, 2 the favourite button, 3 the send
// button, 4 the input-field frame. Only a page that asks for them gets share and
// favourite buttons (the plain item page): they lie in the send button's place,
// shown at rest and hidden while the user types, when send shows instead. A bar
// without them shows its send button all the time.
#include "platform/uikit/GrowingTextView.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <optional>
#include <string>

class UIButton;
class KXGrowingTextView;

struct KXGrowingTextViewDelegate {
    virtual ~KXGrowingTextViewDelegate() = default;
    virtual void kxGrowingTextView_didEndInputWithText(KXGrowingTextView* view, const std::string& text)
    {
        (void)view;
        (void)text;
    }
    // Nothing: the delegate does not answer, and editing begins.
    virtual std::optional<bool> kxGrowingTextViewShouldBeginEditing(KXGrowingTextView* view)
    {
        (void)view;
        return std::nullopt;
    }
    virtual void shareButtonDidClickInGrowingTextView(KXGrowingTextView* view) { (void)view; }
    virtual void favorateButtonDidClickInGrowingTextView(KXGrowingTextView* view) { (void)view; }
};

class KXGrowingTextView : public UIView, public GrowingTextViewDelegate {
public:
    enum Tag { kShareButtonTag = 1, kFavorateButtonTag = 2, kSendButtonTag = 3, kInputFrameTag = 4 };

    ~KXGrowingTextView() override;
    void initWithFrame(CGRect frame) override;

    std::shared_ptr<GrowingTextView> textView() const { return m_textView; }
    std::shared_ptr<KXGrowingTextViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<KXGrowingTextViewDelegate> delegate) { m_delegate = std::move(delegate); }

    std::string text() const;
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_placeholder; }
    void setPlaceholder(const std::string& placeholder);
    const UIColor& placeholderColor() const { return m_placeholderColor; }
    void setPlaceholderColor(const UIColor& color);

    // Adds the share and favourite buttons (see above).
    void addShareAndFavorateButtons();
    // Ends editing and brings the share and favourite buttons back.
    bool resignFirstResponder() override;
    // Switches touch handling of the favourite button, which stays so when the buttons come back
    // after typing; without the button nothing changes.
    void setFavorateButtonEnabled(bool enabled);
    void buttonClicked(UIButton* button);

    // GrowingTextViewDelegate
    bool growingTextViewShouldBeginEditing(GrowingTextView* view) override;
    void growingTextViewDidBeginEditing(GrowingTextView* view) override;
    void growingTextView_willChangeHeight(GrowingTextView* view, double height) override;

private:
    void backgroundTouched();
    void showShareAndFavorateButtons();

    std::shared_ptr<GrowingTextView> m_textView;
    std::weak_ptr<KXGrowingTextViewDelegate> m_delegate;
    std::string m_placeholder;
    UIColor m_placeholderColor;
    bool m_favorateEnabled = true;
};
