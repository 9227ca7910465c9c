// The plain home screen's nine-cell grid of feature buttons and its answers for a shortcut grid.
#include "screens/home/HomepageViewController.h"

#include "app/AppDelegate.h"
#include "data/NSObjectAdditions.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/Format.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/ThemedImage.h"

namespace {

using NSObjectAdditions::objectForKey_inDictionary;

// A picture of the bundle (type "png"), or null.
std::shared_ptr<UIImage> bundlePicture(const std::string& name)
{
    // A missing resource ends here as a null image instead of a dereferenced empty path, so
    // callers may name a picture that the bundle lacks.
    auto path = NSBundle::mainBundle()->pathForResource_ofType(name, "png");
    return path ? UIImage::imageWithContentsOfFile(*path) : nullptr;
}

// Both the background and the text colour are clear, so the label holds its text without drawing
// it. Callers set the number of lines and the alignment afterwards, where they need them.
std::shared_ptr<UILabel> invisibleCaption(CGRect frame, double fontSize, const std::string& text)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(frame);
    label->setBackgroundColor(UIColor::clearColor());
    label->setTextColor(UIColor::clearColor());
    label->setFont(UIFont::systemFontOfSize(fontSize));
    label->setText(text);
    return label;
}

using NSObjectAdditions::textOf;

}  // namespace

// ---- D. the nine-cell grid ----------------------------------------------------------------------

long HomepageViewController::numberOfItemsInJiuGonggeView(JiuGonggeView*) { return kGridItems; }

// All values travel as strings, the edge insets included. Two cells per row is a layout rule that
// jiuGonggeView_viewForItemAtIndex relies on too: it tells left cells from right ones by whether
// the index is even.
std::optional<Value> HomepageViewController::optionsForJiuGonggeView(JiuGonggeView*)
{
    return Value{{JiuGonggeViewOptionsEdgeForScrollView, NSStringFromUIEdgeInsets(UIEdgeInsetsMake(0, 16, 0, 16))},
                 {JiuGonggeViewOptionsPaddingYInner, "10"},
                 {JiuGonggeViewOptionsCountPerRow, "2"},
                 {JiuGonggeViewOptionsDistanceX, "5"},
                 {JiuGonggeViewOptionsDistanceY, "5"},
                 {JiuGonggeViewOptionsScrollViewScrollable, "1"}};
}

std::shared_ptr<UIView> HomepageViewController::backgroundViewInJiuGonggeView(JiuGonggeView*)
{
    // The caps are half the picture's size, cut to whole numbers, so the corners keep their shape
    // and only the middle stretches: a picture 21 wide gets a left cap of 10.
    if (auto image = bundlePicture(text::format("%@-background@2x", "win"))) {
        auto view = alloc<UIImageView>();
        view->initWithImage(image->stretchableImageWithLeftCapWidth_topCapHeight(long(image->size().width / 2),
                                                                                 long(image->size().height / 2)));
        return view;
    }
    // Without the picture the grid still receives a view, small and clear, never null.
    auto view = alloc<UIView>();
    view->initWithFrame(CGRectMake(0, 0, 4, 4));
    view->setBackgroundColor(UIColor::clearColor());
    return view;
}

// The cell at kWinCell refuses taps as a whole, because the buttons inside it report their own
// through winButtonClicked.
std::optional<bool> HomepageViewController::jiuGonggeView_triggerrableForItemAtIndex(JiuGonggeView*, long index)
{
    return index != kWinCell;
}

// Builds a new view on each call. Cells before kWinCell get one picture and one caption; that
// index and anything above it get the three buttons.
std::shared_ptr<UIView> HomepageViewController::jiuGonggeView_viewForItemAtIndex(JiuGonggeView*, long n)
{
    auto cell = alloc<UIView>();
    cell->initWithFrame(CGRectMake(0, 0, kGridCellSide, kGridCellSide));
    cell->setBackgroundColor(UIColor::clearColor());
    // An index beyond m_titles gives an empty caption, so a short title list cannot cause a read
    // past its end.
    auto title = [this](long i) {
        return i >= 0 && std::size_t(i) < m_titles.size() ? m_titles[std::size_t(i)] : std::string();
    };
    if (n < kWinCell) {
        auto picture = alloc<UIImageView>();
        picture->initWithFrame(cell->bounds());
        // Picture names count from 1 and cells from 0: cell 0 shows "win-1@2x".
        picture->setImage(bundlePicture(text::format("%@-%d@2x", "win", int(n + 1))));
        cell->addSubview(picture);
        // The first row (cells 0 and 1) has its caption low, from y 107 to 135.5; later rows have
        // it near the top, from 6 to 34.5. The width leaves 8 on either side.
        auto label = invisibleCaption(CGRectMake(8, n < 2 ? 107 : 6, kGridCellSide - 16, 28.5), 21, title(n));
        label->setNumberOfLines(1);
        // Even cells stand in the left column and align right, odd ones align left, so the
        // captions of a row face each other across the gap.
        label->setTextAlignment(n % 2 == 0 ? NSTextAlignment::Right : NSTextAlignment::Left);
        cell->addSubview(label);
        return cell;
    }
    // The sixth cell: three buttons of its own, the cell itself does not react.
    auto self = selfAs<HomepageViewController>();
    // Makes one button, adds it to the cell and hands its frame back, so that the caption can be
    // placed from it. Captions are siblings of the button, in the same coordinates, and are added
    // after it so that they lie on top.
    auto button = [&](CGRect frame, const char* picture, int tag) {
        auto b = UIButton::buttonWithType(UIButtonType::Custom);
        b->setFrame(frame);
        b->setBackgroundImage_forState(bundlePicture(picture), UIControlStateNormal);
        // The tag is the item index that winButtonClicked passes on, and it matches the index of
        // the caption's title.
        b->setTag(tag);
        b->addTarget_action_forControlEvents(self, &HomepageViewController::winButtonClicked,
                                             UIControlEventTouchUpInside);
        cell->addSubview(b);
        return frame;
    };
    // The three buttons tile a square of 141.5: this one takes the full width down to 69.5, and
    // the other two start at 72, which leaves a gap of 2.5 both ways.
    const CGRect member = button(CGRectMake(0, 0, 141.5, 69.5), "win-6@2x", 5);
    cell->addSubview(invisibleCaption(
        CGRectMake(member.origin.x + 8, member.origin.y, member.size.width - 16, member.size.height / 2), 16,
        title(5)));
    const CGRect about = button(CGRectMake(0, 72, 69.5, 69.5), "win-7@2x", 6);
    // Starts at (5, 77) and is 34.75 on each side, a quarter of the button's area, hence the two
    // lines set below.
    auto aboutLabel = invisibleCaption(
        CGRectMake(about.origin.x + 5, about.origin.y + 5, about.size.width / 2, about.size.height / 2), 14, title(6));
    aboutLabel->setNumberOfLines(2);
    cell->addSubview(aboutLabel);
    const CGRect more = button(CGRectMake(72, 72, 69.5, 69.5), "win-8@2x", 7);
    // Spans the button's whole width but a quarter of its height, 17.375, so the text is centred
    // on a single line.
    auto moreLabel = invisibleCaption(
        CGRectMake(more.origin.x, more.origin.y + 5, more.size.width, more.size.height / 4), 14, title(7));
    moreLabel->setTextAlignment(NSTextAlignment::Center);
    cell->addSubview(moreLabel);
    return cell;
}

