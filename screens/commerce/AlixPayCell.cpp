/*
 * Builds one table row and lays it out for an order, an order-detail entry or a cart entry.
 * Creation places the subviews once, each frame derived from earlier ones, and setType then moves,
 * shows or hides them for its kind. The setters for code, count, price and check state compare
 * with the stored value first and touch the views only on a change. The kind has to be set before
 * count and price, because update() picks the text format and the target label from it. A tap on
 * the check button changes nothing here; it is passed to the delegate, which owns the data.
 */
#include "screens/commerce/AlixPayCell.h"

#include "platform/foundation/Format.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NSBundle.h"
#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIStringDrawing.h"
#include "ui/ThemedImage.h"

namespace {

constexpr const char* kUnchecked = "单选-未选@2x";
constexpr const char* kChecked = "单选-已选@2x";

std::shared_ptr<UILabel> clearLabel(const UIFont& font)
{
    auto label = alloc<UILabel>();
    label->initWithFrame(CGRectZero);
    label->setBackgroundColor(UIColor::clearColor());
    label->setFont(font);
    return label;
}

// A missing image measures 0 by 0, so the frames computed from it collapse instead of
// dereferencing null.
CGSize sizeOf(const std::shared_ptr<UIImage>& image) { return image ? image->size() : CGSizeMake(0, 0); }

}  // namespace

void AlixPayCell::prepareForReuse()
{
    UITableViewCell::prepareForReuse();
    // The picture view exists only after initWithStyle_reuseIdentifier. The kind and the stored
    // texts are kept on purpose of the setters' equality checks: they go on matching what the
    // labels still show.
    if (m_ivProduct)
        m_ivProduct->imageView()->setImage(nullptr);
}

// The order of construction matters: the title needs the frames of the picture and the check
// button, and each label below reads the frame of the one above it.
void AlixPayCell::initWithStyle_reuseIdentifier(UITableViewCellStyle style, const std::string& reuseIdentifier)
{
    UITableViewCell::initWithStyle_reuseIdentifier(style, reuseIdentifier);
    const double S = UIScreen::mainScreen().bounds().size.width;
    auto self = selfAs<AlixPayCell>();

    m_ivProduct = alloc<KXImageView>();
    m_ivProduct->initWithFrame(CGRectMake(m_paddingX, m_paddingY, 70, 60));
    addSubview(m_ivProduct);

    const auto unchecked = themedImageNamed(kUnchecked);
    const CGSize check = sizeOf(unchecked);
    m_bSelected = UIButton::buttonWithType(UIButtonType::Custom);
    // Right-aligned and centred in the row: on a 320-point screen a 20 by 20 image gives x = 320 -
    // 10 - 20 = 290 and y = (80 - 20) / 2 = 30.
    m_bSelected->setFrame(
        CGRectMake(S - m_paddingX - check.width, (kRowHeight - check.height) / 2, check.width, check.height));
    m_bSelected->setImage_forState(unchecked, UIControlStateNormal);
    m_bSelected->addTarget_action_forControlEvents(self, &AlixPayCell::buttonClicked, UIControlEventTouchUpInside);
    addSubview(m_bSelected);

    const CGRect picture = m_ivProduct->frame();
    m_lTitle = clearLabel(UIFont::systemFontOfSize(16));
    // The picture ends at 80, so the title starts at x = 90. With the button at 290 its width is
    // 290 - 70 - 10 = 210.
    m_lTitle->setFrame(CGRectMake(CGRectGetMaxX(picture) + m_paddingX, m_paddingY - 3,
                                  m_bSelected->frame().origin.x - picture.size.width - picture.origin.x, 19));
    addSubview(m_lTitle);

    m_lDate = clearLabel(UIFont::systemFontOfSize(12));
    m_lDate->setTextColor(UIColor::lightGrayColor());
    m_lDate->setFrame(
        CGRectMake(m_lTitle->frame().origin.x, CGRectGetMaxY(m_lTitle->frame()), m_lTitle->frame().size.width, 14));
    addSubview(m_lDate);

    m_lCode = clearLabel(m_lDate->font());
    m_lCode->setTextColor(m_lDate->textColor());
    m_lCode->setFrame(CGRectMake(m_lDate->frame().origin.x, CGRectGetMaxY(m_lDate->frame()),
                                 m_lDate->frame().size.width, m_lDate->frame().size.height));
    addSubview(m_lCode);

    m_lMore = alloc<RichTextLabel>();
    m_lMore->initWithFrame(CGRectMake(m_lCode->frame().origin.x, CGRectGetMaxY(m_lCode->frame()),
                                      m_lTitle->frame().size.width, m_lCode->frame().size.height + 10));
    m_lMore->setFont(UIFont::systemFontOfSize(16));
    m_lMore->setBackgroundColor(UIColor::clearColor());
    m_lMore->setParagraphReplacement("");
    addSubview(m_lMore);

    m_lPrice = clearLabel(UIFont::systemFontOfSize(17));
    m_lPrice->setTextColor(UIColor::redColor());
    // The price starts with no width at the right margin. update() keeps this right edge and grows
    // the label to the left, so the x chosen here fixes where amounts end.
    m_lPrice->setFrame(CGRectMake(S - m_paddingX, CGRectGetMaxY(m_lCode->frame()), 0, 22));
    addSubview(m_lPrice);

    m_lTip = clearLabel(UIFont::systemFontOfSize(14));
    m_lTip->setTextAlignment(NSTextAlignment::Right);
    m_lTip->setTextColor(UIColor::lightGrayColor());
    // The 3.5-point drop against the price is repeated in placeSubtotalBelowCode(); change both
    // together or the caption jumps at the first layout.
    m_lTip->setFrame(
        CGRectMake(m_lPrice->frame().origin.x, m_lPrice->frame().origin.y + 3.5, 100, m_lPrice->frame().size.height));
    addSubview(m_lTip);

    const auto line = themedImageNamed("虚线分隔线@2x");
    const double lineHeight = sizeOf(line).height;
    m_ivLine = alloc<UIImageView>();
    m_ivLine->initWithImage(line);
    // This is the bottom edge of an 80-point row. For an order detail, setCode() moves the line to
    // that row's own height.
    m_ivLine->setFrame(CGRectMake(0, kRowHeight - lineHeight, S, lineHeight));
    addSubview(m_ivLine);
}

