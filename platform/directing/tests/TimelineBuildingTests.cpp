// Timeline building: loading sub-builds, the stages over the sample product and small trees, the
// visibility ranges, step padding and the camera position solve.

#include "engine/scene/GameObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Cancellation.h"
#include "engine/scene/Resources.h"
#include "engine/scene/systems/SceneSystems.h"
#include "instructions/AreaRegistration.h"
#include "instructions/BuildingExperienceFactory.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/directing/Enhancers/ExplosionsManager.h"
#include "platform/directing/Enhancers/StepEnhancerMakers.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/PlayLists/AssemblyNodeClassification.h"
#include "platform/directing/PlayLists/InstructionsTimeline.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/Timeline/CameraPositionSolver.h"
#include "platform/directing/Timeline/StepPadding.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/loading/Product/tests/ProductLoadFixture.h"
#include "platform/loading/tests/TimelineFixture.h"
#include "testing/AreaRegistration.h"
#include "testing/ModelSdkLogCapture.h"
#include "testing/SceneFixture.h"
#include "testing/TempFolder.h"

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

    // The sample product loaded by the manager, its first sub-model and that sub-model's loader
    // (none when the product or the loader could not be had).
    struct FirstSubModel
    {
        std::shared_ptr<ZORVPlatform::SkuAssetAccessor> product;
        std::shared_ptr<ZORVPlatform::SubModelInfo> subModel;
        std::shared_ptr<SBL::SubBuildLoader> loader;
    };
    FirstSubModel LoadFirstSubModel(ZORVPlatform::BiLoadManager& manager)
    {
        FirstSubModel first;
        first.product = LoadProduct(manager, "70001");
        if (!first.product || first.product->SkuInfo()->SubModels.empty())
            return first;
        first.subModel = first.product->SkuInfo()->SubModels.front();
        first.loader =
            std::dynamic_pointer_cast<SBL::SubBuildLoader>(first.product->GetSubBuildLoader(first.subModel));
        return first;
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
        // Every view has its camera data, from a measuring camera that the build put away again.
        ASSERT_TRUE(context->ExplosionsManager && context->FunctionArrowsManager && context->AlignmentLinesManager &&
                    context->StepCameraProcessor);
        for (const auto& step : data.Steps)
        {
            SCOPED_TRACE(step->Name);
            ASSERT_TRUE(step->MainView->CameraData && step->MainView->EnlargedCameraData);
            const auto& camera = *step->MainView->CameraData;
            // The sample frames each step's visible box.
            ASSERT_TRUE(step->MainView->CameraFittings());
            EXPECT_FALSE(step->MainView->CameraFittings()->Preferred.IsZero());
            EXPECT_EQ(step->MainView->CameraFittings()->Preferred, step->MainView->CameraFittings()->VisibleElements);
            EXPECT_GT(camera.fov, 0.0f);
            EXPECT_TRUE(std::isfinite(camera.position.x) && std::isfinite(camera.position.y) &&
                        std::isfinite(camera.position.z));
            EXPECT_GT(camera.maxZoomOutDistance, 0.0f);
            EXPECT_EQ(step->MainView->EnlargedCameraData->referenceZ, camera.referenceZ);
            for (const auto& view : step->EndOnHighViews)
            {
                ASSERT_TRUE(view->CameraData);
                EXPECT_TRUE(view->CameraData->isExtraView);
            }
        }
        EXPECT_EQ(Engine::GameObject::Find("temporaryCamera"), nullptr);
        context->Cleanup();
        EXPECT_EQ(data.BricksRoot.Get(), nullptr);
    }
}

// A load cancelled while it waits between two progress polls ends as cancelled and still starts
// the unload of the assets nobody holds (seen on a cached data asset held by nobody: the next load
// reads it again).
TEST_F(SampleTimelines, ALoadCancelledBetweenPollsStartsTheUnusedAssetUnload)
{
    ZorvTesting::TempFolder folder("zorv-subbuild-unload");
    {
        std::ofstream(folder.path() / "UnloadProbe.json") << "{}";
    }
    Engine::Resources::AddSearchPath(folder.path());
    // An unload another load left pending runs first.
    Engine::Resources::RunPending();
    Engine::Resources::LoadDataAsset<Engine::DataAsset>("UnloadProbe")->name = "changed in memory";

    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    auto product = LoadProduct(manager, "70001");
    ASSERT_TRUE(product);
    ASSERT_EQ(Engine::Resources::LoadDataAsset<Engine::DataAsset>("UnloadProbe")->name, "changed in memory");
    const auto& subModel = product->SkuInfo()->SubModels.front();
    auto loader = std::dynamic_pointer_cast<SBL::SubBuildLoader>(product->GetSubBuildLoader(subModel));
    ASSERT_TRUE(loader);
    auto* instruction = subModel->BuildingExperience()->BuildingInstructions.front();
    Engine::CancellationTokenSource source;
    auto load = loader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, source.Token(),
                                     nullptr);
    ASSERT_FALSE(load.IsCompleted());
    source.Cancel();
    EXPECT_THROW(Drive(std::move(load)), Engine::OperationCanceledException);
    Engine::PlayerLoop::Instance().Tick(0.01f);
    EXPECT_EQ(Engine::Resources::LoadDataAsset<Engine::DataAsset>("UnloadProbe")->name, "UnloadProbe");
}