// Sends a button's tag down the same path as a tap on a whole cell. Tags 5 to 7 lie past the four
// feature cells, so these taps record no visit.
void HomepageViewController::winButtonClicked(UIButton* sender)
{
    if (sender)
        jiuGonggeView_didSelectItemAtIndex(m_jgView.get(), sender->tag());
}

void HomepageViewController::jiuGonggeView_didSelectItemAtIndex(JiuGonggeView*, long index)
{
    logging::debug("啊---->%@", index);
    // The four feature cells record a visit of the selected strip item (not of the cell).
    if (index < 4)
        recordVisitForSelectedItem();
    // Cell 0 does both: its visit is recorded first, then the news opens.
    if (index == 0)
        toLatestNewsView();
    // NOTE: the other cells switch to another tab of the shell; their tab switches go through
    // the application delegate's tab controller, which the system never sets, so they lead nowhere.
}

// ---- the shortcut keys -------------------------------------------------------------------------------

long HomepageViewController::numberOfItemsInShortcutView(ShortcutView*)
{
    return long(m_dataSourceForShortcuts.size());
}

// An index outside the list gives no title at all, which differs from a record whose title field
// is missing: that one still goes through textOf.
std::optional<std::string> HomepageViewController::shortcutView_titleForItemAtIndex(ShortcutView*, long index)
{
    if (index < 0 || std::size_t(index) >= m_dataSourceForShortcuts.size())
        return std::nullopt;
    return textOf(objectForKey_inDictionary("title", m_dataSourceForShortcuts[std::size_t(index)]));
}

// Follows the same range rule as the title, so both answers exist for exactly the same indexes.
std::optional<std::string> HomepageViewController::shortcutView_imageUrlForItemAtIndex(ShortcutView*, long index)
{
    if (index < 0 || std::size_t(index) >= m_dataSourceForShortcuts.size())
        return std::nullopt;
    return textOf(objectForKey_inDictionary("imageUrl", m_dataSourceForShortcuts[std::size_t(index)]));
}

std::shared_ptr<UIImage> HomepageViewController::shortcutView_defaultImageForItemAtIndex(ShortcutView*, long index)
{
    // Indexes 0 to 2 have a picture of their own; any other, negative ones included, takes the
    // fourth. Index 7 and index -1 both give entry 3, so the array is never read out of bounds,
    // and the shortcut list need not be consulted.
    static const char* const kPictures[] = {"最新资讯@2x", "最新供求@2x", "推荐产品@2x", "新开店铺@2x"};
    return themedImageNamed(kPictures[index >= 0 && index < 3 ? index : 3]);
}

void HomepageViewController::shortcutView_didSelectItemAtIndex(ShortcutView*, long index)
{
    // An index outside the list stops here, before anything is logged or a visit recorded.
    if (index < 0 || std::size_t(index) >= m_dataSourceForShortcuts.size())
        return;
    // What a shortcut opens depends on its record's type, not on its place: a record of type 1 in
    // third position still leads to the news.
    const int type = value::intValue(objectForKey_inDictionary("type", m_dataSourceForShortcuts[std::size_t(index)]));
    logging::debug("did select index %@ for type %@ in shortcut view", index, type);
    // Comes before the type is tested, so a shortcut of any type counts as a visit.
    recordVisitForSelectedItem();
    if (type == 1)
        toLatestNewsView();
    // Types 2 to 4 switch to another tab through the application delegate's tab controller,
    // which the system never sets: they lead nowhere.
}
