// Timeline building: loading sub-builds, the stages over the sample product and small trees, the
// visibility ranges, step padding and the camera position solve.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/systems/SceneSystems.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/Timeline/CameraPositionSolver.h"
#include "platform/directing/Timeline/StepPadding.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Product/tests/ProductLoadFixture.h"
#include "platform/loading/tests/TimelineFixture.h"
#include "testing/AreaRegistration.h"
#include "testing/SceneFixture.h"

ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes, &VEXO::ModelSDK::RegisterModelSdkTypes)

namespace
{
namespace SBL = ZORVPlatform::Loaders::SubBuildLoader;
namespace TB = ZORVPlatform::Loaders::SubBuildLoader::TimelineBuilding;
using ZORVPlatform::DataModels::KordlStep;
using ZORVPlatform::DataModels::SceneBrick;
using ZORVPlatform::Directing::Timeline::CameraPositionSolver;
using ZORVPlatform::Directing::Timeline::Padding;
using ZORVPlatform::Directing::Timeline::StepPadding;
using ZORVPlatform::Directing::Timeline::TimelineFactory;

// ---- the sample product, end to end -------------------------------------------------------------

class SampleTimelines : public ProductTest::ProductLoadFixture
{
protected:
    void SetUp() override
    {
        ProductLoadFixture::SetUp();
        // The loader waits for the unused-asset unload, which the scene systems finish.
        Engine::InstallSceneSystems();
        ZORVPlatform::SkuAssetAccessor::SetSubBuildLoaderFactory(
            [](ZORVPlatform::SubBuildLoaderArgs args) -> std::shared_ptr<ZORVPlatform::ISubBuildLoader>
            { return std::make_shared<SBL::SubBuildLoader>(std::move(args)); });
    }
    void TearDown() override
    {
        ZORVPlatform::SkuAssetAccessor::SetSubBuildLoaderFactory(nullptr);
        Engine::UninstallSceneSystems();
        ProductLoadFixture::TearDown();
    }
};

TEST_F(SampleTimelines, EverySubModelBuildsATimelineOfAllItsInstructionsWithNamedHiddenBricks)
{
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    auto product = LoadProduct(manager, "70001");
    ASSERT_TRUE(product);
    ASSERT_FALSE(product->SkuInfo()->SubModels.empty());
    // "designId-counter": digits, a dash, digits.
    const auto isBrickName = [](const std::string& name)
    {
        const auto dash = name.find('-');
        const auto digits = [](std::string_view part)
        { return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }); };
        return dash != std::string::npos && digits(std::string_view(name).substr(0, dash)) &&
               digits(std::string_view(name).substr(dash + 1));
    };
    for (const auto& subModel : product->SkuInfo()->SubModels)
    {
        SCOPED_TRACE(subModel->VxId);
        auto loader = std::dynamic_pointer_cast<SBL::SubBuildLoader>(product->GetSubBuildLoader(subModel));
        ASSERT_TRUE(loader);
        auto* experience = subModel->BuildingExperience();
        ASSERT_TRUE(experience);
        std::vector<std::shared_ptr<SBL::SubBuildAssetsAccessor>> accessors;
        std::size_t expectedSteps = 0;
        for (auto* instruction : experience->BuildingInstructions)
        {
            ProductTest::RecordedProgress loadProgress;
            auto accessor = Drive(loader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {},
                                                       &loadProgress));
            ASSERT_TRUE(accessor);
            EXPECT_EQ(accessor->VisibilityRanges, instruction->VisibilityRanges);
            ASSERT_FALSE(loadProgress.values.empty());
            EXPECT_EQ(loadProgress.values.back(), 1.0f);
            for (std::size_t i = 0; i + 1 < loadProgress.values.size(); ++i)
            {
                EXPECT_LE(loadProgress.values[i], 0.9f);
                if (i > 0)
                {
                    EXPECT_NE(loadProgress.values[i], loadProgress.values[i - 1]);
                }
            }
            expectedSteps += SBL::SubBuildAssetsAccessor::GetStepCount(instruction->RootSubBuild) -
                             // multi-build copies share the steps of their master in the tree walk
                             0;
            accessors.push_back(accessor);
        }
        auto context = TimelineFactory::CreateTimelineContext(accessors, nullptr, nullptr, experience, {},
                                                              subModel->EnrichmentData(), {}, false);
        if (subModel->VxId == "DOCK1")
        {
            // The sample's decorated brick 3001 names a decoration surface its geometry lacks, so
            // its scene brick cannot be built: no context, and nothing of the build is left behind.
            EXPECT_FALSE(context);
            Engine::PlayerLoop::Instance().Tick(0.01f);
            EXPECT_EQ(Engine::GameObject::Find(TB::TimelineDataBuilder::BRICKS_SCENE_ROOT_SCENODE_NAME), nullptr);
            continue;
        }
        ASSERT_TRUE(context);
        auto& data = *context->TimelineData;
        EXPECT_EQ(data.RootSubBuilds.size(), accessors.size());
        std::size_t treeSteps = 0;
        for (const auto& root : data.RootSubBuilds)
            treeSteps += TB::TimelineDataUtils::GetAllSteps(root.get()).size();
        EXPECT_EQ(data.Steps.size(), treeSteps);
        EXPECT_GT(data.Steps.size(), 0u);
        EXPECT_LE(data.Steps.size(), expectedSteps);
        ASSERT_FALSE(data.SceneBricksList.empty());
        for (const SceneBrick* brick : data.SceneBricksList)
        {
            EXPECT_TRUE(isBrickName(brick->gameObject()->name)) << brick->gameObject()->name;
            EXPECT_TRUE(brick->IsHidden());
            EXPECT_EQ(brick->gameObject()->name.substr(0, brick->gameObject()->name.find('-')),
                      std::to_string(brick->Brick->Design.Id));
        }
        // Every step's bricks are scene bricks of this timeline.
        for (const auto& step : data.Steps)
        {
            for (const SceneBrick* brick : step->Bricks)
                EXPECT_TRUE(data.BricksMap.count(brick->Brick));
        }
        context->Cleanup();
        EXPECT_EQ(data.BricksRoot.Get(), nullptr);
    }
}

