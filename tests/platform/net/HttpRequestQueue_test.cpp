// Queue logic on the fake transport: no threads, every end is driven by hand
// and arrives on the manual main loop.

#include "platform/net/FakeTransport.h"
#include "platform/net/HttpRequestQueue.h"

#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A queue's receiver that writes down what it hears, as "name:ok:status" or "name:fail:code".
struct Recorder {
    std::vector<std::string> events;
    // Runs after the failure has been written down, so a handler that cancels other requests can't
    // push its own cause out of first place in events. It is empty by default, and didFail checks
    // for that before calling it.
    std::function<void(const HttpRequestPtr&)> onFail;

    void didFinish(const HttpRequestPtr& request)
    {
        events.push_back(request->userInfo().value("name", "?") +
                         ":ok:" + std::to_string(request->responseStatusCode()));
    }
    void didFail(const HttpRequestPtr& request)
    {
        // A failed request must already carry its error when this is called, because the code is
        // read straight from it. In the expectations below a timeout shows as 2 and a cancel as 4.
        events.push_back(request->userInfo().value("name", "?") + ":fail:" + std::to_string(request->error()->code()));
        if (onFail)
            onFail(request);
    }
};

class HttpRequestQueueTest : public ::testing::Test {
protected:
    // The name goes in twice: into the URL, where runningURLs and transferFor find it on the
    // transport's side, and into userInfo, where the Recorder reads it when the end arrives.
    HttpRequestPtr makeRequest(const std::string& name)
    {
        auto request = HttpRequest::requestWithURL("http://127.0.0.1:9/" + name);
        request->setUserInfo(Value{{"name", name}});
        return request;
    }
    // Adds requests named r1..rN.
    std::vector<HttpRequestPtr> addRequests(int count)
    {
        std::vector<HttpRequestPtr> requests;
        for (int i = 1; i <= count; ++i) {
            requests.push_back(makeRequest("r" + std::to_string(i)));
            // The fixture's queue is already going, so a request with a free place starts inside
            // this call and the rest wait. The returned list counts from zero: requests[1] is r2.
            queue->addRequest(requests.back());
        }
        return requests;
    }
    std::vector<std::string> runningURLs() const
    {
        std::vector<std::string> urls;
        for (auto id : transport->running())
            urls.push_back(transport->spec(id).url.substr(std::string("http://127.0.0.1:9/").size()));
        return urls;
    }
    // Looks only among running transfers, so asking for a waiting or ended request records a test
    // failure and gives 0. The slash in the comparison makes the whole last part of the path
    // match, not just its tail.
    HttpTransport::TransferId transferFor(const std::string& name) const
    {
        for (auto id : transport->running()) {
            if (transport->spec(id).url.ends_with("/" + name))
                return id;
        }
        ADD_FAILURE() << name << " is not running";
        return 0;
    }

    // These four members are built from top to bottom and destroyed in reverse. The queue's
    // initialiser uses the transport and the recorder, so it has to stay last; at the end it goes
    // first, while the loop and its receiver still exist.
    RunLoop::ScopedManualMain main;
    std::shared_ptr<FakeTransport> transport = std::make_shared<FakeTransport>();
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<HttpRequestQueue> queue = [this] {
        auto q = HttpRequestQueue::queue(transport);
        // The test keeps the recorder alive, not the queue:
        // ReceiverGoneHearsNothingButTheQueueGoesOn depends on reset() here being enough to make
        // the receiver disappear.
        q->setDelegate(HttpDelegate::of(recorder, &Recorder::didFinish, &Recorder::didFail));
        q->go();
        return q;
    }();
};

TEST_F(HttpRequestQueueTest, FifthRequestStartsOnlyWhenOneOfTheFirstFourEnds)
{
    addRequests(5);
    EXPECT_EQ(runningURLs(), (std::vector<std::string>{"r1", "r2", "r3", "r4"}));
    EXPECT_EQ(queue->waitingCount(), 1u);

    // The answer takes r3 off the running list at once, but its place in the queue is given to r5
    // only when the loop delivers the end. That is why three transfers run in between.
    transport->respond(transferFor("r3"), 200);
    EXPECT_EQ(runningURLs().size(), 3u) << "nothing starts before the end has been delivered";
    main.loop.runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"r3:ok:200"}));
    EXPECT_EQ(runningURLs(), (std::vector<std::string>{"r1", "r2", "r4", "r5"}));
}

