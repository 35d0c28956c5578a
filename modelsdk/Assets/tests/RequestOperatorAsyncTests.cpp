/*
 * Checks the task layer over the request operator: how the reports of entities become a task's
 * result, exception or cancellation. Most tests start loads through RequestOperatorAsync, step the
 * fixture's frames and inspect the tasks directly; the coroutine Outcome awaits a load where
 * lifetimes are measured. When downloads are stopped from outside, a single load ends cancelled
 * while a group ends faulted. The last test covers WithCancellation alone, with neither operator
 * nor frames.
 */
#include "PipelineTestSupport.h"
#include "engine/core/MainThread.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Utils/TaskExtensions.h"

namespace PipelineTest
{
namespace
{
using S = EntityStatus;

class RequestOperatorAsyncTest : public PipelineFixture
{
protected:
    // The test's thread becomes the main thread before the base creates the operator, so
    // everything the tests start already finds it bound.
    void SetUp() override
    {
        Engine::MainThread::BindToCurrentThread();
        PipelineFixture::SetUp();
    }
};

// Handed to a load as a plain pointer, so it has to live until that load has ended.
struct ProgressLog : Engine::IProgress<float>
{
    std::vector<float> values;
    void Report(float value) override { values.push_back(value); }
};

TEST_F(RequestOperatorAsyncTest, LoadEntityOfACompleteEntityIsAlreadyDone)
{
    auto asset = MakeAsset("http://host/done");
    asset->EntityStatus = S::Complete;
    // No frame is run here, so the task must already be finished when LoadEntity returns.
    auto task = RequestOperatorAsync::LoadEntity(asset);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result(), asset);
}

TEST_F(RequestOperatorAsyncTest, LoadEntityCompletesOrFails)
{
    auto good = MakeAsset("http://host/good");
    auto bad = MakeAsset("http://host/bad");
    // Only the failing URL is scripted; the other one gets the transport's default 200 "ok".
    transport->Script("http://host/bad", {Http(500)});
    auto t1 = RequestOperatorAsync::LoadEntity(good);
    auto t2 = RequestOperatorAsync::LoadEntity(bad);
    Frames(3);
    ASSERT_TRUE(t1.IsCompletedSuccessfully());
    EXPECT_EQ(t1.Result(), good);
    ASSERT_TRUE(t2.IsFaulted());
    // Rethrowing is the way to look inside an exception_ptr. An exception of another type would
    // miss the catch and fail the test.
    try
    {
        std::rethrow_exception(t2.Exception());
    }
    catch (const RequestOperatorException& e)
    {
        ASSERT_EQ(e.FailedEntities.size(), 1u);
        EXPECT_EQ(e.FailedEntities[0], bad);
    }
}

TEST_F(RequestOperatorAsyncTest, LoadEntitiesReportsProgressAndListsEveryEntityOnFailure)
{
    auto a = MakeAsset("http://host/1");
    auto b = MakeAsset("http://host/2");
    auto c = MakeAsset("http://host/3");
    // An optional member may fail without failing its group. The result still lists all three
    // entities, and the failed one counts towards progress.
    c->Optional = true;
    transport->Script("http://host/3", {Http(500)});
    ProgressLog progress;
    auto task = RequestOperatorAsync::LoadEntities({a, b, c}, &progress);
    Frames(3);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_EQ(task.Result().size(), 3u);
    ASSERT_EQ(progress.values.size(), 3u);
    EXPECT_FLOAT_EQ(progress.values.back(), 1.0f);

    auto d = MakeAsset("http://host/4");
    auto e = MakeAsset("http://host/5");
    transport->Script("http://host/4", {Http(500)});
    ProgressLog failing;
    auto failed = RequestOperatorAsync::LoadEntities({d, e}, &failing);
    Frames(3);
    ASSERT_TRUE(failed.IsFaulted());
    try
    {
        std::rethrow_exception(failed.Exception());
    }
    catch (const RequestOperatorException& ex)
    {
        // The exception names every entity of the group, e included, although only d was scripted
        // to fail.
        EXPECT_EQ(ex.FailedEntities, (std::vector<std::shared_ptr<Entity>>{d, e}));
    }
    // Progress counts reports and not successes, so it reaches 1 in a faulted group too.
    EXPECT_FLOAT_EQ(failing.values.back(), 1.0f);
}

TEST_F(RequestOperatorAsyncTest, ProgressOfAGroupWithEmptySlotsReachesOneWithItsLastMember)
{
    // The group drops empty slots: they never report, so they are no part of the progress.
    auto a = MakeAsset("http://host/slot-a");
    auto b = MakeAsset("http://host/slot-b");
    // Three ticks against one for slot-a, so the two reports come in separate frames and in a
    // known order.
    transport->Script("http://host/slot-b", {Ok("x", 3)});
    ProgressLog progress;
    auto task = RequestOperatorAsync::LoadEntities({nullptr, a, nullptr, b}, &progress);
    Frames(5);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    // The result keeps all four slots of the request, while progress counts two members: 1/2, then
    // 2/2. Counting the empty slots would have given other fractions.
    EXPECT_EQ(task.Result().size(), 4u);
    EXPECT_EQ(progress.values, (std::vector<float>{0.5f, 1.0f}));
}

TEST_F(RequestOperatorAsyncTest, LoadingAnEmptyEntityFailsAtOnce)
{
    // A provider that has nothing for a request gives an empty entity; awaiting its load must end.
    Recorder r;
    op->ScheduleSingle(nullptr, r.Handler(), 1);
    // Reported from within ScheduleSingle, before any frame has run.
    EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData});
    EXPECT_EQ(logs.Count("Cannot schedule an empty entity"), 1);

    auto task = RequestOperatorAsync::LoadEntity(nullptr);
    ASSERT_TRUE(task.IsFaulted());
    EXPECT_THROW(std::rethrow_exception(task.Exception()), RequestOperatorException);
    EXPECT_EQ(op->TierCount(1), 0u);
}