// With the real step enhancers: the crane's click step lifts the tile off in its variant shape with
// one arrow from where the male element sits, and every pose comes back on the revert.
TEST_F(SampleTimelines, TheCranesClickExplodeLiftsItsPartsWithTheirArrowAndPutsThemBack)
{
    ZORVPlatform::StepEnhancers::InstallStepEnhancers();
    struct Uninstall
    {
        ~Uninstall() { ZORVPlatform::StepEnhancers::UninstallStepEnhancers(); }
    } uninstall;
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    auto product = LoadProduct(manager, "70001");
    ASSERT_TRUE(product);
    const auto& subModels = product->SkuInfo()->SubModels;
    const auto crane = std::find_if(subModels.begin(), subModels.end(), [](const auto& m) { return m->VxId == "CRANE1"; });
    ASSERT_NE(crane, subModels.end());
    auto loader = std::dynamic_pointer_cast<SBL::SubBuildLoader>(product->GetSubBuildLoader(*crane));
    auto* experience = (*crane)->BuildingExperience();
    ASSERT_TRUE(loader && experience);
    auto* instruction = experience->BuildingInstructions.front();
    auto accessor = Drive(loader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {}, nullptr));
    ASSERT_TRUE(accessor);
    auto context = TimelineFactory::CreateTimelineContext(accessor, nullptr, nullptr, experience, {},
                                                          (*crane)->EnrichmentData(), {}, false);
    ASSERT_TRUE(context);
    auto* explosions = dynamic_cast<ZORVPlatform::StepEnhancers::ExplosionsManager*>(context->ExplosionsManager.get());
    ASSERT_TRUE(explosions);
    auto& data = *context->TimelineData;
    const KordlStep* click = nullptr;
    for (const auto& step : data.Steps)
        if (step->Name == "3")
            click = step.get();
    ASSERT_TRUE(click && click->MainView && click->MainView->Explosions && !click->MainView->Explosions->empty());
    VEXO::QUIBLib::Explode* explode = click->MainView->Explosions->front();
    // One arrow, built with the timeline, for the part of the male click element.
    const auto lines = explosions->GetLines(explode);
    ASSERT_EQ(lines.size(), 1u);
    auto* arrow = dynamic_cast<ZORVPlatform::Directing::Timeline::ArrowConfigureRenderer*>(lines.front());
    ASSERT_TRUE(arrow && arrow->GetExplodedPart());
    EXPECT_EQ(arrow->GetExplodedPart()->Parent, click->ClickConnections.front().FirstBrick->Brick);
    std::vector<std::pair<Engine::Transform*, Engine::Vector3>> before;
    for (const SceneBrick* brick : data.SceneBricksList)
        for (const auto* part : brick->Parts)
            before.emplace_back(part->transform(), part->transform()->position());
    explosions->SetExplosions(*click->MainView);
    explosions->ApplyExplosions(ZORVPlatform::DataModels::ExplosionMask::All);
    int moved = 0;
    for (const auto& [t, at] : before)
        moved += (t->position() - at).magnitude() > 0.1f ? 1 : 0;
    EXPECT_GE(moved, 1);
    EXPECT_TRUE(lines.front()->gameObject()->activeInHierarchy());
    const SceneBrick* tile = nullptr;
    for (const SceneBrick* brick : data.SceneBricksList)
        if (brick->gameObject()->name == "3069-6")
            tile = brick;
    ASSERT_TRUE(tile);
    EXPECT_TRUE(std::any_of(tile->Parts.begin(), tile->Parts.end(), [&](const auto* part)
                            { return part->CurrentGeometry == part->VariantGeometries.begin()->second; }));
    explosions->RevertExplosions(ZORVPlatform::DataModels::ExplosionMask::All);
    for (const auto& [t, at] : before)
        EXPECT_LT((t->position() - at).magnitude(), 1e-4f) << t->gameObject()->name;
    EXPECT_FALSE(lines.front()->gameObject()->activeSelf());
    context->Cleanup();
    EXPECT_EQ(data.BricksRoot.Get(), nullptr);
}

// The crane of the sample product holds the timeline's special elements: a mounted sub-build and a
// multi-build of two copies, a `Hidden` and an `Out` range, an explode with an arrow and a variant
// that clicks a male element onto a female one, a right-versus-wrong step with its two extra views,
// and a brick animation in its misc data.
TEST_F(SampleTimelines, TheCraneShowsItsSubBuildsRangesExplodeClickAndBrickAnimation)
{
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    auto product = LoadProduct(manager, "70001");
    ASSERT_TRUE(product);
    const auto& subModels = product->SkuInfo()->SubModels;
    const auto crane = std::find_if(subModels.begin(), subModels.end(), [](const auto& m) { return m->VxId == "CRANE1"; });
    ASSERT_NE(crane, subModels.end());
    auto loader = std::dynamic_pointer_cast<SBL::SubBuildLoader>(product->GetSubBuildLoader(*crane));
    auto* experience = (*crane)->BuildingExperience();
    ASSERT_TRUE(loader && experience);
    ASSERT_EQ(experience->BuildingInstructions.size(), 1u);
    auto* instruction = experience->BuildingInstructions.front();
    ASSERT_EQ(instruction->VisibilityRanges.size(), 2u);
    auto accessor = Drive(loader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {}, nullptr));
    ASSERT_TRUE(accessor);
    ASSERT_TRUE((*crane)->MiscData());
    auto misc = (*crane)->MiscData()->GetMiscDataForBuildingInstruction("CRANE1-bi1");
    ASSERT_TRUE(misc);
    auto context = TimelineFactory::CreateTimelineContext(accessor, nullptr, misc.get(), experience, {},
                                                          (*crane)->EnrichmentData(), {}, false);
    ASSERT_TRUE(context);
    auto& data = *context->TimelineData;

    // The arm's step comes once for the master and once per copy, before the step that mounts them.
    std::vector<std::string> names;
    std::map<std::string, KordlStep*> steps;
    for (const auto& step : data.Steps)
    {
        names.push_back(step->Name);
        steps[step->Name] = step.get();
    }
    EXPECT_EQ(names, (std::vector<std::string>{"1", "Arm 1_M0", "Arm 1_M1", "Arm 1_M2", "2", "3", "4", "5", "6"}));
    std::map<std::string, const SceneBrick*> bricks;
    for (const SceneBrick* brick : data.SceneBricksList)
        bricks[brick->gameObject()->name] = brick;
    ASSERT_EQ(bricks.size(), 10u);
    const auto has = [](const ZORVPlatform::DataModels::SceneBrickSet& set, const std::string& name,
                        const std::map<std::string, const SceneBrick*>& all)
    { return all.count(name) && set.contains(const_cast<SceneBrick*>(all.at(name))); };

    // The mounting step: the arm in its sub-builds, the two copies' bricks in its multi-builds; each
    // copy's arm step maps the arm onto that copy's brick.
    ASSERT_EQ(steps.size(), names.size());
    const KordlStep& mounting = *steps.at("2");
    EXPECT_TRUE(mounting.Bricks.empty());
    EXPECT_FALSE(mounting.SubBuilds.empty());
    EXPECT_TRUE(has(mounting.BricksInSubBuilds, "3020-2", bricks));
    for (const char* copy : {"3020-3", "3020-4"})
        EXPECT_TRUE(has(mounting.BricksInMultiBuilds, copy, bricks)) << copy;
    EXPECT_FALSE(has(steps.at("Arm 1_M0")->ActualBricksInMultiBuilds, "3020-3", bricks));
    EXPECT_FALSE(has(steps.at("Arm 1_M0")->ActualBricksInMultiBuilds, "3020-4", bricks));
    EXPECT_TRUE(has(steps.at("Arm 1_M1")->ActualBricksInMultiBuilds, "3020-3", bricks));
    EXPECT_TRUE(has(steps.at("Arm 1_M2")->ActualBricksInMultiBuilds, "3020-4", bricks));
    for (const char* name : {"Arm 1_M0", "Arm 1_M1", "Arm 1_M2"})
        EXPECT_TRUE(has(steps.at(name)->Bricks, "3020-2", bricks)) << name;

    // `Hidden` steps 4 to 6: the base is disabled at 4 and 5; `Out` 5 to 6: the top brick is disabled
    // at 5 and comes back as an extra brick at 6.
    const struct
    {
        const char* step;
        bool baseDisabled, topDisabled, topExtra;
    } states[] = {{"3", false, false, false}, {"4", true, false, false}, {"5", true, true, false}, {"6", false, false, true}};
    for (const auto& c : states)
    {
        SCOPED_TRACE(c.step);
        const KordlStep& step = *steps.at(c.step);
        EXPECT_EQ(has(step.DisabledBricks, "3001-0", bricks), c.baseDisabled);
        EXPECT_EQ(has(step.DisabledBricks, "3003-7", bricks), c.topDisabled);
        EXPECT_EQ(has(step.ExtraBricks, "3003-7", bricks), c.topExtra);
        EXPECT_FALSE(has(step.ExtraBricks, "3001-0", bricks));
    }

    // The explode has its root under the bricks' root; the click step pairs the male element its
    // arrow moves with the female one of step 1.
    auto* explosion = Engine::GameObject::Find("Explosion_click in");
    ASSERT_NE(explosion, nullptr);
    ASSERT_TRUE(data.BricksRoot.Get());
    EXPECT_EQ(explosion->transform()->parent(), data.BricksRoot.Get()->transform());
    // The tile explodes in the shape of its variant 3003.
    const SceneBrick* tile = bricks.at("3069-6");
    EXPECT_TRUE(std::any_of(tile->Parts.begin(), tile->Parts.end(),
                            [](const auto* part) { return part && part->VariantGeometries.size() == 1; }));
    const KordlStep& click = *steps.at("3");
    EXPECT_TRUE(click.HasClickIcon);
    ASSERT_EQ(click.ClickConnections.size(), 1u);
    EXPECT_EQ(click.ClickConnections.front().FirstBrick, bricks.at("4920-5"));
    EXPECT_EQ(click.ClickConnections.front().SecondBrick, bricks.at("48461-1"));
    for (const auto& step : data.Steps)
    {
        if (step.get() != &click)
        {
            EXPECT_TRUE(step->ClickConnections.empty()) << step->Name;
        }
    }

    // Step 4 is the right-versus-wrong moment: the right view first, the wrong one second.
    for (const auto& step : data.Steps)
        EXPECT_EQ(step->HasRightVsWrong, step->Name == "4") << step->Name;
    const KordlStep& rightVsWrong = *steps.at("4");
    ASSERT_EQ(rightVsWrong.ExtraViews.size(), 2u);
    for (const auto& view : rightVsWrong.ExtraViews)
    {
        EXPECT_EQ(view->Type, ZORVPlatform::DataModels::ViewType::Extra);
        EXPECT_NE(view, rightVsWrong.MainView);
    }
    EXPECT_NE(rightVsWrong.ExtraViews[0], rightVsWrong.ExtraViews[1]);

    // The misc data's brick animation of step 1.
    const KordlStep& first = *data.Steps.front();
    ASSERT_TRUE(first.SceneBrickAnimationData);
    ASSERT_EQ(first.SceneBrickAnimationData->size(), 1u);
    const auto& animation = first.SceneBrickAnimationData->front();
    EXPECT_EQ(animation.Brick, bricks.at("3001-0"));
    EXPECT_EQ(animation.AnimationDirection, ZORVPlatform::AnimationDirection::Up);
    EXPECT_FLOAT_EQ(animation.Distance, 1.8f);

    context->Cleanup();
    EXPECT_EQ(data.BricksRoot.Get(), nullptr);
}

