// Play lists: the cursor, the player, the deep and shallow builders (multi-build overview steps,
// closing steps, ignored steps), what each list keeps of the shared steps, and the marking of
// assembly steps.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/PlayLists/TimelineBuilders.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/tests/TimelineFixture.h"

namespace
{
using namespace ZORVPlatform::Directing::Timeline;
using namespace ZORVPlatform::Directing::Timeline::TimelinePlaying;
using ZORVPlatform::DataModels::BiStep;
using ZORVPlatform::DataModels::CustomBiStep;
using ZORVPlatform::DataModels::CustomViewInfo;
using ZORVPlatform::DataModels::KordlStep;
using ZORVPlatform::DataModels::MultiBuildOverviewStep;
using ZORVPlatform::DataModels::SubBuildInfo;
using ZORVPlatform::DataModels::TimelineData;
using ZORVPlatform::DataModels::ViewInfo;
using TimelineTest::ModelBuilder;

// A step with nothing but a name: no bricks, no views and no link to an instruction step. That is
// enough for the cursor and player tests, which only compare steps by pointer or by name.
std::shared_ptr<KordlStep> Named(const std::string& name)
{
    auto step = std::make_shared<KordlStep>();
    step->Name = name;
    return step;
}

// Builds a list of steps named s0, s1 and so on, without going through the builders. The indices
// are set by a separate call that works on the list's steps, so it comes after SetTimeline. A
// count of 0 gives the empty list that one of the tests needs.
std::shared_ptr<InstructionsTimeline> ListOf(int count)
{
    auto list = std::make_shared<InstructionsTimeline>(true);
    std::vector<TimelineStepPtr> steps;
    for (int i = 0; i < count; ++i)
    {
        steps.push_back(Named("s" + std::to_string(i)));
    }
    list->SetTimeline(steps);
    list->SetTimelineStepsIndices();
    return list;
}

// Turns a list into its step names in playing order, so that one comparison checks which steps are
// there, how many and in what order. Names need not be unique, so a test that cares about the kind
// of a step also casts it.
std::vector<std::string> NamesOf(const IInstructionsTimeline& list)
{
    std::vector<std::string> names;
    for (const auto& step : list.Timeline())
    {
        names.push_back(step->Name);
    }
    return names;
}

// Makes a view that shows the given bricks and has nothing else set. The callers often pass a
// temporary list, which is gone once the call returns, so the view must take what it needs from
// the pointer during construction.
std::shared_ptr<ViewInfo> ViewWith(const std::vector<ZORVPlatform::DataModels::SceneBrick*>& active)
{
    return std::make_shared<CustomViewInfo>(&active, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                            VEXO::QUIBLib::Transformation{});
}

// ---- cursor ------------------------------------------------------------------------------------

TEST(PlayListCursor, MovesAreClampedAndRememberTheCursorBefore)
{
    // One move on a three-step list: where the cursor starts, what is done, and the cursor and
    // previous cursor expected afterwards.
    struct Case
    {
        const char* name;
        int start;
        std::function<void(InstructionsTimeline&)> move;
        int cursor;
        int previous;
    };
    const std::vector<Case> cases = {
        {"SetCursor(5) on three steps", 1, [](InstructionsTimeline& l) { l.SetCursor(5); }, 2, 1},
        {"SetCursor(-3)", 2, [](InstructionsTimeline& l) { l.SetCursor(-3); }, 0, 2},
        {"Previous at the start", 0, [](InstructionsTimeline& l) { l.Previous(); }, 0, 0},
        {"Next at the end", 2, [](InstructionsTimeline& l) { l.Next(); }, 2, 2},
        {"Next", 0, [](InstructionsTimeline& l) { l.Next(); }, 1, 0},
        {"a step not in the list", 1,
         [](InstructionsTimeline& l)
         {
             auto other = Named("other");
             // The lookup is by pointer, and this step is in no list. An unknown step leaves the
             // cursor where it was instead of moving it to an end.
             l.SetCursor(other.get());
         },
         1, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto list = ListOf(3);
        list->SetCursor(c.start);
        list->SetCursor(c.start);  // the previous cursor equals the start
        c.move(*list);
        EXPECT_EQ(list->Cursor(), c.cursor);
        EXPECT_EQ(list->PreviousCursor(), c.previous);
        // The current step is read through the clamped cursor, so after SetCursor(5) it is the
        // step at index 2.
        EXPECT_EQ(list->GetCurrentStep(), list->Timeline()[static_cast<std::size_t>(c.cursor)]);
        // A list counts as finished as soon as its last step is the current one, not only after a
        // further Next.
        EXPECT_EQ(list->IsFinished(), c.cursor == 2);
    }
}

TEST(PlayListCursor, FreshListsAndEmptyLists)
{
    auto list = ListOf(3);
    EXPECT_EQ(list->Cursor(), 0);
    // Before the first move the previous step is the first step itself, not null, so a reader of
    // it needs no special case on a fresh list.
    EXPECT_EQ(list->GetPreviousStep(), list->Timeline()[0]);
    list->SetCursor(list->Timeline()[2].get());
    EXPECT_EQ(list->Cursor(), 2);

    // An empty list keeps its cursor at 0 and has no current step (a step view reports the
    // load failure instead of reading position -1).
    auto empty = ListOf(0);
    // The three values are the only valid-looking position, one past the end and one before the
    // start. With no steps to clamp to, each must end at 0 and yield null instead of an element
    // access.
    for (int value : {0, 3, -1})
    {
        empty->SetCursor(value);
        EXPECT_EQ(empty->Cursor(), 0);
        EXPECT_EQ(empty->GetCurrentStep(), nullptr);
        EXPECT_EQ(empty->GetPreviousStep(), nullptr);
    }
    empty->Next();
    empty->Previous();
    EXPECT_EQ(empty->Cursor(), 0);
    // An empty list has no step left to play, so it reports that it is finished.
    EXPECT_TRUE(empty->IsFinished());
}

// The handler notes the name of the step it is given together with the cursor at that moment. The
// moves go 0, 1, 3, 2, and each entry shows the old position, so "s3@3" proves that the handler
// ran before the cursor moved back to 2.
TEST(PlayListPlayer, ReportsTheStepBeingLeftBeforeEachMove)
{
    auto list = ListOf(4);
    TimelinePlayer player(list);
    std::vector<std::string> left;
    player.SetBeforeStepChange([&](const TimelineStepPtr& step) { left.push_back(step->Name + "@" + std::to_string(list->Cursor())); });
    player.OnNextStep();
    player.OnStepRequest(3);
    player.OnPreviousStep();
    EXPECT_EQ(left, (std::vector<std::string>{"s0@0", "s1@1", "s3@3"}));
    EXPECT_EQ(list->Cursor(), 2);
    EXPECT_EQ(list->PreviousCursor(), 3);
}

TEST(PlayListPlayer, AHandlerKeepsWhatItHoldsFromOneMoveToTheNext)
{
    // A handler with state of its own (a count, a "once" flag) keeps it across moves.
    auto list = ListOf(4);
    TimelinePlayer player(list);
    std::vector<int> counts;
    int onceCalls = 0;
    // The counter lives in the lambda itself. If the player called a fresh copy of the handler for
    // each move, the count would start again each time and the result would be 1, 1, 1 instead of
    // 1, 2, 3.
    player.SetBeforeStepChange([&counts, count = 0](const TimelineStepPtr&) mutable
                               { counts.push_back(++count); });
    player.OnNextStep();
    player.OnNextStep();
    player.OnPreviousStep();
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    // Setting a second handler replaces the first, and its flag starts out unset. Two moves
    // follow, but the flag lets only the first of them count.
    player.SetBeforeStepChange(
        [&onceCalls, fired = false](const TimelineStepPtr&) mutable
        {
            if (!fired)
            {
                fired = true;
                ++onceCalls;
            }
        });
    player.OnNextStep();
    player.OnStepRequest(0);
    EXPECT_EQ(onceCalls, 1);
    // The getter tells whether a handler is set, and setting null clears it.
    EXPECT_TRUE(player.BeforeStepChange());
    player.SetBeforeStepChange(nullptr);
    EXPECT_FALSE(player.BeforeStepChange());
}

// A step view's handler may unsubscribe itself or replace the player (a new path opened from
// the step being left): the running handler stays whole, and the move still reaches the list.
TEST(PlayListPlayer, AHandlerMayUnsubscribeOrReplaceItsPlayer)
{
    // Reports its own destruction through a flag that lives outside it. Captured by a handler, it
    // shows when the handler's captures are destroyed.
    struct Watched
    {
        explicit Watched(bool* flag) : destroyed(flag) {}
        ~Watched() { *destroyed = true; }
        bool* destroyed;
    };
    // Static, so the handler can read the flag and write its result without a capture. The check
    // after the act thus stays valid even if the closure were destroyed while it runs.
    static bool handlerDestroyed;
    static bool handlerWholeAfterUnsubscribing;
    static std::unique_ptr<TimelinePlayer> player;
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"unsubscribes itself", [] { player->SetBeforeStepChange(nullptr); }},
        {"replaces its player", [] { player.reset(); }},
    };
    for (const auto& [name, act] : cases)
    {
        SCOPED_TRACE(name);
        auto list = ListOf(3);
        handlerDestroyed = false;
        handlerWholeAfterUnsubscribing = false;
        player = std::make_unique<TimelinePlayer>(list);
        auto watched = std::make_shared<Watched>(&handlerDestroyed);
        player->SetBeforeStepChange(
            [watched, act = act](const TimelineStepPtr&)
            {
                // Clears or destroys the owner of the handler that is running at this very moment.
                // The player must therefore keep the handler alive by itself for the length of the
                // call.
                act();
                handlerWholeAfterUnsubscribing = !handlerDestroyed;
            });
        // Gives up the test's own reference, so that the captures of the handler are the last
        // owners. From here on the flag turns true exactly when the handler is destroyed.
        watched.reset();
        player->OnNextStep();
        EXPECT_TRUE(handlerWholeAfterUnsubscribing);
        // Keeping the handler alive during the call must not turn into keeping it for good: once
        // the move has returned, it has to be gone.
        EXPECT_TRUE(handlerDestroyed);
        // In the second case the player no longer exists when the handler returns, and still the
        // move reaches the list. Moving the cursor must therefore not depend on the player's
        // members after the call.
        EXPECT_EQ(list->Cursor(), 1);
        // The player is static, so it is dropped here and does not keep its list until the program
        // ends.
        player.reset();
    }
}

