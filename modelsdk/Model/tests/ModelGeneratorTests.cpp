// The model generator service: orders refused until it initialised, the remote configuration's
// services, and orders built into a scene tree from the sample content (model text before URL).
#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DraftTestSupport.h"
#include "SceneTestSupport.h"
#include "engine/scene/Resources.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/Transform.h"
#include "instructions/Queries/StepQueries.h"
#include "modelsdk/Assets/CompoundEntityTracker.h"
#include "modelsdk/Bundles/AssetCache.h"
#include "modelsdk/Model/CompoundEntityInstance.h"
#include "modelsdk/Model/ModelGenerator.h"
#include "modelsdk/Model/SceneBrick.h"
#include "testing/EngineLogCapture.h"
#include "testing/ModelSdkLogCapture.h"

namespace
{
using namespace DraftTest;
using VEXO::ModelSDK::Model::ModelErrorLoadCode;
using VEXO::ModelSDK::Model::ModelGenerator;
using VEXO::ModelSDK::Model::ModelGeneratorService;

// The service state and the asset flags are static and outlive a test, so the fixture puts them
// back around each one.
class ModelGeneratorTest : public DraftFixture
{
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base tear-down last, so the steps in between can rely
        // on what DraftFixture provides.
        DraftFixture::SetUp();
        SceneTest::ResetSceneBuilding();
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        ModelGeneratorService::RegisterTemplate();
        ModelGeneratorService::ResetState();
    }
    void TearDown() override
    {
        ModelGeneratorService::ResetState();
        SceneTest::ResetSceneBuilding();
        // Initialising a service turns both flags off, as OrdersWaitForTheInitialisation checks.
        // If they stayed off, tests run later in the same process would load their geometry under
        // other settings.
        VEXO::ModelSDK::Assets::BrickGeometryAsset::OffsetDecorationSurfaces = true;
        VEXO::ModelSDK::Assets::BrickGeometryAsset::ScaleDownBricks = true;
        DraftFixture::TearDown();
    }
    /// A service whose resources are local (it initialises at once) and whose generator then
    /// loads from the sample content.
    ModelGeneratorService* LocalService(std::vector<bool>& reports)
    {
        ModelGeneratorConfiguration config;
        config.ModelResourcesLoadMethod = LoadMethod::FILESYSTEM;
        // The callback holds a reference to reports, so the caller's vector must live for as long
        // as the service may still report.
        auto* service = ModelGeneratorService::CreateInstance(config, [&](bool ok) { reports.push_back(ok); });
        // The provider is swapped after the initialisation and before the first order, so the
        // orders that follow load through the fixture's provider. A missing service is passed on
        // as null for the test to assert.
        if (service != nullptr && service->Generator() != nullptr)
            service->Generator()->provider = provider;
        return service;
    }
};
}  // namespace

// A service added by hand as a component does not go through CreateInstance and stays
// uninitialised, so an order placed on it must be turned away. The test then creates a service
// properly and checks what the initialisation changes.
TEST_F(ModelGeneratorTest, OrdersWaitForTheInitialisation)
{
    ZorvTesting::ModelSdkLogCapture log;
    ASSERT_EQ(ModelGeneratorService::State(), ModelGeneratorService::ServiceState::NotInitialized);
    auto* object = Engine::GameObject::Create("Service");
    object->AddComponent<ModelGenerator>();
    auto* bare = object->AddComponent<ModelGeneratorService>();
    // One counter serves both callbacks: a refused order must run neither, and the logged warning
    // is what tells of the refusal.
    int called = 0;
    ModelGeneratorService::ModelOrder order;
    order.Kordl = ReadFile(SampleContent() / "products/70001/models/TUG1.kordl");
    order.FinishedModelCallback = [&](Engine::GameObject*, ModelErrorLoadCode) { ++called; };
    order.FinishedDraftCallback = [&](const std::shared_ptr<VEXO::ModelSDK::Model::ModelDraft>&) { ++called; };
    bare->PlaceModelOrder(order);
    EXPECT_EQ(called, 0);
    EXPECT_EQ(log.Messages(VEXO::ModelSDK::Logging::LogLevel::Warn, "ModelSDK.ModelGeneratorService"),
              (std::vector<std::string>{"ModelGenerator not initialized!"}));

    std::vector<bool> reports;
    auto* service = LocalService(reports);
    ASSERT_NE(service, nullptr);
    // No frames are run after CreateInstance, so this also shows that the report came during that
    // call, and exactly once.
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    EXPECT_EQ(ModelGeneratorService::State(), ModelGeneratorService::ServiceState::InitSuccess);
    EXPECT_FALSE(VEXO::ModelSDK::Assets::BrickGeometryAsset::OffsetDecorationSurfaces);
    EXPECT_FALSE(VEXO::ModelSDK::Assets::BrickGeometryAsset::ScaleDownBricks);
}

