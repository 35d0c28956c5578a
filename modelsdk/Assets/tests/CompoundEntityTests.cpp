#include <algorithm>
#include <functional>

#include "PipelineTestSupport.h"
#include "modelsdk/Assets/RequestOperatorAsync.h"
#include "modelsdk/Assets/TextAssets.h"

namespace PipelineTest
{
namespace
{
using S = EntityStatus;

// A draft whose recipe names the given data entities.
class TestDraft : public CompoundEntity
{
public:
    explicit TestDraft(bool interruptOnFail = true) : CompoundEntity(nullptr, interruptOnFail) {}

    float Progress() override { return IsComplete() ? 1.0f : 0.0f; }
    std::string TypeName() const override { return "Test.TestDraft"; }

    std::optional<EntityArray> base = EntityArray{};
    std::optional<EntityArray> data = EntityArray{};
    int populateBase = 0;
    int readRecipe = 0;
    int populateData = 0;
    int completed = 0;
    std::vector<S> statusAtReadRecipe;
    // The stage that throws: "base", "recipe", "data" or "complete".
    std::string throwIn;
    // Runs at the start of every stage, with the stage's name.
    std::function<void(const std::string&)> atStage;

    void SetData(EntityArray d) { dataEntities = std::move(d); }
    void SetBase(EntityArray b) { baseEntities = std::move(b); }

protected:
    void PopulateBaseEntities() override
    {
        ++populateBase;
        ThrowIf("base");
        baseEntities = base;
    }
    void ReadRecipe() override
    {
        ++readRecipe;
        statusAtReadRecipe.push_back(EntityStatus);
        ThrowIf("recipe");
    }
    void PopulateDataEntities() override
    {
        ++populateData;
        ThrowIf("data");
        dataEntities = data;
    }
    void OnComplete() override
    {
        ++completed;
        ThrowIf("complete");
    }

private:
    void ThrowIf(const char* stage) const
    {
        if (atStage)
            atStage(stage);
        if (throwIn == stage)
            throw std::runtime_error(std::string("bad content in ") + stage);
    }
};

class CompoundEntityTest : public PipelineFixture
{
};

TEST_F(CompoundEntityTest, EmptyDraftCompletesInTheFrameItStarts)
{
    auto draft = std::make_shared<TestDraft>();
    Recorder r;
    op->ScheduleSingle(draft, r.Handler(), 1);
    EXPECT_EQ(static_cast<int>(draft->EntityStatus), 3);  // Init + Scheduled
    Frame();
    EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(draft->completed, 1);
    EXPECT_EQ(op->TierCount(1), 0u);
}

TEST_F(CompoundEntityTest, StagesAndStatusesOfATwoPhaseLoad)
{
    auto recipe = MakeAsset("http://host/recipe");
    auto geometry = MakeAsset("http://host/geo");
    transport->Script("http://host/recipe", {Ok("r", 2)});
    transport->Script("http://host/geo", {Ok("g", 2)});
    auto draft = std::make_shared<TestDraft>();
    draft->base = CompoundEntity::EntityArray{recipe};
    draft->data = CompoundEntity::EntityArray{geometry};
    Recorder r;
    op->ScheduleSingle(draft, r.Handler(), 2);
    Frame();  // the draft starts and schedules its recipe in its own tier
    EXPECT_EQ(static_cast<int>(draft->EntityStatus), 5);  // Init + Progress
    EXPECT_EQ(recipe->Priority, 2);
    EXPECT_EQ(recipe->EntityStatus, S::Scheduled);
    Frame();  // the recipe starts
    EXPECT_EQ(recipe->EntityStatus, S::Progress);
    Frames(2);  // the recipe reports; the data phase begins
    EXPECT_TRUE(recipe->IsComplete());
    EXPECT_EQ(draft->statusAtReadRecipe, std::vector<S>{S::Partial});
    EXPECT_EQ(static_cast<int>(draft->EntityStatus), 12);  // Partial + Progress
    Frames(4);
    EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
    EXPECT_TRUE(draft->IsComplete());
    EXPECT_EQ(draft->completed, 1);
    EXPECT_EQ(op->TierCount(2), 0u);
}

TEST_F(CompoundEntityTest, EntitiesLeftInADestroyedOperatorLoadOnTheNextOne)
{
    auto recipe = MakeAsset("http://host/recipe");
    auto geometry = MakeAsset("http://host/geo");
    auto queued = MakeAsset("http://host/queued");
    transport->Script("http://host/recipe", {Ok("r", 50)});
    auto draft = std::make_shared<TestDraft>();
    draft->base = CompoundEntity::EntityArray{recipe};
    draft->data = CompoundEntity::EntityArray{geometry};
    op->ScheduleSingle(draft, nullptr, 1);
    op->ScheduleSingle(queued, nullptr, 2);  // waits while tier 1 holds the recipe
    Frames(2);
    ASSERT_EQ(recipe->EntityStatus, S::Progress);
    ASSERT_EQ(queued->EntityStatus, S::Scheduled);
    const auto* abandoned = static_cast<ScriptedRequest*>(recipe->WebRequest.get());

    // The operator goes (its scene object is destroyed) while they load; a new one serves
    // the next requests for the same entities. The recipe's request is aborted and released
    // (only compared, never read: it is freed).
    RequestOperator::DestroyInstance();
    EXPECT_EQ(recipe->WebRequest, nullptr);
    EXPECT_EQ(std::count(transport->_live.begin(), transport->_live.end(), abandoned), 0);
    op = RequestOperator::InstancePtr();
    op->SetClock([this] { return transport->now; });
    Recorder r;
    Recorder rq;
    op->ScheduleSingle(draft, r.Handler(), 1);
    op->ScheduleSingle(queued, rq.Handler(), 1);
    Frames(10);
    EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(rq.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(draft->populateBase, 2);
    EXPECT_EQ(op->TierCount(1), 0u);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(CompoundEntityTest, DataFailureKeepsPartialAndResumesOnlyTheDataPhase)
{
    auto recipe = MakeAsset("http://host/recipe");
    auto geometry = MakeAsset("http://host/geo");
    transport->Script("http://host/geo", {Http(500), Ok("g")});
    auto draft = std::make_shared<TestDraft>();
    draft->base = CompoundEntity::EntityArray{recipe};
    draft->data = CompoundEntity::EntityArray{geometry};
    Recorder r;
    op->ScheduleSingle(draft, r.Handler(), 1);
    Frames(8);
    ASSERT_EQ(r.statuses.size(), 1u);
    EXPECT_EQ(static_cast<int>(r.statuses[0]), 24);  // Partial + FailedNetwork
    EXPECT_TRUE(draft->IsPartial());
    EXPECT_TRUE(draft->IsFailed());

    Recorder again;
    op->ScheduleSingle(draft, again.Handler(), 1);
    EXPECT_TRUE(draft->IsPartial() && draft->IsScheduled());
    Frames(6);
    EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(draft->populateBase, 1);
    EXPECT_EQ(draft->readRecipe, 1);
}

TEST_F(CompoundEntityTest, AFailedMemberDraftLendsItsFailureButNotItsPhase)
{
    // A member draft reports its own phase with its failure (Init + FailedNetwork when its
    // recipe failed). The parent keeps its own phase: a member draft failing in the base phase
    // of the parent leaves the parent at Init, one failing in its data phase at Partial, and
    // the next attempt resumes the phase that failed.
    struct Case
    {
        const char* name;
        bool memberInData;
        bool memberFailsInData;
        S parent;
    };
    const Case cases[] = {
        {"member recipe fails, parent data phase", true, false, S::Partial | S::FailedNetwork},
        {"member data fails, parent data phase", true, true, S::Partial | S::FailedNetwork},
        {"member data fails, parent base phase", false, true, S::Init | S::FailedNetwork},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string tag = std::to_string(&c - cases);
        auto parentRecipe = MakeAsset("http://host/parent-recipe-" + tag);
        auto memberRecipe = MakeAsset("http://host/member-recipe-" + tag);
        auto memberData = MakeAsset("http://host/member-data-" + tag);
        transport->Script(
            c.memberFailsInData ? "http://host/member-data-" + tag : "http://host/member-recipe-" + tag,
            {Http(500), Ok("x")});
        auto member = std::make_shared<TestDraft>();
        member->base = CompoundEntity::EntityArray{memberRecipe};
        member->data = CompoundEntity::EntityArray{memberData};
        auto parent = std::make_shared<TestDraft>();
        parent->base =
            c.memberInData ? CompoundEntity::EntityArray{parentRecipe} : CompoundEntity::EntityArray{member};
        parent->data = c.memberInData ? CompoundEntity::EntityArray{member} : CompoundEntity::EntityArray{};

        Recorder r;
        op->ScheduleSingle(parent, r.Handler(), 1);
        Frames(12);
        ASSERT_EQ(r.statuses.size(), 1u);
        EXPECT_EQ(r.statuses[0], c.parent);
        EXPECT_EQ(parent->EntityStatus, c.parent);

        Recorder again;
        op->ScheduleSingle(parent, again.Handler(), 1);
        Frames(12);
        EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
        EXPECT_EQ(parent->populateBase, c.memberInData ? 1 : 2);
        EXPECT_EQ(parent->readRecipe, 1);
        EXPECT_EQ(parent->populateData, 1);
        EXPECT_EQ(op->TierCount(1), 0u);
    }
}

TEST_F(CompoundEntityTest, MissingArrayFailsThePhaseWithFailedData)
{
    auto draft = std::make_shared<TestDraft>();
    draft->base = std::nullopt;
    Recorder r;
    op->ScheduleSingle(draft, r.Handler(), 1);
    Frame();
    ASSERT_EQ(r.statuses.size(), 1u);
    EXPECT_EQ(r.statuses[0], S::Init | S::FailedData);
}

TEST_F(CompoundEntityTest, AStageThatThrowsFailsTheDraftWithFailedDataAndEndsTheLoad)
{
    struct Case
    {
        const char* stage;
        S status;
    };
    // A recipe that could not be read is read again on the next attempt; a failed completion
    // keeps the data phase done.
    const Case cases[] = {{"base", S::Init | S::FailedData},
                          {"recipe", S::Init | S::FailedData},
                          {"data", S::Init | S::FailedData},
                          {"complete", S::Partial | S::FailedData}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stage);
        auto recipe = MakeAsset(std::string("http://host/recipe-") + c.stage);
        auto draft = std::make_shared<TestDraft>();
        draft->base = CompoundEntity::EntityArray{recipe};
        draft->throwIn = c.stage;
        logs.Clear();
        auto load = RequestOperatorAsync::LoadEntity(draft);
        Frames(8);
        ASSERT_TRUE(load.IsCompleted()) << "the load did not end";
        EXPECT_THROW(load.Result(), RequestOperatorException);
        EXPECT_EQ(draft->EntityStatus, c.status);
        EXPECT_EQ(op->TierCount(1), 0u);
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        EXPECT_EQ(logs.Messages(VEXO::ModelSDK::Logging::LogLevel::Error).size(), 1u);

        draft->throwIn.clear();
        Recorder again;
        op->ScheduleSingle(draft, again.Handler(), 1);
        Frames(8);
        EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
    }
}

TEST_F(CompoundEntityTest, NothingStartsOnAnOperatorDestroyedByAnEarlierStartOfTheFrame)
{
    // The invalid asset starts first and fails in its first step; its listener destroys the
    // operator (its scene object goes). The asset and the draft collected after it are left to
    // the operator's end instead of starting on it: the draft would queue its recipe on the next
    // operator while the old one marks it stopped.
    auto invalid = MakeAsset("http://host/invalid");
    invalid->MarkedInvalid = true;
    auto later = MakeAsset("http://host/later");
    auto recipe = MakeAsset("http://host/recipe");
    auto draft = std::make_shared<TestDraft>();
    draft->base = CompoundEntity::EntityArray{recipe};
    Recorder r;
    op->ScheduleSingle(
        invalid, [](S, const std::shared_ptr<Entity>&) { RequestOperator::DestroyInstance(); }, 1);
    op->ScheduleSingle(later, nullptr, 1);
    op->ScheduleSingle(draft, r.Handler(), 1);
    Frame();
    EXPECT_FALSE(RequestOperator::HasInstance());
    EXPECT_EQ(draft->populateBase, 0);
    EXPECT_EQ(draft->EntityStatus, S::Init | S::Cancelled);
    EXPECT_EQ(later->EntityStatus, S::Cancelled);
    EXPECT_EQ(recipe->EntityStatus, S::Init);
    EXPECT_EQ(transport->sent.size(), 0u);
    EXPECT_TRUE(r.statuses.empty());

    // The next operator loads the draft once.
    op = RequestOperator::InstancePtr();
    op->SetClock([this] { return transport->now; });
    Recorder again;
    op->ScheduleSingle(draft, again.Handler(), 1);
    Frames(6);
    EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
    EXPECT_EQ(draft->populateBase, 1);
    EXPECT_EQ(transport->SentTo("http://host/recipe"), 1);
    EXPECT_EQ(op->TierCount(1), 0u);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(CompoundEntityTest, StoppingAScheduledDraftCancelsIt)
{
    auto draft = std::make_shared<TestDraft>();
    Recorder r;
    op->ScheduleSingle(draft, r.Handler(), 1);
    op->StopDownloads();
    EXPECT_EQ(r.statuses, std::vector<S>{S::Cancelled});
    EXPECT_EQ(draft->EntityStatus, S::Init | S::Cancelled);
    EXPECT_FALSE(draft->FinishedCallback.Empty());  // a handler that does nothing
    Frame();
    EXPECT_EQ(draft->populateBase, 0);
}

TEST_F(CompoundEntityTest, StopAllOnFailStopsTheChildrenOfARunningDraft)
{
    auto bad = MakeAsset("http://host/bad");
    transport->Script("http://host/bad", {Http(500, 3)});
    auto slowRecipe = MakeAsset("http://host/slow");
    transport->Script("http://host/slow", {Ok("x", 1000)});
    auto draft = std::make_shared<TestDraft>();
    draft->base = CompoundEntity::EntityArray{slowRecipe};
    std::vector<S> finished;
    op->ScheduleMany(std::vector<std::shared_ptr<Entity>>{bad, draft}, nullptr, 1,
                     [&](S s) { finished.push_back(s); }, true);
    Frames(6);
    EXPECT_EQ(finished, std::vector<S>{S::FailedNetwork});
    EXPECT_EQ(slowRecipe->EntityStatus, S::Cancelled);
    EXPECT_EQ(draft->EntityStatus, S::Init | S::Cancelled);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    EXPECT_EQ(op->TierCount(1), 0u);
}

TEST_F(CompoundEntityTest, ADraftStartingLaterInTheFrameIsStillQueuedForAnEarlierStart)
{
    // The invalid asset and the draft start in the same frame, the asset first; it fails in its
    // first step, and what its failure does to the draft must act on the draft as still queued.
    {
        SCOPED_TRACE("its group stops it");
        auto invalid = MakeAsset("http://host/invalid");
        invalid->MarkedInvalid = true;
        auto recipe = MakeAsset("http://host/recipe");
        transport->Script("http://host/recipe", {Ok("r", 1)});
        auto draft = std::make_shared<TestDraft>();
        draft->base = CompoundEntity::EntityArray{recipe};
        Recorder each;
        std::vector<S> finished;
        op->ScheduleMany(
            std::vector<std::shared_ptr<Entity>>{invalid, draft}, each.Handler(), 1,
            [&](S s) { finished.push_back(s); }, true);
        Frames(4);
        EXPECT_EQ(finished, std::vector<S>{S::FailedData});
        EXPECT_EQ(each.statuses, (std::vector<S>{S::FailedData, S::Cancelled}));
        EXPECT_EQ(draft->EntityStatus, S::Init | S::Cancelled);
        EXPECT_EQ(draft->populateBase, 0);
        EXPECT_EQ(transport->SentTo("http://host/recipe"), 0);
        EXPECT_EQ(op->TierCount(1), 0u);
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
    }
    {
        SCOPED_TRACE("a listener asks for it too");
        auto invalid = MakeAsset("http://host/invalid2");
        invalid->MarkedInvalid = true;
        auto draft = std::make_shared<TestDraft>();
        Recorder first, second;
        op->ScheduleSingle(
            invalid,
            [&](S, const std::shared_ptr<Entity>&) { op->ScheduleSingle(draft, second.Handler(), 1); }, 1);
        op->ScheduleSingle(draft, first.Handler(), 1);
        Frames(3);
        // One load serves both callers.
        EXPECT_EQ(first.statuses, std::vector<S>{S::Complete});
        EXPECT_EQ(second.statuses, std::vector<S>{S::Complete});
        EXPECT_EQ(draft->populateBase, 1);
        EXPECT_EQ(op->TierCount(1), 0u);
    }
}

TEST_F(CompoundEntityTest, BundleLookupAndConstituents)
{
    auto recipe = MakeAsset("http://host/recipe", "X", AssetTypeNames::Asset, true);
    auto inner = MakeAsset("http://host/inner", "X", AssetTypeNames::BrickGeometryAsset, true);
    auto plain = MakeAsset("http://host/plain", "X");
    auto nested = std::make_shared<TestDraft>();
    nested->SetData({plain, inner});
    auto top = std::make_shared<TestDraft>();
    top->SetBase({recipe});
    top->SetData({nullptr, nested, inner});

    EXPECT_EQ(top->GetBundleAssetWithID("X"), inner);  // never the base entity, never a non-bundle
    EXPECT_EQ(top->GetBundleAssetWithID("x"), nullptr);
    EXPECT_EQ(top->GetAllSubEntities().size(), 4u);

    std::unordered_set<std::shared_ptr<TestAsset>> found;
    top->CollectConstituentEntities<TestAsset>(found);
    EXPECT_EQ(found.size(), 3u);  // recipe, plain, inner (once)
    std::unordered_set<std::shared_ptr<Asset>> bundles;
    top->CollectConstituentAssets(bundles, true);
    EXPECT_EQ(bundles.size(), 2u);
}

TEST_F(CompoundEntityTest, UnloadReturnsEveryMemberToInit)
{
    auto a = MakeAsset("http://host/a");
    auto b = MakeAsset("http://host/b");
    auto draft = std::make_shared<TestDraft>();
    draft->SetBase({a});
    draft->SetData({nullptr, b});
    draft->EntityStatus = S::Complete;
    draft->UnloadResources();
    EXPECT_EQ(a->unloads, 1);
    EXPECT_EQ(b->unloads, 1);
    EXPECT_TRUE(draft->IsInit());
    EXPECT_TRUE(draft->GetDataEntities().has_value());
}

TEST_F(CompoundEntityTest, ReleasingAQueuedOrLoadingDraftStopsItFirst)
{
    op->maxSimultaneousAssetsInProgress = 0;  // one asset at a time
    // A draft released while it waits in its tier.
    auto queued = std::make_shared<TestDraft>();
    Recorder rq;
    op->ScheduleSingle(queued, rq.Handler(), 1);
    queued->UnloadResources();
    EXPECT_EQ(rq.statuses, std::vector<S>{S::Cancelled});

    // A draft released while it loads, one member downloading and a member draft still queued
    // behind the download limit.
    AssetArgs args;
    args.FullUrl = "http://host/slow";
    auto slow = std::make_shared<Assets::JsonAsset>(args);
    transport->Script("http://host/slow", {Ok("{}", 50)});
    auto inner = std::make_shared<TestDraft>();
    inner->base = CompoundEntity::EntityArray{MakeAsset("http://host/inner")};
    auto outer = std::make_shared<TestDraft>();
    outer->data = CompoundEntity::EntityArray{slow, inner};
    Recorder ro;
    op->ScheduleSingle(outer, ro.Handler(), 1);
    Frames(2);
    ASSERT_EQ(slow->EntityStatus, S::Progress);
    ASSERT_TRUE(inner->IsScheduled());
    outer->UnloadResources();
    EXPECT_EQ(ro.statuses, std::vector<S>{S::Partial | S::Cancelled});
    EXPECT_TRUE(outer->IsInit() && inner->IsInit() && slow->IsInit());
    EXPECT_EQ(op->TierCount(1), 0u);
    EXPECT_EQ(op->CurrentAssetDownloads(), 0);
}

TEST_F(CompoundEntityTest, ADraftMovedToAnotherTierFromItsOwnStageLeavesThatTierWhenItReports)
{
    // While it reads its recipe and while it completes, a loading draft is in its tier without
    // being queued or loading; moved to another tier then, it takes its place along, so that its
    // report frees it there.
    for (const std::string stage : {"recipe", "complete"})
    {
        SCOPED_TRACE(stage);
        auto recipe = MakeAsset("http://host/recipe");
        auto geometry = MakeAsset("http://host/geo");
        auto draft = std::make_shared<TestDraft>();
        draft->base = CompoundEntity::EntityArray{recipe};
        draft->data = CompoundEntity::EntityArray{geometry};
        draft->atStage = [this, stage, &draft](const std::string& now)
        {
            if (now == stage)
                op->SetPriority(draft, 2);
        };
        Recorder r;
        op->ScheduleSingle(draft, r.Handler(), 1);
        Frames(12);
        EXPECT_EQ(r.statuses, std::vector<S>{S::Complete});
        EXPECT_EQ(draft->Priority, 2);
        EXPECT_FALSE(op->TierContains(1, draft.get()));
        EXPECT_FALSE(op->TierContains(2, draft.get()));
        EXPECT_EQ(op->TierCount(1) + op->TierCount(2), 0u);
        draft->atStage = nullptr;
    }
}

TEST(EntityStatusTest, FlagTestsLookAtTheLowEightBits)
{
    auto asset = MakeAsset("http://host/x");
    asset->EntityStatus = S::MissingCacheData;
    EXPECT_FALSE(asset->IsFailed());
    EXPECT_FALSE(asset->IsDownloading());
    asset->EntityStatus = S::Partial | S::FailedNetwork;
    EXPECT_TRUE(asset->IsFailed() && asset->IsPartial() && !asset->IsComplete());
    EXPECT_EQ(ToString(S::Complete), "Complete");
    EXPECT_EQ(ToString(S::Init | S::Progress), "Init, Progress");
    EntityStatus parsed{};
    EXPECT_TRUE(TryParseEntityStatus("failednetwork", parsed));
    EXPECT_EQ(parsed, S::FailedNetwork);
    EXPECT_TRUE(TryParseEntityStatus("128", parsed));
    EXPECT_EQ(parsed, S::Complete);
    EXPECT_FALSE(TryParseEntityStatus("Bogus", parsed));
}

TEST(EntityStatusTest, ANumberTakesOneSignAtMost)
{
    struct Case
    {
        const char* text;
        bool parsed;
        S status;
    };
    for (const auto& c : {Case{"+128", true, S::Complete}, Case{"+-128", false, {}}, Case{"++128", false, {}},
                          Case{"-+128", false, {}}, Case{"+", false, {}}})
    {
        EntityStatus parsed = S::Init;
        EXPECT_EQ(TryParseEntityStatus(c.text, parsed), c.parsed) << c.text;
        if (c.parsed)
        {
            EXPECT_EQ(parsed, c.status) << c.text;
        }
    }
}

TEST(EntityResultHandlerTest, CombinesInOrderAndSkipsEmptyParts)
{
    std::string calls;
    EntityResultHandler a = [&](S, const std::shared_ptr<Entity>&) { calls += "a"; };
    EntityResultHandler b = [&](S, const std::shared_ptr<Entity>&) { calls += "b"; };
    auto combined = EntityResultHandler::Combine(EntityResultHandler::Combine(a, nullptr), b);
    EXPECT_EQ(combined.Count(), 2u);
    combined.Invoke(S::Complete, nullptr);
    EXPECT_EQ(calls, "ab");
}

// A part keeps what it holds from one invoke to the next, in the handler it was given to and in
// every handler combined from it (a count over the members of a group).
TEST(EntityResultHandlerTest, APartKeepsItsStateAcrossInvokesAndCombinedCopies)
{
    std::vector<int> counts;
    EntityResultHandler counting = [&counts, count = 0](S, const std::shared_ptr<Entity>&) mutable
    { counts.push_back(++count); };
    counting.Invoke(S::Progress, nullptr);
    counting.Invoke(S::Complete, nullptr);
    EntityResultHandler other = [](S, const std::shared_ptr<Entity>&) {};
    auto first = EntityResultHandler::Combine(counting, other);
    auto second = EntityResultHandler::Combine(counting, other);
    first.Invoke(S::Complete, nullptr);
    second.Invoke(S::Complete, nullptr);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3, 4}));

