#pragma once
// A table row's view. Screens put their own subviews on the cell or on its content
// view; the styles give a text label, a detail label and an image view laid out as
// the platform does. Selected (or highlighted while touched) it shows its selected
// background view, or the default blue unless the selection style is none.

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIView.h"

#include <memory>
#include <string>

enum class UITableViewCellStyle { Default = 0, Value1, Value2, Subtitle };
enum class UITableViewCellSelectionStyle { None = 0, Blue, Gray };
enum class UITableViewCellAccessoryType { None = 0, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class UITableViewCellEditingStyle { None = 0, Delete, Insert };

class UITableViewCell : public UIView {
public:
    void initWithFrame(CGRect frame) override;
    virtual void initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier);

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    UITableViewCellStyle style() const { return m_style; }
    std::shared_ptr<UIView> contentView() const { return m_contentView; }
    std::shared_ptr<UILabel> textLabel() const { return m_textLabel; }
    // Null in the default style.
    std::shared_ptr<UILabel> detailTextLabel() const { return m_detailTextLabel; }
    std::shared_ptr<UIImageView> imageView() const { return m_imageView; }

    std::shared_ptr<UIView> backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<UIView> view);
    UITableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(UITableViewCellSelectionStyle style)
    {
        m_selectionStyle = style;
        updateSelectionLook();
    }
    UITableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    // A custom accessory view takes the place of the accessory type's.
    std::shared_ptr<UIView> accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<UIView> view);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected) { setSelected_animated(selected, false); }
    virtual void setSelected_animated(bool selected, bool animated);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { setHighlighted_animated(highlighted, false); }
    virtual void setHighlighted_animated(bool highlighted, bool animated);

    // Called before the table hands the cell out again.
    virtual void prepareForReuse();

    // The swipe-to-delete button, while it shows.
    bool showingDeleteConfirmation() const { return m_deleteButton != nullptr; }
    std::shared_ptr<UIButton> deleteConfirmationButton() const { return m_deleteButton; }
    void showDeleteConfirmation(const std::string& title, std::function<void()> onTap);
    void hideDeleteConfirmation();

    // The built-in accessory (indicator, detail button or check mark) while one shows.
    std::shared_ptr<UIView> builtInAccessoryView() const { return m_builtInAccessory; }
    // Set by the table: what a tap on the detail disclosure button does.
    void setAccessoryTapHandler(std::function<void()> handler) { m_accessoryTap = std::move(handler); }

    // Set by the table: the line drawn along the cell's bottom edge.
    void setSeparatorInternal(bool shown, const UIColor& color)
    {
        m_separatorShown = shown;
        m_separatorColor = color;
    }

    void layoutSubviews() override;
    void drawRect(CGRect rect) override;
    // Within its bounds.
    double drawingReach() const override { return 0; }
    bool addDrawingState(DrawingState& state) const override;

    static constexpr double kDefaultHeight = 44;
    // How long an animated deselect takes to fade the selected look out.
    static constexpr double kDeselectDuration = 0.3;

private:
    void updateSelectionLook();
    void rebuildAccessory();

    std::string m_reuseIdentifier;
    UITableViewCellStyle m_style = UITableViewCellStyle::Default;
    std::shared_ptr<UIView> m_contentView;
    std::shared_ptr<UILabel> m_textLabel, m_detailTextLabel;
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<UIView> m_backgroundView, m_selectedBackgroundView, m_defaultSelectedBackground;
    UITableViewCellSelectionStyle m_selectionStyle = UITableViewCellSelectionStyle::Blue;
    UITableViewCellAccessoryType m_accessoryType = UITableViewCellAccessoryType::None;
    std::shared_ptr<UIView> m_accessoryView, m_builtInAccessory;
    std::function<void()> m_accessoryTap;
    std::shared_ptr<UIButton> m_deleteButton;
    bool m_selected = false;
    bool m_highlighted = false;
    bool m_separatorShown = false;
    UIColor m_separatorColor;
};