TEST_F(ModelGeneratorTest, TheConfigurationAddsItsServicesAndReportsTheRest)
{
    ZorvTesting::EngineLogCapture engineLog;
    std::vector<bool> reports;
    auto* service = LocalService(reports);
    ASSERT_NE(service, nullptr);
    ModelGenerator& generator = *service->Generator();
    // One of the four entries is kept: Staging is no known environment, QA has a plain http
    // address, and DEV has a file address, which is refused while the last argument is false. The
    // environment name is accepted in lower case here and in capitals in
    // WebResourcesWaitForTheRemoteConfiguration.
    generator.ReadConfiguration(R"({"configuration": {"zorvservices": [
        {"environment": "production", "url": "https://content.example/"},
        {"environment": "Staging", "url": "https://staging.example/"},
        {"environment": "QA", "url": "http://qa.example/"},
        {"environment": "DEV", "url": "file:///srv/content"}]}})",
                                false);
    const auto& services = generator.Endpoints()->services();
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(services.count(ServiceBackend::PRODUCTION), 1u);
    const auto errors = engineLog.Messages(Engine::LogType::Error);
    // Counts this one message and not the size of the log, since the other refused entries may log
    // errors of their own.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), "ModelGenerator Unknown zorvservices environment type -> Staging"), 1);

    // Read locally, a file address is as good as https.
    generator.ReadConfiguration(R"({"configuration": {"zorvservices": [{"environment": "DEV", "url": "file:///srv/content"}]}})", true);
    // DEV was refused above with the same address, so the last argument alone makes the
    // difference.
    EXPECT_EQ(generator.Endpoints()->services().count(ServiceBackend::DEV), 1u);
    // Text that is not JSON reaches the caller as an exception and does not pass for an empty
    // configuration.
    EXPECT_ANY_THROW(generator.ReadConfiguration("not json", false));
}

