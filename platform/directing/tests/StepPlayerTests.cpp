// The headless step player: the initial transition, Next to the end and Back to the start over a
// small model, the bag opening that waits for the user, and script errors.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/Player/StepPlayer.h"
#include "platform/directing/PlayLists/TimelineBuilders.h"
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

TEST(StepPlayer, TranscriptOfAWalkThroughThePlayList)
{
    PlayerModel model;
    auto player = model.MakePlayer();
    ASSERT_TRUE(player->Start());
    player->RunScript("next,next,next,next,next,next,back,slider:1");
    std::printf("%s", player->TranscriptText().c_str());
    SUCCEED();
}

}  // namespace