TEST_F(RequestOperatorAsyncTest, EmptyLoadCompletesAtOnceWithoutProgress)
{
    ProgressLog progress;
    auto task = RequestOperatorAsync::LoadEntities({}, &progress);
    ASSERT_TRUE(task.IsCompletedSuccessfully());
    EXPECT_TRUE(task.Result().empty());
    // With no member there is no report, so not even a final 1 arrives.
    EXPECT_TRUE(progress.values.empty());
}

TEST_F(RequestOperatorAsyncTest, CancellingOneLoadStopsOnlyItsOwnEntities)
{
    auto mine = MakeAsset("http://host/mine");
    auto queued = MakeAsset("http://host/queued");
    auto theirs = MakeAsset("http://host/theirs");
    auto theirsTier3 = MakeAsset("http://host/tier3");
    // Answers of 100 frames keep every download unfinished for the whole test. All URLs share this
    // prefix, so whichever request is sent next takes the next answer.
    transport->Script("http://host/", {Ok("x", 100), Ok("x", 100), Ok("x", 100), Ok("x", 100)});
    Engine::CancellationTokenSource cancel;
    auto myLoad = RequestOperatorAsync::LoadEntities({mine, queued}, nullptr, cancel.Token());
    auto otherLoad = RequestOperatorAsync::LoadEntity(theirs);
    op->ScheduleSingle(theirsTier3, nullptr, 3);
    Frame();
    // Cancelling takes effect inside this call: the checks below run without another frame.
    cancel.Cancel();
    EXPECT_TRUE(myLoad.IsCanceled());
    EXPECT_EQ(mine->EntityStatus, S::Cancelled);
    EXPECT_EQ(queued->EntityStatus, S::Cancelled);
    EXPECT_EQ(theirs->EntityStatus, S::Progress);
    // Still waiting in its tier after one frame, and untouched by the cancelled load.
    EXPECT_EQ(theirsTier3->EntityStatus, S::Scheduled);
    EXPECT_FALSE(otherLoad.IsCompleted());

    Engine::CancellationTokenSource single;
    auto another = MakeAsset("http://host/another");
    auto singleLoad = RequestOperatorAsync::LoadEntity(another, single.Token());
    // No frame has run since this load began, so cancelling must also work that early, and again
    // must leave the other load alone.
    single.Cancel();
    EXPECT_TRUE(singleLoad.IsCanceled());
    EXPECT_EQ(another->EntityStatus, S::Cancelled);
    EXPECT_EQ(theirs->EntityStatus, S::Progress);
}