// ---- builders ----------------------------------------------------------------------------------

/// Root: r0, r1 mounting the multi-build A (three copies of one step a0, copy 0 mounting the
/// nested multi-build N of two copies), r2.
struct MultiBuildModel
{
    ModelBuilder m;
    TimelineData data;
    // The timeline data only points at this object, so it is a member and lives as long as the
    // model. A copy of the model would still point at the enrichment data of the first one.
    ZORVPlatform::Enrichment::EnrichmentDataModel enrichment;

    explicit MultiBuildModel(bool nested = false)
    {
        auto* root = m.NewSubBuild("root", "Root");
        m.AddStep(root, "v-r0", "r0");
        auto* r1 = m.AddStep(root, "v-r1", "r1");
        auto* a = m.NewSubBuild("A", "A");
        // Mounts A three times on r1. A's steps are added afterwards to the one sub-build, so the
        // copies share a definition; the suffixes _M0 to _M2 in the expected names tell them
        // apart.
        m.MountMultiBuild(r1, a, 3);
        auto* a0 = m.AddStep(a, "v-a0", "a0");
        if (nested)
        {
            auto* n = m.NewSubBuild("N", "N");
            m.MountMultiBuild(a0, n, 2);
            m.AddStep(n, "v-n0", "n0");
        }
        m.AddStep(root, "v-r2", "r2");
        data.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, root, 0));
        // Fills the flat step list from the finished tree. It comes last because sub-builds and
        // steps added later would not be in it.
        TimelineTest::AppendSteps(*data.RootSubBuilds[0], data.Steps);
    }
    /// One story named "Root" of `items` as the model's enrichment data.
    void SetRootStory(std::vector<std::shared_ptr<ZORVPlatform::Enrichment::StoryItemData>> items)
    {
        ZORVPlatform::Enrichment::StoryData story;
        story.Name = "Root";
        story.Story = std::move(items);
        // Replaces what was there, so a model has one story at a time. It is to be called before
        // Build, which reads the story through the timeline data.
        enrichment.Paths = {story};
        data.EnrichmentData = &enrichment;
    }
    // Builds through the same factory for all list types; without a sub-build it starts at the
    // root. The null arguments leave out the instruction infos and the camera processor, so these
    // lists come about without any cameras being computed.
    std::shared_ptr<InstructionsTimeline> Build(TimelineType type, ZORVPlatform::DataModels::ISubBuildInfo* subBuild = nullptr)
    {
        TimelineSelectionFlags flags(type);
        return TimelineFactory::CreateInstructionTimeline(subBuild ? subBuild : data.RootSubBuilds[0].get(), flags,
                                                          data, nullptr, nullptr, false, "", false);
    }
};

