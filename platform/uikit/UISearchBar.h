#pragma once
// A search field with an optional cancel button and scope bar. Its parts are
// ordinary views reachable directly: backgroundView() (class
// UISearchBarBackground, the bar's first subview), scopeBarBackgroundView()
// (another UISearchBarBackground, present while the scope bar shows),
// scopeBar() (a UISegmentedControl), searchField() (a UITextField) and
// cancelButton() (a UIButton, a direct subview while showsCancelButton is on).
// The field row is 44 points high; the scope bar takes the 44 points under it.
//
// The delegate hears begin/end editing, every typed change (searchBar:textDidChange:),
// the search key, the cancel button and scope changes. Setting the text from code
// tells the delegate nothing.

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UISegmentedControl.h"
#include "platform/uikit/UITextField.h"
#include "platform/uikit/UIToolbar.h"

#include <memory>
#include <string>
#include <vector>

class UISearchBar;

struct UISearchBarDelegate {
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar*) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar*) { }
    virtual bool searchBarShouldEndEditing(UISearchBar*) { return true; }
    virtual void searchBarTextDidEndEditing(UISearchBar*) { }
    virtual void searchBar_textDidChange(UISearchBar*, const std::string& searchText) { (void)searchText; }
    virtual bool searchBar_shouldChangeTextInRange_replacementText(UISearchBar*, NSRange range, const std::string& text)
    {
        (void)range;
        (void)text;
        return true;
    }
    virtual void searchBarSearchButtonClicked(UISearchBar*) { }
    virtual void searchBarCancelButtonClicked(UISearchBar*) { }
    virtual void searchBar_selectedScopeButtonIndexDidChange(UISearchBar*, long selectedScope) { (void)selectedScope; }
};

// The bar's own background pictures.
class UISearchBarBackground : public UIImageView { };

// The field inside the bar.
class UISearchBarTextField : public UITextField { };

enum class UIBarPosition { Any = 0, Bottom = 1, Top = 2, TopAttached = 3 };

class UISearchBar : public UIView {
public:
    void initWithFrame(CGRect frame) override;

    const std::string& text() const { return m_field->text(); }
    void setText(const std::string& text);
    const std::string& placeholder() const { return m_field->placeholder(); }
    void setPlaceholder(const std::string& placeholder) { m_field->setPlaceholder(placeholder); }
    std::shared_ptr<UISearchBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UISearchBarDelegate> delegate) { m_delegate = std::move(delegate); }

    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle style)
    {
        m_barStyle = style;
        setNeedsDisplay();
    }
    const UIColor& tintColor() const { return m_tint; }
    void setTintColor(const UIColor& color)
    {
        m_tint = color;
        setNeedsDisplay();
    }
    const UIColor& barTintColor() const { return m_barTint; }
    void setBarTintColor(const UIColor& color)
    {
        m_barTint = color;
        setNeedsDisplay();
    }
    UITextAutocorrectionType autocorrectionType() const { return m_field->autocorrectionType(); }
    void setAutocorrectionType(UITextAutocorrectionType type) { m_field->setAutocorrectionType(type); }
    UITextAutocapitalizationType autocapitalizationType() const { return m_field->autocapitalizationType(); }
    void setAutocapitalizationType(UITextAutocapitalizationType type) { m_field->setAutocapitalizationType(type); }
    UIKeyboardType keyboardType() const { return m_field->keyboardType(); }
    void setKeyboardType(UIKeyboardType type) { m_field->setKeyboardType(type); }

    // Pictures: the bar's background, the scope bar's, the field's.
    std::shared_ptr<UIImage> backgroundImage() const { return m_background->image(); }
    void setBackgroundImage(std::shared_ptr<UIImage> image);
    void setBackgroundImage_forBarPosition_barMetrics(std::shared_ptr<UIImage> image, UIBarPosition position,
                                                      UIBarMetrics metrics);
    std::shared_ptr<UIImage> scopeBarBackgroundImage() const { return m_scopeBackground->image(); }
    void setScopeBarBackgroundImage(std::shared_ptr<UIImage> image);
    void setSearchFieldBackgroundImage_forState(std::shared_ptr<UIImage> image, unsigned state);
    std::shared_ptr<UIImage> searchFieldBackgroundImageForState(unsigned state) const;

    const std::vector<std::string>& scopeButtonTitles() const { return m_scopeTitles; }
    void setScopeButtonTitles(const std::vector<std::string>& titles);
    long selectedScopeButtonIndex() const { return m_selectedScope; }
    void setSelectedScopeButtonIndex(long index);
    bool showsScopeBar() const { return m_showsScopeBar; }
    void setShowsScopeBar(bool shows);
    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows) { setShowsCancelButton_animated(shows, false); }
    void setShowsCancelButton_animated(bool shows, bool animated);

    // The parts, for screens that restyle them.
    std::shared_ptr<UISearchBarBackground> backgroundView() const { return m_background; }
    std::shared_ptr<UISearchBarBackground> scopeBarBackgroundView() const { return m_scopeBackground; }
    std::shared_ptr<UISegmentedControl> scopeBar() const { return m_scopeBar; }
    std::shared_ptr<UISearchBarTextField> searchField() const { return m_field; }
    std::shared_ptr<UIButton> cancelButton() const { return m_cancel; }

    bool isFirstResponder() const { return m_field->isFirstResponder(); }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kRowHeight = 44;

    // The search display controller's view of the bar (it is told after the delegate).
    struct Observer {
        virtual ~Observer() = default;
        virtual void searchBarDidBeginEditing(UISearchBar*) { }
        virtual void searchBarTextDidChange(UISearchBar*) { }
        virtual void searchBarScopeDidChange(UISearchBar*) { }
        virtual void searchBarCancelled(UISearchBar*) { }
    };
    void setObserver(std::weak_ptr<Observer> observer) { m_observer = std::move(observer); }

private:
    class FieldDelegate;
    friend class FieldDelegate;
    void cancelTapped();
    void scopeChanged();
    void fieldChanged();
    void rebuildScopeBar();

    std::weak_ptr<UISearchBarDelegate> m_delegate;
    std::weak_ptr<Observer> m_observer;
    UIBarStyle m_barStyle = UIBarStyle::Default;
    UIColor m_tint, m_barTint;
    std::vector<std::string> m_scopeTitles;
    long m_selectedScope = 0;
    bool m_showsScopeBar = false;
    bool m_showsCancel = false;
    std::map<unsigned, std::shared_ptr<UIImage>> m_fieldBackgrounds;

    std::shared_ptr<UISearchBarBackground> m_background, m_scopeBackground;
    std::shared_ptr<UISegmentedControl> m_scopeBar;
    std::shared_ptr<UISearchBarTextField> m_field;
    std::shared_ptr<UIButton> m_cancel;
    std::shared_ptr<FieldDelegate> m_fieldDelegate;
};