TEST_F(SampleTimelines, AnUnknownSubBuildNameFailsWithTheProductFailurePopup)
{
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    auto product = LoadProduct(manager, "70001");
    auto loader = product->GetSubBuildLoader(product->SkuInfo()->SubModels.front());
    auto task = loader->LoadSubBuild("no such sub-build", {}, {}, nullptr);
    try
    {
        Drive(std::move(task));
        FAIL() << "loaded a sub-build that does not exist";
    }
    catch (const ZORVPlatform::PlatformLoadingException& error)
    {
        EXPECT_EQ(error.PopUpId, "SkuFailedPopup");
    }
}

// ---- versions -----------------------------------------------------------------------------------

TEST(SubBuildAssetsAccessor, VersionFlags)
{
    const struct
    {
        int major, minor;
        bool old, preferred;
    } cases[] = {{5, 0, true, false}, {5, 9, true, false}, {4, 7, true, false}, {6, 0, false, false},
                 {6, 1, false, true}, {7, 0, false, true}};
    for (const auto& c : cases)
    {
        SBL::SubBuildAssetsAccessor accessor(nullptr, {});
        accessor.BiKordLVersion = {c.major, c.minor};
        EXPECT_EQ(accessor.IsOldVersion(), c.old) << c.major << "." << c.minor;
        EXPECT_EQ(accessor.HasPreferredFitting(), c.preferred) << c.major << "." << c.minor;
    }
}

// ---- small trees --------------------------------------------------------------------------------

// A builder whose bricks are plain scene bricks (no downloads); optionally a stage throws.
class FixtureBuilder : public TB::TimelineDataBuilder
{
public:
    using TimelineDataBuilder::TimelineDataBuilder;
    bool CreateBricks() override
    {
        auto& data = *TimelineData();
        Engine::GameObject* root = Engine::GameObject::Create(BRICKS_SCENE_ROOT_SCENODE_NAME);
        data.BricksRoot = root;
        for (auto* brick : bricks)
        {
            SceneBrick* sceneBrick = TimelineTest::MakeSceneBrick(brick, root->transform());
            data.BricksMap[brick] = sceneBrick;
            data.SceneBricksList.push_back(sceneBrick);
        }
        return true;
    }
    void SetupSteps() override
    {
        TimelineDataBuilder::SetupSteps();
        if (throwInSetupSteps)
            throw std::runtime_error("stage failed");
    }
    std::vector<VEXO::QUIBLib::Brick*> bricks;
    bool throwInSetupSteps = false;
};