TEST_F(HttpRequestQueueTest, WaitingRequestsStartInTheOrderTheyWereAdded)
{
    // Set before anything is added, so r1 takes the only place and r2 and r3 have to wait their
    // turn.
    queue->setMaxConcurrent(1);
    addRequests(3);
    for (const char* expected : {"r1", "r2", "r3"}) {
        // An assertion that stops the test, because front() on the next line needs a transfer to
        // be there.
        ASSERT_EQ(runningURLs(), std::vector<std::string>{expected});
        transport->respond(transport->running().front(), 200);
        main.loop.runUntilIdle();
    }
    EXPECT_TRUE(transport->running().empty());
}

TEST_F(HttpRequestQueueTest, CallbacksArriveInCompletionOrderWithTheOutcome)
{
    auto requests = addRequests(4);
    // The ends are driven as r2, r4, r1, unlike the order of adding, so the expected list shows
    // that completion order decides. r3 gets no end and must still be executing afterwards.
    transport->respond(transferFor("r2"), 500, "<soap:Fault/>");
    transport->fail(transferFor("r4"), HttpFailureKind::RequestTimedOut);
    transport->respond(transferFor("r1"), 404);
    main.loop.runUntilIdle();

    // An error status is an answer, not a failure.
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"r2:ok:500", "r4:fail:2", "r1:ok:404"}));
    EXPECT_EQ(requests[1]->responseData(), "<soap:Fault/>");
    EXPECT_FALSE(requests[1]->error());
    // r4 timed out before any answer came, so its status stays 0 and only error() tells what
    // happened.
    EXPECT_EQ(requests[3]->responseStatusCode(), 0);
    EXPECT_TRUE(requests[2]->isExecuting());
}

TEST_F(HttpRequestQueueTest, RequestsWaitUntilTheQueueGoes)
{
    // A second queue on the same transport. The fixture's own queue has no requests here, so
    // whatever runningURLs shows comes from this one.
    auto idle = HttpRequestQueue::queue(transport);
    idle->addRequest(makeRequest("early"));
    EXPECT_TRUE(transport->running().empty());
    idle->go();
    EXPECT_EQ(runningURLs(), std::vector<std::string>{"early"});
}

TEST_F(HttpRequestQueueTest, CancelAllEndsRunningThenWaitingRequestsAsCancelled)
{
    addRequests(6);
    queue->cancelAll();
    EXPECT_TRUE(recorder->events.empty()) << "ends are delivered on a later turn";
    // Only r1 to r4 had reached the transport. r5 and r6 were still waiting and end inside the
    // queue, so six requests end but four transfers are cancelled.
    EXPECT_EQ(transport->cancelledCount(), 4u);

    // A request added right after finds the places free.
    queue->addRequest(makeRequest("later"));
    // Cancelling frees the places immediately, before the ends are delivered, whereas an answered
    // request holds its place until its delivery. The new request also stays out of the earlier
    // cancelAll and ends normally below.
    EXPECT_EQ(runningURLs(), std::vector<std::string>{"later"});

    main.loop.runUntilIdle();
    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"r1:fail:4", "r2:fail:4", "r3:fail:4", "r4:fail:4", "r5:fail:4", "r6:fail:4"}));
    transport->respond(transferFor("later"), 200);
    main.loop.runUntilIdle();
    EXPECT_EQ(recorder->events.back(), "later:ok:200");
}

// The request centre's rule lives with its owner: its failure handler cancels
// the rest. The failure is reported first, then each other request as cancelled,
// and nothing that was waiting starts any more.
TEST_F(HttpRequestQueueTest, OwnerCancellingInsideAFailureCallbackSeesTheFailureFirst)
{
    recorder->onFail = [this](const HttpRequestPtr& request) {
        // cancelAll makes each remaining request fail too, which calls this handler again. The
        // check lets only the original failure start the cancelling.
        if (!request->isCancelled())
            queue->cancelAll();
    };
    addRequests(5);
    transport->fail(transferFor("r2"), HttpFailureKind::RequestTimedOut);
    main.loop.runUntilIdle();

    EXPECT_EQ(recorder->events,
              (std::vector<std::string>{"r2:fail:2", "r1:fail:4", "r3:fail:4", "r4:fail:4", "r5:fail:4"}));
    // r2's end frees a place, but the handler runs before that place is filled. r5 is cancelled
    // while it waits, so the transport has started four transfers and no fifth.
    EXPECT_EQ(transport->started().size(), 4u);
    EXPECT_TRUE(transport->running().empty());
}