// m_type starts at 0, so the first call with a real kind always lays out. Later calls with the
// same kind return at once, which keeps frames that setCode() and update() have adjusted since.
void AlixPayCell::setType(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    const double S = UIScreen::mainScreen().bounds().size.width;
    if (type == kCart) {
        setAccessoryType(UITableViewCellAccessoryType::None);
        m_bSelected->setUserInteractionEnabled(true);
        m_bSelected->setAlpha(1);
        m_lTitle->setNumberOfLines(2);
        CGRect title = m_lTitle->frame();
        // The height comes from the date's frame, not from the title's own: 40 + 10 = 50. The
        // title then spans 7 to 57 and the mark-up line moves to 51.5.
        title.size.height = CGRectGetMaxY(m_lDate->frame()) + 10;
        m_lTitle->setFrame(title);
        CGRect more = m_lMore->frame();
        more.origin.y = CGRectGetMaxY(m_lTitle->frame()) - 5.5;
        m_lMore->setFrame(more);
        // These labels are only made transparent. Their frames stay in use, as the date's bottom
        // edge does for the title height above.
        for (const auto& v : {m_lPrice, m_lTip, m_lCode, m_lDate})
            v->setAlpha(0);
        return;
    }
    // Both order kinds hide the check button and stop it taking touches, so a tap there reaches
    // the row.
    m_bSelected->setUserInteractionEnabled(false);
    m_bSelected->setAlpha(0);
    if (type == kOrder) {
        setAccessoryType(UITableViewCellAccessoryType::DisclosureIndicator);
        CGRect more = m_lMore->frame();
        more.origin.y = CGRectGetMaxY(m_lCode->frame());
        m_lMore->setFrame(more);
        return;
    }
    // An unknown kind is stored but gets no layout beyond the hidden check button.
    if (type != kOrderDetail)
        return;
    setAccessoryType(UITableViewCellAccessoryType::None);
    CGRect title = m_lTitle->frame();
    // The title moves up first and the date and code follow from it: title 6 to 25, date 25 to 39,
    // code from 39. Reordering these steps would stack them on stale frames.
    title.origin.y = m_paddingY - 4;
    m_lTitle->setFrame(title);
    const CGRect date = m_lDate->frame();
    // Without a check button the text can run wider: 320 - 20 - 70 = 230 on a 320-point screen.
    // setCode() later measures the text against this width.
    m_lDate->setFrame(CGRectMake(date.origin.x, CGRectGetMaxY(m_lTitle->frame()),
                                 S - 2 * m_paddingX - m_ivProduct->frame().size.width, date.size.height));
    m_lCode->setFrame(CGRectMake(m_lCode->frame().origin.x, CGRectGetMaxY(m_lDate->frame()),
                                 m_lDate->frame().size.width, m_lDate->frame().size.height));
    // Zero lines means no limit, so an attribute text can wrap as far as the label's height
    // allows.
    m_lCode->setNumberOfLines(0);
    m_lMore->setAlpha(0);
    placeSubtotalBelowCode();
    m_lTip->setText(localized("小计:"));
    m_lPrice->setAlpha(1);
    m_lTip->setAlpha(1);
}

