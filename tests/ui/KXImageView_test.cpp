// KXImageView: which URLs queue a load, what a delayed view does with its
// picture, and the gestures it reports to its delegate.

#include "UiTestSupport.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Threads.h"
#include "platform/uikit/UIGestureRecognizer.h"
#include "ui/KXImageView.h"

#include <vector>

namespace {

// Each gesture callback appends one word to `calls`, so comparing the whole vector checks what was
// reported, in what order, and that nothing came twice. Pictures go into `images` instead, which
// keeps them alive for the size checks after the load is over.
struct Delegate : KXImageViewDelegate {
    std::vector<std::string> calls;
    std::vector<std::shared_ptr<UIImage>> images;
    void kxImageViewDidTapped(KXImageView*) override { calls.push_back("tap"); }
    void kxImageViewDidLongPressed(KXImageView*) override { calls.push_back("long"); }
    void kxImageView_didSwipeWithDirection(KXImageView*, unsigned direction) override
    {
        // The raw direction number goes into the word: a swipe to the left, direction 2, is
        // recorded as "swipe2".
        calls.push_back("swipe" + std::to_string(direction));
    }
    void kxImageView_didFinishLoadingImage(KXImageView*, const std::shared_ptr<UIImage>& image) override
    {
        images.push_back(image);
    }
};

// Each test starts with one 7 by 9 picture in the image cache and a view that has no delegate yet.
// Loads wait in the manual executor until a test runs them, so the queue can be counted before
// anything is delivered.
class KXImageViewTest : public UiTest {
protected:
    KXImageViewTest()
    {
        EXPECT_TRUE(files::writeAtomically(imageCacheFolder() + "/http:__pics.example_a.png", uitest::pngBytes(7, 9)));
        view = make<KXImageView>({{10, 20}, {100, 80}});
    }
    ~KXImageViewTest() override
    {
        // Loads still queued when a test ends are run out here, while the view, its executor and
        // the loop all exist.
        executor.executor().runAll();
        main.loop.runUntilIdle();
    }
    // The order matters: running the loads posts their results to the main loop, and only the
    // loop's run then delivers them to the view.
    void finishLoads()
    {
        executor.executor().runAll();
        main.loop.runUntilIdle();
    }