// The steps of a mounted sub-build come before the step it is mounted on, so the three copies of
// a0 stand before r1. One overview step follows copy 2, the last, and none follows copies 0 and 1.
TEST(DeepPlayList, AnOverviewStepFollowsOnlyTheLastCopyOfAMultiBuild)
{
    MultiBuildModel model;
    auto list = model.Build(TimelineType::Deep);
    EXPECT_FALSE(list->IsShallow());
    EXPECT_EQ(NamesOf(*list), (std::vector<std::string>{"r0", "a0_M0", "a0_M1", "a0_M2", "a0_M2_MBO", "r1", "r2"}));
    auto overview = std::dynamic_pointer_cast<MultiBuildOverviewStep>(list->Timeline()[4]);
    ASSERT_TRUE(overview);
    EXPECT_EQ(overview->MultiBuild->Id(), "A_M2");
    // Indices follow the list, the overview step included.
    for (int i = 0; i < list->StepCount(); ++i)
    {
        EXPECT_EQ(list->Timeline()[static_cast<std::size_t>(i)]->IndexInCurrentTimeline, i);
        EXPECT_EQ(list->Timeline()[static_cast<std::size_t>(i)]->IsLastInCurrentTimeline, i == list->StepCount() - 1);
    }
}

// Going from r0 into N, or from a copy of N up to a0, must not be taken for leaving A. Each copy
// of A therefore contributes four entries: two of n0, the overview of N, and a0. With r0, the one
// overview of A, r1 and r2 this makes 3 × 4 + 4 = 16.
TEST(DeepPlayList, EnteringANestedMultiBuildIsNotLeavingItsParent)
{
    MultiBuildModel model(true);
    auto list = model.Build(TimelineType::Deep);
    // n0 of the first copy of N inside copy 0 of A, and so on: an overview step after the last
    // copy of N in each copy of A (leaving N for a0), and one after the last copy of A.
    const auto names = NamesOf(*list);
    EXPECT_EQ(names, (std::vector<std::string>{"r0", "n0_M0_M0", "n0_M0_M1", "n0_M0_M1_MBO", "a0_M0", "n0_M1_M0",
                                                "n0_M1_M1", "n0_M1_M1_MBO", "a0_M1", "n0_M2_M0", "n0_M2_M1",
                                                "n0_M2_M1_MBO", "a0_M2", "a0_M2_MBO", "r1", "r2"}));
}

TEST(DeepPlayList, ClosingStepAfterAPathStepThatPlacesSomething)
{
    MultiBuildModel model;
    // The last step places a brick: the list closes with a clean copy of its main view.
    VEXO::QUIBLib::Brick* brick = model.m.NewBrick("b1", 3001);
    auto* sceneBrick = TimelineTest::MakeSceneBrick(brick);
    // The last step in the data is r2. With a brick to place, the seven entries of the plain deep
    // list gain a closing step and become eight.
    model.data.Steps.back()->Bricks.insert(sceneBrick);
    auto list = model.Build(TimelineType::Deep);
    ASSERT_EQ(list->StepCount(), 8);
    auto closing = std::dynamic_pointer_cast<CustomBiStep>(list->Timeline().back());
    ASSERT_TRUE(closing);
    // The closing step belongs to the same sub-build as the step it closes, and it takes over the
    // mark of the last step in the list.
    EXPECT_EQ(closing->ParentSubBuild, model.data.Steps.back()->ParentSubBuild);
    EXPECT_TRUE(closing->IsLastInCurrentTimeline);
    // The scene brick's game object was made outside the model, so the test destroys it itself.
    Engine::DestroyImmediate(sceneBrick->gameObject());
}

TEST(DeepPlayList, IgnoredStepsAreLeftOut)
{
    MultiBuildModel model;
    model.data.Steps.front()->MiscData = std::make_shared<ZORVPlatform::MiscDataStep>();
    // The first step, r0, is marked. The copies of A move up to the front, so an ignored step
    // leaves no gap behind.
    model.data.Steps.front()->MiscData->shouldIgnoreStep = true;
    auto list = model.Build(TimelineType::Deep);
    EXPECT_EQ(NamesOf(*list).front(), "a0_M0");
}