TEST_F(RequestOperatorAsyncTest, StoppedBySomeoneElseCancelsALoadAndFailsAGroup)
{
    auto one = MakeAsset("http://host/one");
    auto two = MakeAsset("http://host/two");
    transport->Script("http://host/", {Ok("x", 100), Ok("x", 100)});
    auto single = RequestOperatorAsync::LoadEntity(one);
    auto group = RequestOperatorAsync::LoadEntities({two});
    Frame();
    // Neither load was given a token, so this stop comes from outside. The single load passes it
    // on as a cancellation; the group treats a stopped member as a failure.
    op->StopDownloads();
    EXPECT_TRUE(single.IsCanceled());
    ASSERT_TRUE(group.IsFaulted());
    EXPECT_THROW(std::rethrow_exception(group.Exception()), RequestOperatorException);
}

// A draft with one data asset and no recipe, as product and brick drafts are
// at their core: the asset belongs to the draft.
class OneAssetDraft : public CompoundEntity
{
public:
    // Holds the asset by shared pointer, so the asset can only expire once the draft is gone too.
    explicit OneAssetDraft(std::shared_ptr<Entity> asset) : CompoundEntity(nullptr, true), _asset(std::move(asset)) {}
    float Progress() override { return IsComplete() ? 1.0f : 0.0f; }

protected:
    // With no base entities and an empty recipe step, the draft's load depends on its one data
    // asset alone.
    void PopulateBaseEntities() override { baseEntities = EntityArray{}; }
    void ReadRecipe() override {}
    void PopulateDataEntities() override { dataEntities = EntityArray{_asset}; }

private:
    std::shared_ptr<Entity> _asset;
};

// Swallows the outcome: the case table looks only at lifetimes.
template <class T>
Engine::Task<void> Outcome(Engine::Task<T> task, bool* finished)
{
    // Success, failure and cancellation all reach the line that sets the flag, so it says only
    // that the wait is over. The flag is written through a pointer and must outlive the coroutine.
    try
    {
        (void)co_await task;
    }
    catch (...)
    {
    }
    *finished = true;
}