// Every record of a sub-model's misc data reaches its instruction's timeline: the entry of each
// instruction names only that instruction's path, each of its steps is a step of the timeline,
// and a brick animation names a brick the step brings in.
TEST_F(SampleTimelines, EveryMiscDataStepReachesAStepOfItsInstructionAndAnimatesOneOfItsBricks)
{
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    auto product = LoadProduct(manager, "70001");
    ASSERT_TRUE(product);
    int records = 0;
    for (const auto& subModel : product->SkuInfo()->SubModels)
    {
        SCOPED_TRACE(subModel->VxId);
        auto loader = std::dynamic_pointer_cast<SBL::SubBuildLoader>(product->GetSubBuildLoader(subModel));
        auto* experience = subModel->BuildingExperience();
        ASSERT_TRUE(loader && experience);
        ASSERT_TRUE(subModel->MiscData());
        std::size_t matched = 0;
        for (auto* instruction : experience->BuildingInstructions)
        {
            const std::string id = instruction->PersistentId.Str();
            SCOPED_TRACE(id);
            auto misc = subModel->MiscData()->GetMiscDataForBuildingInstruction(id);
            if (!misc)
                continue;
            ++matched;
            auto accessor = Drive(
                loader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {}, nullptr));
            ASSERT_TRUE(accessor);
            auto context = TimelineFactory::CreateTimelineContext(accessor, nullptr, misc.get(), experience,
                                                                  {}, subModel->EnrichmentData(), {}, false);
            ASSERT_TRUE(context);
            const auto& data = *context->TimelineData;
            ASSERT_TRUE(misc->paths);
            const std::string pathName = instruction->RootSubBuild && instruction->RootSubBuild->Name
                                             ? instruction->RootSubBuild->Name->Str()
                                             : std::string();
            for (const auto& path : *misc->paths)
            {
                ASSERT_TRUE(path && path->id && path->steps);
                EXPECT_EQ(*path->id, pathName) << "a path of another instruction";
                for (const auto& miscStep : *path->steps)
                {
                    ++records;
                    const auto step = std::find_if(data.Steps.begin(), data.Steps.end(),
                                                   [&](const auto& s) { return s->MiscData == miscStep; });
                    ASSERT_NE(step, data.Steps.end()) << "no step takes the record of " << *miscStep->id;
                    ASSERT_TRUE(miscStep->brickAnimationData);
                    ASSERT_TRUE((*step)->SceneBrickAnimationData);
                    EXPECT_EQ((*step)->SceneBrickAnimationData->size(), miscStep->brickAnimationData->size());
                    for (const auto& animation : *(*step)->SceneBrickAnimationData)
                    {
                        EXPECT_NE(std::find((*step)->Bricks.begin(), (*step)->Bricks.end(), animation.Brick),
                                  (*step)->Bricks.end())
                            << "step " << (*step)->Name << " animates a brick it does not bring in";
                    }
                }
            }
            context->Cleanup();
        }
        EXPECT_EQ(matched, subModel->MiscData()->buildingInstructions->size())
            << "an entry of no instruction";
    }
    EXPECT_GT(records, 0);
}

// The caller may let the loader go once it has the load's task: the load still ends with the
// loader's answers (here its bag override) and its whole draft.
TEST_F(SampleTimelines, ALoaderLetGoWhileItsLoadRunsStillCompletesTheLoad)
{
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    auto product = LoadProduct(manager, "70001");
    ASSERT_TRUE(product);
    const auto& subModel = product->SkuInfo()->SubModels.front();
    auto* instruction = subModel->BuildingExperience()->BuildingInstructions.front();
    ZORVPlatform::SubBuildLoaderArgs args;
    args.SubModel = subModel;
    args.SkuId = product->SkuInfo()->Id;
    args.DisableBags = true;
    args.GlobalDataAccessor = Drive(manager.GetGlobalDataAccessor());
    auto loader = std::make_shared<SBL::SubBuildLoader>(std::move(args));
    auto load =
        loader->LoadSubBuildAccessor(instruction->RootSubBuild, instruction->VisibilityRanges, {}, nullptr);
    ASSERT_FALSE(load.IsCompleted());
    std::weak_ptr<SBL::SubBuildLoader> weakLoader = loader;
    loader.reset();
    ASSERT_TRUE(weakLoader.expired());

    auto accessor = std::dynamic_pointer_cast<SBL::SubBuildAssetsAccessor>(Drive(std::move(load)));
    ASSERT_TRUE(accessor);
    EXPECT_TRUE(accessor->DisableBags);
    ASSERT_TRUE(accessor->Draft);
    EXPECT_TRUE(accessor->Draft->IsComplete());
    EXPECT_EQ(accessor->VisibilityRanges, instruction->VisibilityRanges);
}

