/*
 * Drives the request operator frame by frame against a scripted transport and pins how it queues,
 * starts, reports, cancels and is replaced. A request scripted with n ticks is sent in one frame
 * and reported n frames later, after that frame's start pass, so the slot it frees is used one
 * frame later still. Scheduled entities wait in tiers 1 to 3 and stay in their tier while they
 * run. Handlers write into locals of the test by reference, so those locals have to outlive the
 * loads that report to them.
 */
#include "PipelineTestSupport.h"
#include "engine/core/PlayerLoop.h"

namespace PipelineTest
{
namespace
{
using S = EntityStatus;

class RequestOperatorTest : public PipelineFixture
{
};

std::vector<std::shared_ptr<TestAsset>> MakeAssets(int n, const std::string& prefix = "http://host/a")
{
    std::vector<std::shared_ptr<TestAsset>> assets;
    for (int i = 0; i < n; ++i)
        assets.push_back(MakeAsset(prefix + std::to_string(i)));
    return assets;
}

TEST_F(RequestOperatorTest, DefaultLimitOfFiveRunsSixAndTheNextStartsAfterAReport)
{
    auto assets = MakeAssets(10);
    // The first asset answers after 3 transport ticks, the others never within the test.
    transport->Script("http://host/a0", {Ok("x", 3)});
    for (int i = 1; i < 10; ++i)
        transport->Script("http://host/a" + std::to_string(i), {Ok("x", 1000)});
    for (auto& a : assets)
        op->ScheduleSingle(a, nullptr, 1);

    Frame();
    int running = 0;
    for (auto& a : assets)
        running += a->EntityStatus == S::Progress ? 1 : 0;
    // The limit admits a start while the running count is not above it: with 5, starts happen at
    // counts 0 to 5, which makes six running assets.
    EXPECT_EQ(running, 6);
    EXPECT_EQ(op->CurrentAssetDownloads(), 6);
    EXPECT_EQ(transport->sent.size(), 6u);

    // Frames 2 and 3: a0's request finishes on the third tick; its routine reports in frame 3.
    Frame();
    Frame();
    EXPECT_EQ(assets[0]->EntityStatus, S::Progress);
    Frame();  // tick 3: done; routine reports after the frame's start pass
    EXPECT_EQ(assets[0]->EntityStatus, S::Complete);
    EXPECT_EQ(op->CurrentAssetDownloads(), 5);
    EXPECT_EQ(transport->sent.size(), 6u);
    Frame();  // the freed slot is used in the next frame
    // One report frees one slot, so one more request goes out (7 sent) and the running count
    // returns from 5 to 6.
    EXPECT_EQ(transport->sent.size(), 7u);
    EXPECT_EQ(op->CurrentAssetDownloads(), 6);
}

TEST_F(RequestOperatorTest, CompleteEntityCallsBackAtOnceAndIsNotQueued)
{
    auto asset = MakeAsset("http://host/done");
    asset->EntityStatus = S::Complete;
    Recorder r;
    op->ScheduleSingle(asset, r.Handler(), 2);
    // No frame has run yet: for an entity that is already complete the handler is called inside
    // ScheduleSingle itself.
    EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(op->TierCount(1) + op->TierCount(2) + op->TierCount(3), 0u);
}

TEST_F(RequestOperatorTest, SchedulingARunningEntityAddsTheCallbackAndDownloadsOnce)
{
    auto asset = MakeAsset("http://host/shared");
    transport->Script("http://host/shared", {Ok("body", 2)});
    Recorder first, second;
    op->ScheduleSingle(asset, first.Handler(), 1);
    Frame();
    // The entity is in progress by now, so this call only joins the running load. The request went
    // out in frame 1 and ends at its second tick in frame 3, where both handlers hear the same
    // report; the last of the three frames would show a second one.
    op->ScheduleSingle(asset, second.Handler(), 1);
    Frames(3);
    EXPECT_EQ(first.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(second.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(transport->sent.size(), 1u);
}

TEST_F(RequestOperatorTest, ReschedulingWithAnotherPriorityMovesTheEntity)
{
    auto asset = MakeAsset("http://host/move");
    transport->Script("http://host/move", {Ok("body", 2)});
    op->ScheduleSingle(asset, nullptr, 1);
    Frame();
    // The request is already under way and is not sent again. Only the entity's tier and its
    // Priority change, so the report has to take it out of tier 3, where it is now, and not out of
    // tier 1, where it started.
    op->ScheduleSingle(asset, nullptr, 3);
    EXPECT_FALSE(op->TierContains(1, asset.get()));
    EXPECT_TRUE(op->TierContains(3, asset.get()));
    EXPECT_EQ(asset->Priority, 3);
    Frames(3);
    EXPECT_TRUE(asset->IsComplete());
    for (int t = 1; t <= 3; ++t)
        EXPECT_FALSE(op->TierContains(t, asset.get()));
    // The move must not disturb the count: one start and one report bring it back to 0, although
    // the entity ended in another tier than it began in.
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(RequestOperatorTest, PriorityOutsideTheTiersIsRefusedWithFailedData)
{
    // 0 and 4 lie directly beside the valid range 1 to 3, and -1 covers negative values, which
    // must not end up as an index.
    for (int priority : {0, 4, -1})
    {
        auto asset = MakeAsset("http://host/p");
        Recorder r;
        op->ScheduleSingle(asset, r.Handler(), priority);
        EXPECT_EQ(r.statuses, std::vector<S>{S::FailedData}) << priority;
        // The refusal is told only through the handler. The entity itself keeps Init, so a caller
        // can still schedule it with a valid priority.
        EXPECT_EQ(asset->EntityStatus, S::Init);
        std::vector<S> group;
        op->ScheduleMany(std::vector<std::shared_ptr<Entity>>{asset}, nullptr, priority,
                         [&](S s) { group.push_back(s); }, false);
        EXPECT_EQ(group, std::vector<S>{S::FailedData});
        EXPECT_EQ(asset->EntityStatus, S::Init);
    }
    Frame();
    EXPECT_TRUE(transport->sent.empty());
}

TEST_F(RequestOperatorTest, OptionalFailureDoesNotFailTheGroup)
{
    auto a = MakeAsset("http://host/g1");
    auto b = MakeAsset("http://host/g2");
    auto c = MakeAsset("http://host/g3");
    c->Optional = true;
    transport->Script("http://host/g3", {Http(500)});
    std::vector<S> finished;
    // The last argument asks to stop the group on a failure. The failure of c must neither trigger
    // that stop nor show in the group's result, because c is optional: c keeps its own
    // FailedNetwork while the group reports Complete.
    op->ScheduleMany(std::vector<std::shared_ptr<Entity>>{a, b, c}, nullptr, 1,
                     [&](S s) { finished.push_back(s); }, true);
    Frames(4);
    EXPECT_EQ(c->EntityStatus, S::FailedNetwork);
    EXPECT_EQ(finished, std::vector<S>{S::Complete});
}

TEST_F(RequestOperatorTest, TheEachEntityCallbackOfAGroupCountsAcrossItsMembers)
{
    // One callback for the whole group: what it keeps (how many members are done) is one count.
    auto assets = MakeAssets(3, "http://host/each");
    std::vector<int> done;
    std::vector<S> finished;
    // The count lives inside the mutable lambda, so it shows whether the members share one
    // callback object. With a copy for each member, every copy would start from 0 and done would
    // read 1, 1, 1 instead of 1, 2, 3.
    op->ScheduleMany(
        std::vector<std::shared_ptr<Entity>>(assets.begin(), assets.end()),
        [&done, count = 0](S, const std::shared_ptr<Entity>&) mutable { done.push_back(++count); }, 1,
        [&](S s) { finished.push_back(s); }, true);
    Frames(6);
    EXPECT_EQ(done, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(finished, std::vector<S>{S::Complete});
}

TEST_F(RequestOperatorTest, StopAllOnFailCancelsTheOthersAndFinishesOnce)
{
    // A limit of 0 still lets one asset run, since a start is allowed at a count of 0. So b and c
    // are still queued when a fails, and they can be cancelled without a request having been sent.
    op->maxSimultaneousAssetsInProgress = 0;  // one asset at a time
    auto a = MakeAsset("http://host/s1");
    auto b = MakeAsset("http://host/s2");
    auto c = MakeAsset("http://host/s3");
    transport->Script("http://host/s1", {Http(500)});
    std::vector<S> finished;
    Recorder each;
    op->ScheduleMany(std::vector<std::shared_ptr<Entity>>{a, b, c}, each.Handler(), 1,
                     [&](S s) { finished.push_back(s); }, true);
    Frames(3);
    EXPECT_EQ(a->EntityStatus, S::FailedNetwork);
    EXPECT_EQ(b->EntityStatus, S::Cancelled);
    EXPECT_EQ(c->EntityStatus, S::Cancelled);
    EXPECT_EQ(finished, std::vector<S>{S::FailedNetwork});
    // The handler for single entities hears every member, also those that never started: one
    // failure and two cancellations. The group's finish handler is called once, with the status of
    // the failure and not with Cancelled.
    EXPECT_EQ(each.statuses.size(), 3u);
    EXPECT_EQ(transport->sent.size(), 1u);
    EXPECT_EQ(op->TierCount(1), 0u);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(RequestOperatorTest, AMemberStoppedByAnEarlierStartOfTheSameFrameIsNotStarted)
{
    // All three start in one frame; the first fails in its first step (it cannot be loaded), and
    // its group stops the other two before the frame reaches them.
    struct Case
    {
        const char* name;
        bool rescheduleSecond;  // a listener of the failure queues the second member again
    };
    const Case cases[] = {{"stopped", false}, {"stopped and queued again", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both cases use the same transport, and the counts below are for one case, so the record
        // of sent requests starts empty each time.
        transport->sent.clear();
        auto invalid = MakeAsset("http://host/invalid");
        // An asset marked invalid fails with FailedData in its first step and sends no request.
        // The failure thus arrives while the start pass of this frame is still going on, with b
        // and d next in line.
        invalid->MarkedInvalid = true;
        auto b = MakeAsset("http://host/b");
        auto d = MakeAsset("http://host/d");
        transport->Script("http://host/b", {Ok("x", 2)});
        std::vector<S> finished;
        Recorder again;
        op->ScheduleMany(
            std::vector<std::shared_ptr<Entity>>{invalid, b, d}, nullptr, 1,
            [&](S s)
            {
                finished.push_back(s);
                // This runs inside the same start pass. By now b has been cancelled by its group,
                // so scheduling it makes a new load; "again" later hears only Complete and nothing
                // of the earlier cancellation.
                if (c.rescheduleSecond)
                    op->ScheduleSingle(b, again.Handler(), 1);
            },
            true);
        Frame();
        EXPECT_EQ(finished, std::vector<S>{S::FailedData});
        EXPECT_EQ(d->EntityStatus, S::Cancelled);
        // Without rescheduling, the stop is final. The four further frames make sure that b is not
        // started late from an entry which the start pass had picked up before the stop.
        if (!c.rescheduleSecond)
        {
            EXPECT_EQ(b->EntityStatus, S::Cancelled);
            EXPECT_EQ(transport->sent.size(), 0u);
            EXPECT_EQ(op->CurrentAssetDownloads(), 0);
            Frames(4);
            EXPECT_EQ(b->EntityStatus, S::Cancelled);
            EXPECT_EQ(transport->sent.size(), 0u);
        }
        else
        {
            // The new load starts in a frame of its own and counts as a running download.
            Frame();
            EXPECT_EQ(transport->SentTo("http://host/b"), 1);
            EXPECT_EQ(op->CurrentAssetDownloads(), 1);
            Frames(4);
            EXPECT_EQ(b->EntityStatus, S::Complete);
            EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
            // Still one request for b: the start that was dropped and the new schedule must not
            // both send one.
            EXPECT_EQ(transport->SentTo("http://host/b"), 1);
        }
        EXPECT_EQ(transport->SentTo("http://host/d"), 0);
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        EXPECT_EQ(op->TierCount(1), 0u);
    }
}

TEST_F(RequestOperatorTest, AGroupCountsTheReportItGetsWhenAnEarlierListenerChangedTheEntity)
{
    // One asset in two groups: the first group's finish callback releases it (a draft done
    // with its inputs) or schedules it again (a caller that retries). The second group hears
    // the same report and finishes with what it says.
    struct Case
    {
        const char* name;
        Answer answer;
        bool reschedule;
        S second;
    };
    const Case cases[] = {
        {"released after it loaded", Ok("x"), false, S::Complete},
        {"scheduled again after it failed", Http(500), true, S::FailedNetwork},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The loop variable is a reference into the array, so its distance from the start is the
        // case's index and the URLs are "shared-0" and "shared-1". With a copy the subtraction
        // would be meaningless.
        const std::string url = "http://host/shared-" + std::to_string(&c - cases);
        auto shared = MakeAsset(url);
        transport->Script(url, {c.answer});
        std::vector<S> first, second;
        op->ScheduleMany(
            std::vector<std::shared_ptr<Entity>>{shared}, nullptr, 1,
            [&](S s)
            {
                first.push_back(s);
                // Either branch changes the entity's status before the second group gets its turn:
                // to a scheduled state, or back from complete through the unload. The second group
                // therefore has to count the status passed to it; reading the entity would show
                // something else.
                if (c.reschedule)
                    op->ScheduleSingle(shared, nullptr, 1);
                else
                    shared->UnloadResources();
            },
            false);
        op->ScheduleMany(
            std::vector<std::shared_ptr<Entity>>{shared}, nullptr, 1, [&](S s) { second.push_back(s); },
            false);
        Frames(4);
        // The reschedule passes no handler, and the first group has already had its report, so a
        // second load must not call that group's finish handler again.
        EXPECT_EQ(first.size(), 1u);
        EXPECT_EQ(second, std::vector<S>{c.second});
        // The finish handlers refer to vectors that end with this iteration, and the rescheduling
        // case may leave a load behind, so what is still queued or running is stopped here.
        op->StopDownloads();
    }
}

TEST_F(RequestOperatorTest, EmptyAndMissingGroups)
{
    std::vector<S> finished;
    auto record = [&](S s) { finished.push_back(s); };
    // All three calls finish without a frame. An empty group and a group of null slots have
    // nothing to wait for and count as Complete; an absent array is an error, reported as
    // FailedData with one log entry.
    op->ScheduleMany(std::vector<std::shared_ptr<Entity>>{}, nullptr, 1, record, false);
    op->ScheduleMany(std::vector<std::shared_ptr<Entity>>{nullptr, nullptr}, nullptr, 1, record, false);
    op->ScheduleMany(std::nullopt, nullptr, 1, record, false);
    EXPECT_EQ(finished, (std::vector<S>{S::Complete, S::Complete, S::FailedData}));
    EXPECT_EQ(logs.Count("Entity array is null"), 1);
}

TEST_F(RequestOperatorTest, LowerTierWaitsWhileTheUpperTierHoldsAQueuedAsset)
{
    // With a single slot the order in which the tiers are served decides who runs. Each upper
    // asset takes three frames from start to report, and its successor starts in the frame after
    // that: top1 in frame 1, top2 in frame 4, low in frame 7.
    op->maxSimultaneousAssetsInProgress = 0;
    auto top1 = MakeAsset("http://host/t1a");
    auto top2 = MakeAsset("http://host/t1b");
    auto low = MakeAsset("http://host/t2");
    transport->Script("http://host/t1a", {Ok("x", 2)});
    transport->Script("http://host/t1b", {Ok("x", 2)});
    op->ScheduleSingle(top1, nullptr, 1);
    op->ScheduleSingle(top2, nullptr, 1);
    op->ScheduleSingle(low, nullptr, 2);
    Frame();
    EXPECT_EQ(low->EntityStatus, S::Scheduled);
    Frames(2);  // frame 3: top1 reports
    EXPECT_TRUE(top1->IsComplete());
    EXPECT_EQ(top2->EntityStatus, S::Scheduled);
    Frame();  // frame 4: top2 takes the free slot; tier 2 still waits
    EXPECT_EQ(top2->EntityStatus, S::Progress);
    EXPECT_EQ(low->EntityStatus, S::Scheduled);
    Frames(2);  // frame 6: top2 reports
    EXPECT_TRUE(top2->IsComplete());
    EXPECT_EQ(low->EntityStatus, S::Scheduled);
    Frame();
    EXPECT_EQ(low->EntityStatus, S::Progress);
}

TEST_F(RequestOperatorTest, NormalizedProgress)
{
    auto done = MakeAsset("http://host/n1");
    done->EntityStatus = S::Complete;
    auto half = MakeAsset("http://host/n2");
    transport->Script("http://host/n2", {Ok("x", 100)});
    op->ScheduleSingle(half, nullptr, 1);
    Frame();
    // The request object exists only after the frame that started the asset, so the cast has to
    // come after Frame(). Setting progress by hand gives an exact half: (1 + 0.5) / 2 = 0.75.
    static_cast<ScriptedRequest*>(half->WebRequest.get())->progress = 0.5f;
    std::vector<std::shared_ptr<Entity>> set{done, half};
    EXPECT_FLOAT_EQ(RequestOperator::GetNormalizedEntityProgress(&set), 0.75f);

    auto optionalLoading = MakeAsset("http://host/n3");
    optionalLoading->Optional = true;
    set.push_back(optionalLoading);
    // An optional entity that is not complete is left out of both the sum and the count, so the
    // result stays 1.5 / 2. The null slot added next does enter the count: 1.5 / 3 = 0.5.
    EXPECT_FLOAT_EQ(RequestOperator::GetNormalizedEntityProgress(&set), 0.75f);
    set.push_back(nullptr);  // an empty slot counts and adds nothing
    EXPECT_FLOAT_EQ(RequestOperator::GetNormalizedEntityProgress(&set), 0.5f);
    // A missing set and an empty set both give 0, so the division by the number of entities is
    // never reached with a count of zero.
    EXPECT_EQ(RequestOperator::GetNormalizedEntityProgress(nullptr), 0.0f);
    std::vector<std::shared_ptr<Entity>> empty;
    EXPECT_EQ(RequestOperator::GetNormalizedEntityProgress(&empty), 0.0f);
}

TEST_F(RequestOperatorTest, AssetLocks)
{
    // Releasing an id that was never locked leaves its count at 0. It must not go to -1, or the
    // next real lock would be cancelled out.
    op->DecAssetLock("never");
    EXPECT_EQ(op->GetAssetLock("never"), 0);
    op->IncAssetLock("id");
    op->IncAssetLock("id");
    EXPECT_EQ(op->GetAssetLock("id"), 2);
    op->DecAssetLock("id");
    EXPECT_EQ(op->GetAssetLock("id"), 1);
    op->IncAssetLock("");
    EXPECT_EQ(op->GetAssetLock(""), 0);
}

TEST_F(RequestOperatorTest, StopDownloadsCancelsQueuedAndRunningAssetsOfTheGivenTiers)
{
    auto running = MakeAsset("http://host/r");
    auto queued = MakeAsset("http://host/q");
    auto other = MakeAsset("http://host/o");
    transport->Script("http://host/r", {Ok("x", 100)});
    transport->Script("http://host/o", {Ok("x", 100)});
    Recorder r1, r2, r3;
    op->ScheduleSingle(running, r1.Handler(), 1);
    Frame();
    op->ScheduleSingle(queued, r2.Handler(), 1);
    op->ScheduleSingle(other, r3.Handler(), 3);
    // Tier 7 does not exist and is skipped without harming the stop of tier 1. The handlers of the
    // running and the queued asset are called within this call, while tier 3 is left alone.
    op->StopDownloads({1, 7});
    EXPECT_EQ(r1.statuses, std::vector<S>{S::Cancelled});
    EXPECT_EQ(r2.statuses, std::vector<S>{S::Cancelled});
    EXPECT_TRUE(r3.statuses.empty());
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    // The stop has reported and given the slot back, but the request is still attached: letting go
    // of it is left to the asset's own routine, which next runs in the following frame.
    auto* request = static_cast<ScriptedRequest*>(running->WebRequest.get());
    ASSERT_NE(request, nullptr);
    Frame();  // the running routine notices, aborts and ends silently
    EXPECT_EQ(running->WebRequest, nullptr);
    EXPECT_EQ(r1.statuses.size(), 1u);
    EXPECT_EQ(other->EntityStatus, S::Progress);
    // Without an argument the stop covers the asset in tier 3 as well.
    op->StopDownloads();
    EXPECT_EQ(r3.statuses, std::vector<S>{S::Cancelled});
}

// Requesters that joined one load each hear its end, also when one of them fails on it (whether
// the load came through or not): a requester left out would wait for the asset for good.
TEST_F(RequestOperatorTest, EveryRequesterOfALoadHearsItsEndWhenAnEarlierOneThrows)
{
    for (const bool succeeds : {false, true})
    {
        SCOPED_TRACE(succeeds ? "loaded" : "failed");
        const std::string url = succeeds ? "http://host/shared-ok" : "http://host/shared-fail";
        auto asset = MakeAsset(url);
        transport->Script(url, {succeeds ? Ok("x", 1) : Http(403, 1)});
        int failingHeard = 0;
        EntityResultHandler failing = [&](S, const std::shared_ptr<Entity>&)
        {
            ++failingHeard;
            throw std::runtime_error("requester callback");
        };
        Recorder later;
        // Order matters: the throwing handler is registered first, so the second one is heard only
        // if the operator contains the exception and goes on with the list. The exception must not
        // leave Frames() either, as that would fail the test.
        op->ScheduleSingle(asset, failing, 1);
        op->ScheduleSingle(asset, later.Handler(), 1);
        Frames(4);
        EXPECT_EQ(failingHeard, 1);
        ASSERT_EQ(later.statuses.size(), 1u);
        EXPECT_EQ(later.statuses[0] == S::Complete, succeeds);
        // The bookkeeping after the handlers has to run in spite of the exception, or the slot and
        // the tier entry would stay taken.
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        EXPECT_FALSE(op->TierContains(1, asset.get()));
    }
}

TEST_F(RequestOperatorTest, CallbackCanRescheduleAStoppedAsset)
{
    auto asset = MakeAsset("http://host/again");
    // The first send gets "x" after 100 ticks and the second gets "y" after one. Finding "y" at
    // the end proves that the second request, and not the stopped one, filled the asset.
    transport->Script("http://host/again", {Ok("x", 100), Ok("y", 1)});
    bool rescheduled = false;
    EntityResultHandler again = [&](S s, const std::shared_ptr<Entity>& e)
    {
        if (s == S::Cancelled && !rescheduled)
        {
            // The flag limits this to one new schedule, so a further cancellation would not start
            // another load.
            rescheduled = true;
            op->ScheduleSingle(e, nullptr, 1);
        }
    };
    op->ScheduleSingle(asset, again, 1);
    Frame();
    op->StopDownloads();
    // The handler ran inside StopDownloads and queued the asset again. The stop must not write
    // Cancelled over that new state or take the new entry out of the tier afterwards.
    EXPECT_EQ(asset->EntityStatus, S::Scheduled);
    EXPECT_TRUE(op->TierContains(1, asset.get()));
    Frames(3);
    EXPECT_TRUE(asset->IsComplete());
    EXPECT_EQ(asset->text, "y");
}

TEST_F(RequestOperatorTest, InstanceIsReplacedAfterDestroy)
{
    auto& first = RequestOperator::Instance();
    EXPECT_EQ(&first, op.get());
    EXPECT_FLOAT_EQ(Asset::DefaultTimeoutInterval, 40.0f);
    RequestOperator::DestroyInstance();
    EXPECT_FALSE(RequestOperator::HasInstance());
    auto& second = RequestOperator::Instance();
    EXPECT_TRUE(second.TierExists(1) && second.TierExists(3) && !second.TierExists(4));
    // The fixture's pointer still refers to the destroyed operator, so it is moved on to the
    // current one.
    op = RequestOperator::InstancePtr();
}

TEST_F(RequestOperatorTest, DestroyedFromItsOwnCallbackEndsTheFrameSafely)
{
    auto a = MakeAsset("http://host/d1");
    auto b = MakeAsset("http://host/d2");
    // The destroy happens while the operator is in the middle of a frame and b, started in the
    // same frame, is still on its books. The rest of that frame has to cope with this, as do the
    // frames that follow.
    op->ScheduleSingle(a, [](S, const std::shared_ptr<Entity>&) { RequestOperator::DestroyInstance(); }, 1);
    op->ScheduleSingle(b, nullptr, 1);
    Frames(3);
    EXPECT_TRUE(a->IsComplete());
    EXPECT_FALSE(RequestOperator::HasInstance());
    op = RequestOperator::InstancePtr();
}

TEST_F(RequestOperatorTest, AnOperatorDestroyedAndReplacedFromItsOwnCallbackStillReleasesWhatItHeld)
{
    // The listener destroys the operator and at once asks the next one for work; the old
    // operator's end must still set back what it held, or the queued asset stays "downloading"
    // for good and the next operator only adds callbacks to it.
    auto a = MakeAsset("http://host/r1");
    auto queued = MakeAsset("http://host/r2");  // tier 2: waits while tier 1 holds a
    auto fresh = MakeAsset("http://host/r3");
    Recorder rq;
    op->ScheduleSingle(
        a,
        [&](S, const std::shared_ptr<Entity>&)
        {
            RequestOperator::DestroyInstance();
            RequestOperator::Instance().ScheduleSingle(fresh, nullptr, 1);
        },
        1);
    op->ScheduleSingle(queued, rq.Handler(), 2);
    Frames(3);
    ASSERT_TRUE(a->IsComplete());
    EXPECT_EQ(queued->EntityStatus, S::Cancelled);
    // The queued asset is set back to Cancelled without a report: its handler belonged to the old
    // operator and is not called when that one ends.
    EXPECT_TRUE(rq.statuses.empty());
    // op still refers to the old operator here, which is how its emptied tier can be read after
    // the replacement.
    EXPECT_EQ(op->TierCount(2), 0u);

    op = RequestOperator::InstancePtr();
    // This operator was created inside the callback, so the test has to give it the transport's
    // clock itself.
    op->SetClock([this] { return transport->now; });
    Recorder again;
    op->ScheduleSingle(queued, again.Handler(), 1);
    Frames(4);
    EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
    EXPECT_TRUE(fresh->IsComplete());
    // One request in total: the old operator never got to tier 2, and the new one loads the asset
    // afresh instead of joining a load that no longer exists.
    EXPECT_EQ(transport->SentTo("http://host/r2"), 1);
}

TEST_F(RequestOperatorTest, WorkPerFrameDoesNotDependOnTheQueueLength)
{
    // 2000 queued assets: a frame starts at most limit + 1 of them and
    // leaves the others untouched in their tier.
    auto assets = MakeAssets(2000, "http://host/bulk");
    for (auto& a : assets)
        op->ScheduleSingle(a, nullptr, 1);
    Frame();
    EXPECT_EQ(transport->sent.size(), 6u);
    // Running assets remain in their tier until they report, so the six started ones still count
    // and the tier holds all 2000.
    EXPECT_EQ(op->TierCount(1), 2000u);
    Frames(2);
    // The first six report in one of these two frames and the next six start in the other, which
    // gives 12.
    EXPECT_EQ(transport->sent.size(), 12u);
}

TEST_F(RequestOperatorTest, DelayUnloadWaitsOneFrameAndPrintTiersListsTheQueue)
{
    auto texture = MakeAsset("http://host/tex");
    texture->EntityStatus = S::Complete;
    op->DelayUnload(texture);
    // The unload is only noted at first; the asset keeps its resources until the next frame has
    // run.
    EXPECT_EQ(texture->unloads, 0);
    Frame();
    EXPECT_EQ(texture->unloads, 1);

    auto queued = MakeAsset("http://host/queued");
    op->ScheduleSingle(queued, nullptr, 2);
    // No frame has run since the asset was scheduled, so it is listed as Scheduled and the running
    // count is 0.
    op->PrintTiers();
    EXPECT_EQ(logs.Count("<< PRINTING OPERATOR TIERS >>"), 1);
    EXPECT_EQ(logs.Count("Current progress downloads -> 0"), 1);
    EXPECT_EQ(logs.Count("Tier 2 asset -> VEXO.ModelSDK.Asset Status -> Scheduled"), 1);
}

// A real-time wait counts the engine's clock source: the virtual clock of a
// test, the system's clock in the real-time driver.
TEST_F(RequestOperatorTest, RealtimeWaitsFollowTheEnginesClockSource)
{
    Engine::PlayerLoop::Reset(true);
    bool done = false;
    // The flag is handed over as a parameter because a coroutine copies its parameters into its
    // own frame, whereas captures stay in the lambda object and are gone when that is gone.
    auto routine = [](bool* flag) -> Engine::Routine
    {
        co_yield Engine::WaitForSecondsRealtime{30.0f};
        *flag = true;
    };
    op->StartRoutine(routine(&done));
    auto& loop = Engine::PlayerLoop::Instance();
    loop.Tick(10.0f);
    op->Update();
    loop.Tick(10.0f);
    op->Update();
    EXPECT_FALSE(done);
    // The clock now stands 30.5 s after StartRoutine, past the 30 s wait; at 20 s it was still
    // short. The wait counts from StartRoutine: counted from the first Update, at 10 s, it would
    // end only at 40 s. The extra half second keeps the result independent of an exact comparison
    // at 30.
    loop.Tick(10.5f);
    op->Update();
    EXPECT_TRUE(done);
}

}  // namespace
}  // namespace PipelineTest