// A scripted walk waits until no request is left unfinished: every way a request ends (answered,
// cancelled, its queue freed while it waited) must stop counting it, or every later step would
// wait its whole timeout.
TEST_F(HttpRequestQueueTest, UnfinishedRequestsAreCountedUntilTheyEndHoweverTheyEnd)
{
    // The count belongs to the whole class and not to one queue, so the test compares against the
    // value it finds instead of assuming zero.
    const int before = HttpRequest::unfinishedCount();
    auto requests = addRequests(6);
    EXPECT_EQ(HttpRequest::unfinishedCount(), before + 6) << "running and waiting ones alike";
    transport->respond(transferFor("r1"), 200);
    main.loop.runUntilIdle();
    EXPECT_EQ(HttpRequest::unfinishedCount(), before + 5);
    requests[1]->cancel();
    // The count drops with the cancel itself; no turn of the loop is needed.
    EXPECT_EQ(HttpRequest::unfinishedCount(), before + 4);
    // Four are left at this point, r3 to r6, some running and some waiting. Freeing the queue has
    // to end both kinds.
    queue.reset();
    main.loop.runUntilIdle();
    EXPECT_EQ(HttpRequest::unfinishedCount(), before);

    auto alone = makeRequest("alone");
    alone->startAsynchronous(transport);
    EXPECT_EQ(HttpRequest::unfinishedCount(), before + 1);
    // The queue's transfers are gone by now, so the last running one belongs to the request
    // started without a queue.
    transport->fail(transport->running().back(), HttpFailureKind::ConnectionFailure);
    main.loop.runUntilIdle();
    EXPECT_EQ(HttpRequest::unfinishedCount(), before);
}

TEST_F(HttpRequestQueueTest, FreedQueueCancelsEverythingAndDeliversNothing)
{
    addRequests(5);
    transport->respond(transferFor("r1"), 200);  // already on its way to the loop
    queue.reset();
    EXPECT_TRUE(transport->running().empty());
    // Of the five requests, r1 was already answered and r5 had not started, which leaves r2, r3
    // and r4 to cancel. The answer for r1 is still on the loop, and it must be dropped when its
    // turn comes.
    EXPECT_EQ(transport->cancelledCount(), 3u);
    main.loop.runUntilIdle();
    EXPECT_TRUE(recorder->events.empty());
}

TEST_F(HttpRequestQueueTest, ReceiverGoneHearsNothingButTheQueueGoesOn)
{
    queue->setMaxConcurrent(1);
    addRequests(2);
    recorder.reset();
    transport->respond(transferFor("r1"), 200);
    main.loop.runUntilIdle();
    EXPECT_EQ(runningURLs(), std::vector<std::string>{"r2"});
}

TEST_F(HttpRequestQueueTest, ReceiverMayFreeTheQueueInsideItsCallback)
{
    // Owner holds the only reference to the queue and drops it inside the queue's own callback.
    // The queue must get through the rest of that delivery without relying on its owner to keep it
    // alive.
    struct Owner {
        std::shared_ptr<HttpRequestQueue> queue;
        int heard = 0;
        void didFinish(const HttpRequestPtr&)
        {
            ++heard;
            queue.reset();
        }
    };
    auto owner = std::make_shared<Owner>();
    owner->queue = HttpRequestQueue::queue(transport);
    owner->queue->setDelegate(HttpDelegate::of<Owner>(owner, &Owner::didFinish, nullptr));
    owner->queue->go();
    for (int i = 0; i < 3; ++i)
        owner->queue->addRequest(makeRequest("o" + std::to_string(i)));
    transport->respond(transferFor("o0"), 200);
    // Two ends are now waiting on the loop. The first callback frees the queue, so the second goes
    // unheard and heard stays at 1; o2, still running, is cancelled.
    transport->respond(transferFor("o1"), 200);
    main.loop.runUntilIdle();
    EXPECT_EQ(owner->heard, 1);
    EXPECT_TRUE(transport->running().empty());
}

TEST_F(HttpRequestQueueTest, CancellingOneRequestFreesItsPlace)
{
    queue->setMaxConcurrent(1);
    auto requests = addRequests(3);
    // r2 is cancelled while it waits, so the place that r1 gives up next goes to r3. The ends are
    // reported in the order of the cancels, r2 before r1.
    requests[1]->cancel();  // waiting
    requests[0]->cancel();  // running
    main.loop.runUntilIdle();
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"r2:fail:4", "r1:fail:4"}));
    EXPECT_EQ(runningURLs(), std::vector<std::string>{"r3"});
    EXPECT_TRUE(requests[0]->isCancelled());
}