TEST_F(ModelGeneratorTest, AnOrderBuildsTheModelFromItsTextAndAFailedOneReportsItsCode)
{
    std::vector<bool> reports;
    auto* service = LocalService(reports);
    ASSERT_NE(service, nullptr);

    std::vector<std::string> events;
    Engine::GameObject* built = nullptr;
    // Starts as a value the order must not end with, so None further down proves that the callback
    // ran and wrote it.
    ModelErrorLoadCode code = ModelErrorLoadCode::Unknown;
    ModelGeneratorService::ModelOrder order;
    order.Kordl = ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl");
    order.Url = FileUrl(SampleContent() / "products/70001/models/missing.kordl");  // the text wins
    order.FinishedDraftCallback = [&](const std::shared_ptr<VEXO::ModelSDK::Model::ModelDraft>&) { events.push_back("draft"); };
    order.FinishedModelCallback = [&](Engine::GameObject* root, ModelErrorLoadCode c)
    {
        events.push_back("model");
        built = root;
        code = c;
    };
    service->PlaceModelOrder(order);
    // PlaceModelOrder hands out the draft before it returns, while its bricks are still to be
    // loaded. The draft callback therefore means that the draft exists, not that its load is
    // complete.
    EXPECT_EQ(events, (std::vector<std::string>{"draft"}));  // before the download finishes
    ASSERT_TRUE(RunUntil([&] { return events.size() == 2; }));
    EXPECT_EQ(code, ModelErrorLoadCode::None);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->name, "Model");
    ASSERT_GT(built->transform()->childCount(), 1);
    EXPECT_EQ(built->transform()->GetChild(0)->localPosition(), Engine::Vector3::zero);  // the root stands at brick 0
    for (int i = 0; i < built->transform()->childCount(); ++i)
    {
        Engine::GameObject* brick = built->transform()->GetChild(i)->gameObject();
        // A child is named by design id, dash and number, such as 3004-2. The text after the last
        // dash must equal the child's index, which shows that the children stand in the order they
        // were numbered.
        EXPECT_EQ(brick->name.substr(brick->name.rfind('-') + 1), std::to_string(i));
        EXPECT_NE(brick->GetComponent<VEXO::ModelSDK::Model::SceneBrick>(), nullptr);
    }
    EXPECT_EQ(ModelGenerator::SceneMap().size(), static_cast<std::size_t>(built->transform()->childCount()));
    EXPECT_NE(built->GetComponent<VEXO::ModelSDK::Model::CompoundEntityInstance>(), nullptr);

    // A file that is not there: no object, the draft's code.
    events.clear();
    // This order sets no draft callback, so a single event is expected. At this point built and
    // code still hold the first model's results, which lets the checks below see that the callback
    // really passed null and a new code.
    ModelGeneratorService::ModelOrder missing;
    missing.Url = FileUrl(SampleContent() / "products/70001/models/missing.kordl");
    missing.FinishedModelCallback = [&](Engine::GameObject* root, ModelErrorLoadCode c)
    {
        events.push_back("model");
        built = root;
        code = c;
    };
    service->PlaceModelOrder(missing);
    ASSERT_TRUE(RunUntil([&] { return events.size() == 1; }));
    EXPECT_EQ(built, nullptr);
    EXPECT_EQ(code, ModelErrorLoadCode::MissingModelRecipe);

    // The handle is taken before TearDown, since service must not be used after it. The object
    // goes away with the frame, so one frame is run before the handle is checked.
    const Engine::Ref<Engine::GameObject> object(service->gameObject());
    service->TearDown();
    Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
    EXPECT_FALSE(object.IsAlive());
}

TEST_F(ModelGeneratorTest, WebResourcesWaitForTheRemoteConfiguration)
{
    // The configuration is read from a local file ("<path>_<backend>.json"); its services go to
    // the endpoint table, and a missing file fails the initialisation.
    const std::filesystem::path folder = root / "config";
    ModelGeneratorConfiguration config;
    // The two load methods are separate: the configuration comes from disk, while WEB for the
    // resources is what makes the initialisation wait for it.
    config.BootstrapLoadMethod = LoadMethod::FILESYSTEM;
    config.ModelResourcesLoadMethod = LoadMethod::WEB;
    config.OfflineConfigPath = (folder / "Example").string();
    std::vector<bool> reports;
    // OfflineConfigPath is given without its ending: folder/Example and the LIVE backend give
    // Example_LIVE.json. The file address in it is accepted because the configuration is read
    // locally.
    WriteFile(folder / "Example_LIVE.json",
                  R"({"configuration": {"zorvservices": [{"environment": "PRODUCTION", "url": "file:///srv/content"}]}})");
    auto* service = ModelGeneratorService::CreateInstance(config, [&](bool ok) { reports.push_back(ok); });
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<bool>{true}));
    EXPECT_EQ(ModelGeneratorService::State(), ModelGeneratorService::ServiceState::InitSuccess);
    EXPECT_EQ(service->Generator()->Endpoints()->services().count(ServiceBackend::PRODUCTION), 1u);

    ModelGeneratorService::ResetState();
    // With the first report still in the vector, the RunUntil below would return at once and the
    // checks would look at the old result.
    reports.clear();
    config.OfflineConfigPath = (folder / "Missing").string();
    ModelGeneratorService::CreateInstance(config, [&](bool ok) { reports.push_back(ok); });
    ASSERT_TRUE(RunUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports, (std::vector<bool>{false}));
    EXPECT_EQ(ModelGeneratorService::State(), ModelGeneratorService::ServiceState::InitFail);
}