// A story's ranges name their steps by id or, as the stored stories mostly do, by position in the
// range's step list; a themed range shows its theme from its own first step on either way.
TEST(DeepPlayList, AThemedStoryRangeIsThemedFromItsFirstStep)
{
    namespace Enrichment = ZORVPlatform::Enrichment;
    // Both ways of naming the range must give the same list and the same themes, so the
    // expectations are shared by the two rounds.
    for (const bool byPosition : {true, false})
    {
        SCOPED_TRACE(byPosition ? "range by position" : "range by id");
        MultiBuildModel model;
        KordlStep* r0 = model.data.GetStepByName("r0", -1);
        KordlStep* r2 = model.data.GetStepByName("r2", -1);
        ASSERT_TRUE(r0 && r2);
        // Takes the step's KordlId if it has one and its Id otherwise, so that the range entry
        // carries an id in either case. An entry without one would contribute no steps.
        const auto idOf = [](const KordlStep& step) { return step.KordlId.empty() ? step.Id : step.KordlId; };
        auto bag = std::make_shared<Enrichment::BagOpeningData>();
        bag->BagNumber = "1";
        auto range = std::make_shared<Enrichment::StepRangesData>();
        // Only the two ends are listed. The steps between them, the copies of a0, the overview and
        // r1, come from the deep list.
        range->Steps = {{r0->Name, idOf(*r0)}, {r2->Name, idOf(*r2)}};
        if (byPosition)
        {
            // Positions count from 1, so 1 and 2 are the first and second entries of the range's
            // own step list and not places in the timeline.
            range->StartStep = 1;
            range->EndStep = 2;
        }
        else
        {
            range->StartStepUuid = idOf(*r0);
            range->EndStepUuid = idOf(*r2);
        }
        range->FranchiseData = std::make_shared<ZORVPlatform::FranchiseData>();
        model.SetRootStory({bag, range});

        auto list = model.Build(TimelineType::Deep);
        ASSERT_EQ(NamesOf(*list), (std::vector<std::string>{"BagOpening-1", "r0", "a0_M0", "a0_M1", "a0_M2",
                                                            "a0_M2_MBO", "r1", "r2"}));
        // The bag step comes before the themed range and must stay without a theme; a theme
        // applied to the whole list would show up here.
        EXPECT_EQ(list->Timeline()[0]->StyledThemeOverride, nullptr);
        for (std::size_t i = 1; i < list->Timeline().size(); ++i)
        {
            // Compares the pointers: the steps carry the range's own theme object, and so does the
            // overview step, which has no entry in the range.
            EXPECT_EQ(list->Timeline()[i]->StyledThemeOverride, range->FranchiseData)
                << list->Timeline()[i]->Name;
        }
    }
}

// A range end (start or end) whose step entry has no id names no step: it must not match the steps
// without an id of their own (overview and closing steps) and pull them and the steps between in.
TEST(DeepPlayList, AStoryRangeEndOfNoIdContributesNoSteps)
{
    namespace Enrichment = ZORVPlatform::Enrichment;
    struct Case
    {
        const char* name;
        bool startWithoutId;
        bool endWithoutId;
    };
    for (const Case& c : {Case{"start without id", true, false}, Case{"end without id", false, true},
                          Case{"both without id", true, true}})
    {
        SCOPED_TRACE(c.name);
        MultiBuildModel model;
        KordlStep* r0 = model.data.GetStepByName("r0", -1);
        KordlStep* r2 = model.data.GetStepByName("r2", -1);
        ASSERT_TRUE(r0 && r2);
        auto bag = std::make_shared<Enrichment::BagOpeningData>();
        bag->BagNumber = "1";
        auto range = std::make_shared<Enrichment::StepRangesData>();
        // An empty id takes the place of the real one, while the positions below still point at
        // both entries. The range thus finds its entries, but at least one of them does not lead
        // to a step.
        range->Steps = {{r0->Name, c.startWithoutId ? "" : r0->KordlId},
                        {r2->Name, c.endWithoutId ? "" : r2->KordlId}};
        range->StartStep = 1;
        range->EndStep = 2;
        model.SetRootStory({bag, range});

        auto list = model.Build(TimelineType::Deep);
        // Only the bag step is left. Even with one good end the range adds nothing, since a range
        // with a single known end has no defined extent.
        EXPECT_EQ(NamesOf(*list), (std::vector<std::string>{"BagOpening-1"}));
    }
}

// Media items often share a tracking id (videos without a tracking name, images in one folder):
// each themed item's theme starts at its own media step, not at the first one of that name.
TEST(DeepPlayList, ThemedMediaItemsOfOneTrackingIdEachThemeFromTheirOwnStep)
{
    namespace Enrichment = ZORVPlatform::Enrichment;
    MultiBuildModel model;
    KordlStep* r0 = model.data.GetStepByName("r0", -1);
    KordlStep* r2 = model.data.GetStepByName("r2", -1);
    ASSERT_TRUE(r0 && r2);
    // Makes a video with a theme of its own but no tracking name. Both videos therefore give a
    // step named "Video-", and only their theme objects tell them apart.
    const auto themedVideo = []
    {
        auto video = std::make_shared<Enrichment::VideoMediaData>();
        video->FranchiseData = std::make_shared<ZORVPlatform::FranchiseData>();
        return video;
    };
    auto first = themedVideo();
    auto second = themedVideo();
    // The range has no theme of its own, so its steps go on with the theme of the first video.
    auto range = std::make_shared<Enrichment::StepRangesData>();
    range->StartStepUuid = r0->KordlId;
    range->EndStepUuid = r2->KordlId;
    model.SetRootStory({first, range, second});

    auto list = model.Build(TimelineType::Deep);
    const auto& steps = list->Timeline();
    ASSERT_EQ(NamesOf(*list), (std::vector<std::string>{"Video-", "r0", "a0_M0", "a0_M1", "a0_M2",
                                                        "a0_M2_MBO", "r1", "r2", "Video-"}));
    // Runs up to the last step but one. If the second theme were looked up by name, it would start
    // at the first "Video-" step and these checks would fail.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
    {
        EXPECT_EQ(steps[i]->StyledThemeOverride.get(), first->FranchiseData.get()) << steps[i]->Name;
    }
    // The second video's theme begins at its own step, here the last in the list.
    EXPECT_EQ(steps.back()->StyledThemeOverride.get(), second->FranchiseData.get());
}