class SmallTimeline : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
        root = model.NewSubBuild("root", "root");
        for (int i = 0; i < 8; ++i)
        {
            auto* step = model.AddStep(root, "v" + std::to_string(i));
            step->ChronologicalIndex = i;
            auto* brick = model.NewBrick("b" + std::to_string(i), 3000 + i);
            model.In(step, brick);
            steps.push_back(step);
            bricks.push_back(brick);
        }
        instruction = model.arena->Make<VEXO::QUIBLib::BuildingInstruction>(*model.arena);
        instruction->RootSubBuild = root;
        model.experience->BuildingInstructions.push_back(instruction);
    }
    void TearDown() override
    {
        ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
        SceneFixture::TearDown();
    }

    VEXO::QUIBLib::VisibilityRange* AddRange(VEXO::QUIBLib::VisibilityRange::VisibilityState state, int start,
                                             int end, std::vector<int> brickIndices)
    {
        auto* range = model.arena->Make<VEXO::QUIBLib::VisibilityRange>();
        range->State = state;
        range->StartStep = steps[start];
        range->EndStep = end < 0 ? nullptr : steps[end];
        for (int i : brickIndices)
            range->Bricks.push_back(bricks[i]);
        instruction->VisibilityRanges.push_back(range);
        return range;
    }

    TB::TimelineBuilderConfiguration Configuration()
    {
        auto draft = std::make_shared<SBL::SubBuildDraft>(nullptr, root, "1", "VX", "r");
        auto accessor = std::make_shared<SBL::SubBuildAssetsAccessor>(draft, VEXO::QUIBLib::IdentityMap<VEXO::QUIBLib::Brick, VEXO::QUIBLib::Bag*>{});
        accessor->VisibilityRanges = instruction->VisibilityRanges;
        TB::TimelineBuilderConfiguration configuration;
        configuration.BuildingExperience = model.experience.get();
        configuration.SubBuildDrafts = {draft};
        configuration.SubBuildAssetsAccessors = {accessor};
        return configuration;
    }

    std::shared_ptr<TB::TimelineContext> Build(FixtureBuilder& builder)
    {
        builder.bricks = bricks;
        return TB::TimelineDataBuilderDirector(builder).CreateTimelineContext();
    }

    static bool Has(const ZORVPlatform::DataModels::SceneBrickSet& set, const SceneBrick* brick)
    {
        return set.contains(const_cast<SceneBrick*>(brick));
    }

    TimelineTest::ModelBuilder model;
    VEXO::QUIBLib::SubBuild* root = nullptr;
    VEXO::QUIBLib::BuildingInstruction* instruction = nullptr;
    std::vector<VEXO::QUIBLib::Step*> steps;
    std::vector<VEXO::QUIBLib::Brick*> bricks;
};

TEST_F(SmallTimeline, RangesDisableTheirBricksAndAnOutRangeBringsThemBackAfterItsEnd)
{
    using State = VEXO::QUIBLib::VisibilityRange::VisibilityState;
    AddRange(State::Hidden, 3, 6, {0});
    AddRange(State::Out, 3, 6, {1});
    AddRange(State::Hidden, 5, -1, {2});  // no end: through the last step
    FixtureBuilder builder(Configuration());
    auto context = Build(builder);
    ASSERT_TRUE(context);
    auto& data = *context->TimelineData;
    ASSERT_EQ(data.Steps.size(), 8u);
    SceneBrick* hidden = data.BricksMap.at(bricks[0]);
    SceneBrick* out = data.BricksMap.at(bricks[1]);
    SceneBrick* open = data.BricksMap.at(bricks[2]);
    for (int i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        const auto& step = *data.Steps[i];
        const bool inRange = i >= 3 && i <= 5;
        EXPECT_EQ(Has(step.DisabledBricks, hidden), inRange);
        EXPECT_EQ(Has(step.DisabledBricks, out), inRange);
        EXPECT_EQ(Has(step.ExtraBricks, out), i == 6);
        EXPECT_FALSE(Has(step.ExtraBricks, hidden));
        EXPECT_EQ(Has(step.DisabledBricks, open), i >= 5);
        // The main view shows what is in place and not disabled.
        const auto& active = step.MainView->ActiveBricks();
        const bool hiddenActive = std::find(active.begin(), active.end(), hidden) != active.end();
        EXPECT_EQ(hiddenActive, !inRange);
    }
    // The out brick is active again at the step after its range.
    const auto& back = data.Steps[6]->MainView->ActiveBricks();
    EXPECT_NE(std::find(back.begin(), back.end(), out), back.end());
}

