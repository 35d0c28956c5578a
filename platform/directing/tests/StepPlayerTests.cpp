// The headless step player: the initial transition, Next to the end and Back to the start over a
// small model, the bag opening that waits for the user, and script errors.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/systems/SceneSystems.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"
#include "platform/directing/DolletAnimation/DolletResources.h"
#include "platform/directing/PlayLists/TimelineBuilders.h"
#include "platform/directing/Player/StepPlayer.h"
#include "platform/directing/tests/TransitionFakes.h"
#include "platform/loading/tests/TimelineFixture.h"
#include "testing/EngineLogCapture.h"

namespace
{
using namespace ZORVPlatform::Directing;
using namespace ZORVPlatform::Directing::Timeline;
using ZORVPlatform::DataModels::SubBuildInfo;
using ZORVPlatform::DataModels::TimelineData;
using TimelineContext = ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding::TimelineContext;

/// Root: r0, r1 (mounts S: s0), r2 opening bags 1 and 2; every step places a brick.
struct PlayerModel
{
    TimelineTest::ModelBuilder m;
    std::shared_ptr<TimelineData> data = std::make_shared<TimelineData>();
    std::vector<ZORVPlatform::DataModels::SceneBrick*> bricks;
    std::shared_ptr<TimelineContext> context;

    PlayerModel()
    {
        Engine::PlayerLoop::Reset();
        // Tweens and deferred destroys run in the scene systems.
        Engine::InstallSceneSystems();
        auto* root = m.NewSubBuild("root", "Root");
        m.AddStep(root, "v-r0", "r0");
        auto* r1 = m.AddStep(root, "v-r1", "r1");
        auto* s = m.NewSubBuild("S", "S");
        m.Mount(r1, s);
        m.AddStep(s, "v-s0", "s0");
        m.AddStep(root, "v-r2", "r2");
        data->RootSubBuilds.push_back(std::make_shared<SubBuildInfo>(nullptr, root, 0));
        TimelineTest::AppendSteps(*data->RootSubBuilds[0], data->Steps);
        for (const auto& step : data->Steps)
        {
            bricks.push_back(TimelineTest::MakeSceneBrick(m.NewBrick("b-" + step->Name, 3001)));
            step->Bricks.insert(bricks.back());
        }
        data->GetStepByName("r2", -1)->Bags = std::vector<int>{1, 2};
        data->BagBricksInfoMap = std::map<int, std::vector<VEXO::ModelSDK::Model::BrickInfo>>{{1, {}}, {2, {}}};
        context = std::make_shared<TimelineContext>(data);
    }
    ~PlayerModel()
    {
        Engine::UninstallSceneSystems();
        context.reset();
        for (auto* brick : bricks)
        {
            Engine::DestroyImmediate(brick->gameObject());
        }
    }
    std::unique_ptr<Player::StepPlayer> MakePlayer()
    {
        auto list = TimelineFactory::CreateInstructionTimeline(data->RootSubBuilds[0].get(),
                                                               TimelineSelectionFlags(TimelineType::Deep), *data,
                                                               nullptr, nullptr, false, "", false);
        return std::make_unique<Player::StepPlayer>(context, list);
    }
};

TEST(StepPlayer, NextToTheEndAndBackToTheStart)
{
    PlayerModel model;
    auto player = model.MakePlayer();
    ASSERT_TRUE(player->Start());
    // r0 s0 r1 r2 closing; r2 opens bags 1 and 2, each waiting for a press of Next.
    player->RunScript("next,next,next,next,next,next,next,next,back,back,back,back");
    std::vector<std::string> lines;
    for (const auto& entry : player->Transcript())
    {
        lines.push_back(entry.Action + (entry.Proceeded ? " proceed" : " " + std::to_string(entry.ToIndex)) +
                        (entry.Waiting ? " waiting" : "") + (entry.Instant ? " instant" : ""));
    }
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "start 0", "next 1", "next 2", "next 3 waiting", "next proceed waiting",
                         "next proceed", "next 4", "next 4", "next 4",
                         // the step view goes back with instant changes;
                         // leaving and entering the sub-build go through the
                         // exit-sub-build transition
                         "back 3 instant", "back 2 instant", "back 1 instant", "back 0 instant"}));
    // Both bags were opened, in order (the bag opening marks its bag when opened and again when it
    // cleans up); going back shows no bag again.
    std::vector<int> opened;
    for (int bag : player->Bags()->OpenedBags())
    {
        if (std::find(opened.begin(), opened.end(), bag) == opened.end())
        {
            opened.push_back(bag);
        }
    }
    EXPECT_EQ(opened, (std::vector<int>{1, 2}));
    EXPECT_EQ(player->Transcript()[9].Transitions,
              (std::vector<std::string>{"ElementOverviewTransitionSequence", "MoveSimpleCameraTransition"}));
    // Input is on again after every change.
    EXPECT_TRUE(player->Agents()->StepVisualizer->InputEnabled());
    EXPECT_TRUE(player->Agents()->StepNavigation->InputEnabled());
    EXPECT_EQ(player->PlayList().Cursor(), 0);
}