    // A part that clears the handler it was invoked from still lets the parts after it run.
    EntityResultHandler self;
    std::string calls;
    self += EntityResultHandler([&](S, const std::shared_ptr<Entity>&) { self.Clear(); });
    const std::string name = "a name longer than any short string buffer";
    self += EntityResultHandler([&calls, name](S, const std::shared_ptr<Entity>&) { calls += name; });
    self.Invoke(S::Complete, nullptr);
    EXPECT_EQ(calls, name);
    EXPECT_TRUE(self.Empty());
}

}  // namespace
}  // namespace PipelineTest

namespace PipelineTest
{
namespace
{
// A member that another user asked for first: that user's listener hears the member's end before
// the draft's phase does, and releases the draft there.
TEST_F(CompoundEntityTest, ADraftReleasedByAnEarlierListenerOfItsMemberEndsCancelledOnceAndLoadsAgain)
{
    struct Case
    {
        bool inBase;
        S reported;
    };
    for (const Case c : {Case{true, S::Init | S::Cancelled}, Case{false, S::Partial | S::Cancelled}})
    {
        SCOPED_TRACE(c.inBase ? "base phase" : "data phase");
        auto shared = MakeAsset("http://host/shared");
        transport->Script("http://host/shared", {Ok("g", 2), Ok("g", 2)});
        auto draft = std::make_shared<TestDraft>();
        (c.inBase ? draft->base : draft->data) = CompoundEntity::EntityArray{shared};
        int released = 0;
        op->ScheduleSingle(
            shared,
            [&](S, const std::shared_ptr<Entity>&)
            {
                ++released;
                draft->UnloadResources();
            },
            1);
        Recorder r;
        op->ScheduleSingle(draft, r.Handler(), 1);
        Frames(6);
        ASSERT_EQ(released, 1);
        EXPECT_EQ(r.statuses, std::vector<S>{c.reported});
        EXPECT_TRUE(draft->IsInit());
        EXPECT_TRUE(shared->IsInit());
        EXPECT_EQ(draft->readRecipe, c.inBase ? 0 : 1);
        EXPECT_EQ(draft->completed, 0);
        EXPECT_EQ(op->TierCount(1), 0u);

        // Released means not loaded: scheduled again, the draft loads its member again.
        Recorder again;
        op->ScheduleSingle(draft, again.Handler(), 1);
        Frames(6);
        EXPECT_EQ(again.statuses, std::vector<S>{S::Complete});
        EXPECT_TRUE(shared->IsComplete());
        EXPECT_EQ(draft->completed, 1);
        EXPECT_EQ(r.statuses.size(), 1u);
        EXPECT_EQ(op->TierCount(1), 0u);
        EXPECT_EQ(op->CurrentAssetDownloads(), 0);
        transport->sent.clear();
    }
}
}  // namespace
}  // namespace PipelineTest