    ScopedManualExecutor executor;  // before the view, whose queue takes it
    std::shared_ptr<KXImageView> view;
};

TEST_F(KXImageViewTest, SameStringObjectQueuesOneLoadAnEqualNewStringQueuesAnother)
{
    // The test holds the string through a shared pointer because the view compares the object, not
    // the text: the copy made further down reads the same and still queues a load.
    auto url = std::make_shared<const std::string>("http://pics.example/a.png");
    view->setImageUrl(url);
    view->setImageUrl(url);
    EXPECT_EQ(view->operationQueue().operationCount(), 1u);
    view->setImageUrl(std::make_shared<const std::string>(*url));
    EXPECT_EQ(view->operationQueue().operationCount(), 2u);
    // While delayed, even the same object loads again.
    view->setDelayed(true);
    view->setImageUrl(view->imageUrl());
    EXPECT_EQ(view->operationQueue().operationCount(), 3u);
    view->setDelayed(false);
    // Null keeps what is shown and loads nothing.
    finishLoads();
    // A picture must be showing and the queue must be empty by now, or the checks after the null
    // would prove nothing.
    ASSERT_NE(view->imageView()->image(), nullptr);
    view->setImageUrl(nullptr);
    EXPECT_EQ(view->operationQueue().operationCount(), 0u);
    EXPECT_NE(view->imageView()->image(), nullptr);
}

TEST_F(KXImageViewTest, PictureFillsTheViewAndFollowsItsFrame)
{
    view->setImageUrl("http://pics.example/a.png");
    finishLoads();
    ASSERT_NE(view->imageView()->image(), nullptr);
    EXPECT_EQ(view->imageView()->image()->size().width, 7);
    // The picture's frame is in the view's own coordinates, so it starts at 0, 0 although the view
    // sits at 10, 20. The 7 by 9 picture is stretched to 100 by 80.
    EXPECT_TRUE(CGRectEqualToRect(view->imageView()->frame(), CGRectMake(0, 0, 100, 80)));
    view->setFrame(CGRectMake(0, 0, 50, 40));
    EXPECT_TRUE(CGRectEqualToRect(view->imageView()->frame(), CGRectMake(0, 0, 50, 40)));
    EXPECT_EQ(view->imageView()->contentMode(), UIViewContentModeScaleToFill);
}

TEST_F(KXImageViewTest, DelayedViewHandsThePictureToItsDelegateInstead)
{
    auto delegate = std::make_shared<Delegate>();
    view->setDelayed(true);
    view->setDelegate(delegate);
    view->setImageUrl("http://pics.example/a.png");
    finishLoads();
    EXPECT_EQ(view->imageView()->image(), nullptr);
    ASSERT_EQ(delegate->images.size(), 1u);
    EXPECT_EQ(delegate->images[0]->size().height, 9);

    view->setDelegate(std::weak_ptr<KXImageViewDelegate>());
    // The capture has to exist before the load is delivered, since the message about the absent
    // delegate is logged on the way.
    logging::Capture log;
    view->setImageUrl("http://pics.example/a.png");
    finishLoads();
    EXPECT_EQ(view->imageView()->image(), nullptr);
    EXPECT_TRUE(log.contains("delegate不能为空"));
}

TEST_F(KXImageViewTest, DelegateBringsSixRecognisersAndNullTakesThemAway)
{
    auto delegate = std::make_shared<Delegate>();
    view->setDelegate(delegate);
    ASSERT_EQ(view->gestureRecognizers().size(), 6u);
    view->setDelegate(delegate);  // the same delegate: nothing changes
    EXPECT_EQ(view->gestureRecognizers().size(), 6u);
    // The casts rely on the order in which the recognisers are added: index 1 is the long press, 2
    // to 5 are the swipes.
    auto* press = dynamic_cast<UILongPressGestureRecognizer*>(view->gestureRecognizers()[1].get());
    ASSERT_NE(press, nullptr);
    EXPECT_DOUBLE_EQ(press->minimumPressDuration(), 0.8);
    unsigned directions[4];
    for (int i = 0; i < 4; ++i) {
        auto* s = dynamic_cast<UISwipeGestureRecognizer*>(view->gestureRecognizers()[2 + i].get());
        ASSERT_NE(s, nullptr);
        directions[i] = s->direction();
    }
    EXPECT_EQ(directions[0], 2u);  // left
    EXPECT_EQ(directions[1], 1u);  // right
    EXPECT_EQ(directions[2], 4u);  // up
    EXPECT_EQ(directions[3], 8u);  // down
    view->setDelegate(std::weak_ptr<KXImageViewDelegate>());
    EXPECT_TRUE(view->gestureRecognizers().empty());
}

TEST_F(KXImageViewTest, TapLongPressAndSwipeReachTheDelegate)
{
    auto window = makeWindow();
    // The view covers x 10 to 110 and y 20 to 100 of the window, so the touches at 50, 50 land on
    // it.
    window->addSubview(view);
    auto delegate = std::make_shared<Delegate>();
    view->setDelegate(delegate);

    tap({50, 50});
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"tap"});

    // A press held on for two seconds reports once, when it begins.
    delegate->calls.clear();
    touch(UITouchPhase::Began, {50, 50});
    // 0.7 s is short of the 0.8 s a press needs; the next 0.2 s crosses it, and the last 1.1 s
    // makes up the two seconds.
    advance(0.7);
    EXPECT_TRUE(delegate->calls.empty());
    advance(0.2);
    advance(1.1);
    touch(UITouchPhase::Ended, {50, 50});
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"long"});

    delegate->calls.clear();
    // The finger goes from x 90 to x 30, inside the view all the way.
    dragBy({90, 50}, -60, 0, true, 4, 0.1);
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"swipe2"});
}

}  // namespace
