/*
 * Checks a view tree's geometry, subview order, autoresizing, layout passes and hit testing
 * through the public calls of UIView. Most tests are tables: a loop builds a fresh view or tree
 * for each row, applies the row's change and compares the outcome with literal values worked out
 * from the starting numbers. The layout tests instead keep one tree through several passes and
 * watch running counters, so each of their expectations depends on the calls above it. Small
 * subclasses override the virtual hooks to count layouts, log moves or widen a touch target.
 */
#include "UIKitTestSupport.h"

#include <functional>
#include <utility>
#include <vector>

#include "platform/uikit/UILabel.h"

#include <numbers>

namespace {

// One row: a mutation run on a new view framed (10, 20, 100, 50), and the three values expected
// afterwards. Rows also spell out the values that should not move, so a setter that disturbs
// another property fails.
struct GeometryCase {
    const char* name;
    std::function<void(UIView&)> change;
    CGRect frame, bounds;
    CGPoint center;
};

class ViewGeometryTest : public UIKitTest { };

// Counts its layouts; `during` runs inside the next one.
struct CountingLayouts : UIView {
    int layouts = 0;
    std::function<void()> during;
    void layoutSubviews() override
    {
        // Counted before the callback runs, so code in the callback that reads the counter sees
        // this layout included.
        ++layouts;
        // The exchange empties the member before the call, so a layout started from within the
        // callback cannot run it again, and the callback may store a new one for the next layout.
        if (during)
            std::exchange(during, nullptr)();
    }
};

TEST_F(ViewGeometryTest, FrameBoundsAndCenterStayConsistent)
{
    // The frame follows from the center and the size. Bounds of 20×10 around (60, 45) put the
    // origin at (60-10, 45-5) = (50, 40). A quarter turn makes the box 50×100 around the same
    // center, giving (60-25, 45-50) = (35, -5). A frame of (10, 10, -4, -6) covers x 6 to 10 and y
    // 4 to 10, hence origin (6, 4) and center (8, 7).
    const GeometryCase cases[] = {
        {"initial frame", [](UIView&) {}, {{10, 20}, {100, 50}}, {{0, 0}, {100, 50}}, {60, 45}},
        {"set frame",
         [](UIView& v) { v.setFrame(CGRectMake(5, 6, 30, 40)); },
         {{5, 6}, {30, 40}},
         {{0, 0}, {30, 40}},
         {20, 26}},
        {"set center",
         [](UIView& v) {
             // The size stays 100×50, so the frame's origin moves to half a size before the
             // center: (-50, -25).
             v.setCenter({0, 0});
         },
         {{-50, -25}, {100, 50}},
         {{0, 0}, {100, 50}},
         {0, 0}},
        {"set bounds size keeps center",
         [](UIView& v) { v.setBounds(CGRectMake(0, 0, 20, 10)); },
         {{50, 40}, {20, 10}},
         {{0, 0}, {20, 10}},
         {60, 45}},
        {"bounds origin scrolls, frame stays",
         [](UIView& v) { v.setBounds(CGRectMake(7, 9, 100, 50)); },
         {{10, 20}, {100, 50}},
         {{7, 9}, {100, 50}},
         {60, 45}},
        {"negative size is standardised",
         [](UIView& v) { v.setFrame(CGRectMake(10, 10, -4, -6)); },
         {{6, 4}, {4, 6}},
         {{0, 0}, {4, 6}},
         {8, 7}},
        {"quarter turn swaps the frame's sides",
         [](UIView& v) { v.setTransform(CGAffineTransformMakeRotation(std::numbers::pi / 2)); },
         {{35, -5}, {50, 100}},
         {{0, 0}, {100, 50}},
         {60, 45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto v = make(CGRectMake(10, 20, 100, 50));
        c.change(*v);
        // Compared with a tolerance because the cosine of a rounded pi/2 is not exactly zero,
        // which leaves tiny errors in the rotated frame. The center is not derived through the
        // transform in that row and can be compared exactly.
        EXPECT_TRUE(RectNear(v->frame(), c.frame));
        EXPECT_TRUE(RectNear(v->bounds(), c.bounds));
        EXPECT_EQ(v->center(), c.center);
    }
}

TEST_F(ViewGeometryTest, TextFormsOfGeometry)
{
    EXPECT_EQ(NSStringFromCGRect(CGRectMake(0, 20, 320, 460)), "{{0, 20}, {320, 460}}");
    // Negative zero must print as plain 0, and whole numbers carry no decimal point while
    // fractions keep their digits.
    EXPECT_EQ(NSStringFromCGRect(CGRectMake(19.5, -0.0, 75, 75.25)), "{{19.5, 0}, {75, 75.25}}");
    EXPECT_EQ(NSStringFromUIEdgeInsets(UIEdgeInsetsMake(1, 2, 3, 4)), "{1, 2, 3, 4}");
    EXPECT_EQ(UIEdgeInsetsFromString("{10, 5.5, 10, 5.5}"), UIEdgeInsetsMake(10, 5.5, 10, 5.5));
    EXPECT_EQ(CGRectFromString("{{1, 2}, {3, 4}}"), CGRectMake(1, 2, 3, 4));
    // Half-open containment: the far edges are outside.
    EXPECT_TRUE(CGRectContainsPoint(CGRectMake(0, 0, 10, 10), {0, 0}));
    EXPECT_FALSE(CGRectContainsPoint(CGRectMake(0, 0, 10, 10), {10, 5}));
    // Rectangles that merely share the edge x = 10 have no area in common, so they do not count as
    // intersecting.
    EXPECT_FALSE(CGRectIntersectsRect(CGRectMake(0, 0, 10, 10), CGRectMake(10, 0, 10, 10)));
    // Disjoint rectangles give the null rectangle, which callers must tell apart from an empty one
    // at a real position.
    EXPECT_TRUE(CGRectIsNull(CGRectIntersection(CGRectMake(0, 0, 1, 1), CGRectMake(5, 5, 1, 1))));
}

TEST_F(ViewGeometryTest, ConvertsPointsThroughTheTree)
{
    auto root = make(CGRectMake(0, 0, 320, 480));
    auto a = make(CGRectMake(10, 20, 200, 200));
    auto b = make(CGRectMake(5, 5, 50, 50));
    root->addSubview(a);
    a->addSubview(b);
    a->setBounds(CGRectMake(0, 30, 200, 200));  // scrolled down by 30
    // Each step up subtracts the parent's bounds origin and adds the parent's frame origin. The
    // corner of b is (5, 5) in a, becomes (5, -25) after the scroll of 30, and (15, -5) after
    // adding a's frame origin (10, 20).
    EXPECT_EQ(b->convertPoint_toView({0, 0}, root.get()), (CGPoint{15, -5}));
    EXPECT_EQ(root->convertPoint_toView({15, -5}, b.get()), (CGPoint{0, 0}));
    // This tree has no window, and root sits at (0, 0), so converting from a null view must agree
    // with converting from root.
    EXPECT_EQ(b->convertPoint_fromView({15, -5}, nullptr), (CGPoint{0, 0}));
    EXPECT_TRUE(RectNear(b->convertRect_toView(b->bounds(), root.get()), CGRectMake(15, -5, 50, 50)));
}

// --- z-order -----------------------------------------------------------------------------------

std::string order(const UIView& v)
{
    // Lists tags from the backmost subview to the frontmost. Tags are joined without a separator,
    // so they must be single digits for the result to be readable.
    std::string out;
    for (auto& s : v.subviews())
        out += std::to_string(s->tag());
    return out;
}

TEST_F(ViewGeometryTest, SubviewOrderings)
{
    struct Case {
        const char* name;
        // The kids are indexed from 0 while their tags start at 1, so k[2] is the view tagged 3.
        // Inserting tag 9 below it gives 12934 and above it 12394.
        std::function<void(UIView& parent, std::vector<std::shared_ptr<UIView>>& kids)> change;
        const char* expected;
    };
    const Case cases[] = {
        {"add appends", [](UIView&, auto&) {}, "1234"},
        {"insert at 0",
         [](UIView& p, auto&) {
             auto v = make(CGRectZero);
             v->setTag(9);
             p.insertSubview_atIndex(v, 0);
         },
         "91234"},
        {"insert past the end appends",
         [](UIView& p, auto&) {
             auto v = make(CGRectZero);
             v->setTag(9);
             // An index beyond the last subview is brought back to the end and is not an error,
             // unlike the exchange with index 4 further down, which leaves the order alone.
             p.insertSubview_atIndex(v, 99);
         },
         "12349"},
        {"insert below",
         [](UIView& p, auto& k) {
             auto v = make(CGRectZero);
             v->setTag(9);
             p.insertSubview_belowSubview(v, k[2]);
         },
         "12934"},
        {"insert above",
         [](UIView& p, auto& k) {
             auto v = make(CGRectZero);
             v->setTag(9);
             p.insertSubview_aboveSubview(v, k[2]);
         },
         "12394"},
        {"exchange 0 and 3", [](UIView& p, auto&) { p.exchangeSubviewAtIndex_withSubviewAtIndex(0, 3); }, "4231"},
        {"exchange out of range does nothing",
         [](UIView& p, auto&) { p.exchangeSubviewAtIndex_withSubviewAtIndex(0, 4); }, "1234"},
        {"bring to front", [](UIView& p, auto& k) { p.bringSubviewToFront(k[1]); }, "1342"},
        {"send to back", [](UIView& p, auto& k) { p.sendSubviewToBack(k[2]); }, "3124"},
        {"re-adding brings to front", [](UIView& p, auto& k) { p.addSubview(k[0]); }, "2341"},
        {"remove from superview", [](UIView&, auto& k) { k[1]->removeFromSuperview(); }, "134"},
        {"moving to another parent removes it here",
         [](UIView&, auto& k) {
             auto other = make(CGRectZero);
             other->addSubview(k[3]);
         },
         "123"},
        // The navigation strip: removed from the window and added again on top of the tab views.
        {"strip re-added on top",
         [](UIView& p, auto& k) {
             // The kids vector still owns the view once the parent lets go of it, so it survives
             // to be added again.
             k[0]->removeFromSuperview();
             p.addSubview(k[0]);
         },
         "2341"},
        // The strip's tab switch swaps two tab views in the window by index.
        {"tab swap by index", [](UIView& p, auto&) { p.exchangeSubviewAtIndex_withSubviewAtIndex(1, 2); }, "1324"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = make(CGRectMake(0, 0, 100, 100));
        std::vector<std::shared_ptr<UIView>> kids;
        for (int i = 1; i <= 4; ++i) {
            kids.push_back(make(CGRectZero));
            kids.back()->setTag(i);
            parent->addSubview(kids.back());
        }
        c.change(*parent, kids);
        EXPECT_EQ(order(*parent), c.expected);
        // Holds for inserted and re-added views as well: whatever the list contains must point
        // back to this parent.
        for (auto& s : parent->subviews())
            EXPECT_EQ(s->superview(), parent);
    }
}

TEST_F(ViewGeometryTest, ViewWithTagSearchesSelfFirstThenDepthFirst)
{
    auto root = make(CGRectZero);
    auto a = make(CGRectZero), b = make(CGRectZero), a1 = make(CGRectZero);
    a->setTag(1);
    a1->setTag(2);
    b->setTag(2);
    root->addSubview(a);
    root->addSubview(b);
    a->addSubview(a1);
    // Both a1 and b carry tag 2. Although b is closer to root, the whole subtree of a is searched
    // before b, so a1 wins.
    EXPECT_EQ(root->viewWithTag(2), a1);
    // Root was given no tag, so its default of 0 matches and the search ends at the starting view
    // itself.
    EXPECT_EQ(root->viewWithTag(0), root);
    EXPECT_EQ(root->viewWithTag(99699), nullptr);
}

TEST_F(ViewGeometryTest, WindowAndSuperviewHooks)
{
    struct Hooked : UIView {
        CallLog* log = nullptr;
        // A null window means the view is leaving one, which is logged under a different word so
        // both directions can be told apart.
        void willMoveToWindow(UIWindow* w) override { log->add(w ? "willMoveToWindow" : "willLeaveWindow"); }
        void didMoveToWindow() override { log->add("didMoveToWindow"); }
        void didMoveToSuperview() override { log->add("didMoveToSuperview"); }
    };
    // Declared ahead of the window and the view so that it is destroyed after them; the view holds
    // just a raw pointer to it.
    CallLog log;
    auto window = makeWindow();
    auto v = make<Hooked>(CGRectZero);
    // Must be set before the view is added, because the hooks use the pointer without checking it.
    v->log = &log;
    window->addSubview(v);
    EXPECT_EQ(v->window(), window);
    v->removeFromSuperview();
    EXPECT_EQ(v->window(), nullptr);
    // Both directions follow one order: the window announcement first, then the superview change,
    // then the finished window change.
    EXPECT_EQ(log.joined(),
              "willMoveToWindow didMoveToSuperview didMoveToWindow willLeaveWindow didMoveToSuperview didMoveToWindow");
}

// --- autoresizing ------------------------------------------------------------------------------

TEST_F(ViewGeometryTest, AutoresizingWhenTheSuperviewGrows)
{
    struct Case {
        const char* name;
        unsigned mask;
        // The parent gains 100 in width and 60 in height, shared among the flexible parts by their
        // old sizes. The horizontal parts are 10, 100 and 90. With both margins flexible, the left
        // one takes 100 * 10/100 = 10, so x becomes 20. With all three flexible, x gains 100 *
        // 10/200 = 5 and the width 100 * 100/200 = 50, giving 15 and 150.
        CGRect expected;
    };
    // Child (10, 20, 100, 50) in a 200×100 parent that becomes 300×160.
    const Case cases[] = {
        {"none", UIViewAutoresizingNone, {{10, 20}, {100, 50}}},
        {"flexible width", UIViewAutoresizingFlexibleWidth, {{10, 20}, {200, 50}}},
        {"flexible height", UIViewAutoresizingFlexibleHeight, {{10, 20}, {100, 110}}},
        {"flexible left margin keeps the right edge", UIViewAutoresizingFlexibleLeftMargin, {{110, 20}, {100, 50}}},
        {"flexible top margin keeps the bottom edge", UIViewAutoresizingFlexibleTopMargin, {{10, 80}, {100, 50}}},
        {"flexible right and bottom margins stay put",
         UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleBottomMargin,
         {{10, 20}, {100, 50}}},
        {"both margins share in proportion",
         UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin,
         {{10 + 100 * 10.0 / 100, 20}, {100, 50}}},
        {"width and height",
         UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight,
         {{10, 20}, {200, 110}}},
        {"all three horizontal parts share in proportion",
         UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin,
         {{15, 20}, {150, 50}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto parent = make(CGRectMake(0, 0, 200, 100));
        auto child = make(CGRectMake(10, 20, 100, 50));
        child->setAutoresizingMask(c.mask);
        // The child has to be in the tree before the parent's size changes, since the change from
        // old to new size is what drives the adjustment.
        parent->addSubview(child);
        parent->setFrame(CGRectMake(0, 0, 300, 160));
        EXPECT_TRUE(RectNear(child->frame(), c.expected));
    }
}

TEST_F(ViewGeometryTest, AutoresizingOffLeavesChildrenAlone)
{
    auto parent = make(CGRectMake(0, 0, 200, 100));
    auto child = make(CGRectMake(0, 0, 200, 100));
    child->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    parent->addSubview(child);
    // Turned off before the resize. Otherwise the flexible width would absorb the whole loss of
    // 150 and end at 50.
    parent->setAutoresizesSubviews(false);
    parent->setFrame(CGRectMake(0, 0, 50, 50));
    EXPECT_TRUE(RectNear(child->frame(), CGRectMake(0, 0, 200, 100)));
}

TEST_F(ViewGeometryTest, LayoutRunsOnlyOnRequestOrSizeChange)
{
    struct Counting : UIView {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
    };
    auto v = make<Counting>(CGRectMake(0, 0, 100, 100));
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);  // a new view lays out once
    v->layoutIfNeeded();
    v->setCenter({3, 3});
    v->setBounds(CGRectMake(5, 5, 100, 100));  // scrolling is no size change
    v->setAlpha(0.5);
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    // One extra point of height is enough to request a layout. The explicit request after it
    // merges with that one, so the count goes from 1 to 2, not 3.
    v->setFrame(CGRectMake(0, 0, 100, 101));
    v->setNeedsLayout();  // several requests, one pass
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    v->setNeedsLayout();
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 3);
}

// Laying out the window reaches every view that asked for layout however deep, and views added
// with layout pending; a request made while the tree is being laid out is kept for the next pass.
TEST_F(ViewGeometryTest, LayoutFromTheTopReachesEveryRequestBelow)
{
    using Counting = CountingLayouts;
    auto root = make<Counting>(CGRectMake(0, 0, 100, 100));
    auto middle = make<Counting>(CGRectMake(0, 0, 100, 100));
    auto deep = make<Counting>(CGRectMake(0, 0, 10, 10));
    auto sibling = make<Counting>(CGRectMake(0, 0, 10, 10));
    root->addSubview(middle);
    middle->addSubview(deep);
    root->addSubview(sibling);
    root->layoutIfNeeded();
    EXPECT_EQ((std::vector<int>{root->layouts, middle->layouts, deep->layouts, sibling->layouts}),
              (std::vector<int>{1, 1, 1, 1}));

    // A request concerns the view that made it alone: the pass travels through root and middle to
    // find deep, but their counters stay at 1.
    deep->setNeedsLayout();
    root->layoutIfNeeded();
    EXPECT_EQ((std::vector<int>{root->layouts, middle->layouts, deep->layouts, sibling->layouts}),
              (std::vector<int>{1, 1, 2, 1}));

    // Built apart, then added under a tree that is laid out.
    auto added = make<Counting>(CGRectMake(0, 0, 10, 10));
    // Inner's first layout is still pending when its parent joins the tree, so adding must make
    // that request reachable from root, two levels further up than added itself.
    auto inner = make<Counting>(CGRectMake(0, 0, 5, 5));
    added->addSubview(inner);
    deep->addSubview(added);
    root->layoutIfNeeded();
    EXPECT_EQ(added->layouts, 1);
    EXPECT_EQ(inner->layouts, 1);

    // Asked again by a view laid out earlier in the same pass: done at the next one.
    sibling->setNeedsLayout();
    // Middle was added before sibling, so this pass has already gone by deep when sibling asks.
    // Deep therefore stays at 2, reaches 3 in the next pass, and the last call shows that the
    // request was used up.
    sibling->during = [&] { deep->setNeedsLayout(); };
    root->layoutIfNeeded();
    EXPECT_EQ(deep->layouts, 2);
    root->layoutIfNeeded();
    EXPECT_EQ(deep->layouts, 3);
    root->layoutIfNeeded();
    EXPECT_EQ(deep->layouts, 3);
}

// Laying out what is shown leaves a hidden tree's requests where they are, however deep: a later
// layout from the top reaches them, and so does laying out what is shown once the tree shows.
TEST_F(ViewGeometryTest, LayingOutWhatIsShownLeavesHiddenTreesForLater)
{
    using Counting = CountingLayouts;
    auto root = make<Counting>(CGRectMake(0, 0, 100, 100));
    auto shown = make<Counting>(CGRectMake(0, 0, 100, 100));
    auto behind = make<Counting>(CGRectMake(0, 0, 100, 100));
    auto deep = make<Counting>(CGRectMake(0, 0, 10, 10));
    root->addSubview(behind);
    behind->addSubview(deep);
    root->addSubview(shown);
    behind->setHidden(true);
    // The order is root, shown, behind, deep; the last two form the hidden tree.
    const auto counts = [&] { return std::vector<int>{root->layouts, shown->layouts, behind->layouts, deep->layouts}; };

    // The result is true while requests remain in a hidden tree, and false once nothing is left
    // waiting.
    EXPECT_TRUE(root->layoutShownIfNeeded());
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 0, 0}));
    // Asked again, only the path down to what was left is walked; nothing shown lays out again.
    EXPECT_TRUE(root->layoutShownIfNeeded());
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 0, 0}));
    // The ordinary layout call pays no heed to hiding, so it clears the two requests left behind.
    root->layoutIfNeeded();
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_FALSE(root->layoutShownIfNeeded());

    // A request deep in the hidden tree waits until the tree shows.
    deep->setNeedsLayout();
    EXPECT_TRUE(root->layoutShownIfNeeded());
    EXPECT_EQ(deep->layouts, 1);
    // Showing the tree is not a layout request of its own: behind stays at 1, and the waiting
    // request of deep now runs.
    behind->setHidden(false);
    EXPECT_FALSE(root->layoutShownIfNeeded());
    EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 2}));
}