TEST_F(ModelGeneratorTest, AModelWithABrickThatCannotBeSetUpGivesBackWhatItsBuiltBricksTook)
{
    std::vector<bool> reports;
    auto* service = LocalService(reports);
    ASSERT_NE(service, nullptr);
    // Writes a brick with one part and one bone; extra goes into the Brick tag and partExtra into
    // the Part tag. Both bricks share design and material, so apart from their ids they differ
    // just in the decoration.
    const auto brick = [](const std::string& id, const std::string& extra, const std::string& partExtra)
    {
        return "<Brick uuid=\"" + id + "\" designID=\"3004;1\"" + extra + "><Part uuid=\"" + id +
               "-p\" designID=\"3004;1\" materials=\"23:ShinyPlastic\"" + partExtra + "><Bone uuid=\"" + id +
               "-bone\" position=\"0,0,0\" rotation=\"0,0,0,1\" /></Part></Brick>";
    };
    // The second brick names a decoration its brief does not hold: its set-up fails after the
    // first brick took its materials.
    ModelGeneratorService::ModelOrder order;
    order.Kordl =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KORDL versionMajor=\"9\" versionMinor=\"3\" "
        "name=\"T\"><Bricks>" +
        brick("good", "", "") +
        brick("bad", " decorationBriefId=\"9001;1\"", " decoration=\"nothere;1:top\"") +
        "</Bricks><BuildingInstructions /></KORDL>";
    std::shared_ptr<VEXO::ModelSDK::Model::ModelDraft> draft;
    // Keeps the draft so that the test can look for it among the tracked ones after the build has
    // failed.
    order.FinishedDraftCallback = [&](const std::shared_ptr<VEXO::ModelSDK::Model::ModelDraft>& d)
    { draft = d; };
    bool finished = false;
    Engine::GameObject* built = nullptr;
    // Starts as None, so InconsistentData below can come from the callback alone.
    ModelErrorLoadCode code = ModelErrorLoadCode::None;
    order.FinishedModelCallback = [&](Engine::GameObject* root, ModelErrorLoadCode c)
    {
        finished = true;
        built = root;
        code = c;
    };
    service->PlaceModelOrder(order);
    ASSERT_TRUE(RunUntil([&] { return finished; }));
    // Contradictory content has a code of its own, whereas an exception during the build is
    // reported as Unknown in the tests that follow.
    EXPECT_EQ(code, ModelErrorLoadCode::InconsistentData);
    EXPECT_EQ(built, nullptr);
    // The scene map names no object of the model that was taken down (they are gone after the
    // frame).
    EXPECT_TRUE(ModelGenerator::SceneMap().empty());
    // Objects taken down go away with the frame, so the search for scene bricks has to come after
    // this step. The scene map is checked before it, because it must be empty while the objects
    // are still waiting to go.
    Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
    EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<VEXO::ModelSDK::Model::SceneBrick>(true).empty());
    // The key joins the two halves of the material with an underscore, so 23:ShinyPlastic in the
    // text is 23_ShinyPlastic here. Zero means that the reference taken by the first brick was
    // given back.
    EXPECT_EQ(VEXO::ModelSDK::Assets::MaterialReferenceCounter::GetRefCount("23_ShinyPlastic"), 0);
    const auto& tracked = VEXO::ModelSDK::Providers::CompoundEntityTracker::Instance().Drafts();
    EXPECT_EQ(std::count(tracked.begin(), tracked.end(), draft), 0)
        << "the failed model's draft stays tracked";
}

namespace
{
// A component that cannot be copied: a geometry holding one cannot be instantiated.
class Uncopyable : public Engine::Component
{
public:
    // Written out because declaring the copy constructor, even as deleted, suppresses the implicit
    // default constructor, which AddComponent needs.
    Uncopyable() = default;
    Uncopyable(const Uncopyable&) = delete;
    std::string GetTypeName() const override { return "Uncopyable"; }
};
}  // namespace

