#pragma once
// The grid of a category row's children: their titles as buttons that wrap into rows 38 points
// high, on a white backdrop. A tap dims the tapped title for a moment and reports its position to
// the delegate. The class method getHeigthOfCell_width gives the height a layout of the same
// titles at the same width will have, without building a view, so the category tab can size a
// row before it draws it.
#include "platform/foundation/Value.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIScrollView.h"

#include <memory>
#include <string>

struct Level3CategoryCellDelegate {
    virtual ~Level3CategoryCellDelegate() = default;
    // The position, in the title list, of the title tapped.
    virtual void itemSelectedAtIndex(unsigned int index) = 0;
};

class Level3CategoryCell : public UIScrollView {
public:
    static constexpr double kRowStep = 38;
    static constexpr double kFontSize = 14;
    // The height of a grid without titles.
    static constexpr double kEmptyHeight = 45;
    // Seconds the dimming of a tapped title takes to fade.
    static constexpr double kFadeDuration = 0.312;

    // Throws away what the grid showed and lays out `titles` (an array; an entry that is no text
    // counts as a missing title) in rows of at most `width` points.
    void LoadViewWithTitleArray_width(const Value& titles, int width);
    // The height LoadViewWithTitleArray_width gives for the same titles and width.
    static double getHeigthOfCell_width(const Value& titles, int width);
    // The width of one title button: the title in the system font of 14 points, plus 20.
    static double getStringWidth(const Value& title);
    // Makes one title button and adds it to the grid.
    std::shared_ptr<UIButton> getBtnWithFrame_title_tag(CGRect frame, const std::string& title, int tag);
    // Every title button's action, and the dimming overlay's.
    void action(UIButton* sender);

    std::shared_ptr<Level3CategoryCellDelegate> delegate_() const { return m_delegate.lock(); }
    void setDelegate_(std::weak_ptr<Level3CategoryCellDelegate> delegate) { m_delegate = std::move(delegate); }
    // The tag of the title tapped last.
    int index() const { return m_index; }
    const std::shared_ptr<UIButton>& overlayButton() const { return m_overlay; }

private:
    std::weak_ptr<Level3CategoryCellDelegate> m_delegate;
    int m_index = 0;
    std::shared_ptr<UIButton> m_overlay;
};
