/*
 * Supplies the agent tests with view templates, a builder for the test control and a fixture that
 * starts each test from a reset engine. Templates and the agent row are registered by static
 * objects before any test runs. A request from the test root then goes to the agent factory, which
 * reaches the builder through that row; the builder makes view, data and control and completes the
 * request. Setup resets shared state before building on it, and teardown takes the agent tree down
 * before the scene.
 */
#include "AgentTestSupport.h"

#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "testing/AreaRegistration.h"

ZORV_TEST_REGISTER_AREAS(&VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes,
                         &ZORVPlatform::RegisterAgentsFramework)

ENGINE_REGISTER_TYPE(AgentTests::ITestControl, void, "AgentTests.ITestControl")
ENGINE_REGISTER_TYPE(AgentTests::IExperienceOnlyControl, void, "AgentTests.IExperienceOnlyControl")
ENGINE_REGISTER_TYPE(AgentTests::IUnknownControl, void, "AgentTests.IUnknownControl")
ENGINE_REGISTER_TYPE(AgentTests::TestOptions, void, "AgentTests.TestOptions")
ENGINE_REGISTER_TYPE(AgentTests::TestControl, AgentTests::TestControl::ControlBase, "AgentTests.TestControl")
ENGINE_REGISTER_TYPE(AgentTests::TestPresentation, ZORVPlatform::PAC::Presentation, "AgentTests.TestPresentation")
ENGINE_REGISTER_TYPE(AgentTests::DerivedTestPresentation, AgentTests::TestPresentation,
                     "AgentTests.DerivedTestPresentation")
ENGINE_REGISTER_TYPE(AgentTests::PingEventArgument, ZORVPlatform::PAC::EventArgument, "AgentTests.PingEventArgument")
ENGINE_REGISTER_TYPE(AgentTests::LoudPingEventArgument, AgentTests::PingEventArgument,
                     "AgentTests.LoudPingEventArgument")