// Only the vertical positions change here; widths and horizontal positions belong to update().
// Call it after every change of the code label's frame.
void AlixPayCell::placeSubtotalBelowCode()
{
    CGRect price = m_lPrice->frame();
    price.origin.y = CGRectGetMaxY(m_lCode->frame());
    m_lPrice->setFrame(price);
    CGRect tip = m_lTip->frame();
    tip.origin.y = price.origin.y + 3.5;
    m_lTip->setFrame(tip);
}

void AlixPayCell::setChecked(bool checked)
{
    // The button is created with the unchecked image and m_checked starts false, so skipping an
    // initial false leaves the right picture in place.
    if (checked == m_checked)
        return;
    m_checked = checked;
    m_bSelected->setImage_forState(themedImageNamed(checked ? kChecked : kUnchecked), UIControlStateNormal);
}

// The font must stay the one m_lCode uses, or the measured wrapping differs from the drawn one.
// The height bound of 99999 leaves the text free to wrap.
double AlixPayCell::codeHeightFor(const std::string& code, double width)
{
    double height = 14;
    const CGSize measured =
        UIStringDrawing::sizeWithFont_constrainedToSize(code, UIFont::systemFontOfSize(12), CGSizeMake(width, 99999));
    // A taller text is added to the 14-point base, not put in its place: a measured 45 gives 59,
    // while anything up to 14 gives 14.
    if (measured.height > 14)
        height += measured.height;
    return height;
}

// Needs setType(kOrderDetail) and setHeight4OrderDetail() beforehand: the first fixes the label
// width used for measuring, the second the position of the dashed line.
void AlixPayCell::setCode(const std::string& code)
{
    if (m_hasCode && code == m_code)
        return;
    m_hasCode = true;
    m_code = code;
    const double height = codeHeightFor(code, m_lCode->frame().size.width);
    // The block captures locals by reference, so it has to run before this call returns.
    UIView::animateWithDuration_animations(kAnimationDuration, [&] {
        CGRect frame = m_lCode->frame();
        // Continuing the example of 59, the label becomes 51 points high, and the subtotal placed
        // below it follows.
        frame.size.height = height - 8;
        m_lCode->setFrame(frame);
        m_lCode->setText(code);
        placeSubtotalBelowCode();
        CGRect line = m_ivLine->frame();
        line.origin.y = m_height4OrderDetail - line.size.height;
        m_ivLine->setFrame(line);
    });
}

void AlixPayCell::setCount(const std::string& count)
{
    if (count == m_count)
        return;
    m_count = count;
    update();
}

void AlixPayCell::setPrice(const std::string& price)
{
    if (price == m_price)
        return;
    m_price = price;
    update();
    logging::debug("more--->%@", m_more);
}

void AlixPayCell::update()
{
    // This kind shows the amount in m_lPrice and leaves m_more and the count out of the display.
    if (m_type == kOrderDetail) {
        const std::string text = text::format("¥%@", m_price);
        const CGRect old = m_lPrice->frame();
        const double width =
            UIStringDrawing::sizeWithFont_constrainedToSize(text, m_lPrice->font(), CGSizeMake(99999, old.size.height))
                .width +
            6;
        UIView::animateWithDuration_animations(kAnimationDuration, [&] {
            // The right edge stays put: with the edge at 310 and a measured width of 40, the label
            // is 46 wide and starts at 264, and the 100-point caption starts at 164.
            m_lPrice->setFrame(CGRectMake(CGRectGetMaxX(old) - width, old.origin.y, width, old.size.height));
            m_lPrice->setText(text);
            const CGRect tip = m_lTip->frame();
            m_lTip->setFrame(CGRectMake(m_lPrice->frame().origin.x - tip.size.width, tip.origin.y, tip.size.width,
                                        m_lTitle->frame().size.height));
        });
        return;
    }
    // Emptied first because the text is appended below; a kind without a branch therefore shows an
    // empty line.
    m_more.clear();
    if (m_type == kOrder)
        m_more += text::format(
            "<font size=12.5>%@</font><font size=16 color=red>¥%@</font> <font color=gray size=12.5>%@%@%@",
            localized("总价："), m_price, localized("共"), m_count, localized("件商品"));
    else if (m_type == kCart)
        m_more += text::format("<font color=red>¥%@</font> × <font color=orange>%@</font>", m_price, m_count);
    UIView::animateWithDuration_animations(kAnimationDuration, [&] { m_lMore->setText(m_more); });
}

void AlixPayCell::buttonClicked(UIButton*)
{
    // The delegate is held weakly, so a tap after the list has gone is dropped.
    if (auto delegate = m_delegate.lock())
        delegate->buttonClickedInAlixPayCell(this);
}