// A build stopped by an exception leaves nothing behind: no object (the brick being set up
// included), no material reference of the bricks built before, no tracked draft.
TEST_F(ModelGeneratorTest, ABuildStoppedByAnExceptionLeavesNothingBehind)
{
    // Takes the design as an argument, so each brick has a geometry of its own and spoiling one
    // leaves the other fit to build.
    const auto brick = [](const std::string& id, const std::string& design)
    {
        return "<Brick uuid=\"" + id + "\" designID=\"" + design + ";1\"><Part uuid=\"" + id +
               "-p\" designID=\"" + design + ";1\" materials=\"23:ShinyPlastic\"><Bone uuid=\"" + id +
               "-bone\" position=\"0,0,0\" rotation=\"0,0,0,1\" /></Part></Brick>";
    };
    auto draft = ModelGenerator::MakeModel(
        provider, LoadMethod::WEB,
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KORDL versionMajor=\"9\" versionMinor=\"3\" "
        "name=\"T\"><Bricks>" +
            brick("first", "3004") + brick("second", "3001") + "</Bricks><BuildingInstructions /></KORDL>",
        "", "", "", true);
    ASSERT_EQ(Load(draft), EntityStatus::Complete);
    const auto* second = draft->QuibModel->Bricks.at(1);
    auto geometry = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::BrickGeometryAsset>(
        draft->GetBrickDraft(second)->GetDataEntities()->front());
    ASSERT_TRUE(geometry && geometry->FbxGeometry);
    // Changes the loaded geometry of design 3001, which the build copies for the second brick. The
    // first brick uses 3004 and is built before the copy throws, so there is something to clean
    // up.
    geometry->FbxGeometry->AddComponent<Uncopyable>();

    auto& tracker = VEXO::ModelSDK::Providers::CompoundEntityTracker::Instance();
    // Emptied first, so that the check for no tracked drafts speaks of this build alone.
    tracker.Clear();
    // The exception does not leave BuildModel: the caller gets a null root and the code Unknown.
    const auto [root, code] = ModelGenerator::BuildModel(draft, false, "Model", true);
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(code, ModelErrorLoadCode::Unknown);
    // Checked before the frame step, so BuildModel itself must have cleared the entries.
    EXPECT_TRUE(ModelGenerator::SceneMap().empty());
    Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
    EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<VEXO::ModelSDK::Model::SceneBrick>(true).empty());
    EXPECT_EQ(VEXO::ModelSDK::Assets::MaterialReferenceCounter::GetRefCount("23_ShinyPlastic"), 0);
    EXPECT_TRUE(tracker.Drafts().empty());
    tracker.Clear();
}

// The parts of a brick are placed under it once they are all made: a build stopped by an exception
// in the middle of a brick leaves none of its parts (those made before, and the one being made)
// standing on their own in the scene.
TEST_F(ModelGeneratorTest, ABuildStoppedInTheMiddleOfABrickLeavesNoneOfItsParts)
{
    // Writes a part without its brick, so that a case can put two parts under one brick.
    const auto part = [](const std::string& id, const std::string& design)
    {
        return "<Part uuid=\"" + id + "\" designID=\"" + design +
               ";1\" materials=\"23:ShinyPlastic\"><Bone uuid=\"" + id +
               "-bone\" position=\"0,0,0\" rotation=\"0,0,0,1\" /></Part>";
    };
    struct Case
    {
        const char* name;
        std::string bricks;
    };
    const std::vector<Case> cases = {
        // The first part is made and waits for the second, which cannot be copied.
        {"second part", "<Brick uuid=\"two\" designID=\"3004;1\">" + part("two-a", "3004") +
                            part("two-b", "3001") + "</Brick>"},
        // The only part of the second brick cannot be copied.
        {"second brick", "<Brick uuid=\"one\" designID=\"3004;1\">" + part("one-a", "3004") +
                             "</Brick><Brick uuid=\"other\" designID=\"3001;1\">" + part("other-a", "3001") +
                             "</Brick>"},
    };
    auto& tracker = VEXO::ModelSDK::Providers::CompoundEntityTracker::Instance();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto draft =
            ModelGenerator::MakeModel(provider, LoadMethod::WEB,
                                      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<KORDL versionMajor=\"9\" "
                                      "versionMinor=\"3\" name=\"T\"><Bricks>" +
                                          c.bricks + "</Bricks><BuildingInstructions /></KORDL>",
                                      "", "", "", true);
        ASSERT_EQ(Load(draft), EntityStatus::Complete);
        // Searches the assets of the listed bricks by geometry id and not by brick design: in the
        // first case the 3001 geometry belongs to a brick whose own design is 3004.
        for (const auto* brick : draft->ListedBricks())
        {
            for (const auto& entity : *draft->GetBrickDraft(brick)->GetDataEntities())
            {
                auto geometry = std::dynamic_pointer_cast<VEXO::ModelSDK::Assets::BrickGeometryAsset>(entity);
                ASSERT_TRUE(geometry && geometry->FbxGeometry);
                // The second case may get the same 3001 geometry object as the first, already
                // marked, if it comes out of the asset cache. The null check keeps it from being
                // given a second component.
                if (geometry->Args.ID == "3001" &&
                    geometry->FbxGeometry->GetComponent<Uncopyable>() == nullptr)
                    geometry->FbxGeometry->AddComponent<Uncopyable>();
            }
        }
        tracker.Clear();
        const auto [root, code] = ModelGenerator::BuildModel(draft, false, "Model", true);
        EXPECT_EQ(root, nullptr);
        EXPECT_EQ(code, ModelErrorLoadCode::Unknown);
        Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
        EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<VEXO::ModelSDK::Model::ScenePart>(true).empty());
        // A copy stopped before it got its ScenePart would slip past the search above, but its
        // renderer would still be found.
        EXPECT_TRUE(Engine::GameObject::FindObjectsOfType<Engine::Renderer>(true).empty());
        // In the second case a whole brick with this material stood before the build stopped, so
        // zero shows that its reference was returned.
        EXPECT_EQ(VEXO::ModelSDK::Assets::MaterialReferenceCounter::GetRefCount("23_ShinyPlastic"), 0);
        tracker.Clear();
    }
}