TEST(ShallowPlayList, TheLastCopyOfAMultiBuildEndsWithItsOverviewStep)
{
    MultiBuildModel model;
    auto* lastCopy = model.data.GetSubBuildByIdFromRoot("A_M2", -1);
    ASSERT_TRUE(lastCopy);
    auto* brick = TimelineTest::MakeSceneBrick(model.m.NewBrick("b1", 3001));
    // The brick gives the copy's last step something to place, which elsewhere calls for a closing
    // step. The list still ends with the overview step alone and has two entries, not three.
    lastCopy->Steps().back()->Bricks.insert(brick);
    auto list = model.Build(TimelineType::Shallow, lastCopy);
    EXPECT_TRUE(list->IsShallow());
    EXPECT_EQ(NamesOf(*list), (std::vector<std::string>{"a0_M2", "a0_M2"}));
    // In this list the overview step has the same name as the step before it, without the _MBO
    // suffix of the deep list, so only the cast tells the two apart.
    EXPECT_TRUE(std::dynamic_pointer_cast<MultiBuildOverviewStep>(list->Timeline().back()));
    // The shallow root list: no child steps, and a last step that places nothing gets no closing step.
    EXPECT_EQ(NamesOf(*model.Build(TimelineType::Shallow)), (std::vector<std::string>{"r0", "r1", "r2"}));
    Engine::DestroyImmediate(brick->gameObject());
}

// ---- what each list keeps ----------------------------------------------------------------------

TEST(PlayListState, EachListPlaysWithItsOwnIndicesAndViews)
{
    MultiBuildModel model;
    auto deep = model.Build(TimelineType::Deep);
    KordlStep* r1 = model.data.GetStepByName("r1", -1);
    ASSERT_TRUE(r1);
    // Steps are shared between lists, and a list writes its own index, last mark and views into
    // them when it starts to play. This is the view from before any list has played, and it has to
    // come back later.
    const auto original = r1->CurrentView;
    auto shallow = model.Build(TimelineType::Shallow);
    // In the deep list r1 comes after r0, the three copies of a0 and the overview step, so it is
    // at 5. The shallow list has only r0 before it.
    EXPECT_EQ(deep->IndexOf(r1), 5);
    EXPECT_EQ(shallow->IndexOf(r1), 1);

    deep->StartPlaying();
    EXPECT_EQ(r1->IndexInCurrentTimeline, 5);
    auto extra = ViewWith({});
    // The deep list is playing, so the new view appears in the shared step at once. The list also
    // remembers it, which the second start of the deep list below relies on.
    deep->SetCurrentView(*r1, extra);
    EXPECT_EQ(r1->CurrentView, extra);

    // Building a list while another plays leaves the playing list's values in the steps.
    auto third = model.Build(TimelineType::Shallow);
    // The third list is built but not started. Had building it written its indices into the steps,
    // r1 would now be at 1.
    EXPECT_EQ(r1->IndexInCurrentTimeline, 5);

    shallow->StartPlaying();
    EXPECT_EQ(r1->IndexInCurrentTimeline, 1);
    EXPECT_FALSE(r1->IsLastInCurrentTimeline);
    // The extra view belongs to the deep list, so starting the shallow one brings back the step's
    // own view.
    EXPECT_EQ(r1->CurrentView, original);

    deep->StartPlaying();
    EXPECT_EQ(r1->IndexInCurrentTimeline, 5);
    EXPECT_EQ(r1->CurrentView, extra);
    // Disposing of the playing list empties it and takes its view out of the shared step, so
    // nothing of it stays behind in the model.
    deep->Dispose();
    EXPECT_EQ(deep->StepCount(), 0);
    EXPECT_EQ(r1->CurrentView, original);
}

// A step view builds the list of a newly opened path while the old one still plays: a view the old
// list switched a step to is the old list's, and the new list shows the step's own view.
TEST(PlayListState, AListBuiltWhileAnotherPlaysShowsTheStepsOwnViews)
{
    MultiBuildModel model;
    KordlStep* r1 = model.data.GetStepByName("r1", -1);
    ASSERT_TRUE(r1);
    const auto original = r1->CurrentView;
    auto old = model.Build(TimelineType::Deep);
    old->StartPlaying();
    const auto extra = ViewWith({});
    // Switches the view while the old list plays, so at the time the next list is built the shared
    // step holds a view that is not its own.
    old->SetCurrentView(*r1, extra);
    for (const TimelineType type : {TimelineType::Deep, TimelineType::Shallow})
    {
        auto opened = model.Build(type);
        opened->StartPlaying();
        EXPECT_EQ(r1->CurrentView, original) << static_cast<int>(type);
        // Going back to the old list brings its switched view back. This also restores the
        // starting situation for the second round, in which the other type is built under the same
        // conditions.
        old->StartPlaying();
        EXPECT_EQ(r1->CurrentView, extra) << static_cast<int>(type);
    }
}

// The closing step of a shallow list built while another list plays copies the last step's own
// view, not the view the playing list switched the shared step to.
TEST(PlayListState, AShallowListBuiltWhileAnotherPlaysClosesWithTheStepsOwnView)
{
    MultiBuildModel model;
    KordlStep* r2 = model.data.GetStepByName("r2", -1);
    ASSERT_TRUE(r2);
    auto* own = TimelineTest::MakeSceneBrick(model.m.NewBrick("b-own", 3001));
    auto* other = TimelineTest::MakeSceneBrick(model.m.NewBrick("b-other", 3002));
    r2->Bricks.insert(own);
    r2->CurrentView = ViewWith({own});
    // Main and current view are the same object here, as they are before any list switches the
    // current one.
    r2->MainView = r2->CurrentView;
    auto old = model.Build(TimelineType::Shallow);
    old->StartPlaying();
    // Changes what the shared step shows now, not what it owns. A closing step copied from the
    // current state would hold the brick `other`.
    old->SetCurrentView(*r2, ViewWith({other}));

    auto opened = model.Build(TimelineType::Shallow);
    auto closing = std::dynamic_pointer_cast<CustomBiStep>(opened->Timeline().back());
    ASSERT_TRUE(closing);
    ASSERT_TRUE(closing->MainView);
    EXPECT_EQ(closing->MainView->ActiveBricks(), (std::vector<ZORVPlatform::DataModels::SceneBrick*>{own}));
    // The playing list is disposed of before the bricks its view shows are destroyed.
    old->Dispose();
    Engine::DestroyImmediate(own->gameObject());
    Engine::DestroyImmediate(other->gameObject());
}