TEST_F(SmallTimeline, EachContextHasItsOwnBricksRootSoOneCleanupLeavesTheOther)
{
    FixtureBuilder first(Configuration());
    FixtureBuilder second(Configuration());
    auto a = Build(first);
    auto b = Build(second);
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->TimelineData->BricksRoot.Get(), b->TimelineData->BricksRoot.Get());
    Engine::GameObject* rootOfB = b->TimelineData->BricksRoot.Get();
    a->Cleanup();
    Frame();
    EXPECT_EQ(b->TimelineData->BricksRoot.Get(), rootOfB);
    ASSERT_TRUE(rootOfB);
    EXPECT_EQ(rootOfB->transform()->childCount(), static_cast<int>(bricks.size()));
    b->Cleanup();
}

TEST_F(SmallTimeline, AStageThatThrowsCleansUpItsBricksAndRootThenPassesTheErrorOn)
{
    FixtureBuilder builder(Configuration());
    builder.throwInSetupSteps = true;
    EXPECT_THROW(Build(builder), std::runtime_error);
    EXPECT_EQ(builder.TimelineData()->BricksRoot.Get(), nullptr);
    EXPECT_TRUE(builder.TimelineData()->SceneBricksList.empty());
    Frame();
    EXPECT_EQ(Engine::GameObject::Find(TB::TimelineDataBuilder::BRICKS_SCENE_ROOT_SCENODE_NAME), nullptr);
}

TEST_F(SmallTimeline, LookAlikeBricksComeFromTheDefaultConfigurationAndTheSameBag)
{
    // Path bricks 3000 (step 0); look-alikes 3001 and 3002 elsewhere in the instruction.
    auto elements = std::make_shared<ZORVPlatform::ElementsData>();
    ZORVPlatform::ConflictingElementsConfiguration other;
    other.Id = "other";
    other.Conflicts.push_back({"3000", {{"3003"}}});
    ZORVPlatform::ConflictingElementsConfiguration defaults;
    defaults.Id = "default";
    defaults.Conflicts.push_back({"not-a-number", {{"3004"}}});
    defaults.Conflicts.push_back({"3000", {{"3001"}, {"x1"}, {"3002"}}});
    // Conflicts go both ways: the key design is a look-alike of its look-alikes.
    defaults.Conflicts.push_back({"3001", {{"3000"}}});
    elements->ConflictingElements.Configurations = {other, defaults};

    // The fixture's root brings in designs 3000 to 3007 (b0 to b7). A second instruction is the
    // path, with two bricks of design 3000.
    auto* path = model.NewSubBuild("path", "path");
    auto* pathStep = model.AddStep(path, "p0");
    model.In(pathStep, model.NewBrick("k1", 3000));
    model.In(pathStep, model.NewBrick("k2", 3000));
    auto* extra = model.arena->Make<VEXO::QUIBLib::BuildingInstruction>(*model.arena);
    extra->RootSubBuild = path;
    model.experience->BuildingInstructions.push_back(extra);

    const auto found = SBL::SubBuildLoader::GetConflictingBricksForPath(elements.get(), *model.experience, path);
    // The first brick of each look-alike design of the default configuration, in instruction order,
    // once although two path bricks ask; 3003 of the other configuration is not looked at.
    EXPECT_EQ(found, (std::vector<VEXO::QUIBLib::Brick*>{bricks[1], bricks[2]}));
}

// ---- padding and the camera solve ---------------------------------------------------------------

class StepPaddingTest : public SmallTimeline
{
protected:
    void SetUp() override
    {
        SmallTimeline::SetUp();
        saved = StepPadding::Padding();
    }
    void TearDown() override
    {
        StepPadding::Padding() = saved;
        SmallTimeline::TearDown();
    }
    Padding saved;
};