// The build walks the bricks the draft listed: a draft over a sub-build (which reads no model of
// its own) builds the bricks its steps bring in, in their order, and the brick without a draft
// (a sticker, no product ids) is passed over with its warning.
TEST_F(ModelGeneratorTest, ASubBuildDraftBuildsTheBricksOfItsSteps)
{
    std::pair<int32_t, int32_t> version;
    auto experience = VEXO::QUIBLib::BuildingExperienceFactory::Create(
        ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl"), version,
        VEXO::QUIBLib::BuildingExperienceFactory::Options::None);
    ASSERT_FALSE(experience->BuildingInstructions.empty());
    // A plain pointer reached through experience, which therefore has to stay in scope while the
    // draft and the built bricks are in use.
    auto* subBuild = experience->BuildingInstructions.front()->RootSubBuild;
    auto draft = std::make_shared<VEXO::ModelSDK::Model::ModelSubBuildDraft>(provider, subBuild);
    ASSERT_EQ(Load(draft), EntityStatus::Complete);

    // Started after the load, so the single warning counted at the end comes from the build.
    ZorvTesting::ModelSdkLogCapture log;
    auto& tracker = VEXO::ModelSDK::Providers::CompoundEntityTracker::Instance();
    tracker.Clear();
    const auto [root, code] = ModelGenerator::BuildModel(draft, false, "Model", true);
    EXPECT_EQ(code, ModelErrorLoadCode::None);
    ASSERT_NE(root, nullptr);
    std::vector<std::string> expected;
    std::vector<const VEXO::QUIBLib::Brick*> seen;
    // Works out the expected names from the steps. A brick brought in twice counts once and one
    // without a draft is left out, so the numbers run without gaps. The size is read before the
    // name is added: a 3004 brick kept third is called 3004-2.
    for (const auto* brick : VEXO::ModelSDK::SubBuildExtensions::GetBricks(subBuild))
    {
        if (std::find(seen.begin(), seen.end(), brick) != seen.end() ||
            draft->GetBrickDraft(brick) == nullptr)
            continue;
        seen.push_back(brick);
        expected.push_back(std::to_string(brick->Design.Id) + "-" + std::to_string(expected.size()));
    }
    // Seven is the number of CRATE1's bricks without the sticker one. Asserting it keeps an empty
    // list of steps from matching an empty root.
    ASSERT_EQ(expected.size(), 7u);
    std::vector<std::string> names;
    for (int i = 0; i < root->transform()->childCount(); ++i)
        names.push_back(root->transform()->GetChild(i)->gameObject()->name);
    // Compares whole lists, so the right bricks in the wrong order fail as well.
    EXPECT_EQ(names, expected);
    EXPECT_EQ(ModelGenerator::SceneMap().size(), 7u);
    EXPECT_EQ(log.Messages(VEXO::ModelSDK::Logging::LogLevel::Warn, "ModelSDK.ModelGenerator").size(), 1u);

    // Takes the model down through its instance component, and the frame step lets the objects go
    // before the tracker is emptied.
    root->GetComponent<VEXO::ModelSDK::Model::CompoundEntityInstance>()->Destroy(true);
    Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
    tracker.Clear();
}