/// Every computed camera is a new one whose reference depth counts the computations.
class CountingCameraProcessor final : public IStepCameraProcessor
{
public:
    // Counts the calls of both Compute overloads together, because both go through Next.
    int computed = 0;
    std::shared_ptr<StepCameraData> Compute(BiStep&, ViewInfo&, Engine::Vector4, int, int, bool,
                                            std::optional<float>) override
    {
        return Next();
    }
    std::shared_ptr<StepCameraData> Compute(BiStep&, ViewInfo&, int, int, bool, std::optional<float>,
                                            const ZORVPlatform::Enrichment::CustomCamera*) override
    {
        return Next();
    }
    std::shared_ptr<Fitting> ConstructCustomFitting(ZORVPlatform::DataModels::ISubBuildInfo&) override { return nullptr; }
    std::shared_ptr<Fitting> ConstructCustomFitting(const BiStep&) override { return nullptr; }
    void UpdatePadding(Engine::Vector4) override {}
    Engine::Vector4 GetPadding() const override { return {}; }
    void ResetPadding() override {}
    void FixDistances(const std::vector<BiStep*>&) override {}
    bool HasValidFittings(const ViewInfo&) const override { return true; }
    void Cleanup() override {}
    std::shared_ptr<StepCameraData> ComputeZoom(ViewInfo&, const std::vector<ZORVPlatform::DataModels::SceneBrick*>&,
                                                Engine::Vector4, int, int) override
    {
        return nullptr;
    }
    std::shared_ptr<StepCameraData> ComputeZoom(ViewInfo&, const std::vector<ZORVPlatform::DataModels::SceneBrick*>&,
                                                int, int) override
    {
        return nullptr;
    }

private:
    // The count goes up before it is stored, so the first camera carries 1 and the second 2. The
    // tests read from the number which computation a camera came from.
    std::shared_ptr<StepCameraData> Next()
    {
        auto data = std::make_shared<StepCameraData>();
        data->referenceZ = static_cast<float>(++computed);
        return data;
    }
};

TEST(PlayListState, RecomputedCamerasOfASharedStepShowOnlyWhileTheirListPlays)
{
    MultiBuildModel model;
    KordlStep* r2 = model.data.GetStepByName("r2", -1);
    auto original = std::make_shared<StepCameraData>();
    r2->MainView->CameraData = original;
    // Built before the shallow list, so it stands for the list whose cameras must not be
    // disturbed.
    auto deep = model.Build(TimelineType::Deep);
    CountingCameraProcessor processor;
    TimelineSelectionFlags flags(TimelineType::Shallow);
    // The shallow root list ends with the shared r2: its main view's cameras are recomputed.
    auto shallow = TimelineFactory::CreateInstructionTimeline(model.data.RootSubBuilds[0].get(), flags, model.data,
                                                              nullptr, &processor, false, "", false);
    // Two computations for the one step: the first for the normal camera, the second for the
    // enlarged one, as the values 1 and 2 below confirm.
    EXPECT_EQ(processor.computed, 2);
    // The shallow list is built but not playing, so the shared view still has the camera it had;
    // the computed ones wait in the list.
    EXPECT_EQ(r2->MainView->CameraData, original);
    shallow->StartPlaying();
    ASSERT_TRUE(r2->MainView->CameraData && r2->MainView->EnlargedCameraData);
    EXPECT_EQ(r2->MainView->CameraData->referenceZ, 1.0f);
    EXPECT_EQ(r2->MainView->EnlargedCameraData->referenceZ, 2.0f);
    deep->StartPlaying();
    EXPECT_EQ(r2->MainView->CameraData, original);
    // The view had no enlarged camera before the shallow list played. Restoring has to put the
    // null back as well, not only replace cameras that existed.
    EXPECT_EQ(r2->MainView->EnlargedCameraData, nullptr);
}

TEST(PlayListState, CamerasComputedAnewWhileAListPlaysOutlastIt)
{
    MultiBuildModel model;
    KordlStep* r2 = model.data.GetStepByName("r2", -1);
    r2->MainView->CameraData = std::make_shared<StepCameraData>();
    auto deep = model.Build(TimelineType::Deep);
    CountingCameraProcessor processor;
    TimelineSelectionFlags flags(TimelineType::Shallow);
    auto shallow = TimelineFactory::CreateInstructionTimeline(
        model.data.RootSubBuilds[0].get(), flags, model.data, nullptr, &processor, false, "", false);
    shallow->StartPlaying();
    // A new viewport size while the shallow list plays: every main view's cameras are computed
    // again, as the timeline context's recalculation writes them.
    auto resized = std::make_shared<StepCameraData>();
    auto resizedEnlarged = std::make_shared<StepCameraData>();
    // Writes straight into the shared view and past the list, so the playing list can learn of the
    // change only by comparing what it finds there with what it had put in.
    r2->MainView->CameraData = resized;
    r2->MainView->EnlargedCameraData = resizedEnlarged;
    // Neither the cameras of the old size from before the list played, nor the list's own.
    for (const auto& list : {deep, shallow, deep})
    {
        // The first switch leaves the shallow list, which must not bring back the camera from
        // before it played. The second starts it again, when it must not write its own outdated
        // cameras. The third repeats the way back.
        list->StartPlaying();
        EXPECT_EQ(r2->MainView->CameraData, resized);
        EXPECT_EQ(r2->MainView->EnlargedCameraData, resizedEnlarged);
    }
}