TEST_F(HttpRequestQueueTest, ClearDelegatesAndCancelSilencesTheQueueReceiverToo)
{
    auto requests = addRequests(2);
    // The request has no receiver of its own here; what is silenced is the queue's receiver, for
    // this request only. r2 keeps running.
    requests[0]->clearDelegatesAndCancel();
    main.loop.runUntilIdle();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(transport->running().size(), 1u);
}

TEST_F(HttpRequestQueueTest, AMissingOperationDropsThatOutcome)
{
    auto onlyFinish = std::make_shared<Recorder>();
    // With no failure operation, r1's end is dropped without a report, and r2's answer still gets
    // through afterwards.
    queue->setDelegate(HttpDelegate::of<Recorder>(onlyFinish, &Recorder::didFinish, nullptr));
    addRequests(2);
    transport->fail(transferFor("r1"), HttpFailureKind::ConnectionFailure);
    transport->respond(transferFor("r2"), 200);
    main.loop.runUntilIdle();
    EXPECT_EQ(onlyFinish->events, std::vector<std::string>{"r2:ok:200"});
}

TEST(HttpRequestTest, RequestOnItsOwnReportsToItsReceiverOnTheMainLoop)
{
    RunLoop::ScopedManualMain main;
    auto transport = std::make_shared<FakeTransport>();
    auto recorder = std::make_shared<Recorder>();
    auto request = HttpRequest::requestWithURL("http://127.0.0.1:9/ip");
    request->setUserInfo(Value{{"name", "lookup"}, {"menuId", 7}});
    request->setDelegate(HttpDelegate::of(recorder, &Recorder::didFinish, &Recorder::didFail));
    request->startAsynchronous(transport);
    ASSERT_EQ(transport->running().size(), 1u);
    EXPECT_EQ(transport->started()[0].effectiveMethod(), "GET");

    transport->respond(transport->running()[0], 200, "10.1.2.3", {{"Content-Type", "text/plain"}});
    EXPECT_TRUE(recorder->events.empty());
    main.loop.runUntilIdle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{"lookup:ok:200"});
    EXPECT_EQ(request->responseString(), "10.1.2.3");
    EXPECT_EQ(request->userInfo()["menuId"], 7);
}

TEST(HttpRequestTest, MethodFollowsTheBodyUnlessSet)
{
    HttpRequest request("http://127.0.0.1:9/");
    EXPECT_EQ(request.requestMethod(), "GET");
    request.setPostBody("x");
    EXPECT_EQ(request.requestMethod(), "POST");
    request.setRequestMethod("PUT");
    EXPECT_EQ(request.requestMethod(), "PUT");
}

TEST(HttpRequestTest, AddingAHeaderAgainReplacesIt)
{
    HttpRequest request("http://127.0.0.1:9/");
    request.addRequestHeader("Content-Type", "text/xml");
    request.addRequestHeader("X-One", "1");
    request.addRequestHeader("content-type", "text/json; charset=utf-8");
    // The replacement matches names without regard to case. The entry keeps its first spelling and
    // its position, and only the value changes.
    EXPECT_EQ(request.requestHeaders(), (HttpHeaders{{"Content-Type", "text/json; charset=utf-8"}, {"X-One", "1"}}));
}

TEST(HttpRequestTest, SynchronousRequestTakesItsAnswerFromTheTransport)
{
    FakeTransport transport;
    // The transport lives on the stack, so the shared pointer gets a deleter that does nothing. It
    // must not be kept beyond this test; being declared later, it is destroyed before the
    // transport.
    auto shared = std::shared_ptr<HttpTransport>(&transport, [](HttpTransport*) {});
    transport.respondSynchronously = [](const HttpRequestSpec& spec) {
        HttpResult result;
        result.statusCode = 200;
        result.body = "picture of " + spec.url;
        return result;
    };
    HttpRequest request("http://127.0.0.1:9/a.png");
    // The answer is taken during this call, so the request is finished on return and the test
    // needs no manual loop.
    request.startSynchronous(shared);
    EXPECT_TRUE(request.isFinished());
    EXPECT_EQ(request.responseData(), "picture of http://127.0.0.1:9/a.png");
}

}  // namespace