TEST_F(StepPaddingTest, FittingClickIconAndGlobalPaddings)
{
    for (auto* step : steps)
        step->View->InternalCameraRangeFitting = VEXO::QUIBLib::Box(0, 0, 0, 1, 1, 1);
    FixtureBuilder builder(Configuration());
    auto context = Build(builder);
    ASSERT_TRUE(context);
    auto& data = *context->TimelineData;
    auto& step = *data.Steps[2];
    auto& last = *data.Steps.back();
    last.IsLastInCurrentTimeline = true;
    step.HasClickIcon = true;
    last.HasClickIcon = true;
    StepPadding::Padding() = Padding(300, 120, 0, 90);
    const struct
    {
        const char* name;
        KordlStep* step;
        bool ignore;
        Padding expected;
    } cases[] = {
        {"click icon on the fitting padding plus the global padding", &step, false, Padding(555, 375, 55, 145)},
        {"ignoring the padding keeps only the global bottom", &step, true, Padding(255, 375, 55, 55)},
        {"the last step gets no fitting padding", &last, false, Padding(500, 320, 0, 90)},
        {"a plain step", data.Steps[1].get(), false, Padding(355, 175, 55, 145)},
    };
    for (const auto& c : cases)
    {
        const Padding p = StepPadding::CalculatePadding(*c.step, *c.step->MainView, c.ignore);
        EXPECT_EQ(p.ToVector4(), c.expected.ToVector4()) << c.name;
    }
    context->Cleanup();
}

TEST(CameraPositionSolver, FieldOfViewReadsTheAspectAsAuthored)
{
    const auto vertical = [](float aspect)
    { return VEXO::QUIBLib::CameraInfo::GetVerticalFieldOfView(60.0f, aspect); };
    EXPECT_NEAR(CameraPositionSolver::GetFoV(60.0f, 1.4f, false), 45.112f, 0.001f);
    EXPECT_FLOAT_EQ(CameraPositionSolver::GetFoV(60.0f, 1.4f, false), vertical(1.39f));
    EXPECT_FLOAT_EQ(CameraPositionSolver::GetFoV(60.0f, 2.0f, false), vertical(1.5f));
    EXPECT_FLOAT_EQ(CameraPositionSolver::GetFoV(60.0f, 1.4f, true), vertical(1.4f));
    EXPECT_FLOAT_EQ(CameraPositionSolver::GetFoV(60.0f, 2.0f, true), vertical(2.0f));
}

TEST(CameraPositionSolver, ASmallBoxIsCentredAtTheMinimumDistance)
{
    float referenceZ = 0.0f;
    const Engine::Vector3 p{1.0f, 1.0f, 1.0f};
    const auto position = CameraPositionSolver::ComputeCameraPosition(p, 45.0f, Padding(), 20.0f, std::nullopt,
                                                                       referenceZ, 800.0f, 600.0f);
    EXPECT_FLOAT_EQ(referenceZ, -20.0f);
    EXPECT_FLOAT_EQ(position.z, -20.0f);
    // Centred: the two corners are seen at equal distances either side of the view axis.
    const auto seen = [&](float coordinate, float depth, float centre) { return (coordinate - centre) / (depth - position.z); };
    EXPECT_NEAR(seen(0.0f, 0.0f, position.x), -seen(p.x, p.z, position.x), 1e-4f);
    EXPECT_NEAR(seen(0.0f, 0.0f, position.y), -seen(p.y, p.z, position.y), 1e-4f);
}

TEST(CameraPositionSolver, PaddingsThatCoverTheViewportStillGiveAFinitePosition)
{
    const Padding covering[] = {Padding(400, 0, 400, 0), Padding(0, 300, 0, 300), Padding(900, 700, 900, 700)};
    for (const auto& padding : covering)
    {
        float referenceZ = 0.0f;
        const auto position = CameraPositionSolver::ComputeCameraPosition({2.0f, 1.0f, 0.5f}, 45.0f, padding, 20.0f,
                                                                           std::nullopt, referenceZ, 800.0f, 600.0f);
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y) && std::isfinite(position.z))
            << padding.Left << " " << padding.Bottom;
        EXPECT_TRUE(std::isfinite(referenceZ));
        EXPECT_LE(position.z, -19.5f);
    }
    EXPECT_EQ(CameraPositionSolver::Solve2D({1, 0}, {2, 0}, 1, 1).x, 0.0f);
}

}  // namespace