TEST(PlayListState, TheEndOnAHighCameraOfASharedViewShowsOnlyWhileItsListPlays)
{
    MultiBuildModel model;
    // Without end-on-a-high views the list looks through the main view of the first root step.
    KordlStep* r0 = model.data.GetStepByName("r0", -1);
    ASSERT_EQ(model.data.GetEoahStep(), r0);
    // A camera object of its own, so that the pointer comparisons show whether the view holds the
    // deep list's camera or a computed one.
    auto enlarged = std::make_shared<StepCameraData>();
    r0->MainView->EnlargedCameraData = enlarged;
    auto deep = model.Build(TimelineType::Deep);
    deep->StartPlaying();
    CountingCameraProcessor processor;
    auto eoah = EndOnAHighTimelineBuilder::CreateInstructionTimeline(model.data, &processor);
    ASSERT_EQ(eoah->StepCount(), 1);
    auto step = std::dynamic_pointer_cast<CustomBiStep>(eoah->Timeline().front());
    ASSERT_TRUE(step && step->MainView && step->MainView->CameraData);
    // The new step's normal camera is the first one computed. The same number is expected in the
    // shared view's enlarged camera once this list plays.
    EXPECT_EQ(step->MainView->CameraData->referenceZ, 1.0f);
    // Built while the deep list plays: the deep list's camera stays in the shared view.
    EXPECT_EQ(r0->MainView->EnlargedCameraData, enlarged);
    eoah->StartPlaying();
    ASSERT_TRUE(r0->MainView->EnlargedCameraData);
    EXPECT_EQ(r0->MainView->EnlargedCameraData->referenceZ, 1.0f);
    deep->StartPlaying();
    // Leaving the end-on-a-high list puts back the very object from before, so the shared view
    // shows no trace of it.
    EXPECT_EQ(r0->MainView->EnlargedCameraData, enlarged);
}

// ---- assembly steps ----------------------------------------------------------------------------

class FakeContext final : public ZORVPlatform::DataModels::ITimelineContext
{
public:
    // Keeps a plain pointer and owns nothing. The data belongs to the assembly model, which has to
    // outlive the context.
    explicit FakeContext(TimelineData* data) : _data(data) {}
    TimelineData* GetTimelineData() const override { return _data; }
    std::shared_ptr<StepCameraData> ComputeCameraData(BiStep&, ViewInfo&, Engine::Vector4, int, int) override
    {
        return nullptr;
    }
    void CleanupCameraProcessor() override {}
    void Cleanup() override {}

private:
    TimelineData* _data;
};

/// Two predecessor instructions P1 and P2 lead to N; N's steps show predecessor bricks as the
/// mask says (1 = shows one).
struct AssemblyModel
{
    ModelBuilder m;
    // Each entry is held by pointer, so its address stays the same when the vector grows. The
    // contexts and `nodeRoot` depend on that.
    std::vector<std::unique_ptr<TimelineData>> datas;
    ZORVPlatform::DataModels::BuildingInstructionInfoMap infos;
    // The order of creation counts: 0 is the brick of P1, 1 that of P2 and 2 the node's own. The
    // constructor and the tests use these positions.
    std::vector<ZORVPlatform::DataModels::SceneBrick*> bricks;
    ZORVPlatform::DataModels::ISubBuildInfo* nodeRoot = nullptr;

    VEXO::QUIBLib::BuildingInstruction* Instruction(const std::string& id)
    {
        auto* instruction = m.arena->Make<VEXO::QUIBLib::BuildingInstruction>(*m.arena);
        instruction->Name = id;
        instruction->RootSubBuild = m.NewSubBuild(id, id);
        return instruction;
    }
    // Creates a scene brick and records it, so that the destructor can destroy its game object.
    // All share one design number and differ by id.
    ZORVPlatform::DataModels::SceneBrick* Brick(const std::string& id)
    {
        bricks.push_back(TimelineTest::MakeSceneBrick(m.NewBrick(id, 3001)));
        return bricks.back();
    }
    std::shared_ptr<ZORVPlatform::DataModels::BuildingInstructionInfo> Info(VEXO::QUIBLib::BuildingInstruction* bi,
                                                                             TimelineData* data)
    {
        auto info = std::make_shared<ZORVPlatform::DataModels::BuildingInstructionInfo>();
        info->BuildingInstruction = bi;
        info->TimelineContexts = std::vector<std::shared_ptr<ZORVPlatform::DataModels::ITimelineContext>>{
            std::make_shared<FakeContext>(data)};
        return info;
    }

