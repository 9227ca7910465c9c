/*
 * Builds the bar's left back button and, for pages with their own title, a title view that fills
 * the space beside it. The button comes first because its width decides how much room is left. No
 * touch handler is set here: the templates in the header call these functions and then connect the
 * returned button to the page.
 */
#include "screens/pages/PageBar.h"

#include "platform/uikit/Alloc.h"
#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIFont.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UINavigationBar.h"
#include "platform/uikit/UINavigationItem.h"
#include "platform/uikit/UIStringDrawing.h"
#include "ui/WebViewController.h"

#include <algorithm>

std::shared_ptr<UIButton> makePageBackItem(UIViewController& page, int backTag)
{
    page.navigationItem()->setHidesBackButton(true);
    auto button = themedImageButton("返回2.0@2x", "返回-选中2.0@2x");
    button->setTag(backTag);
    auto backItem = alloc<UIBarButtonItem>();
    backItem->initWithCustomView(button);
    page.navigationItem()->setLeftBarButtonItem(backItem);
    return button;
}

PageBar makePageBarViews(UIViewController& page, int backTag, const std::string& title)
{
    PageBar bar;
    bar.backButton = makePageBackItem(page, backTag);

    const double margin = UINavigationBar::kSideMargin;
    const double left = margin + bar.backButton->frame().size.width + margin;
    // For a margin of 5 and a button 50 wide, `left` is 60 and the width 320 - 60 - 5 = 255.
    bar.width = 320 - left - margin;
    bar.titleView = alloc<UIView>();
    bar.titleView->initWithFrame(CGRectMake(0, 0, bar.width, 44));
    bar.titleView->setBackgroundColor(UIColor::clearColor());

    const double titleWidth =
        UIStringDrawing::sizeWithFont_constrainedToSize(title, UIFont::systemFontOfSize(20), CGSizeMake(1000, 100))
            .width;
    auto label = alloc<UILabel>();
    // The x is relative to the title view, which starts at `left`: with `left` 45 the label sits
    // at 15, and from 60 up it stays at 0 rather than going negative.
    label->initWithFrame(CGRectMake(std::max(0.0, 60 - left), 0, titleWidth + 10, 44));
    label->setFont(UIFont::fontWithName_size("Helvetica-Bold", 20));
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Left);
    label->setBackgroundColor(UIColor::clearColor());
    label->setText(title);
    bar.titleView->addSubview(label);
    page.navigationItem()->setTitleView(bar.titleView);
    return bar;
}