namespace AgentTests
{

namespace
{
// The default and natural-scale templates build the same class; the flag is what lets a test tell
// which one was used.
void BuildView(Engine::GameObject& root, bool natural)
{
    root.AddComponent<Engine::Canvas>();
    auto* view = root.AddComponent<TestPresentation>();
    view->naturalScale = natural;
}

// "Presentations/A..." sorts before "Presentations/TestPresentation": the derived view comes
// first in the default set, so the exact-name search is what picks the base class.
const Engine::TemplateRegistration derivedTemplate{"Presentations/ADerivedTestPresentation",
                                                   [](Engine::GameObject& root)
                                                   {
                                                       root.AddComponent<Engine::Canvas>();
                                                       root.AddComponent<DerivedTestPresentation>();
                                                   }};
const Engine::TemplateRegistration defaultTemplate{"Presentations/TestPresentation",
                                                   [](Engine::GameObject& root) { BuildView(root, false); }};
const Engine::TemplateRegistration naturalTemplate{"Presentations/NaturalScale/TestPresentation",
                                                   [](Engine::GameObject& root) { BuildView(root, true); }};

// Its constructor adds the agent row during static initialization. The fixture does not add it
// again for each test.
struct PlatformRows
{
    PlatformRows()
    {
        // The row is tied to the full request type, so both the control interface and the options
        // type must match.
        AgentFactory::PlatformAgents().Add<CreateControlEventArgument<ITestControl, TestOptions>>(1, &BuildTestAgent);
    }
};
const PlatformRows platformRows;
}  // namespace

void BuildTestAgent(AgentFactory& factory, CreateControlEventArgument<ITestControl, TestOptions>& request)
{
    // A search limited to position 0 is a prefix test: "natural1" passes, "unnatural" does not.
    const bool natural = request.Options.name.rfind("natural", 0) == 0;
    auto* view = factory.GetPresentationFactory().Create<TestPresentation>(request.PresentationRoot,
                                                                             request.SortOrderArgument, natural);
    // View, data and control get the same name, so the journal shows whose part was torn down, as
    // in "a.view.Destroy" and "a.data.Dispose".
    view->label = request.Options.name;
    auto data = std::make_unique<TestAbstraction>();
    data->label = request.Options.name;
    // The data moves into the control, while the view is passed as a plain pointer. Completing the
    // request hands the control to the requester; this is how the root's Make gets its return
    // value.
    AgentFactory::Complete(request, MakeControl<TestControl>(view, std::move(data), request.Parent, request.Options.name));
}

void AgentFixture::SetUp()
{
    Engine::PlayerLoop::Reset(true);
    Engine::Tweens::Clear();
    Engine::SceneRuntime::Instance().Reset();
    Engine::Resources::Reset();
    Engine::SceneManager::Reset();
    Engine::LayoutRebuilder::Reset();
    Engine::Screen::Reset();
    // The journal is one static list, so entries of an earlier test would otherwise show up in
    // this one.
    Journal().clear();

    using namespace VEXO::ModelSDK::Logging;
    memory = std::make_shared<MemoryTarget>("memory");
    LoggingConfiguration c;
    // The rule takes every logger from Debug up, so tests can look for low-level messages too.
    c.rules.push_back(LoggingRule{"*", LogLevel::Debug, {memory}});
    LogManager::SetConfiguration(c);
    LogManager::SetConfigurationSource(nullptr);
    // Released after the new configuration is set, so an instance made from here on starts under
    // it.
    VEXO::ModelSDK::VEXOLogger::ReleaseInstance();

    // The canvas is made only after the scene has been reset. The fixture keeps plain pointers to
    // it and its rect and does not delete them.
    canvasObject = Engine::GameObject::CreateUI("Canvas");
    canvasObject->AddComponent<Engine::Canvas>();
    rootRect = canvasObject->GetComponent<Engine::RectTransform>();
    sorting = std::make_shared<UISortingManager>();
    refresh = std::make_shared<HighRefreshRateManager>();
    container = std::make_shared<DependencyContainer>();
    // The order follows the dependencies: the presentation factory takes the sorting and refresh
    // managers, the agent factory takes the presentation factory, and the root takes the agent
    // factory.
    presentations = std::make_shared<PresentationFactory>(nullptr, sorting, refresh, nullptr, nullptr);
    agents = std::make_shared<AgentFactory>(presentations, nullptr, nullptr, nullptr, nullptr, nullptr, container, nullptr);
    root = std::make_unique<TestRoot>(agents);
}

void AgentFixture::TearDown()
{
    // The root goes first and the released controls are flushed next, while the scene that holds
    // their views still exists.
    root.reset();
    ControlFactory::FlushReleased();
    Engine::Tweens::Clear();
    Engine::SceneRuntime::Instance().Reset();
    Engine::Resources::Reset();
    VEXO::ModelSDK::VEXOLogger::ReleaseInstance();
    // The empty configuration lets go of the memory target; the fixture's own pointer still keeps
    // it.
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration(VEXO::ModelSDK::Logging::LoggingConfiguration{});
}

// Tweens move after the scene steps, so a step sees the tween values of the previous frame. Only
// tweens of the Normal update type are advanced here.
void AgentFixture::Frame(float dt)
{
    Engine::SceneRuntime::Instance().RunFrameSteps(dt);
    Engine::Tweens::Update(Engine::UpdateType::Normal, dt, dt);
}

// Returns copies in the order of logging. The level must match exactly, so asking for one level
// does not bring in more severe messages.
std::vector<std::string> AgentFixture::LogMessages(VEXO::ModelSDK::Logging::LogLevel level) const
{
    std::vector<std::string> out;
    for (const auto& e : memory->Events())
    {
        if (e.level == level)
        {
            out.push_back(e.message);
        }
    }
    return out;
}

}  // namespace AgentTests