    // Sets up the graph first, then the two predecessors with one step each, then N with as many
    // steps as the mask has entries. The infos come last, because they tie each instruction to its
    // finished timeline data.
    explicit AssemblyModel(const std::vector<int>& shows)
    {
        auto* graph = m.arena->Make<VEXO::QUIBLib::GraphNode>();
        m.experience->Graph = graph;
        std::vector<VEXO::QUIBLib::BINode*> nodes;
        std::vector<std::shared_ptr<ZORVPlatform::DataModels::BuildingInstructionInfo>> list;
        for (const char* id : {"P1", "P2", "N"})
        {
            auto* node = m.arena->Make<VEXO::QUIBLib::BINode>();
            node->BI = Instruction(id);
            node->PersistentId = std::string(id);
            node->Parent = graph;
            // The node is linked both ways, as a child of the graph and through its parent
            // pointer. The loop order also fixes the positions in `nodes` and `datas`: P1, P2, N.
            graph->Children.push_back(node);
            nodes.push_back(node);
            datas.push_back(std::make_unique<TimelineData>());
        }
        for (int p = 0; p < 2; ++p)
        {
            auto* dependency = m.arena->Make<VEXO::QUIBLib::Dependency>();
            dependency->Predecessor = nodes[static_cast<std::size_t>(p)];
            dependency->Successor = nodes[2];
            graph->Dependencies.push_back(dependency);
            // The predecessor's last instruction step shows its brick.
            auto last = std::make_shared<KordlStep>();
            last->BiStep = m.AddStep(nodes[static_cast<std::size_t>(p)]->BI->RootSubBuild, "v-p");
            // The view of the predecessor's one step holds its brick. N's steps count as showing
            // predecessor bricks because the same scene brick object turns up in their views.
            last->CurrentView = ViewWith({Brick(p == 0 ? "p1" : "p2")});
            datas[static_cast<std::size_t>(p)]->Steps.push_back(last);
        }
        auto* rootN = nodes[2]->BI->RootSubBuild;
        for (std::size_t i = 0; i < shows.size(); ++i)
        {
            m.AddStep(rootN, "v-n" + std::to_string(i), "n" + std::to_string(i));
        }
        auto& data = *datas[2];
        data.BuildingExperience = m.experience.get();
        data.RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, rootN, 0));
        nodeRoot = data.RootSubBuilds[0].get();
        TimelineTest::AppendSteps(*nodeRoot, data.Steps);
        auto* own = Brick("own");
        for (std::size_t i = 0; i < shows.size(); ++i)
        {
            std::vector<ZORVPlatform::DataModels::SceneBrick*> active{own};
            // Only the brick of P1 is ever added, so a single brick from one predecessor is enough
            // to map a step.
            if (shows[i])
            {
                active.push_back(bricks[0]);
            }
            data.Steps[i]->CurrentView = ViewWith(active);
            // Each step places the node's own brick, whether or not it also shows a predecessor's.
            // That makes it the expected parts list of an unmarked step.
            data.Steps[i]->Bricks.insert(own);
        }
        for (std::size_t k = 0; k < 3; ++k)
        {
            list.push_back(Info(nodes[k]->BI, datas[k].get()));
        }
        infos.emplace_back(nullptr, list);
    }
    // The game objects are not owned by the list of pointers, so they are destroyed one by one
    // here.
    ~AssemblyModel()
    {
        for (auto* brick : bricks)
        {
            Engine::DestroyImmediate(brick->gameObject());
        }
    }
    std::shared_ptr<InstructionsTimeline> Build()
    {
        TimelineSelectionFlags flags(TimelineType::Shallow);
        flags.SubBuildId = "N";
        // Passes the infos, unlike the other models here, so that the factory can find the
        // predecessors of the node named in the flags.
        return TimelineFactory::CreateInstructionTimeline(nodeRoot, flags, *datas[2], &infos, nullptr, false, "", false);
    }
};

TEST(AssemblySteps, OnlyTheStepsOfAnAssemblyNodeAreMarked)
{
    struct Case
    {
        const char* name;
        std::vector<int> shows;
        bool assemblyNode;
        std::size_t mapped;
    };
    const std::vector<Case> cases = {
        {"4 steps, one shows predecessor bricks", {0, 1, 0, 0}, true, 1},
        {"6 steps, all show them", {1, 1, 1, 1, 1, 1}, true, 6},
        // Mapped but not an assembly node: the steps keep their own parts lists.
        {"6 steps, 5 show them", {0, 1, 1, 1, 1, 1}, false, 5},
        {"no step shows them", {0, 0}, false, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AssemblyModel model(c.shows);
        // Classifies the node directly first. The build below then has to come to the same
        // decision and write it into the steps.
        const auto result = AssemblyNodeClassificationUtils::ClassifyNodeAndStepsAssembly(
            model.nodeRoot, model.m.experience.get(), &model.infos, "N");
        EXPECT_EQ(result.IsAssemblyNode, c.assemblyNode);
        EXPECT_EQ(result.AssemblySteps.size(), c.mapped);
        auto list = model.Build();
        for (std::size_t i = 0; i < c.shows.size(); ++i)
        {
            const auto& step = *model.datas[2]->Steps[i];
            // Both conditions are needed. In the 5 of 6 case five steps are mapped, but the node
            // is not an assembly node, so none of them is marked.
            const bool marked = c.assemblyNode && c.shows[i];
            EXPECT_EQ(step.IsAssemblyStep, marked) << step.Name;
            const auto eop = step.EopBricks();
            ASSERT_TRUE(eop);
            // A marked step lists the predecessor's brick as its part, an unmarked one the brick
            // it places itself. For the mask 0, 1, 0, 0 only the second step gives the brick of
            // P1.
            EXPECT_EQ(*eop, marked ? std::vector<ZORVPlatform::DataModels::SceneBrick*>{model.bricks[0]}
                                   : std::vector<ZORVPlatform::DataModels::SceneBrick*>{model.bricks[2]})
                << step.Name;
        }
    }
}

TEST(AssemblySteps, OnePredecessorOrNoGraphGivesThePlainResult)
{
    AssemblyModel model({1, 1});
    // Takes away the dependency added last, from P2 to N, and leaves one predecessor. Every step
    // still shows the brick of P1, so only the number of predecessors can be the reason for the
    // plain result.
    model.m.experience->Graph->Dependencies.pop_back();
    auto result = AssemblyNodeClassificationUtils::ClassifyNodeAndStepsAssembly(model.nodeRoot, model.m.experience.get(),
                                                                                &model.infos, "N");
    EXPECT_FALSE(result.IsAssemblyNode);
    EXPECT_TRUE(result.AssemblySteps.empty());
    // Without the experience there is no graph to look in, and the call must return an empty
    // result instead of reaching through the null pointer.
    result = AssemblyNodeClassificationUtils::ClassifyNodeAndStepsAssembly(model.nodeRoot, nullptr, &model.infos, "N");
    EXPECT_TRUE(result.AssemblySteps.empty());
    // An id that no node has gives the same empty result.
    result = AssemblyNodeClassificationUtils::ClassifyNodeAndStepsAssembly(model.nodeRoot, model.m.experience.get(),
                                                                           &model.infos, "unknown");
    EXPECT_TRUE(result.AssemblySteps.empty());
}

}  // namespace