// The load manager disposed while a sub-build loads (as an experience disposed mid-load does)
// releases the sub-model's instruction model: the load ends cancelled, reading nothing of it.
TEST_F(SampleTimelines, AProductDisposedWhileASubBuildLoadsEndsTheLoadCancelled)
{
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    const FirstSubModel first = LoadFirstSubModel(manager);
    ASSERT_TRUE(first.loader);
    const auto& subModel = first.subModel;
    const auto& loader = first.loader;
    auto* instruction = subModel->BuildingExperience()->BuildingInstructions.front();
    ProductTest::RecordedProgress loadProgress;
    auto load =
        loader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {}, &loadProgress);
    ASSERT_FALSE(load.IsCompleted());
    manager.Dispose();
    ASSERT_EQ(subModel->BuildingExperience(), nullptr);
    EXPECT_THROW(Drive(std::move(load)), Engine::OperationCanceledException);
    EXPECT_EQ(std::count(loadProgress.values.begin(), loadProgress.values.end(), 1.0f), 0);
}

// A receiver that disposes the product when the load reports it is done (a loading screen that
// closes the experience at 100 %) releases the instruction model before the accessor is built: the
// load ends cancelled instead of handing out an accessor over the released bricks.
TEST_F(SampleTimelines, AProductDisposedByTheFinalProgressReportEndsTheLoadCancelled)
{
    ZORVPlatform::BiLoadManager manager(ProductTest::LaunchOptions(), nullptr);
    const FirstSubModel first = LoadFirstSubModel(manager);
    ASSERT_TRUE(first.loader);
    const auto& subModel = first.subModel;
    const auto& loader = first.loader;
    auto* instruction = subModel->BuildingExperience()->BuildingInstructions.front();
    struct DisposeWhenDone : Engine::IProgress<float>
    {
        ZORVPlatform::BiLoadManager* manager = nullptr;
        int finals = 0;
        void Report(float value) override
        {
            if (value == 1.0f && finals++ == 0)
                manager->Dispose();
        }
    } receiver;
    receiver.manager = &manager;
    auto load = loader->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {}, &receiver);
    EXPECT_THROW(Drive(std::move(load)), Engine::OperationCanceledException);
    EXPECT_EQ(receiver.finals, 1);
    EXPECT_EQ(subModel->BuildingExperience(), nullptr);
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

// A sticker brick whose sheet address would take a part that is no plain name is not loaded, and
// the log names the part that was rejected.
class OpenSubBuildDraft : public SBL::SubBuildDraft
{
public:
    using SubBuildDraft::PopulateDataEntities;
    using SubBuildDraft::SubBuildDraft;
};

TEST(SubBuildDraftStickers, AnUnsafeSheetPartIsLoggedAsTheRejectedOne)
{
    std::ifstream in(std::string(ZORV_SOURCE_DIR) + "/samples/content/products/70001/models/CRATE1.kordl",
                     std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto quib = VEXO::QUIBLib::ModelFactory::Create(text);
    VEXO::QUIBLib::Brick* sticker = nullptr;
    for (auto* brick : quib->Bricks)
        if (brick->PersistentId == "CRATE1-b8")
            sticker = brick;
    ASSERT_NE(sticker, nullptr);
    TimelineTest::ModelBuilder model;
    auto* root = model.NewSubBuild("root", "root");
    model.In(model.AddStep(root, "v0"), sticker);

    const struct
    {
        const char* vxId;
        const char* revision;
        const char* rejected;
    } cases[] = {{"CRATE1", "../1", "'../1_"}, {"../CRATE1", "1", "'70001_../CRATE1_"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.vxId) + " " + c.revision);
        ZorvTesting::ModelSdkLogCapture log;
        auto draft = std::make_shared<OpenSubBuildDraft>(nullptr, root, "70001", c.vxId, c.revision);
        draft->PopulateDataEntities();
        const auto errors = log.Messages(VEXO::ModelSDK::Logging::LogLevel::Error, "ZORVPlatform.Loaders");
        ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
        EXPECT_EQ(errors[0].rfind(std::string("Unsafe path from content rejected: ") + c.rejected, 0), 0u)
            << errors[0];
    }
}

// Bricks of one look share a draft; design 300 with decoration brief 1 and design 3001 without a
// brief are two looks, whose drafts ask for different geometry.
TEST(SubBuildDraftBricks, OnlyBricksOfOneLookShareADraft)
{
    TimelineTest::ModelBuilder model;
    auto* briefed = model.NewBrick("a", 300);
    briefed->DecorationBrief = VEXO::QUIBLib::Identifier(1, std::nullopt);
    auto* plain = model.NewBrick("b", 3001);
    auto* twin = model.NewBrick("c", 3001);
    auto* root = model.NewSubBuild("root", "root");
    for (auto* brick : {briefed, plain, twin})
        model.In(model.AddStep(root, brick->PersistentId.value_or("")), brick);

    auto draft = std::make_shared<OpenSubBuildDraft>(nullptr, root, "70001", "VX", "1");
    draft->PopulateDataEntities();
    ASSERT_EQ(draft->BricksMap.size(), 3u);
    EXPECT_NE(draft->BricksMap.at(briefed).get(), draft->BricksMap.at(plain).get());
    EXPECT_EQ(draft->BricksMap.at(plain).get(), draft->BricksMap.at(twin).get());
    EXPECT_EQ(draft->BricksMap.at(plain)->Brick, plain);
}