// At the end of the list the step view hands a Next to its completed handler: no step change is
// played, so the closing step's transitions do not run again and the 3D view is not touched.
TEST(StepPlayer, NextAtTheEndPlaysNothing)
{
    PlayerModel model;
    auto player = model.MakePlayer();
    ASSERT_TRUE(player->Start());
    // r0 s0 r1 r2 (two bags) closing
    player->RunScript("next,next,next,next,next,next");
    ASSERT_EQ(player->PlayList().Cursor(), 4);
    ASSERT_FALSE(player->IsPlaying());
    const auto atTheEnd = player->Transcript().back();
    ASSERT_FALSE(atTheEnd.Transitions.empty());
    player->Agents()->Log->Clear();
    player->RunScript("next,next");
    EXPECT_EQ(player->Agents()->Log->Lines(), std::vector<std::string>{});
    ASSERT_EQ(player->Transcript().size(), 9u);
    for (std::size_t i = 7; i < 9; ++i)
    {
        SCOPED_TRACE(i);
        const auto& entry = player->Transcript()[i];
        EXPECT_TRUE(entry.Finished);
        EXPECT_TRUE(entry.Transitions.empty());
        EXPECT_EQ(entry.ToIndex, 4);
        EXPECT_EQ(entry.ToName, "closing step");
        EXPECT_EQ(entry.Camera, atTheEnd.Camera);
        EXPECT_EQ(entry.ShownBricks, atTheEnd.ShownBricks);
        EXPECT_EQ(entry.ToString().rfind("next: finished at 4 \"closing step\" camera", 0), 0u)
            << entry.ToString();
    }
    // Back still leaves the end.
    player->RunScript("back");
    EXPECT_EQ(player->PlayList().Cursor(), 3);
    EXPECT_FALSE(player->Transcript().back().Finished);
}

TEST(StepPlayer, TheSliderLandsAtOnceAndEndsAWaitingBag)
{
    PlayerModel model;
    auto player = model.MakePlayer();
    ASSERT_TRUE(player->Start());
    player->RunScript("slider:3");
    ASSERT_EQ(player->Transcript().size(), 2u);
    // An instant change opens no bag.
    EXPECT_FALSE(player->Transcript()[1].Waiting);
    EXPECT_TRUE(player->Transcript()[1].Instant);
    player->RunScript("back,next");
    EXPECT_TRUE(player->Transcript().back().Waiting);
    player->RunScript("slider:0");
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->PlayList().Cursor(), 0);
    EXPECT_TRUE(player->Transcript().back().Instant);
}

TEST(StepPlayer, ScriptErrorsNameTheCommand)
{
    PlayerModel model;
    auto player = model.MakePlayer();
    ASSERT_TRUE(player->Start());
    for (const char* script : {"next,jump", "slider:", "slider:x", "slider:-1", "next,,NEXT"})
    {
        SCOPED_TRACE(script);
        EXPECT_THROW(player->RunScript(script), std::invalid_argument);
    }
    // A bad command plays nothing of the script.
    EXPECT_EQ(player->Transcript().size(), 1u);
}