// --- hit testing ---------------------------------------------------------------------------------

TEST_F(ViewGeometryTest, HitTesting)
{
    struct Case {
        const char* name;
        std::function<void(UIView& root, UIView& back, UIView& front, UIView& inner)> change;
        // In root's coordinates. For (115, 115), subtracting front's origin gives (15, 15), inside
        // inner. For (115, 215) it gives (15, 115), which misses inner until front's bounds origin
        // of -100 brings it to (15, 15). Inner moved to (-50, -50) covers (55, 55) in root, but
        // that point lies outside front, so back is hit.
        CGPoint point;
        int expectedTag;  // -1: nothing
    };
    // root (tag 1) 0,0,320,480; back (2) 0,0,200,200; front (3) 100,100,200,200 above it; inner (4)
    // 10,10,50,50 inside front.
    const Case cases[] = {
        {"front wins where they overlap", [](auto&, auto&, auto&, auto&) {}, {180, 180}, 3},
        {"only back", [](auto&, auto&, auto&, auto&) {}, {50, 50}, 2},
        {"deepest view", [](auto&, auto&, auto&, auto&) {}, {115, 115}, 4},
        {"outside everything but root", [](auto&, auto&, auto&, auto&) {}, {310, 470}, 1},
        {"outside root", [](auto&, auto&, auto&, auto&) {}, {330, 10}, -1},
        {"hidden front is skipped", [](auto&, auto&, UIView& f, auto&) { f.setHidden(true); }, {180, 180}, 2},
        {"non-interactive front is skipped with its subviews",
         [](auto&, auto&, UIView& f, auto&) { f.setUserInteractionEnabled(false); },
         {115, 115},
         2},
        {"almost transparent front is skipped",
         [](auto&, auto&, UIView& f, auto&) { f.setAlpha(0.005); },
         {180, 180},
         2},
        {"subview outside its parent's bounds is not hit",
         [](auto&, auto&, auto&, UIView& i) { i.setFrame(CGRectMake(-50, -50, 20, 20)); },
         {55, 55},
         2},
        {"back brought to front",
         [](UIView& r, UIView& b, auto&, auto&) { r.bringSubviewToFront(b.selfAs<UIView>()); },
         {180, 180},
         2},
        {"scrolled parent",
         [](auto&, auto&, UIView& f, auto&) { f.setBounds(CGRectMake(0, -100, 200, 200)); },
         {115, 215},
         4},
        {"unscrolled parent at the same point", [](auto&, auto&, auto&, auto&) {}, {115, 215}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for each row because the changes, such as hiding or scrolling, would otherwise
        // carry over.
        auto root = make(CGRectMake(0, 0, 320, 480));
        auto back = make(CGRectMake(0, 0, 200, 200));
        auto front = make(CGRectMake(100, 100, 200, 200));
        auto inner = make(CGRectMake(10, 10, 50, 50));
        root->setTag(1);
        back->setTag(2);
        front->setTag(3);
        inner->setTag(4);
        root->addSubview(back);
        root->addSubview(front);
        front->addSubview(inner);
        c.change(*root, *back, *front, *inner);
        auto hit = root->hitTest_withEvent(c.point, nullptr);
        EXPECT_EQ(hit ? hit->tag() : -1, c.expectedTag);
    }
}

TEST_F(ViewGeometryTest, OverriddenPointInsideWidensTheTarget)
{
    struct Wide : UIView {
        // The point arrives in the view's own coordinates. A touch at (85, 105) becomes (-15, 5),
        // outside the 20×20 bounds but inside the widened range, so hit testing must ask this
        // method and not test the bounds directly.
        bool pointInside_withEvent(CGPoint p, UIEvent*) override
        {
            return p.x >= -20 && p.x < 40 && p.y >= 0 && p.y < 20;
        }
    };
    auto root = make(CGRectMake(0, 0, 320, 480));
    auto wide = make<Wide>(CGRectMake(100, 100, 20, 20));
    root->addSubview(wide);
    EXPECT_EQ(root->hitTest_withEvent({85, 105}, nullptr), wide);
}

TEST_F(ViewGeometryTest, ResponderChainReachesTheApplication)
{
    auto window = makeWindow();
    auto a = make(CGRectMake(0, 0, 10, 10));
    window->addSubview(a);
    // With no view controller involved, a view hands on to its superview, here the window, and the
    // window hands on to the shared application.
    EXPECT_EQ(a->nextResponder(), window);
    EXPECT_EQ(window->nextResponder(), UIApplication::sharedApplication());
}

TEST_F(ViewGeometryTest, ClassNamesForDumps)
{
    auto v = make(CGRectZero);
    auto l = make<UILabel>(CGRectZero);
    EXPECT_EQ(v->className(), "UIView");
    // The name follows the concrete class, so a label must not report the name of its base.
    EXPECT_EQ(l->className(), "UILabel");
}

}  // namespace