// A loader made without a sub-model (the load manager passes on what it is given) has no product
// to read the bags, enrichment and version from: loading a sub-build fails as a missing sub-build
// does, with the product failure popup.
TEST(SubBuildLoaderWithoutSubModel, LoadingASubBuildFailsWithTheProductFailurePopup)
{
    TimelineTest::ModelBuilder model;
    auto* root = model.NewSubBuild("root", "root");
    model.In(model.AddStep(root, "a"), model.NewBrick("a", 3001));
    SBL::SubBuildLoader loader(ZORVPlatform::SubBuildLoaderArgs{});
    auto load = loader.LoadSubBuildAccessor(root, {}, {}, nullptr);
    ASSERT_TRUE(load.IsCompleted());
    try
    {
        (void)load.Result();
        FAIL() << "loaded a sub-build without a sub-model";
    }
    catch (const ZORVPlatform::PlatformLoadingException& error)
    {
        EXPECT_EQ(error.PopUpId, "SkuFailedPopup");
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
            // One scene part per model part, so that arrows find the bricks they move.
            for (auto* part : brick->Parts)
            {
                auto* object = Engine::GameObject::Create("part", sceneBrick->transform());
                auto* scenePart = object->AddComponent<VEXO::ModelSDK::Model::ScenePart>();
                scenePart->PartRef = part;
                sceneBrick->Parts.push_back(scenePart);
            }
            if (auto bag = bags.find(brick); bag != bags.end())
                sceneBrick->Bag = bag->second;
            if (auto at = positions.find(brick); at != positions.end())
                sceneBrick->transform()->SetPosition(at->second);
            data.BricksMap[brick] = sceneBrick;
            data.SceneBricksList.push_back(sceneBrick);
            RegisterSceneBrick(*sceneBrick);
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
    std::map<VEXO::QUIBLib::Brick*, VEXO::QUIBLib::Bag*> bags;
    std::map<VEXO::QUIBLib::Brick*, Engine::Vector3> positions;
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
        // Every brick has a (empty) draft, as the loader gives each brick it loads.
        for (auto* brick : bricks)
            draft->BricksMap[brick] = nullptr;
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

// Cleaning up lets the scene bricks go while the steps still name them: a view that asks the
// context for camera data afterwards (a new viewport size, a choice's picture) gets none, and
// nothing measures the bricks that are gone.
TEST_F(SmallTimeline, ACleanedUpContextComputesNoCameraDataFromTheBricksItLetGo)
{
    FixtureBuilder builder(Configuration());
    auto context = Build(builder);
    ASSERT_TRUE(context);
    auto& step = *context->TimelineData->Steps.back();
    const auto before = step.MainView->CameraData;
    ASSERT_TRUE(before);
    context->Cleanup();
    Frame();
    context->RecalculateCameraData(800, 600);
    EXPECT_EQ(step.MainView->CameraData, before);
    EXPECT_EQ(context->ComputeCameraData(step, *step.MainView, {}, 800, 600), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("temporaryCamera"), nullptr);
    // A second clean-up finds nothing left to do.
    context->Cleanup();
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

// A step that names a brick the model file does not define (the reader keeps the reference as no
// brick), or a brick that was never built, fails the build with the step's name and the reason.
TEST_F(SmallTimeline, AStepNamingNoBrickOrABrickNeverBuiltFailsNamingTheStep)
{
    auto failure = [this](std::vector<VEXO::QUIBLib::Brick*> built) -> std::string
    {
        FixtureBuilder builder(Configuration());
        builder.bricks = std::move(built);
        try
        {
            TB::TimelineDataBuilderDirector(builder).CreateTimelineContext();
        }
        catch (const std::runtime_error& e)
        {
            return e.what();
        }
        return "the timeline was built";
    };
    std::vector<VEXO::QUIBLib::Brick*> allButOne = bricks;
    allButOne.erase(allButOne.begin() + 3);
    EXPECT_EQ(failure(allButOne), "Step v3 (\"v3\") can't be shown: brick b3 has no scene brick");
    model.In(steps[5], nullptr);
    EXPECT_EQ(failure(bricks),
              "Step v5 (\"v5\") can't be shown: it names a brick the model file does not define");
}

// A misc entry goes to the first step of its name; a later entry of that name takes its place.
TEST_F(SmallTimeline, MiscDataGoesToTheFirstStepOfItsNameAndALaterEntryReplacesIt)
{
    auto entry = [](std::optional<std::string> id)
    {
        auto step = std::make_shared<ZORVPlatform::MiscDataStep>();
        step->id = std::move(id);
        return step;
    };
    const auto first = entry("v2"), again = entry("v2"), fifth = entry("v5");
    auto path = std::make_shared<ZORVPlatform::MiscDataPath>();
    path->steps = std::vector<std::shared_ptr<ZORVPlatform::MiscDataStep>>{
        first, entry("nothing"), again, nullptr, fifth, entry("v3_M0"), entry(std::nullopt)};
    ZORVPlatform::MiscDataBuildingInstruction misc;
    misc.paths = std::vector<std::shared_ptr<ZORVPlatform::MiscDataPath>>{path, nullptr};
    auto configuration = Configuration();
    configuration.MiscDataBuildingInstruction = &misc;
    FixtureBuilder builder(std::move(configuration));
    auto context = Build(builder);
    ASSERT_TRUE(context);
    const auto& steps = context->TimelineData->Steps;
    ASSERT_EQ(steps.size(), 8u);
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_EQ(steps[i]->MiscData, i == 2 ? again : i == 5 ? fifth : nullptr) << i;
    context->Cleanup();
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
    // A second entry for 3000 adds its look-alikes after the first's.
    defaults.Conflicts.push_back({"3000", {{"3005"}, {"3002"}}});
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
    EXPECT_EQ(found, (std::vector<VEXO::QUIBLib::Brick*>{bricks[1], bricks[2], bricks[5]}));
}

TEST_F(SmallTimeline, CustomCamerasComeFromTheFirstPathThatNamesAStepAndExtraViewsHaveTheirOwn)
{
    FixtureBuilder builder(Configuration());
    auto context = Build(builder);
    ASSERT_TRUE(context);
    const auto& steps = context->TimelineData->Steps;
    const std::string first = steps[1]->KordlId.empty() ? steps[1]->Id : steps[1]->KordlId;
    const std::string second = steps[2]->KordlId.empty() ? steps[2]->Id : steps[2]->KordlId;
    auto camera = [](const char* guid, float x)
    {
        ZORVPlatform::Enrichment::CustomCamera c;
        c.CameraGuid = guid;
        c.CameraPosition = {x, 0, 0};
        return c;
    };
    ZORVPlatform::Enrichment::StoryData one;
    one.AdvancedCameraControls.emplace();
    one.AdvancedCameraControls->CustomCameras = {camera("a", 1), camera("e", 2)};
    one.AdvancedCameraControls->Steps = {{first, "a", std::vector<ZORVPlatform::Enrichment::ExtraView>{{"extra-1", "e"}}},
                                         {second, "missing", std::nullopt},
                                         {"no such step", "a", std::nullopt}};
    ZORVPlatform::Enrichment::StoryData two;
    two.AdvancedCameraControls.emplace();
    two.AdvancedCameraControls->CustomCameras = {camera("b", 3)};
    two.AdvancedCameraControls->Steps = {{first, "b", std::nullopt}};
    ZORVPlatform::Enrichment::EnrichmentDataModel enrichment;
    enrichment.Paths = {ZORVPlatform::Enrichment::StoryData{}, one, two};
    const auto cameras = TB::TimelineDataBuilder::GetCustomCamerasCollections(&enrichment, steps);
    // Step 1: the first path's cameras (its own and its extra view's); step 2: its camera is
    // missing, so no entry; an unknown step adds nothing.
    ASSERT_EQ(cameras.size(), 1u);
    const auto& forFirst = cameras.at(steps[1].get());
    ASSERT_EQ(forFirst.size(), 2u);
    EXPECT_EQ(forFirst.at(first).CameraPosition.x, 1.0f);
    EXPECT_EQ(forFirst.at("extra-1").CameraPosition.x, 2.0f);
    EXPECT_TRUE(TB::TimelineDataBuilder::GetCustomCamerasCollections(nullptr, steps).empty());
    context->Cleanup();
}

// ---- element guidance ---------------------------------------------------------------------------

// Designs 3000 to 3007 come in at steps 0 to 7 (b0 to b7). Bags: b1 and b4 in bag 2, the rest in
// bag 1. b6 has another colour.
class ElementGuidance : public SmallTimeline
{
protected:
    void SetUp() override
    {
        SmallTimeline::SetUp();
        for (int i = 0; i < 8; ++i)
        {
            auto* part = model.arena->Make<VEXO::QUIBLib::Part>();
            part->Parent = bricks[i];
            part->Design = VEXO::QUIBLib::Identifier(i == 6 ? 9 : 3000 + i, std::nullopt);
            part->Surfaces.push_back({i == 6 ? 5 : 21, VEXO::QUIBLib::SurfaceDescription::Shader::ShinyPlastic});
            bricks[i]->Parts.push_back(part);
        }
        // A second brick of design 3005 at the last step, and one of design 3000 in step 4.
        lateTwin = model.NewBrick("late-3005", 3005);
        model.In(steps[7], lateTwin);
        bricks.push_back(lateTwin);
        sameDesign = model.NewBrick("again-3000", 3000);
        model.In(steps[4], sameDesign);
        bricks.push_back(sameDesign);
        for (auto* brick : {lateTwin, sameDesign})
        {
            auto* part = model.arena->Make<VEXO::QUIBLib::Part>();
            part->Parent = brick;
            part->Design = brick->Design;
            part->Surfaces.push_back({21, VEXO::QUIBLib::SurfaceDescription::Shader::ShinyPlastic});
            brick->Parts.push_back(part);
        }
    }

    std::shared_ptr<TB::TimelineContext> BuildWith(std::shared_ptr<ZORVPlatform::ElementsData> elements)
    {
        auto configuration = Configuration();
        configuration.AdditionalBrickData = std::move(elements);
        builder = std::make_unique<FixtureBuilder>(std::move(configuration));
        for (auto* brick : bricks)
            builder->bags[brick] = (brick == bricks[1] || brick == bricks[4]) ? &bag2 : &bag1;
        return Build(*builder);
    }

    static std::vector<std::string> AlignmentIds(const KordlStep& step)
    {
        std::vector<std::string> ids;
        for (const auto& a : step.AlignmentConflicts)
            ids.push_back(a.DesignId);
        return ids;
    }

    VEXO::QUIBLib::Bag bag1{"bag1", VEXO::QUIBLib::Bag::BagCategory::numbered, 1, "1"};
    VEXO::QUIBLib::Bag bag2{"bag2", VEXO::QUIBLib::Bag::BagCategory::numbered, 2, "2"};
    VEXO::QUIBLib::Brick* lateTwin = nullptr;
    VEXO::QUIBLib::Brick* sameDesign = nullptr;
    std::unique_ptr<FixtureBuilder> builder;
};

TEST_F(ElementGuidance, LookAlikesAreLaterBricksOfTheSameBagAndColourOnceEachFromTheDefaultConfiguration)
{
    auto elements = std::make_shared<ZORVPlatform::ElementsData>();
    ZORVPlatform::ConflictingElementsConfiguration other;
    other.Id = "other";
    other.Conflicts.push_back({"3000", {{"3007"}}});
    ZORVPlatform::ConflictingElementsConfiguration defaults;
    defaults.Id = "default";
    // 3005: later, same bag, same colour (two bricks); 3001: another bag; 3006: another colour;
    // 3000: the step's own design.
    defaults.Conflicts.push_back({"3000", {{"3005"}, {"3001"}, {"3006"}, {"3000"}}});
    // 3003 resembles 3002, which came in earlier; 3004 (bag 2) resembles 3007 of bag 1.
    defaults.Conflicts.push_back({"3003", {{"3002"}}});
    defaults.Conflicts.push_back({"3004", {{"3007"}}});
    elements->ConflictingElements.Configurations = {other, defaults};
    auto context = BuildWith(elements);
    ASSERT_TRUE(context);
    const auto& data = *context->TimelineData;
    const auto only3005 = [&](const KordlStep& step)
    {
        const auto& conflicts = step.BrickConflicts;
        return conflicts.size() == 1 && conflicts.count("3000") && conflicts.at("3000").size() == 1 &&
               conflicts.at("3000")[0].brick == bricks[5];
    };
    // 3005 once (its first scene brick), no 3001, 3006 or 3000, and no 3007 of the other
    // configuration.
    EXPECT_TRUE(only3005(*data.Steps[0]));
    EXPECT_TRUE(data.Steps[3]->BrickConflicts.empty());
    // Step 4's second 3000 has the same later look-alike; its 3004 has none in its bag.
    EXPECT_TRUE(only3005(*data.Steps[4]));
    // After the last 3005 nothing resembles anything later.
    for (int i : {5, 6, 7})
        EXPECT_TRUE(data.Steps[i]->BrickConflicts.empty()) << i;
    context->Cleanup();
}

TEST_F(ElementGuidance, WithoutADefaultConfigurationTheFirstIsRead)
{
    auto elements = std::make_shared<ZORVPlatform::ElementsData>();
    ZORVPlatform::ConflictingElementsConfiguration only;
    only.Id = "spring";
    only.Conflicts.push_back({"3000", {{"3005"}}});
    elements->ConflictingElements.Configurations = {only};
    auto context = BuildWith(elements);
    ASSERT_TRUE(context);
    ASSERT_EQ(context->TimelineData->Steps[0]->BrickConflicts.count("3000"), 1u);
    context->Cleanup();
}

TEST_F(ElementGuidance, AlignmentElementsNeedALaterPartnerInTheirBagAndSpecialElementsMatchByDesignOrParts)
{
    auto elements = std::make_shared<ZORVPlatform::ElementsData>();
    // Axles 3001 (bag 2, step 1) and 3004 (bag 2, step 4); beams 3002 (step 2) and 3007 (bag 1,
    // step 7); panels 3003 alone.
    const auto element = [](const char* id, const char* length, ZORVPlatform::BrickType type)
    {
        ZORVPlatform::AlignmentBrick brick;
        brick.DesignId = id;
        brick.Text = length;
        brick.Type = type;
        return brick;
    };
    elements->AlignmentElements.Axels = {element("3001", "3", ZORVPlatform::BrickType::Axle),
                                         element("3004", "4", ZORVPlatform::BrickType::Axle)};
    elements->AlignmentElements.Beams = {element("3002", "5", ZORVPlatform::BrickType::Beam),
                                         element("3007", "7", ZORVPlatform::BrickType::Beam)};
    elements->AlignmentElements.Panels = {element("3003", "1", ZORVPlatform::BrickType::Panels)};
    elements->SpecialElements.SpecialElementsList = {
        {"", {}, "ignored.mp4", ""},                // neither design nor parts: ignored
        {"3002", {}, "by-design.mp4", ""},          // by design
        {"", {"9"}, "by-parts.mp4", ""},            // by parts: b6's part is design 9
        {"3002", {}, "second.mp4", ""},             // a later match of the same design loses
    };
    auto context = BuildWith(elements);
    ASSERT_TRUE(context);
    const auto& steps = context->TimelineData->Steps;
    auto alignment = [&](int i) { return AlignmentIds(*steps[i]); };
    EXPECT_EQ(alignment(1), std::vector<std::string>{"3001"});
    EXPECT_TRUE(alignment(4).empty());  // its partner came before
    EXPECT_EQ(alignment(2), std::vector<std::string>{"3002"});
    EXPECT_TRUE(alignment(3).empty());  // a panel without partners
    EXPECT_TRUE(alignment(7).empty());
    ASSERT_EQ(steps[2]->SpecialElements.count("3002"), 1u);
    EXPECT_EQ(steps[2]->SpecialElements.at("3002").VideoUrl, "by-design.mp4");
    ASSERT_EQ(steps[6]->SpecialElements.count("3006"), 1u);
    EXPECT_EQ(steps[6]->SpecialElements.at("3006").VideoUrl, "by-parts.mp4");
    for (int i : {0, 1, 3, 4, 5, 7})
        EXPECT_TRUE(steps[i]->SpecialElements.empty()) << i;
    context->Cleanup();
}

// A partner is any other entry of the element's kind, a second entry of its own design too; the
// kind is the entry's type, whichever list holds it.
TEST_F(ElementGuidance, AlignmentPartnersAreTheOtherEntriesOfTheElementsKind)
{
    auto elements = std::make_shared<ZORVPlatform::ElementsData>();
    const auto element = [](const char* id, ZORVPlatform::BrickType type)
    {
        ZORVPlatform::AlignmentBrick brick;
        brick.DesignId = id;
        brick.Text = "3";
        brick.Type = type;
        return brick;
    };
    // 3000 twice (b0 at step 0, again-3000 at step 4, both bag 1); 3003 (step 3, bag 1) listed
    // with the beams but typed as an axle.
    elements->AlignmentElements.Axels = {element("3000", ZORVPlatform::BrickType::Axle),
                                         element("3000", ZORVPlatform::BrickType::Axle)};
    elements->AlignmentElements.Beams = {element("3003", ZORVPlatform::BrickType::Axle),
                                         element("3002", ZORVPlatform::BrickType::Beam)};
    auto context = BuildWith(elements);
    ASSERT_TRUE(context);
    const auto& steps = context->TimelineData->Steps;
    auto alignment = [&](int i) { return AlignmentIds(*steps[i]); };
    EXPECT_EQ(alignment(0), std::vector<std::string>{"3000"});  // the second 3000 entry, at step 4
    EXPECT_EQ(alignment(3), std::vector<std::string>{"3003"});  // the axles' 3000 at step 4
    EXPECT_EQ(alignment(2), std::vector<std::string>{"3002"});  // the beams' list holds 3003
    for (int i : {1, 4, 5, 6, 7})
        EXPECT_TRUE(alignment(i).empty()) << i;
    context->Cleanup();
}

TEST_F(ElementGuidance, SpecialElementsTakeTheFirstMatchInListOrderByDesignOrParts)
{
    auto elements = std::make_shared<ZORVPlatform::ElementsData>();
    elements->SpecialElements.SpecialElementsList = {
        {"", {"3005", "9"}, "two-parts.mp4", ""},  // no brick has both parts
        {"", {"3005"}, "parts-first.mp4", ""},
        {"3005", {}, "design-later.mp4", ""},
        {"3004", {}, "design-first.mp4", ""},
        {"", {"3004", "3004"}, "parts-later.mp4", ""},
    };
    auto context = BuildWith(elements);
    ASSERT_TRUE(context);
    const auto& steps = context->TimelineData->Steps;
    auto video = [&](int i, const char* id)
    {
        const auto found = steps[i]->SpecialElements.find(id);
        return found == steps[i]->SpecialElements.end() ? std::string("none") : found->second.VideoUrl;
    };
    EXPECT_EQ(video(5, "3005"), "parts-first.mp4");
    EXPECT_EQ(video(7, "3005"), "parts-first.mp4");  // the late twin
    EXPECT_EQ(video(4, "3004"), "design-first.mp4");
    EXPECT_EQ(steps[7]->SpecialElements.size(), 1u);
    for (int i : {0, 1, 2, 3, 6})
        EXPECT_TRUE(steps[i]->SpecialElements.empty()) << i;
    context->Cleanup();
}

// ---- explosions and click icons -----------------------------------------------------------------

// Step 5 clicks: a male element (4920) with two female ones (48461 far, 48172 near the arrow's
// head), and 71073 (both kinds) whose arrow points at itself. Step 6 has arrows but no "click".
class ClickSteps : public SmallTimeline
{
protected:
    void SetUp() override
    {
        SmallTimeline::SetUp();
        male = Element("male", 4920, steps[5], {0, 0, 0});
        farFemale = Element("far", 48461, steps[5], {10, 0, 0});
        nearFemale = Element("near", 48172, steps[5], {2, 0, 0});
        both = Element("both", 71073, steps[5], {-4, 0, 0});
        steps[5]->Behaviors.push_back(TimelineTest::Beh("click"));
        explode = Explosion("e", {Arrowed(male, {2, 0, 0}), Arrowed(both, {-4, 0, 0})});
        steps[5]->View->Explosions.push_back(explode);
        // The same explode in an extra view and in step 6's main view (no click behaviour).
        auto* extra = model.AddNamedView(steps[5], steps[5]->ExtraViews, "extra5");
        extra->View->Explosions.push_back(explode);
        steps[6]->View->Explosions.push_back(explode);
        // A real-size view's explode: arrows for the manager, no root. (The first real-size view
        // of a step is its main view.)
        realSizeExplode = Explosion("real", {Arrowed(male, {0, 0, 0})});
        model.AddNamedView(steps[4], steps[4]->RealSizeViews, "real4-main");
        auto* real = model.AddNamedView(steps[4], steps[4]->RealSizeViews, "real4");
        real->View->Explosions.push_back(realSizeExplode);
    }

    VEXO::QUIBLib::Brick* Element(const std::string& id, int design, VEXO::QUIBLib::Step* step, Engine::Vector3 at)
    {
        auto* brick = model.NewBrick(id, design);
        auto* part = model.arena->Make<VEXO::QUIBLib::Part>();
        part->Parent = brick;
        part->Design = brick->Design;
        part->Bones().push_back(model.arena->Make<VEXO::QUIBLib::Bone>());
        brick->Parts.push_back(part);
        model.In(step, brick);
        bricks.push_back(brick);
        positions[brick] = at;
        return brick;
    }
    // An exploded part of the brick with one arrow whose head tip stands at `tip` (engine frame).
    std::pair<VEXO::QUIBLib::Brick*, Engine::Vector3> Arrowed(VEXO::QUIBLib::Brick* brick, Engine::Vector3 tip)
    {
        return {brick, tip};
    }
    VEXO::QUIBLib::Explode* Explosion(const std::string& name,
                                      const std::vector<std::pair<VEXO::QUIBLib::Brick*, Engine::Vector3>>& arrows)
    {
        auto* e = model.arena->Make<VEXO::QUIBLib::Explode>();
        e->Name = name;
        for (const auto& [brick, tip] : arrows)
        {
            auto* exploded = model.arena->Make<VEXO::QUIBLib::ExplodedPart>();
            exploded->Parent = e;
            exploded->Part = brick->Parts.front();
            auto* arrow = model.arena->Make<VEXO::QUIBLib::Arrow>();
            arrow->Bone = brick->Parts.front()->Bones().front();
            // The model frame has x mirrored.
            arrow->Position = VEXO::QUIBLib::Position3D(-tip.x, tip.y, tip.z);
            exploded->Arrows.push_back(arrow);
            e->ExplodedParts.push_back(exploded);
        }
        return e;
    }
    std::shared_ptr<TB::TimelineContext> BuildIt()
    {
        builder = std::make_unique<FixtureBuilder>(Configuration());
        builder->positions = positions;
        return Build(*builder);
    }

    std::map<VEXO::QUIBLib::Brick*, Engine::Vector3> positions;
    VEXO::QUIBLib::Brick *male = nullptr, *farFemale = nullptr, *nearFemale = nullptr, *both = nullptr;
    VEXO::QUIBLib::Explode* explode = nullptr;
    VEXO::QUIBLib::Explode* realSizeExplode = nullptr;
    std::unique_ptr<FixtureBuilder> builder;
};

int CountNamed(const Engine::GameObject* root, const std::string& name)
{
    if (!root)
        return 0;
    int n = root->name == name ? 1 : 0;
    for (int i = 0; i < root->transform()->childCount(); ++i)
        n += CountNamed(root->transform()->GetChild(i)->gameObject(), name);
    return n;
}

TEST_F(ClickSteps, ArrowsPairClickElementsWithTheNearestPartnerOfTheOtherKindNeverWithThemselves)
{
    auto context = BuildIt();
    ASSERT_TRUE(context);
    auto& data = *context->TimelineData;
    const auto& step = *data.Steps[5];
    ASSERT_TRUE(step.HasClickIcon);
    ASSERT_EQ(step.ClickConnections.size(), 2u);
    EXPECT_EQ(step.ClickConnections[0].FirstBrick, data.BricksMap.at(male));
    EXPECT_EQ(step.ClickConnections[0].SecondBrick, data.BricksMap.at(nearFemale));
    // 71073 counts as male: its partners are female elements, and not itself although the arrow
    // ends on it.
    EXPECT_EQ(step.ClickConnections[1].FirstBrick, data.BricksMap.at(both));
    EXPECT_EQ(step.ClickConnections[1].SecondBrick, data.BricksMap.at(nearFemale));
    // No "click" behaviour: no connections, whatever the arrows point at.
    EXPECT_FALSE(data.Steps[6]->HasClickIcon);
    EXPECT_TRUE(data.Steps[6]->ClickConnections.empty());
    context->Cleanup();
}

TEST_F(ClickSteps, AnExplodeInSeveralViewsHasOneRootAndEveryManagerIsCleanedUpWithTheContext)
{
    auto context = BuildIt();
    ASSERT_TRUE(context);
    Engine::GameObject* root = context->TimelineData->BricksRoot.Get();
    ASSERT_TRUE(root);
    EXPECT_EQ(CountNamed(root, "Explosion_e"), 1);
    EXPECT_EQ(CountNamed(root, "Explosion_real"), 0);
    ASSERT_EQ(builder->ExplosionRoots().size(), 1u);
    auto* manager = dynamic_cast<ZORVPlatform::Directing::Timeline::RecordingExplosionsManager*>(
        context->ExplosionsManager.get());
    ASSERT_TRUE(manager);
    // Main views first, then extra views, end-on-a-high views and real-size views.
    using Explodes = std::vector<VEXO::QUIBLib::Explode*>;
    EXPECT_EQ(manager->ArrowExplodes(), (Explodes{explode, explode, explode, realSizeExplode}));
    context->Cleanup();
    Frame();
    EXPECT_EQ(Engine::GameObject::Find("Explosion_e"), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("Arrow_e"), nullptr);
    EXPECT_EQ(Engine::GameObject::Find("temporaryCamera"), nullptr);
    ASSERT_FALSE(manager->Calls.empty());
    EXPECT_EQ(manager->Calls.back(), "Cleanup");
}

TEST_F(ClickSteps, AThrowingStageAfterTheManagersExistLeavesNoObjectBehind)
{
    struct Throwing : FixtureBuilder
    {
        using FixtureBuilder::FixtureBuilder;
        void AddClickIconData() override { throw std::runtime_error("click stage failed"); }
    };
    auto configuration = Configuration();
    Throwing throwing(std::move(configuration));
    throwing.positions = positions;
    throwing.bricks = bricks;
    EXPECT_THROW(TB::TimelineDataBuilderDirector(throwing).CreateTimelineContext(), std::runtime_error);
    Frame();
    for (const char* name : {"Explosion_e", "Arrow_e", "temporaryCamera", TB::TimelineDataBuilder::BRICKS_SCENE_ROOT_SCENODE_NAME})
        EXPECT_EQ(Engine::GameObject::Find(name), nullptr) << name;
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

// A viewport of no height (a screen not there yet) frames nothing, but the camera still stands at
// the minimum distance, or at the fixed depth, not in the box's corner.
TEST(CameraPositionSolver, AViewportOfNoSizeKeepsTheMinimumDistanceAndTheFixedDepth)
{
    const struct
    {
        float width, height;
        std::optional<float> fixedZ;
        float expected;
    } cases[] = {
        {800.0f, 0.0f, std::nullopt, -20.0f},
        {0.0f, 0.0f, std::nullopt, -20.0f},
        {800.0f, 0.0f, -50.0f, -50.0f},
        {0.0f, 0.0f, -50.0f, -50.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) +
                     (c.fixedZ ? " at a fixed depth" : ""));
        float referenceZ = 0.0f;
        const auto position =
            CameraPositionSolver::ComputeCameraPosition({1.0f, 1.0f, 1.0f}, 45.0f, Padding(300, 120, 0, 90),
                                                        20.0f, c.fixedZ, referenceZ, c.width, c.height);
        EXPECT_FLOAT_EQ(referenceZ, c.expected);
        EXPECT_FLOAT_EQ(position.z, c.expected);
        EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
    }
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

// A modular list joins the modules of the first step one by one. A multi-build's copies name the
// master's bricks in their steps; each copy still brings its own bricks, and the finished model
// shows them all.
TEST_F(SmallTimeline, AModularListBuildsEveryCopyOfAMultiBuildModule)
{
    auto* module = model.NewSubBuild("module", "module");
    model.MountMultiBuild(steps[0], module, 2);
    auto* moduleStep = model.AddStep(module, "m0");
    moduleStep->ChronologicalIndex = -1;
    auto* master = model.NewBrick("m-brick", 4000);
    model.In(moduleStep, master);
    auto* copy = model.NewBrick("m-brick-copy", 4000);
    module->MultiBuilds.front()->Bricks.push_back(copy);
    module->MultiBuilds.front()->BrickMap.TryAdd(copy, master);
    bricks.push_back(master);
    bricks.push_back(copy);
    FixtureBuilder builder(Configuration());
    auto context = Build(builder);
    ASSERT_TRUE(context);
    auto& data = *context->TimelineData;
    SceneBrick* first = data.BricksMap.at(master);
    SceneBrick* second = data.BricksMap.at(copy);
    const auto& finished = data.FirstRootSubBuild()->Steps().front()->MainView->ActiveBricks();
    ASSERT_NE(std::find(finished.begin(), finished.end(), second), finished.end());

    ZORVPlatform::Directing::Timeline::InstructionsTimeline list(true);
    ZORVPlatform::Directing::Timeline::AssemblyPathUtils::AddAssemblySteps(data.FirstRootSubBuild(), list);
    ASSERT_EQ(list.Timeline().size(), 4u);  // nothing, + copy 1, + copy 2, the same again
    const std::vector<std::vector<SceneBrick*>> expected{{}, {first}, {first, second}, {first, second}};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto* view =
            dynamic_cast<ZORVPlatform::DataModels::BiStep&>(*list.Timeline()[i]).MainView.get();
        EXPECT_EQ(view->ActiveBricks(), expected[i]);
        const auto& inactive = view->InactiveBricks();
        EXPECT_EQ(std::find(inactive.begin(), inactive.end(), second) != inactive.end(), i < 2);
    }
}