// Two builds of one draft: destroying the first with its assets sets the draft back to Init, and
// loading it again reads its model file again. The bricks of the second build, still standing,
// point into the model read first: it stays as long as they do.
TEST_F(ModelGeneratorTest, ASecondBuildOfADraftKeepsItsModelWhenTheDraftIsReadAgain)
{
    auto draft = ModelGenerator::MakeModel(provider, LoadMethod::WEB,
                                           ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl"),
                                           "", "", "", true);
    ASSERT_EQ(Load(draft), EntityStatus::Complete);
    auto& tracker = VEXO::ModelSDK::Providers::CompoundEntityTracker::Instance();
    tracker.Clear();
    // Both builds come from one loaded draft, so their bricks point into the same model object.
    const auto [first, firstCode] = ModelGenerator::BuildModel(draft, false, "First", true);
    const auto [second, secondCode] = ModelGenerator::BuildModel(draft, false, "Second", true);
    ASSERT_EQ(firstCode, ModelErrorLoadCode::None);
    ASSERT_EQ(secondCode, ModelErrorLoadCode::None);
    // Has to be a weak pointer: a shared one would keep the model alive by itself, and the
    // lifetime checks below would prove nothing.
    const std::weak_ptr<VEXO::QUIBLib::Model> model = draft->QuibModel;
    const Engine::Ref<Engine::GameObject> secondRoot(second);

    first->GetComponent<VEXO::ModelSDK::Model::CompoundEntityInstance>()->Destroy(true);
    Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
    ASSERT_TRUE(draft->IsInit());
    ASSERT_EQ(Load(draft), EntityStatus::Complete);
    // The reload made a new model object. This would also hold if the old one were gone, since
    // lock would then give null, so its survival is checked separately below.
    ASSERT_NE(draft->QuibModel, model.lock());

    ASSERT_TRUE(secondRoot.IsAlive());
    auto bricks = second->GetComponentsInChildren<VEXO::ModelSDK::Model::SceneBrick>(true);
    ASSERT_FALSE(bricks.empty());
    EXPECT_FALSE(model.expired()) << "the standing bricks point into a freed model";
    // The shared pointer ends with this block; held any longer, it would keep the model from
    // expiring in the check after the second Destroy. Inside, each standing brick must point to a
    // brick in the old model's list.
    if (auto kept = model.lock())
    {
        for (const auto* brick : bricks)
            EXPECT_NE(std::find(kept->Bricks.begin(), kept->Bricks.end(), brick->Brick), kept->Bricks.end());
    }

    // The draft holds the newly read model by now, so once these bricks are gone nothing should
    // keep the old one.
    second->GetComponent<VEXO::ModelSDK::Model::CompoundEntityInstance>()->Destroy(true);
    Engine::SceneRuntime::Instance().RunFrameSteps(0.01f);
    EXPECT_TRUE(model.expired()) << "the model outlives the bricks built from it";
    tracker.Clear();

    // A draft let go of while its built model stands: the bricks keep their model.
    auto dropped = ModelGenerator::MakeModel(provider, LoadMethod::WEB,
                                             ReadFile(SampleContent() / "products/70001/models/CRATE1.kordl"),
                                             "", "", "", true);
    ASSERT_EQ(Load(dropped), EntityStatus::Complete);
    const std::weak_ptr<VEXO::QUIBLib::Model> droppedModel = dropped->QuibModel;
    const auto [standing, standingCode] = ModelGenerator::BuildModel(dropped, false, "Standing", false);
    ASSERT_EQ(standingCode, ModelErrorLoadCode::None);
    // Gives up the test's own hold on the draft, so whatever keeps the model from here on cannot
    // be this pointer.
    dropped.reset();
    EXPECT_FALSE(droppedModel.expired()) << "the standing bricks point into a freed model";
    // Removes the object at once, without a frame step, so it is gone before the fixture's
    // tear-down starts.
    Engine::DestroyImmediate(standing);
}