// The headless player celebrates a figure as the step view does: the change on from the step
// that completes a figure (its figure data, and its hip, torso and head) holds the celebration,
// which waits for Next; Next goes on to the next step with its bricks, and the rig is gone.
TEST(StepPlayer, AForwardChangeFromAStepThatCompletesAFigureCelebratesIt)
{
    PlayerModel model;
    ZORVPlatform::DolletAnimation::RegisterDolletResources();
    auto* r0 = model.data->GetStepByName("r0", -1);
    ASSERT_NE(r0, nullptr);
    std::vector<ZORVPlatform::DataModels::SceneBrick*> figure;
    for (int design : {73200, 76382, 3626})
    {
        model.bricks.push_back(
            TimelineTest::MakeSceneBrick(model.m.NewBrick("figure-" + std::to_string(design), design)));
        r0->Bricks.insert(model.bricks.back());
        figure.push_back(model.bricks.back());
    }
    r0->CurrentView = r0->MainView = TransitionTests::MakeView(figure);
    r0->MiscData = std::make_shared<ZORVPlatform::MiscDataStep>();
    r0->MiscData->dolletAnimationData = std::vector<ZORVPlatform::DolletAnimationData>{{}};
    auto player = model.MakePlayer();
    ASSERT_TRUE(player->Start());
    player->RunScript("next,next");
    const auto& transcript = player->Transcript();
    ASSERT_EQ(transcript.size(), 3u);
    const auto& change = transcript[1];
    EXPECT_EQ(
        std::count(change.Transitions.begin(), change.Transitions.end(), "DolletAnimationTransitionSequence"),
        1)
        << change.ToString();
    EXPECT_TRUE(change.Waiting) << "the celebration waits for the user";
    EXPECT_TRUE(transcript[2].Proceeded);
    EXPECT_FALSE(transcript[2].Waiting);
    EXPECT_EQ(transcript[2].ShownBricks, transcript[2].ActiveBricks);
    EXPECT_TRUE(
        Engine::GameObject::FindObjectsOfType<ZORVPlatform::DolletAnimation::DolletAnimationComponent>(true)
            .empty());
    // Going back is instant: no celebration.
    player->RunScript("back");
    EXPECT_EQ(std::count(transcript.back().Transitions.begin(), transcript.back().Transitions.end(),
                         "DolletAnimationTransitionSequence"),
              0);
    // A play that ends while the figure celebrates takes the rig along.
    player->RunScript("next");
    ASSERT_TRUE(transcript.back().Waiting);
    EXPECT_EQ(
        Engine::GameObject::FindObjectsOfType<ZORVPlatform::DolletAnimation::DolletAnimationComponent>(true)
            .size(),
        1u);
    player.reset();
    Engine::PlayerLoop::Instance().Tick(1.0f / 30.0f);
    EXPECT_TRUE(
        Engine::GameObject::FindObjectsOfType<ZORVPlatform::DolletAnimation::DolletAnimationComponent>(true)
            .empty());
}

TEST(StepPlayer, AnEmptyPlayListDoesNotStart)
{
    PlayerModel model;
    auto list = std::make_shared<InstructionsTimeline>(false);
    Player::StepPlayer player(model.context, list);
    EXPECT_FALSE(player.Start());
}

// The step view's slider moves the cursor before it ends a change still playing, so that change
// ends knowing the step asked for: ended on the way to the last step of a path, it leaves the
// bricks of the step it was playing without an outline, as the last step has none.
TEST(StepPlayer, TheSliderMovesTheCursorBeforeItEndsAWaitingChange)
{
    PlayerModel model;
    auto player = model.MakePlayer();
    ASSERT_TRUE(player->Start());
    // r0 s0 r1 r2 (two bags) closing: the bag opening of r2 waits.
    player->RunScript("next,next,next");
    ASSERT_TRUE(player->Transcript().back().Waiting);
    player->Agents()->Log->Clear();
    player->RunScript("slider:4");
    EXPECT_EQ(player->PlayList().Cursor(), 4);
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_EQ(player->Agents()->Log->StartingWith("StepVisualizer.ApplyOutline"), std::vector<std::string>{});
}

}  // namespace