// A compound entity keeps its handler list after it finished; a load that
// left its task in there would keep the entity alive through its own
// handlers (a leak under LeakSanitizer).
TEST_F(RequestOperatorAsyncTest, AFinishedLoadLeavesTheEntityOwnedOnlyByItsCallers)
{
    struct Case
    {
        const char* name;
        bool group;
        bool withToken;
        bool cancel;
        bool fail;
    };
    const Case cases[] = {
        {"single", false, false, false, false},
        {"single with a token", false, true, false, false},
        {"single cancelled while downloading", false, true, true, false},
        {"single failed", false, false, false, true},
        {"group", true, false, false, false},
        {"group with a token", true, true, false, false},
        {"group cancelled while downloading", true, true, true, false},
        {"group failed", true, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The name gives each case its own queue. "single" is also a prefix of "single failed",
        // but its one answer is used up by then, so the longer URL reaches its own queue.
        const std::string url = std::string("http://host/leak/") + c.name;
        transport->Script(url, {c.fail ? Http(500, 3) : Ok("x", 3)});
        // Weak pointers and the flag sit outside the inner block: they watch the entities without
        // keeping them alive.
        std::weak_ptr<Entity> weakDraft;
        std::weak_ptr<Entity> weakAsset;
        bool finished = false;
        {
            // Token source, asset, draft and task all die at the end of this block, while the
            // operator lives on. Whatever still holds the draft or the asset after that is a
            // leftover of the load.
            Engine::CancellationTokenSource cancel;
            const Engine::CancellationToken token = c.withToken ? cancel.Token() : Engine::CancellationToken{};
            auto asset = MakeAsset(url);
            auto draft = std::make_shared<OneAssetDraft>(asset);
            weakDraft = draft;
            weakAsset = asset;
            auto load = c.group ? Outcome(RequestOperatorAsync::LoadEntities({draft}, nullptr, token), &finished)
                                : Outcome(RequestOperatorAsync::LoadEntity(draft, token), &finished);
            // Two frames give the request at most two of its three ticks, so a cancel below hits a
            // download that is under way.
            Frames(2);
            ASSERT_EQ(asset->EntityStatus, S::Progress);
            if (c.cancel)
                cancel.Cancel();
            // Enough frames for the remaining ticks and for the draft to finish after its asset.
            Frames(4);
            ASSERT_TRUE(finished);
            ASSERT_TRUE(load.IsCompleted());
        }
        EXPECT_TRUE(weakDraft.expired());
        EXPECT_TRUE(weakAsset.expired());
    }
}

// The tasks end in the frame their entities report, however short the frames
// are: no load waits for a poll interval.
TEST_F(RequestOperatorAsyncTest, ALoadEndsInTheFrameItsEntityReports)
{
    auto asset = MakeAsset("http://host/quick/single");
    auto member = MakeAsset("http://host/quick/member");
    auto draft = std::make_shared<OneAssetDraft>(member);
    // Two scripted answers for three requests: the last one sent gets the default, which also
    // takes one frame.
    transport->Script("http://host/quick/", {Ok("x", 1), Ok("x", 1)});
    auto single = RequestOperatorAsync::LoadEntity(asset);
    auto compound = RequestOperatorAsync::LoadEntity(draft);
    auto group = RequestOperatorAsync::LoadEntities({MakeAsset("http://host/quick/group")});
    const double start = transport->now;
    int frames = 0;
    // The limit of 100 frames turns a load that never ends into failed checks and not an endless
    // loop.
    while (!(single.IsCompleted() && compound.IsCompleted() && group.IsCompleted()) && frames < 100)
    {
        Frame(0.001);
        ++frames;
        // Checked right after the frame in which the entity became complete, so a task that lagged
        // by even one frame would fail here.
        if (asset->IsComplete())
        {
            EXPECT_TRUE(single.IsCompletedSuccessfully());
        }
        if (draft->IsComplete())
        {
            EXPECT_TRUE(compound.IsCompletedSuccessfully());
        }
    }
    EXPECT_TRUE(single.IsCompletedSuccessfully());
    EXPECT_TRUE(compound.IsCompletedSuccessfully());
    EXPECT_TRUE(group.IsCompletedSuccessfully());
    EXPECT_LE(frames, 5);
    // Five frames of 1 ms are 0.005 s, so waiting for even one 10 ms interval would break this
    // limit.
    EXPECT_LT(transport->now - start, 0.01);
}

TEST(TaskExtensionsTest, WithCancellation)
{
    Engine::MainThread::BindToCurrentThread();
    // A finished task wins even over a cancelled token.
    Engine::CancellationTokenSource cancelled;
    cancelled.Cancel();
    int onCancel = 0;
    auto done = VEXO::ModelSDK::TaskExtensions::WithCancellation(Engine::FromResult(5), cancelled.Token(),
                                                                 [&] { ++onCancel; });
    // The inner task's result is passed on and the cancel callback does not run.
    ASSERT_TRUE(done.IsCompletedSuccessfully());
    EXPECT_EQ(done.Result(), 5);
    EXPECT_EQ(onCancel, 0);

    // A pending task with a cancelled token: cancelled, onCancel once.
    Engine::CompletionSource<int> pending;
    auto waiting = VEXO::ModelSDK::TaskExtensions::WithCancellation(pending.Task(), cancelled.Token(),
                                                                    [&] { ++onCancel; });
    // With the token already cancelled, both the state and the callback are settled before
    // WithCancellation returns.
    EXPECT_TRUE(waiting.IsCanceled());
    EXPECT_EQ(onCancel, 1);

    // The token fires later; the task finishing afterwards changes nothing.
    Engine::CancellationTokenSource later;
    Engine::CompletionSource<int> slow;
    // The callback may be left out.
    auto wrapped = VEXO::ModelSDK::TaskExtensions::WithCancellation(slow.Task(), later.Token());
    EXPECT_FALSE(wrapped.IsCompleted());
    later.Cancel();
    EXPECT_TRUE(wrapped.IsCanceled());
    // The inner task still takes its result, but the wrapper has ended and stays cancelled.
    slow.TrySetResult(1);
    EXPECT_TRUE(wrapped.IsCanceled());

    // A failure before the token fires passes through.
    Engine::CancellationTokenSource unused;
    Engine::CompletionSource<int> failing;
    auto failed = VEXO::ModelSDK::TaskExtensions::WithCancellation(failing.Task(), unused.Token());
    // The wrapper passes on the exception with its own type, not wrapped in another.
    failing.TrySetException(std::make_exception_ptr(std::runtime_error("own")));
    ASSERT_TRUE(failed.IsFaulted());
    EXPECT_THROW(std::rethrow_exception(failed.Exception()), std::runtime_error);
    // The token fires after the failure and no longer changes the outcome: whichever comes first
    // decides.
    unused.Cancel();
    EXPECT_TRUE(failed.IsFaulted());
}

}  // namespace
}  // namespace PipelineTest
