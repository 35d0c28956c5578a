#include "engine/scene/GameObject.h"  // before the instruction headers (see SceneBrick.h)

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "designsystem/AreaRegistration.h"
#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/UIElements/ButtonVariants.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/ScopeExit.h"
#include "engine/core/Task.h"
#include "engine/scene/Resources.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/media/ParticleSystem.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Selectable.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "modelsdk/Model/SceneBrick.h"
#include "modelsdk/Rendering/Pipeline/KRPCamera.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"
#include "platform/agents-framework/Services/Franchise/PlatformFranchiseManager.h"
#include "platform/agents-framework/Services/Tracking/TrackingContexts.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents-framework/Services/Tracking/TrackingService.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/AttentionPanel/AttentionPanelControl.h"
#include "platform/agents/CameraActions/CameraActionsControl.h"
#include "platform/agents/CameraActions/CameraActionsPresentation.h"
#include "platform/agents/RightVsWrong/RightVsWrongControl.h"
#include "platform/agents/SettingsPanel/SettingsPanelControl.h"
#include "platform/agents/StepNavigation/ElementShowHideTween.h"
#include "platform/agents/StepNavigation/SliderControl.h"
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"
#include "platform/agents/StepView/BaseTimelineViewControl.h"
#include "platform/agents/StepView/CreateTimelineViewOptions.h"
#include "platform/agents/StepView/DirectingStepChange.h"
#include "platform/agents/StepView/StepViewDebugRequests.h"
#include "platform/agents/StepView/StepViewEventArguments.h"
#include "platform/agents/StepView/StepViewStandIns.h"
#include "platform/agents/TopPanel/TopPanelControl.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsControl.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsPresentation.h"
#include "platform/agents/Tutorial/TutorialControl.h"
#include "platform/agents/Tutorial/TutorialEventArguments.h"
#include "platform/directing/AreaRegistration.h"
#include "platform/directing/DolletAnimation/DolletAnimationDriver.h"
#include "platform/directing/Loaders/SubBuildLoader.h"
#include "platform/directing/Snapshotting/ImageService.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Timeline/TimelineBuilder.h"
#include "platform/directing/Transitions/TransitionSequence.h"
#include "platform/loading/DataModels/Timeline/Choices.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineData.h"
#include "platform/loading/Product/tests/ProductLoadFixture.h"
#include "testing/AreaRegistration.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

namespace
{
using namespace ZORVPlatform;
using namespace ZORVPlatform::Agents::AbstractTimelineView;
using namespace ZORVPlatform::Agents::StepView;
namespace SBL = ZORVPlatform::Loaders::SubBuildLoader;
using VEXO::ModelSDK::Model::SceneBrick;

/// The experience above the step view: answers create requests with the platform's agents and
/// keeps every other event, in order.
class TestExperience : public PAC::IMediator
{
public:
    explicit TestExperience(std::shared_ptr<PAC::IAgentFactory> factory)
        : agentFactory(std::move(factory)), controlFactory(this, this)
    {
    }
    void Notify(const PAC::EventArgumentPtr& argument) override
    {
        if (auto* create = dynamic_cast<PAC::CreateControlEventArgument<>*>(argument.get()))
        {
            createRequests.push_back(argument);
            agentFactory->Create(*create);
            return;
        }
        events.push_back(argument);
        if (onEvent)
            onEvent(argument);
    }
    template <class T>
    int Count() const
    {
        int n = 0;
        for (const auto& e : events)
            n += dynamic_cast<T*>(e.get()) != nullptr ? 1 : 0;
        return n;
    }
    std::shared_ptr<PAC::IAgentFactory> agentFactory;
    PAC::ControlFactory controlFactory;
    std::vector<PAC::EventArgumentPtr> events;
    /// Called with every kept event after it was kept (an experience that answers events).
    std::function<void(const PAC::EventArgumentPtr&)> onEvent;
    /// Every create request, in order (their options are what the children were given).
    std::vector<PAC::EventArgumentPtr> createRequests;
};

class DerivedEnlargeEntered : public EopEnlargeEnteredEvent
{
};

/// The sample product's first path, opened in a step view of a test experience.
class StepViewTest : public ProductTest::ProductLoadFixture
{
protected:
    void SetUp() override
    {
        ProductLoadFixture::SetUp();
        Engine::InstallSceneSystems();
        Engine::Screen::SetResolution(1280, 720);
        SkuAssetAccessor::SetSubBuildLoaderFactory([](SubBuildLoaderArgs args) -> std::shared_ptr<ISubBuildLoader>
                                                   { return std::make_shared<SBL::SubBuildLoader>(std::move(args)); });
        manager = std::make_unique<BiLoadManager>(ProductTest::LaunchOptions(), nullptr);
        product = LoadProduct(*manager, "70001");
        ASSERT_TRUE(product);
        auto subModel = product->SkuInfo()->SubModels.front();
        for (const auto& each : product->SkuInfo()->SubModels)
            if (!SubModelFile().empty() && each->KordlUrl.find(SubModelFile()) != std::string::npos)
                subModel = each;
        auto loader = product->GetSubBuildLoader(subModel);
        auto* experience = subModel->BuildingExperience();
        ASSERT_TRUE(loader && experience && !experience->BuildingInstructions.empty());
        auto* instruction = experience->BuildingInstructions.front();
        auto typed = std::dynamic_pointer_cast<SBL::SubBuildLoader>(loader);
        accessor = Drive(typed->LoadSubBuild(instruction->RootSubBuild, instruction->VisibilityRanges, {}, nullptr));
        ASSERT_TRUE(accessor);
        context = Directing::Timeline::TimelineFactory::CreateTimelineContext(
            {accessor}, nullptr, nullptr, experience, {}, subModel->EnrichmentData(), {}, false);
        ASSERT_TRUE(context);

        canvas = Engine::GameObject::CreateUI("Canvas");
        canvas->AddComponent<Engine::Canvas>();
        auto presentations = std::make_shared<PAC::PresentationFactory>(
            nullptr, std::make_shared<UISortingManager>(), std::make_shared<HighRefreshRateManager>(), nullptr, nullptr);
        auto container = std::make_shared<PAC::DependencyContainer>();
        tracking = std::make_shared<TrackingService>();
        container->Bind<ITrackingService>(tracking);
        auto agents = std::make_shared<PAC::AgentFactory>(presentations, std::make_shared<Audio::SilentAudioManager>(),
                                                          nullptr, nullptr, nullptr, nullptr, container, nullptr);
        root = std::make_unique<TestExperience>(agents);
    }
    /// The sub-model to open, by its file's name ("" for the first).
    virtual std::string SubModelFile() const { return ""; }
    void TearDown() override
    {
        if (root)
        {
            root->controlFactory.Dispose();
            Frames(1);  // the views go at the end of the frame
        }
        root.reset();
        PAC::ControlFactory::FlushReleased();
        context.reset();
        accessor.reset();
        product.reset();
        manager.reset();
        SkuAssetAccessor::SetSubBuildLoaderFactory(nullptr);
        Engine::UninstallSceneSystems();
        ProductLoadFixture::TearDown();
    }

    BaseTimelineViewControl& Open(const std::function<void(TimelineOptions&)>& configure = nullptr)
    {
        auto options = std::make_shared<TimelineOptions>();
        options->TimelineContext = context;
        // The path's bricks steps and its closing step; the story's media steps are left out.
        options->SkipMedia = true;
        options->TimelineSelectionFlags.TimelineName = context->TimelineData->FirstRootSubBuild()->Name();
        if (configure)
            configure(*options);
        root->controlFactory.Create<IBaseTimelineViewControl, CreateTimelineViewOptions>(
            [this](IBaseTimelineViewControl& made) { view = dynamic_cast<BaseTimelineViewControl*>(&made); },
            CreateTimelineViewOptions{options}, nullptr, canvas->GetComponent<Engine::RectTransform>());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Engine::PlayerLoop::Instance().Tick(1.0f / 30.0f);
    }
    /// Runs frames until the sequence under way completes (bounded); the number of frames.
    int Settle()
    {
        int n = 0;
        while (view->SequencePlayer()->IsPlaying() && n < 300)
        {
            Frames(1);
            ++n;
        }
        return n;
    }
    void Send(PAC::EventArgumentPtr argument) { view->Notify(std::move(argument)); }
    /// Next from the first step, which opens its bag, and the change played out.
    void OpenTheFirstBag()
    {
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
    }
    int SliderIndex() const
    {
        auto* nav = dynamic_cast<ZORVPlatform::StepNavigationPresentation*>(
            view->StepNavigation()->GetUIPresentationSortOrder());
        auto* slider = nav != nullptr ? nav->gameObject()->GetComponentInChildren<ZORVPlatform::SliderControl>(true)
                                      : nullptr;
        return slider != nullptr ? slider->GetProgressValue() : -1;
    }
    /// A new play list of the sample's first path (deep), as the experience opens one.
    std::shared_ptr<IInstructionsTimeline> NewFirstPath()
    {
        Directing::Timeline::TimelineSelectionFlags flags{Directing::Timeline::TimelineType::Deep};
        flags.TimelineName = context->TimelineData->FirstRootSubBuild()->Name();
        return Directing::Timeline::TimelineFactory::CreateInstructionTimeline(
            context->TimelineData->FirstRootSubBuild(), flags, *context->TimelineData, nullptr,
            context->StepCameraProcessor.get(), false, std::string(), true);
    }
    /// A step view of the derived class `View` over the sample's first path, made as the factory
    /// row makes the base one; it is the view the helpers drive.
    template <class View>
    std::unique_ptr<View> MakeDerivedView()
    {
        auto options = std::make_shared<TimelineOptions>();
        options->TimelineContext = context;
        options->SkipMedia = true;
        options->TimelineSelectionFlags.TimelineName = context->TimelineData->FirstRootSubBuild()->Name();
        auto& agents = dynamic_cast<PAC::AgentFactory&>(*root->agentFactory);
        auto* presentation = agents.GetPresentationFactory().Create<BaseTimelineViewPresentation>(
            canvas->transform(), nullptr, false);
        auto made = PAC::MakeControl<View>(presentation,
                                           std::make_unique<BaseTimelineViewAbstraction>(
                                               options, tracking, agents.GetPlatformAppSettingsController()),
                                           root.get());
        view = made.get();
        return made;
    }
    /// The path on screen plays from its start: its first step shows without its bag (opened in
    /// this view before), then Next shows its second.
    void ExpectItPlaysFromItsStart()
    {
        EXPECT_FALSE(view->SequencePlayer()->IsPlaying()) << "no bag waits";
        ExpectAt(0);
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        ExpectAt(1);
    }
    /// Disposes the view and lets it go, so that the next case of a table opens a new one.
    void CloseView(BaseTimelineViewControl& hub)
    {
        hub.Dispose();
        root->controlFactory.RemoveChild(&hub);
        Frames(1);
        view = nullptr;
    }
    /// A jump to the timeline's step at `index`, played out, and that step on screen.
    void JumpTo(int index)
    {
        view->GoToStep(view->Timeline()->Timeline()[static_cast<std::size_t>(index)]->Name);
        Settle();
        ExpectAt(index);
    }
    /// The timeline's step at `index` is on screen: exactly its view's active bricks are visible,
    /// the camera stands at its view's camera, the progress shows it.
    void ExpectAt(int index)
    {
        SCOPED_TRACE("step " + std::to_string(index));
        IInstructionsTimeline& timeline = *view->Timeline();
        ASSERT_EQ(timeline.Cursor(), index);
        auto* step = dynamic_cast<DataModels::BiStep*>(timeline.GetCurrentStep().get());
        ASSERT_NE(step, nullptr);
        ASSERT_NE(step->CurrentView, nullptr);
        const auto& active = step->CurrentView->ActiveBricks();
        const std::set<SceneBrick*> expected(active.begin(), active.end());
        int visible = 0;
        for (SceneBrick* brick : context->TimelineData->SceneBricksList)
        {
            if (brick->IsVisible())
            {
                ++visible;
                EXPECT_EQ(expected.count(brick), 1u) << brick->gameObject()->name << " is visible";
            }
        }
        EXPECT_EQ(visible, static_cast<int>(expected.size()));
        const auto& camera = step->CurrentView->CameraData;
        ASSERT_NE(camera, nullptr);
        Engine::Camera* stepCamera = view->StepVisualizer()->GetStepCamera();
        ASSERT_NE(stepCamera, nullptr);
        EXPECT_LT(Engine::Vector3::Distance(stepCamera->transform()->position(), camera->position), 1e-3f);
        EXPECT_EQ(SliderIndex(), index);
    }

    std::shared_ptr<TrackingService> tracking;
    std::shared_ptr<SBL::SubBuildAssetsAccessor> accessor;
    std::unique_ptr<BiLoadManager> manager;
    std::shared_ptr<SkuAssetAccessor> product;
    std::shared_ptr<SBL::TimelineBuilding::TimelineContext> context;
    Engine::GameObject* canvas = nullptr;
    std::unique_ptr<TestExperience> root;
    BaseTimelineViewControl* view = nullptr;
};

TEST_F(StepViewTest, PlaysTheFirstPathWithNextBackAndTheSlider)
{
    auto& hub = Open();
    const int steps = hub.Timeline()->StepCount();
    ASSERT_GE(steps, 3);
    // The first step is reached by an animated transition from no step; it opens the step's bag
    // and waits there until Next, which goes on on the same step.
    EXPECT_TRUE(hub.SequencePlayer()->IsPlaying());
    Frames(90);
    EXPECT_TRUE(hub.SequencePlayer()->IsPlaying()) << "the bag waits for Next";
    EXPECT_EQ(root->Count<StepChangedEventArgument>(), 0);
    Send(std::make_shared<NextButtonClickedEventArgument>());
    EXPECT_GE(Settle(), 1);
    ExpectAt(0);
    EXPECT_EQ(root->Count<StepChangedEventArgument>(), 1);

    std::vector<int> visibleCounts{static_cast<int>(
        dynamic_cast<DataModels::BiStep*>(hub.Timeline()->GetCurrentStep().get())->CurrentView->ActiveBricks().size())};
    for (int i = 1; i < steps; ++i)
    {
        const Engine::Vector3 before = view->StepVisualizer()->GetStepCamera()->transform()->position();
        Send(std::make_shared<NextButtonClickedEventArgument>());
        // Next plays an animated transition; one with nothing to move (the closing step keeps the
        // last camera) ends at once.
        if (!hub.SequencePlayer()->IsPlaying())
        {
            auto* to = dynamic_cast<DataModels::BiStep*>(hub.Timeline()->GetCurrentStep().get());
            ASSERT_NE(to, nullptr);
            EXPECT_LT(Engine::Vector3::Distance(before, to->CurrentView->CameraData->position), 1e-3f)
                << "step " << i << ": an animated change ended at once";
        }
        Settle();
        ExpectAt(i);
        visibleCounts.push_back(static_cast<int>(
            dynamic_cast<DataModels::BiStep*>(hub.Timeline()->GetCurrentStep().get())->CurrentView->ActiveBricks().size()));
    }
    EXPECT_EQ(root->Count<StepChangedEventArgument>(), steps);
    EXPECT_GT(visibleCounts.back(), visibleCounts.front()) << "the build grows";
    // Next on the last step completes the path instead of moving.
    Send(std::make_shared<NextButtonClickedEventArgument>());
    EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
    EXPECT_EQ(root->Count<Agents::StepNavigation::PathCompleteEventArgument>(), 1);
    ExpectAt(steps - 1);

    for (int i = steps - 2; i >= 0; --i)
    {
        Send(std::make_shared<BackButtonClickedEventArgument>());
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying()) << "Back is instant";
        ExpectAt(i);
    }

    auto drag = std::make_shared<SliderDragEventArgument>();
    drag->SliderIndex = steps - 1;
    Send(drag);
    auto drag2 = std::make_shared<SliderDragEventArgument>();
    drag2->SliderIndex = steps / 2;
    Send(drag2);
    Send(std::make_shared<SliderReleaseEventArgument>());
    EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
    ExpectAt(steps / 2);
    // Every event reached the experience after the step view's reaction.
    EXPECT_EQ(root->Count<SliderDragEventArgument>(), 2);
    EXPECT_EQ(root->Count<SliderReleaseEventArgument>(), 1);
    // The bag's Next and one per step.
    EXPECT_EQ(root->Count<NextButtonClickedEventArgument>(), steps + 1);
}

// The children built by their own agents answer the step view's requests; the transitions drive
// the step view's own bag: the first step's bag shows until Next opens it, and only then do the
// step's bricks and the rest of the change come.
TEST_F(StepViewTest, TheRealChildrenAnswerAndTheBagOpensOnNext)
{
    auto& hub = Open();
    EXPECT_NE(dynamic_cast<ZORVPlatform::Agents::TopPanel::TopPanelControl*>(hub.TopPanel()), nullptr);
    EXPECT_NE(dynamic_cast<ZORVPlatform::Agents::AttentionPanel::AttentionPanelControl*>(hub.AttentionPanel()), nullptr);
    EXPECT_NE(dynamic_cast<ZORVPlatform::Agents::CameraActions::CameraActionsControl*>(hub.CameraActions()), nullptr);
    EXPECT_NE(dynamic_cast<ZORVPlatform::Agents::RightVsWrong::RightVsWrongControl*>(hub.RightVsWrong()), nullptr);
    EXPECT_NE(dynamic_cast<ZORVPlatform::Agents::TrackingTouchEvents::TrackingTouchEventsControl*>(
                  hub.TrackingTouchEvents()),
              nullptr);
    EXPECT_NE(dynamic_cast<ZORVPlatform::Agents::Tutorial::TutorialControl*>(hub.Tutorial()), nullptr);

    auto* bag = dynamic_cast<StandInBagVisualizer*>(hub.BagVisualizer());
    ASSERT_NE(bag, nullptr);
    Frames(60);
    EXPECT_EQ(bag->ShowingBag, 1);
    EXPECT_TRUE(bag->IsShowingBag());
    EXPECT_TRUE(hub.SequencePlayer()->IsPlaying());
    int visible = 0;
    for (SceneBrick* brick : context->TimelineData->SceneBricksList)
        visible += brick->IsVisible() ? 1 : 0;
    EXPECT_EQ(visible, 0) << "the bricks wait for the bag";
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    EXPECT_FALSE(bag->IsShowingBag());
    ExpectAt(0);
}

// Taps that nothing answered are reported once, with the transition that follows them: the counts
// start again after each report, so a later transition without new taps reports nothing.
TEST_F(StepViewTest, TapsWithoutResponseAreReportedOnceAfterTheNextTransition)
{
    auto& hub = Open();
    Settle();
    Send(std::make_shared<NextButtonClickedEventArgument>());  // opens the first bag
    Settle();
    ExpectAt(0);
    auto* touches = dynamic_cast<ZORVPlatform::Agents::TrackingTouchEvents::TrackingTouchEventsControl*>(
        hub.TrackingTouchEvents());
    ASSERT_NE(touches, nullptr);
    auto* surface = dynamic_cast<ZORVPlatform::Agents::TrackingTouchEvents::TrackingTouchEventsPresentation*>(
        touches->GetUIPresentationSortOrder());
    ASSERT_NE(surface, nullptr);
    ASSERT_NE(surface->_panelInputField, nullptr);
    auto tap = [&](float t)
    {
        using Type = GestureInputData::InputType;
        surface->_panelInputField->TouchEvent.Invoke(
            GestureInputData({100, 100}, {}, 0, Type::PointerDown, t));
        surface->_panelInputField->TouchEvent.Invoke(GestureInputData({100, 100}, {}, 0, Type::PointerUp, t));
    };
    auto reports = [this]
    {
        std::vector<int> taps;
        for (const auto& e : root->events)
            if (auto* input = dynamic_cast<Experience::InputWithoutResponseEvent*>(e.get()))
                taps.push_back(input->TapCount);
        return taps;
    };
    ASSERT_TRUE(reports().empty());

    tap(1.0f);
    tap(3.0f);
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    ExpectAt(1);
    EXPECT_EQ(reports(), std::vector<int>{2});
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    ExpectAt(2);
    EXPECT_EQ(reports(), std::vector<int>{2}) << "no new taps, no new report";
    tap(5.0f);
    Send(std::make_shared<BackButtonClickedEventArgument>());
    Settle();
    ExpectAt(1);
    EXPECT_EQ(reports(), (std::vector<int>{2, 1}));
}

// The host's scripted input reaches the step navigation as a user's does: a drag past the end
// stops at the last step and is reported as used once, a press runs the button's override.
TEST_F(StepViewTest, ScriptedInputGoesThroughTheStepNavigation)
{
    using Input = DebugRequestStepViewInput;
    auto& hub = Open();
    Settle();
    Send(std::make_shared<NextButtonClickedEventArgument>());  // opens the first bag
    Settle();
    ExpectAt(0);
    const int steps = hub.Timeline()->StepCount();
    auto usedReports = [this]
    {
        int n = 0;
        for (const auto& e : root->events)
            if (auto* custom = dynamic_cast<Tracking::TrackingCustomEventArgument*>(e.get()))
                n += custom->EventIdentifier == Tracking::TrackingEventConstants::CUSTOM_SLIDER_USED ? 1 : 0;
        return n;
    };

    Input drag(Input::Input::Slider, steps + 50);
    ASSERT_NE(hub.HandleDebugRequest(drag), nullptr);
    Settle();
    ExpectAt(steps - 1);
    EXPECT_EQ(SliderIndex(), steps - 1);
    EXPECT_EQ(usedReports(), 1);
    EXPECT_EQ(root->Count<SliderReleaseEventArgument>(), 1);

    Input back(Input::Input::Back, 0);
    hub.HandleDebugRequest(back);
    Settle();
    ExpectAt(steps - 2);
    int overridden = 0;
    hub.StepNavigation()->SetNextButtonOverride([&overridden] { ++overridden; });
    Input next(Input::Input::Next, 0);
    hub.HandleDebugRequest(next);
    Settle();
    EXPECT_EQ(overridden, 1);
    ExpectAt(steps - 2);
    hub.StepNavigation()->SetNextButtonOverride(nullptr);
}

TEST_F(StepViewTest, ASliderDragDuringATransitionCancelsItAndJumps)
{
    auto& hub = Open();
    Settle();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
    auto drag = std::make_shared<SliderDragEventArgument>();
    drag->SliderIndex = 2;
    Send(drag);
    EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
    ExpectAt(2);
    // The cancelled transition's late callbacks change nothing.
    Frames(30);
    ExpectAt(2);
}

TEST_F(StepViewTest, DisposingDuringATransitionRaisesNoStepEvents)
{
    auto& hub = Open();
    Settle();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
    const int before = root->Count<StepChangedEventArgument>();
    hub.Dispose();
    Frames(30);
    EXPECT_EQ(root->Count<StepChangedEventArgument>(), before);
    for (SceneBrick* brick : context->TimelineData->SceneBricksList)
        EXPECT_FALSE(brick->IsVisible()) << brick->gameObject()->name;
}

// Input that reaches a view after its disposal (its children already freed) changes nothing: no
// step change starts, no brick comes back, and a developer request goes unanswered.
TEST_F(StepViewTest, ADisposedViewTakesNoMoreInput)
{
    using Input = DebugRequestStepViewInput;
    struct Case
    {
        const char* name;
        std::function<void(BaseTimelineViewControl&)> input;
    };
    const std::vector<Case> cases = {
        {"scripted next",
         [](BaseTimelineViewControl& hub)
         {
             Input next(Input::Input::Next, 0);
             EXPECT_EQ(hub.HandleDebugRequest(next), nullptr);
         }},
        {"scripted slider",
         [](BaseTimelineViewControl& hub)
         {
             Input drag(Input::Input::Slider, 1);
             EXPECT_EQ(hub.HandleDebugRequest(drag), nullptr);
         }},
        {"next press", [](BaseTimelineViewControl& hub)
         { hub.Notify(std::make_shared<NextButtonClickedEventArgument>()); }},
        {"back press", [](BaseTimelineViewControl& hub)
         { hub.Notify(std::make_shared<BackButtonClickedEventArgument>()); }},
        {"go to a step", [](BaseTimelineViewControl& hub) { hub.GoToStep("1"); }},
        {"open another path",
         [this](BaseTimelineViewControl& hub)
         {
             auto other = NewFirstPath();
             const IInstructionsTimeline* before = hub.Timeline();
             hub.OpenTimeline(other);
             EXPECT_EQ(hub.Timeline(), before);
         }},
        {"show the interface", [](BaseTimelineViewControl& hub) { hub.ShowControls(false); }},
        {"hide the interface", [](BaseTimelineViewControl& hub) { hub.HideControls(true); }},
        {"callout button", [](BaseTimelineViewControl& hub) { hub.SetCalloutButtonVisibility(true, true); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto& hub = Open();
        OpenTheFirstBag();
        hub.GoToStep(hub.Timeline()->Timeline()[2]->Name);
        Settle();
        ExpectAt(2);
        hub.Dispose();
        Frames(1);  // the children are freed at the end of the frame
        c.input(hub);
        EXPECT_EQ(hub.Timeline()->Cursor(), 2);
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
        Frames(30);
        for (SceneBrick* brick : context->TimelineData->SceneBricksList)
            EXPECT_FALSE(brick->IsVisible()) << brick->gameObject()->name;
        root->controlFactory.RemoveChild(&hub);
        Frames(1);
        view = nullptr;
    }
}

// Opening another path while a change of the old one still plays, or still ends (from a handler
// of the step change it reports), ends the old change and plays the new path from its first step.
TEST_F(StepViewTest, OpeningAnotherPathDuringAChangePlaysTheNewPath)
{
    enum class When
    {
        WhileTheBagWaits,
        WhenAStepChangeIsReported
    };
    for (const When when : {When::WhileTheBagWaits, When::WhenAStepChangeIsReported})
    {
        SCOPED_TRACE(when == When::WhileTheBagWaits ? "while the bag waits"
                                                    : "when a step change is reported");
        auto& hub = Open();
        std::shared_ptr<IInstructionsTimeline> next = NewFirstPath();
        Frames(30);
        ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
        if (when == When::WhileTheBagWaits)
        {
            hub.OpenTimeline(next);
        }
        else
        {
            root->onEvent = [&](const PAC::EventArgumentPtr& argument)
            {
                if (dynamic_cast<StepChangedEventArgument*>(argument.get()) != nullptr &&
                    hub.Timeline() != next.get())
                    hub.OpenTimeline(next);
            };
            Send(std::make_shared<NextButtonClickedEventArgument>());  // opens the bag
        }
        Frames(30);
        root->onEvent = nullptr;
        ASSERT_EQ(hub.Timeline(), next.get());
        // The first bag counts as opened once its change ended, by Next or cut short by the
        // opening: the new path's first step does not show it again.
        ExpectItPlaysFromItsStart();
        CloseView(hub);
    }
}

TEST_F(StepViewTest, TheTopPanelCarriesOneCloseButtonThatLeavesInOrder)
{
    auto& hub = Open();
    Settle();
    // The real top panel agent answers the step view's request.
    auto* top = dynamic_cast<ZORVPlatform::Agents::TopPanel::TopPanelControl*>(hub.TopPanel());
    ASSERT_NE(top, nullptr);
    Engine::GameObject* close = top->GetButton("TimelineView_CloseButtonId");
    ASSERT_NE(close, nullptr);
    // The design system's close button, the one the other screens' top panels carry.
    auto* button = close->GetComponent<Mosskit::Button::ConfigurableButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetOptions(), ZORVPlatform::UIElements::ButtonVariants::CloseButton());
    root->events.clear();
    Engine::PointerEventData tap;
    button->OnPointerClick(tap);
    ASSERT_EQ(root->events.size(), 3u);
    EXPECT_NE(dynamic_cast<TutorialInterruptEventArgument*>(root->events[0].get()), nullptr);
    EXPECT_NE(dynamic_cast<Experience::SetScreenRefreshEventArgument*>(root->events[1].get()), nullptr);
    EXPECT_NE(dynamic_cast<ExitTimelineEventArgument*>(root->events[2].get()), nullptr);
}

TEST_F(StepViewTest, GoToStepByNumberOrName)
{
    auto& hub = Open();
    Settle();
    const auto& steps = hub.Timeline()->Timeline();
    auto* third = dynamic_cast<DataModels::BiStep*>(steps[2].get());
    ASSERT_NE(third, nullptr);
    hub.GoToStep(std::to_string(third->ChronologicalIndex + 1));
    EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
    ExpectAt(2);
    hub.GoToStep(steps[1]->Name);
    ExpectAt(1);
    hub.GoToStep("no such step");
    ExpectAt(1);
}

// What an experience hands over may be missing: a path to open, or the options of a new view. The
// view on screen keeps its path, and a view without options is refused with an error, as one
// without a timeline context is, instead of failing on a null reference.
TEST_F(StepViewTest, AMissingPathOrMissingOptionsIsRefused)
{
    auto& hub = Open();
    OpenTheFirstBag();
    const IInstructionsTimeline* shown = hub.Timeline();
    hub.OpenTimeline(nullptr);
    EXPECT_EQ(hub.Timeline(), shown);
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    ExpectAt(1);
    CloseView(hub);

    const std::size_t made = root->controlFactory.GetChildren().size();
    const auto create = [this]
    {
        root->controlFactory.Create<IBaseTimelineViewControl, CreateTimelineViewOptions>(
            [this](IBaseTimelineViewControl& v) { view = dynamic_cast<BaseTimelineViewControl*>(&v); },
            CreateTimelineViewOptions{}, nullptr, canvas->GetComponent<Engine::RectTransform>());
    };
    EXPECT_THROW(create(), std::invalid_argument);
    EXPECT_EQ(view, nullptr);
    EXPECT_EQ(root->controlFactory.GetChildren().size(), made);
    Frames(1);
    EXPECT_EQ(canvas->GetComponentInChildren<BaseTimelineViewPresentation>(true), nullptr)
        << "the refused view leaves the scene";
}

// An experience may order the next change from its handler of the step change just reported,
// while the sequence of that change is still ending: the ordered change is played, not dropped
// with the cursor already moved.
TEST_F(StepViewTest, AChangeOrderedWhenAStepChangeIsReportedIsPlayed)
{
    struct Case
    {
        const char* name;
        int target;  // the step the order leads to
        std::function<void(BaseTimelineViewControl&)> order;
    };
    const std::vector<Case> cases = {
        {"go to a step", 3,
         [](BaseTimelineViewControl& hub) { hub.GoToStep(hub.Timeline()->Timeline()[3]->Name); }},
        {"back", 1,
         [](BaseTimelineViewControl& hub)
         { hub.Notify(std::make_shared<BackButtonClickedEventArgument>()); }},
        {"slider", 4,
         [](BaseTimelineViewControl& hub)
         {
             auto drag = std::make_shared<SliderDragEventArgument>();
             drag->SliderIndex = 4;
             hub.Notify(drag);
         }},
    };
    auto& hub = Open();
    OpenTheFirstBag();
    ASSERT_GE(hub.Timeline()->StepCount(), 5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JumpTo(1);
        const int changes = root->Count<StepChangedEventArgument>();
        bool ordered = false;
        root->onEvent = [&](const PAC::EventArgumentPtr& argument)
        {
            auto* changed = dynamic_cast<StepChangedEventArgument*>(argument.get());
            if (changed == nullptr || ordered || changed->StepInfo != hub.Timeline()->Timeline()[2].get())
                return;
            ordered = true;
            c.order(hub);
        };
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        root->onEvent = nullptr;
        ASSERT_TRUE(ordered);
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
        ExpectAt(c.target);
        EXPECT_EQ(root->Count<StepChangedEventArgument>(), changes + 2) << "both changes are reported";
        Frames(30);
        ExpectAt(c.target);
    }
}

TEST_F(StepViewTest, TheFormattedStepNameLeavesNoBlankBeforeTheFirstSlash)
{
    auto& hub = Open();
    Settle();
    hub.GoToStep(hub.Timeline()->Timeline()[4]->Name);
    auto* step = dynamic_cast<DataModels::BiStep*>(hub.Timeline()->GetCurrentStep().get());
    ASSERT_NE(step, nullptr);
    step->ChronologicalIndex = 6;
    step->Name = "Step 7";
    EXPECT_EQ(hub.GetFormattedStepName(step), "5/ 7 / Step 7");
}

TEST_F(StepViewTest, TheEnlargedPanelLocksInputAndOccludesOnlyForItsExactEvents)
{
    auto& hub = Open();
    Settle();
    auto* panel = dynamic_cast<StandInElementOverview*>(hub.ElementOverview());
    ASSERT_NE(panel, nullptr);
    Send(std::make_shared<EopEnlargeEnteredEvent>());
    EXPECT_FALSE(panel->InputEnabled);
    Send(std::make_shared<EopEnlargeExitedEvent>());
    EXPECT_TRUE(panel->InputEnabled);
    EXPECT_EQ(root->Count<EopEnlargeEnteredEvent>(), 1);

    struct Case
    {
        PAC::EventArgumentPtr event;
        bool recognised;
        bool occluded;
    };
    const Case cases[] = {
        {std::make_shared<EopEnlargeEnteredEvent>(), true, true},
        {std::make_shared<EopEnlargeExitedEvent>(), true, false},
        {std::make_shared<Agents::SettingsPanel::SettingsPanelShowEventArgument>(), true, true},
        {std::make_shared<Agents::SettingsPanel::SettingsPanelHideEventArgument>(), true, false},
        {std::make_shared<DerivedEnlargeEntered>(), false, false},
        {std::make_shared<NextButtonClickedEventArgument>(), false, false},
    };
    for (const Case& c : cases)
    {
        StepNavigationOcclusionSettings settings{true, true};
        EXPECT_EQ(StepNavigationOcclusion::IsNavigationOcclusionEvent(*c.event, settings), c.recognised);
        EXPECT_EQ(settings.PreviousOccluded, c.occluded);
        EXPECT_EQ(settings.NextOccluded, c.occluded);
    }
}

// The multi-build widget keeps clear of the parts panel whenever the panel leaves its open size;
// during a change the panel's state changes reach nothing.
TEST_F(StepViewTest, TheMultiBuildWidgetKeepsClearOfAPanelNotAtItsOpenSize)
{
    auto& hub = Open();
    OpenTheFirstBag();
    auto* widget = dynamic_cast<StandInMultiBuildPreview*>(hub.MultiBuildPreview());
    ASSERT_NE(widget, nullptr);
    const auto changeTo = [this](ElementOverviewState state)
    {
        auto change = std::make_shared<EopEnlargementChangedDataEventArgument>();
        change->EopState = state;
        Send(change);
    };
    const std::pair<ElementOverviewState, bool> cases[] = {
        {ElementOverviewState::Collapsed, true},  {ElementOverviewState::Open, false},
        {ElementOverviewState::Fullscreen, true}, {ElementOverviewState::Open, false},
        {ElementOverviewState::Hidden, true},
    };
    for (const auto& [state, enlarged] : cases)
    {
        SCOPED_TRACE(static_cast<int>(state));
        changeTo(state);
        EXPECT_EQ(widget->EnlargedPadding, enlarged);
    }
    changeTo(ElementOverviewState::Open);
    Send(std::make_shared<NextButtonClickedEventArgument>());
    ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
    changeTo(ElementOverviewState::Collapsed);
    EXPECT_FALSE(widget->EnlargedPadding);
}

// The panel makes room for a video and shows when the video is done, whether or not it showed
// before the video.
TEST_F(StepViewTest, AVideoHidesThePanelAndShowsItWhenDone)
{
    auto& hub = Open();
    Settle();
    auto* panel = dynamic_cast<StandInElementOverview*>(hub.ElementOverview());
    auto* video = dynamic_cast<StandInVideoPlayer*>(hub.VideoPlayer());
    ASSERT_TRUE(panel && video);
    for (const bool showing : {true, false})
    {
        SCOPED_TRACE(showing ? "panel showing" : "panel hidden");
        panel->Showing = showing;
        auto play = std::make_shared<PlayVideoEventArgument>();
        play->Configuration.ContentPath = "https://content.example/video.mp4";
        Send(play);
        EXPECT_FALSE(panel->Showing) << "hidden during the video";
        EXPECT_EQ(video->Playing, "https://content.example/video.mp4");
        video->FinishVideo();
        EXPECT_TRUE(panel->Showing) << "shown after the video";
        Send(std::make_shared<VideoClosedEventArgument>());
        EXPECT_FALSE(video->Shown);
    }
}

// A back press while the full-screen panel is far into its animation first shrinks the panel and
// goes back one step when the shrink ends, also when a later state change supersedes the shrink.
TEST_F(StepViewTest, BackFromTheFullScreenPanelGoesBackOnceWhateverEndsTheShrink)
{
    auto& hub = Open();
    Settle();
    hub.GoToStep(hub.Timeline()->Timeline()[3]->Name);
    ASSERT_EQ(hub.Timeline()->Cursor(), 3);
    auto* panel = dynamic_cast<StandInElementOverview*>(hub.ElementOverview());
    ASSERT_NE(panel, nullptr);
    panel->AnimateStates = true;

    enum class End
    {
        Completes,
        Superseded
    };
    int expected = 3;
    for (const End end : {End::Completes, End::Superseded})
    {
        SCOPED_TRACE(end == End::Completes ? "completes" : "superseded");
        panel->SetState(ElementOverviewState::Fullscreen);
        panel->Progress = 0.5f;
        Send(std::make_shared<BackButtonClickedEventArgument>());
        EXPECT_EQ(hub.Timeline()->Cursor(), expected) << "waits for the shrink";
        if (end == End::Completes)
            panel->FinishStateAnimation();
        else
            panel->Show(ElementOverviewState::Collapsed, nullptr);
        --expected;
        EXPECT_EQ(hub.Timeline()->Cursor(), expected);
        panel->FinishStateAnimation();
        EXPECT_EQ(hub.Timeline()->Cursor(), expected) << "only once";
    }
    // Early in the animation the press goes back at once.
    panel->SetState(ElementOverviewState::Fullscreen);
    panel->Progress = 0.2f;
    Send(std::make_shared<BackButtonClickedEventArgument>());
    EXPECT_EQ(hub.Timeline()->Cursor(), expected - 1);
}

TEST_F(StepViewTest, NextWhileThePanelIsFullScreenOnlyShrinksIt)
{
    auto& hub = Open();
    Settle();
    auto* panel = dynamic_cast<StandInElementOverview*>(hub.ElementOverview());
    panel->SetState(ElementOverviewState::Fullscreen);
    Send(std::make_shared<NextButtonClickedEventArgument>());
    EXPECT_EQ(panel->State(), ElementOverviewState::Open);
    EXPECT_EQ(hub.Timeline()->Cursor(), 0);
    // A back press then restores the full-screen panel the user preferred, without moving.
    panel->Preferred = ElementOverviewState::Fullscreen;
    Send(std::make_shared<BackButtonClickedEventArgument>());
    EXPECT_EQ(panel->State(), ElementOverviewState::Fullscreen);
    EXPECT_EQ(hub.Timeline()->Cursor(), 0);
}

// The stand-ins for the children no agent implements record what each step change asks of them;
// paging back and forth for a long time keeps no more of that than one change.
TEST_F(StepViewTest, PagingBackAndForthKeepsTheStandInsRecordToOneChange)
{
    auto& hub = Open();
    OpenTheFirstBag();
    auto* selector = dynamic_cast<DirectingStepChangeSelector*>(hub.SequenceSelector());
    ASSERT_NE(selector, nullptr);
    const Directing::Player::CallLog& log = *selector->StandIns().Log;
    const auto forwardAndBack = [&]
    {
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        ExpectAt(1);
        Send(std::make_shared<BackButtonClickedEventArgument>());
        Settle();
        ExpectAt(0);
    };
    forwardAndBack();
    const std::size_t afterOneRound = log.Lines().size();
    for (int i = 0; i < 20; ++i)
        forwardAndBack();
    EXPECT_EQ(log.Lines().size(), afterOneRound);
}

/// How a figure celebration of the step view ends; `NoProvider`: the experience bound no figure
/// provider, so none starts.
enum class CelebrationEnd
{
    Next,
    Back,
    Slider,
    Close,
    NoProvider
};

/// The step view over the sample path, under an experience that binds its figure provider in the
/// factory's container (but for `NoProvider`), with the application's resources (the
/// celebration's settings: its camera flight and punch).
class FigureStepViewTest : public StepViewTest, public ::testing::WithParamInterface<CelebrationEnd>
{
protected:
    void SetUp() override
    {
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        StepViewTest::SetUp();
        if (HasFatalFailure() || GetParam() == CelebrationEnd::NoProvider)
            return;
        auto* agents = dynamic_cast<PAC::AgentFactory*>(root->agentFactory.get());
        ASSERT_NE(agents, nullptr);
        agents->GetDependencyContainer().Bind<Experience::IDolletResourceProvider>(
            std::make_shared<Experience::StaticResourceProvider>(
                std::make_shared<Audio::SilentAudioManager>()));
    }
    void TearDown() override
    {
        StepViewTest::TearDown();
        Engine::Resources::ClearSearchPaths();
    }
};

// A forward change from the step that completes a figure (the step's figure data, and its hip,
// torso and head among the bricks) celebrates the figure: the rig stands in the scene with its
// burst and waits for the user. However the celebration ends (Next goes on, Back goes back, the
// slider jumps, the view closes), the rig and the burst are gone and the step on screen shows
// exactly its bricks; a second visit celebrates again.
// A container without the provider leaves the celebration out.
TEST_P(FigureStepViewTest, AForwardChangeFromAStepThatCompletesAFigureCelebratesIt)
{
    const CelebrationEnd end = GetParam();
    auto& hub = Open();
    OpenTheFirstBag();
    IInstructionsTimeline& timeline = *hub.Timeline();
    // A step after the first whose main view shows three bricks or more, with a step after it.
    int figureAt = -1;
    DataModels::BiStep* figureStep = nullptr;
    for (int i = 1; i + 1 < timeline.StepCount() && figureAt < 0; ++i)
    {
        auto* bi = dynamic_cast<DataModels::BiStep*>(timeline.Timeline()[i].get());
        if (bi != nullptr && bi->MainView != nullptr && bi->MainView->ActiveBricks().size() >= 3)
        {
            figureAt = i;
            figureStep = bi;
        }
    }
    ASSERT_GE(figureAt, 1);
    // Three of its bricks become the figure's hip, torso and head (the sample's bricks are put
    // back at the end).
    const std::vector<SceneBrick*> active = figureStep->MainView->ActiveBricks();
    const std::vector<int> figureDesigns{73200, 76382, 3626};
    std::vector<int> designs;
    for (std::size_t i = 0; i < figureDesigns.size(); ++i)
    {
        designs.push_back(active[i]->Brick->Design.Id);
        active[i]->Brick->Design.Id = figureDesigns[i];
    }
    const auto misc = figureStep->MiscData;
    figureStep->MiscData = std::make_shared<MiscDataStep>(misc ? *misc : MiscDataStep{});
    figureStep->MiscData->dolletAnimationData = std::vector<DolletAnimationData>{DolletAnimationData{}};
    const Engine::ScopeExit restore(
        [&]
        {
            for (std::size_t i = 0; i < designs.size(); ++i)
                active[i]->Brick->Design.Id = designs[i];
            figureStep->MiscData = misc;
        });

    hub.GoToStep(figureStep->Name);
    Settle();
    ExpectAt(figureAt);
    std::vector<std::vector<std::string>> sequences;
    hub.SequencePlayer()->OnSequenceStarted.Add(
        [&](ITransitionSequence& sequence)
        {
            std::vector<std::string> names;
            for (auto* transition : sequence.GetTransitions())
                names.push_back(transition->TypeName());
            sequences.push_back(std::move(names));
        });
    Send(std::make_shared<NextButtonClickedEventArgument>());
    ASSERT_EQ(sequences.size(), 1u);
    const bool celebrates =
        std::count(sequences[0].begin(), sequences[0].end(), "DolletAnimationTransitionSequence") == 1;
    const auto rigs = []
    { return Engine::GameObject::FindObjectsOfType<DolletAnimation::DolletAnimationComponent>(true).size(); };
    const auto bursts = []
    { return Engine::GameObject::FindObjectsOfType<Engine::ParticleSystem>(true).size(); };
    if (end == CelebrationEnd::NoProvider)
    {
        EXPECT_FALSE(celebrates);
        Settle();
        ExpectAt(figureAt + 1);
        EXPECT_EQ(rigs(), 0u);
        return;
    }
    ASSERT_TRUE(celebrates);
    Frames(120);
    EXPECT_TRUE(hub.SequencePlayer()->IsPlaying()) << "the celebration waits for the user";
    EXPECT_EQ(timeline.Cursor(), figureAt + 1);
    EXPECT_EQ(rigs(), 1u);
    EXPECT_EQ(bursts(), 1u);
    {
        auto* nav = dynamic_cast<ZORVPlatform::StepNavigationPresentation*>(
            hub.StepNavigation()->GetUIPresentationSortOrder());
        ASSERT_NE(nav, nullptr);
        auto* raycaster = nav->GetComponent<Engine::BaseRaycaster>();
        ASSERT_NE(raycaster, nullptr);
        EXPECT_TRUE(raycaster->enabled()) << "Next can be pressed while the figure waits";
    }
    // The figure moves on in the 3D view while it waits: it keeps asking for the high frame rate.
    auto* presentation = dynamic_cast<PAC::Presentation*>(hub.GetUIPresentationSortOrder());
    ASSERT_NE(presentation, nullptr);
    for (int frame = 0; frame < 3; ++frame)
    {
        presentation->CleanHighRefreshRateDirtyFlag(HighRefreshRateType::ThreeDimensional);
        Frames(1);
        EXPECT_TRUE(presentation->DidHighRefreshRateJustChange(HighRefreshRateType::ThreeDimensional));
    }
    switch (end)
    {
        case CelebrationEnd::Next:
            Send(std::make_shared<NextButtonClickedEventArgument>());
            Settle();
            Frames(2);
            ExpectAt(figureAt + 1);
            EXPECT_EQ(rigs(), 0u);
            // Back on the figure's step and on again: the figure celebrates again, and Next ends it.
            Send(std::make_shared<BackButtonClickedEventArgument>());
            Settle();
            ExpectAt(figureAt);
            Send(std::make_shared<NextButtonClickedEventArgument>());
            Frames(120);
            ASSERT_EQ(sequences.size(), 3u);
            EXPECT_EQ(
                std::count(sequences[2].begin(), sequences[2].end(), "DolletAnimationTransitionSequence"), 1);
            EXPECT_TRUE(hub.SequencePlayer()->IsPlaying());
            EXPECT_EQ(rigs(), 1u);
            Send(std::make_shared<NextButtonClickedEventArgument>());
            Settle();
            Frames(2);
            ExpectAt(figureAt + 1);
            break;
        case CelebrationEnd::Slider:
        {
            auto drag = std::make_shared<SliderDragEventArgument>();
            drag->SliderIndex = figureAt - 1;
            Send(drag);
            Send(std::make_shared<SliderReleaseEventArgument>());
            Settle();
            Frames(2);
            ExpectAt(figureAt - 1);
            break;
        }
        case CelebrationEnd::Back:
            Send(std::make_shared<BackButtonClickedEventArgument>());
            Settle();
            Frames(2);
            ExpectAt(figureAt);
            break;
        default:
            root->controlFactory.Dispose();
            Frames(2);
            break;
    }
    EXPECT_EQ(rigs(), 0u);
    EXPECT_EQ(bursts(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ends, FigureStepViewTest,
                         ::testing::Values(CelebrationEnd::Next, CelebrationEnd::Back, CelebrationEnd::Slider,
                                           CelebrationEnd::Close, CelebrationEnd::NoProvider),
                         [](const ::testing::TestParamInfo<CelebrationEnd>& info)
                         {
                             switch (info.param)
                             {
                                 case CelebrationEnd::Next:
                                     return std::string("Next");
                                 case CelebrationEnd::Back:
                                     return std::string("Back");
                                 case CelebrationEnd::Slider:
                                     return std::string("Slider");
                                 case CelebrationEnd::Close:
                                     return std::string("Close");
                                 default:
                                     return std::string("NoProvider");
                             }
                         });

/// Records what the step view asks of the alignment lines.
class RecordingAlignmentLines final : public Directing::Timeline::IAlignmentLinesManager
{
public:
    void CreateAlignmentLines(const DataModels::BiStep& step) override
    {
        log.push_back("create " + step.Name);
    }
    void Cleanup() override { log.push_back("cleanup"); }
    std::vector<std::string> log;
};

TEST_F(StepViewTest, EveryStepDrawsItsAlignmentLinesAfterThoseOfTheStepBeforeWentAway)
{
    auto lines = std::make_shared<RecordingAlignmentLines>();
    context->AlignmentLinesManager = lines;
    auto& hub = Open();
    Settle();
    hub.GoToStep(hub.Timeline()->Timeline()[3]->Name);
    Settle();
    const std::vector<std::pair<std::string, PAC::EventArgumentPtr>> changes{
        {"next", std::make_shared<NextButtonClickedEventArgument>()},
        {"back", std::make_shared<BackButtonClickedEventArgument>()},
        {"next", std::make_shared<NextButtonClickedEventArgument>()}};
    for (const auto& [what, press] : changes)
    {
        SCOPED_TRACE(what);
        lines->log.clear();
        Send(press);
        Settle();
        const std::string name = hub.Timeline()->GetCurrentStep()->Name;
        EXPECT_EQ(lines->log, (std::vector<std::string>{"cleanup", "create " + name}));
    }
}

/// Opens the path with the tutorials switched on and goes on until a step plays its tutorial.
class TutorialStepViewTest : public StepViewTest
{
protected:
    /// The cursor of the first step whose tutorial played on arrival; -1 for none.
    int NextUntilATutorialPlays()
    {
        ITutorialControl* tutorial = view->Tutorial();
        for (int i = 0; i + 1 < view->Timeline()->StepCount(); ++i)
        {
            Send(std::make_shared<NextButtonClickedEventArgument>());
            Settle();
            if (tutorial != nullptr && tutorial->IsTutorialPlaying())
                return view->Timeline()->Cursor();
        }
        return -1;
    }
};

TEST_F(TutorialStepViewTest, AStepsPendingTutorialPlaysOnArrivalIsTrackedAndStopsWhenInterruptedOrLeft)
{
    auto& hub = Open();
    Frames(60);
    ITutorialControl* tutorial = hub.Tutorial();
    ASSERT_NE(tutorial, nullptr);
    const int at = NextUntilATutorialPlays();
    ASSERT_GE(at, 0) << "no step played its pending tutorial";
    auto* step = dynamic_cast<BiStep*>(hub.Timeline()->GetCurrentStep().get());
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(!step->SceneBrickAnimationData || step->SceneBrickAnimationData->empty());
    const std::string name = tutorial->GetCurrentTutorialState().TutorialName;
    EXPECT_FALSE(name.empty());
    auto results = hub.TutorialTracking().GetTrackingContexts();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->TutorialName.value_or(""), name);

    // A gesture dismisses it, and the result says so.
    Send(std::make_shared<TutorialInterruptEventArgument>());
    EXPECT_FALSE(tutorial->IsTutorialPlaying());
    EXPECT_EQ(results[0]->TutorialResult, Tracking::TutorialResultContext::Result::DismissedByGesture);

    // A request by name plays it again; leaving the step stops it (it ends without completing).
    Send(std::make_shared<Agents::Tutorial::PlayTutorialEventArgument>(name));
    EXPECT_TRUE(tutorial->IsTutorialPlaying());
    root->events.clear();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    ASSERT_EQ(root->Count<Agents::Tutorial::TutorialFinishedEventArgument>(), 1);
    for (const auto& event : root->events)
    {
        if (auto* finished = dynamic_cast<Agents::Tutorial::TutorialFinishedEventArgument*>(event.get()))
        {
            EXPECT_FALSE(finished->DidComplete);
        }
    }
    Settle();
    EXPECT_NE(hub.Timeline()->Cursor(), at);
}

TEST_F(TutorialStepViewTest, TheHandsAreDrawnJustAboveThePartsPanelAndBelowTheStepBar)
{
    auto& hub = Open();
    ASSERT_NE(hub.Tutorial(), nullptr);
    const auto order = [](PAC::IControl* child)
    { return child->GetUIPresentationSortOrder()->GetSortOrder(); };
    EXPECT_EQ(order(hub.Tutorial()), order(hub.ElementOverview()) + 1);
    EXPECT_LT(order(hub.Tutorial()), order(hub.StepNavigation()));
}

TEST_F(TutorialStepViewTest, WithTheOnboardingTutorialOffThereIsNoTutorialAndItsEventsDoNothing)
{
    auto& hub = Open([](TimelineOptions& options) { options.AppSettings.OnboardingTutorialEnabled = false; });
    Frames(60);
    EXPECT_EQ(hub.Tutorial(), nullptr);
    EXPECT_EQ(NextUntilATutorialPlays(), -1);
    Send(std::make_shared<Agents::Tutorial::PlayTutorialEventArgument>("TUTORIAL_MOVE"));
    Send(std::make_shared<TutorialInterruptEventArgument>());
    EXPECT_TRUE(hub.TutorialTracking().GetTrackingContexts().empty());
}

TEST_F(StepViewTest, ThePartsPanelKeepsClearOfTheButtonsAndOfTheScreensBottomMarginOrSafeArea)
{
    // The test screen (1280 x 720) counts as a tablet: 96 for the buttons. Its bottom safe area
    // (90 px, here as many points) is larger than the design system's bottom margin (24).
    Mosskit::DisplayUtility::SetExternalSafeArea(Engine::Rect(0, 90, 1280, 630));
    Open();
    Mosskit::DisplayUtility::ResetForTests();
    using Request = PAC::CreateControlEventArgument<IElementOverviewControl, CreateElementOverviewOptions>;
    const Request* request = nullptr;
    for (const auto& each : root->createRequests)
        if (auto* r = dynamic_cast<const Request*>(each.get()))
            request = r;
    ASSERT_NE(request, nullptr);
    EXPECT_NEAR(request->Options.NavigationButtonsBottomSafeZone, 96.0f + 90.0f, 1e-3f);
}

TEST_F(StepViewTest, TheRotationIconsTapTurnsTheCameraFromTheViewBeforeAndBack)
{
    // No tutorial: its hand would move the camera too.
    auto& hub = Open([](TimelineOptions& options) { options.AppSettings.OnboardingTutorialEnabled = false; });
    Settle();
    auto drag = std::make_shared<SliderDragEventArgument>();
    drag->SliderIndex = 3;
    Send(drag);
    Send(std::make_shared<SliderReleaseEventArgument>());
    Settle();
    // Step 2's camera looks from the other side: going back to it turns the camera round.
    auto* to = dynamic_cast<BiStep*>(hub.Timeline()->Timeline()[2].get());
    ASSERT_TRUE(to != nullptr && to->CurrentView != nullptr && to->CurrentView->CameraData != nullptr);
    auto turned = std::make_shared<Directing::Timeline::StepCameraData>(*to->CurrentView->CameraData);
    turned->rotation = turned->rotation * Engine::Quaternion::Euler(0.0f, 180.0f, 0.0f);
    to->CurrentView->CameraData = turned;
    Send(std::make_shared<BackButtonClickedEventArgument>());
    Settle();
    ASSERT_EQ(hub.Timeline()->Cursor(), 2);
    ASSERT_TRUE(Agents::AttentionPanel::HasFlag(hub.AttentionPanel()->ActiveAttentionIcons(),
                                                AttentionIcon::Rotation));
    Engine::Camera* camera = hub.StepVisualizer()->GetStepCamera();
    ASSERT_NE(camera, nullptr);
    Frames(30);  // the camera rests at the step's view
    const Engine::Vector3 resting = camera->transform()->position();

    auto* icons = dynamic_cast<Agents::AttentionPanel::IAttentionPanelPresentation*>(
        hub.AttentionPanel()->GetUIPresentationSortOrder());
    ASSERT_NE(icons, nullptr);
    icons->RotateButtonClicked.Invoke();
    Frames(15);
    EXPECT_GT(Engine::Vector3::Distance(camera->transform()->position(), resting), 1e-2f)
        << "the camera turns";
    Frames(150);  // a turn there, a pause and a turn back
    EXPECT_LT(Engine::Vector3::Distance(camera->transform()->position(), resting), 1e-2f) << "and comes back";
}

/// The step view with the reset-camera and callout buttons of its camera actions.
class CameraActionsStepViewTest : public StepViewTest
{
protected:
    void OpenOnFirstStep()
    {
        // No tutorial: its hand would move the camera too.
        Open([](TimelineOptions& options) { options.AppSettings.OnboardingTutorialEnabled = false; });
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        actions = dynamic_cast<Agents::CameraActions::CameraActionsControl*>(view->CameraActions());
        ASSERT_NE(actions, nullptr);
        buttons = dynamic_cast<Agents::CameraActions::CameraActionsPresentation*>(
            actions->GetUIPresentationSortOrder());
        ASSERT_NE(buttons, nullptr);
        camera = view->StepVisualizer()->GetStepCamera();
        ASSERT_NE(camera, nullptr);
    }
    bool ResetShown() const
    {
        return (static_cast<int>(actions->ShownButtons()) &
                static_cast<int>(CameraActionButton::ResetCamera)) != 0;
    }
    /// Turns the camera as a drag on the model does.
    void TurnCamera() { view->StepVisualizer()->RotateCamera({40.0f, 0.0f}); }
    /// The camera stands at the camera of the timeline's step at `index`.
    void ExpectCameraAtStep(int index)
    {
        auto* step = dynamic_cast<BiStep*>(view->Timeline()->Timeline()[index].get());
        ASSERT_TRUE(step != nullptr && step->CurrentView != nullptr &&
                    step->CurrentView->CameraData != nullptr);
        EXPECT_LT(Engine::Vector3::Distance(camera->transform()->position(),
                                            step->CurrentView->CameraData->position),
                  1e-3f);
    }

    Agents::CameraActions::CameraActionsControl* actions = nullptr;
    Agents::CameraActions::CameraActionsPresentation* buttons = nullptr;
    Engine::Camera* camera = nullptr;
};

/// A turned camera shows the reset-camera button; its tap brings the camera back to the step's
/// camera and hides the button again.
TEST_F(CameraActionsStepViewTest, TheResetButtonBringsTheTurnedCameraBackAndGoes)
{
    OpenOnFirstStep();
    ExpectAt(0);
    EXPECT_FALSE(ResetShown());
    TurnCamera();
    ASSERT_TRUE(ResetShown());
    ASSERT_GT(Engine::Vector3::Distance(camera->transform()->position(),
                                        dynamic_cast<BiStep*>(view->Timeline()->GetCurrentStep().get())
                                            ->CurrentView->CameraData->position),
              1e-1f)
        << "the camera turned";
    buttons->ResetButtonClicked.Invoke();
    EXPECT_FALSE(ResetShown());
    Frames(40);  // longer than the reset's animation
    ExpectCameraAtStep(0);
    // A second turn and tap do the same.
    TurnCamera();
    EXPECT_TRUE(ResetShown());
    buttons->ResetButtonClicked.Invoke();
    Frames(40);
    ExpectCameraAtStep(0);
    EXPECT_FALSE(ResetShown());
}

/// A tap on the reset-camera button while a change moves the camera to the next step resets
/// nothing: the change brings the camera to the step it reaches, and a later tap there returns to
/// that step's camera (a reset started over the change was cut off unfinished by the change's
/// camera, and every later tap on the reached step was ignored).
TEST_F(CameraActionsStepViewTest, AResetTapDuringAChangeLeavesTheCameraToTheChange)
{
    OpenOnFirstStep();
    TurnCamera();
    ASSERT_TRUE(ResetShown());
    Send(std::make_shared<NextButtonClickedEventArgument>());
    ASSERT_TRUE(view->SequencePlayer()->IsPlaying()) << "Next plays an animated change";
    Frames(3);
    buttons->ResetButtonClicked.Invoke();
    Settle();
    Frames(40);  // longer than a reset
    ExpectAt(1);
    EXPECT_FALSE(ResetShown()) << "the camera stands at the step's own camera";

    TurnCamera();
    ASSERT_TRUE(ResetShown());
    buttons->ResetButtonClicked.Invoke();
    Frames(40);
    ExpectCameraAtStep(1);
    EXPECT_FALSE(ResetShown());
}

TEST_F(StepViewTest, TheStepCameraShowsTheThemesBackgroundAndFollowsItsChanges)
{
    // Hosted images from a map standing in for the data disk cache; the built-in images from the
    // checked-in resources.
    auto hostedImage = std::make_shared<Engine::Texture2D>(4, 2);
    hostedImage->name = "step-bg";
    FranchiseData::SetTextureSource(
        [hostedImage](const std::string& key)
        { return key == "https://img.test/step-bg.png" ? hostedImage : nullptr; });
    Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
    struct Restore
    {
        ~Restore()
        {
            FranchiseData::SetTextureSource(nullptr);
            Engine::Resources::ClearSearchPaths();
        }
    } restore;

    auto plain = std::make_shared<FranchiseData>();
    plain->ThemeName = "Harbour";  // names no step-view image: the built-in grey one
    auto hosted = std::make_shared<FranchiseData>();
    hosted->ThemeName = "Harbour";
    hosted->BackgroundTexture = HostedTexture{"https://img.test/step-bg.png", ""};
    auto themes = std::make_shared<Franchise::FranchiseManager>(plain);
    auto& hub = Open([&](TimelineOptions& options) { options.FranchiseManager = themes; });
    auto* camera =
        hub.StepVisualizer()->GetStepCamera()->gameObject()->GetComponent<VEXO::ModelSDK::KRPCamera>();
    ASSERT_NE(camera, nullptr);
    auto background = [camera]() -> std::string
    {
        const auto* image = dynamic_cast<const Engine::Texture2D*>(camera->BackgroundTexture.get());
        if (camera->SpecialClearMode != VEXO::ModelSDK::KRPSpecialClearMode::Texture || image == nullptr)
            return "the clear colour";
        return image->name;
    };
    EXPECT_EQ(background(), "gfx_steps_bg_grey");
    // The pipeline tints the image with the camera's background colour: white shows it as it is.
    EXPECT_EQ(hub.StepVisualizer()->GetStepCamera()->backgroundColor, Engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    themes->SetFranchiseData(hosted);
    EXPECT_EQ(background(), "step-bg");
    EXPECT_EQ(camera->BackgroundTexture, hostedImage);
    themes->RevertToDefaultFranchise();
    EXPECT_EQ(background(), "gfx_steps_bg_grey");

    hub.Dispose();
    EXPECT_TRUE(themes->FranchiseChanged.Empty()) << "a disposed step view follows no theme";
}

/// Choices around the path with one coming.
// A step with a theme of its own shows it while it is on screen; every other step the default one.
TEST_F(StepViewTest, AStepsOwnThemeShowsWhileTheStepIsOnScreen)
{
    auto harbour = std::make_shared<FranchiseData>();
    harbour->ThemeName = "Harbour";
    auto storm = std::make_shared<FranchiseData>();
    storm->ThemeName = "Storm";
    auto themes = std::make_shared<Franchise::FranchiseManager>(harbour);
    auto& hub = Open([&](TimelineOptions& options) { options.FranchiseManager = themes; });
    OpenTheFirstBag();
    const auto& steps = hub.Timeline()->Timeline();
    ASSERT_GE(steps.size(), 4u);
    steps[2]->StyledThemeOverride = storm;
    const std::pair<int, std::shared_ptr<FranchiseData>> visits[] = {
        {2, storm}, {1, harbour}, {2, storm}, {3, harbour}};
    for (const auto& [index, theme] : visits)
    {
        SCOPED_TRACE("step " + std::to_string(index));
        hub.GoToStep(steps[index]->Name);
        Settle();
        ExpectAt(index);
        ASSERT_NE(themes->CurrentFranchiseData(), nullptr);
        EXPECT_EQ(themes->CurrentFranchiseData()->ThemeName, theme->ThemeName);
    }
    steps[2]->StyledThemeOverride = nullptr;
}

class UpcomingChoice final : public DataModels::IChoiceData
{
public:
    std::shared_ptr<Engine::Texture2D> GetBackgroundTexture() override { return nullptr; }
    DataModels::ChoiceImageSets GetChoiceImageSets() override { return {}; }
};

TEST_F(StepViewTest, TheLastStepLooksCompleteUnlessAChoiceIsComing)
{
    auto choices = std::make_shared<DataModels::ChoiceNodeImplementation>();
    auto& hub = Open([&](TimelineOptions& options) { options.Choices = choices; });
    Settle();
    auto* nav = dynamic_cast<ZORVPlatform::StepNavigationPresentation*>(
        hub.StepNavigation()->GetUIPresentationSortOrder());
    ASSERT_NE(nav, nullptr);
    const std::string last = hub.Timeline()->Timeline().back()->Name;
    const std::string before = hub.Timeline()->Timeline()[hub.Timeline()->StepCount() - 2]->Name;
    // The choices can change while the path is open: the look reads them at every step.
    for (const bool choiceComing : {false, true, false})
    {
        SCOPED_TRACE(choiceComing ? "a choice is coming" : "no choice");
        choices->UpcomingChoices = choiceComing ? std::make_shared<UpcomingChoice>() : nullptr;
        hub.GoToStep(before);
        Settle();
        hub.GoToStep(last);
        Settle();
        EXPECT_EQ(nav->ActiveNextButton() == nav->_nextButton, choiceComing);
    }
}

// Next on the last step of a path with a choice coming shows the choices, interactable and
// highlighted, with only the previous button left, instead of completing the path; Back then hides
// them and brings the next button back. Without a choice coming, Next completes the path.
TEST_F(StepViewTest, NextOnTheLastStepShowsTheComingChoicesInsteadOfCompletingThePath)
{
    for (const bool choiceComing : {true, false})
    {
        SCOPED_TRACE(choiceComing ? "a choice is coming" : "no choice");
        auto choices = std::make_shared<DataModels::ChoiceNodeImplementation>();
        const auto upcoming = std::make_shared<UpcomingChoice>();
        if (choiceComing)
            choices->UpcomingChoices = upcoming;
        auto& hub = Open([&](TimelineOptions& options) { options.Choices = choices; });
        OpenTheFirstBag();
        JumpTo(hub.Timeline()->StepCount() - 1);
        auto* choice = dynamic_cast<StandInChoiceMoment*>(hub.ChoiceMoment());
        ASSERT_NE(choice, nullptr);
        auto* nav = dynamic_cast<ZORVPlatform::StepNavigationPresentation*>(
            hub.StepNavigation()->GetUIPresentationSortOrder());
        ASSERT_NE(nav, nullptr);
        const auto nextShown = [nav]
        {
            Engine::GameObject* next = nav->ActiveNextButton()->gameObject();
            auto* tween = next->GetComponent<Agents::StepNavigation::ElementShowHideTween>();
            return tween != nullptr ? tween->IsVisible() : next->activeSelf();
        };
        const int completed = root->Count<Agents::StepNavigation::PathCompleteEventArgument>();

        Send(std::make_shared<NextButtonClickedEventArgument>());
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
        ExpectAt(hub.Timeline()->StepCount() - 1);
        EXPECT_EQ(choice->IsVisible(), choiceComing);
        EXPECT_EQ(root->Count<Agents::StepNavigation::PathCompleteEventArgument>(),
                  completed + (choiceComing ? 0 : 1));
        if (choiceComing)
        {
            EXPECT_EQ(choice->Choices, upcoming);
            EXPECT_TRUE(choice->Interactable);
            EXPECT_TRUE(choice->Highlights);
            EXPECT_FALSE(nextShown()) << "only the previous button is left";
            Send(std::make_shared<BackButtonClickedEventArgument>());
            EXPECT_FALSE(choice->IsVisible());
            EXPECT_TRUE(nextShown());
            ExpectAt(hub.Timeline()->StepCount() - 1);
        }
        CloseView(hub);
    }
}

// The choices belong to the end of the path: a step change that leaves it while they show (a jump
// to an earlier step, another path opened in the view) takes them away with the next button back,
// so they do not cover the step it lands on and the next Back press goes back a step.
TEST_F(StepViewTest, AStepChangeAwayFromTheEndTakesTheShownChoicesAway)
{
    for (const bool newPath : {false, true})
    {
        SCOPED_TRACE(newPath ? "another path opened" : "a jump back");
        auto choices = std::make_shared<DataModels::ChoiceNodeImplementation>();
        choices->UpcomingChoices = std::make_shared<UpcomingChoice>();
        auto& hub = Open([&](TimelineOptions& options) { options.Choices = choices; });
        OpenTheFirstBag();
        JumpTo(hub.Timeline()->StepCount() - 1);
        auto* choice = dynamic_cast<StandInChoiceMoment*>(hub.ChoiceMoment());
        ASSERT_NE(choice, nullptr);
        auto* nav = dynamic_cast<ZORVPlatform::StepNavigationPresentation*>(
            hub.StepNavigation()->GetUIPresentationSortOrder());
        ASSERT_NE(nav, nullptr);
        const auto nextShown = [nav]
        {
            Engine::GameObject* next = nav->ActiveNextButton()->gameObject();
            auto* tween = next->GetComponent<Agents::StepNavigation::ElementShowHideTween>();
            return tween != nullptr ? tween->IsVisible() : next->activeSelf();
        };
        Send(std::make_shared<NextButtonClickedEventArgument>());
        ASSERT_TRUE(choice->IsVisible());

        if (newPath)
        {
            hub.OpenTimeline(NewFirstPath());
            Settle();
            ExpectAt(0);
        }
        else
        {
            JumpTo(2);
        }
        EXPECT_FALSE(choice->IsVisible());
        EXPECT_TRUE(nextShown());
        if (!newPath)
        {
            Send(std::make_shared<BackButtonClickedEventArgument>());
            Settle();
            ExpectAt(1);
        }
        CloseView(hub);
    }
}

// Back from the choices returns to the last step as it was before Next: the slider the choices
// took away comes back with the next button, so the last step can still be dragged away from.
TEST_F(StepViewTest, BackFromTheShownChoicesBringsTheSliderBack)
{
    auto choices = std::make_shared<DataModels::ChoiceNodeImplementation>();
    choices->UpcomingChoices = std::make_shared<UpcomingChoice>();
    auto& hub = Open([&](TimelineOptions& options) { options.Choices = choices; });
    OpenTheFirstBag();
    JumpTo(hub.Timeline()->StepCount() - 1);
    auto* nav = dynamic_cast<ZORVPlatform::StepNavigationPresentation*>(
        hub.StepNavigation()->GetUIPresentationSortOrder());
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(nav->_sliderControl, nullptr);
    const auto shown = [](Engine::Component* element)
    {
        Engine::GameObject* object = element->gameObject();
        auto* tween = object->GetComponent<Agents::StepNavigation::ElementShowHideTween>();
        return tween != nullptr ? tween->IsVisible() : object->activeSelf();
    };
    ASSERT_TRUE(shown(nav->_sliderControl));
    // Twice: the choices shown again after a Back take the slider away and give it back again.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        Send(std::make_shared<NextButtonClickedEventArgument>());
        ASSERT_TRUE(hub.ChoiceMoment()->IsVisible());
        EXPECT_FALSE(shown(nav->_sliderControl)) << "only the previous button is left";
        Send(std::make_shared<BackButtonClickedEventArgument>());
        Frames(5);
        EXPECT_FALSE(hub.ChoiceMoment()->IsVisible());
        ExpectAt(hub.Timeline()->StepCount() - 1);
        EXPECT_TRUE(shown(nav->ActiveNextButton()));
        EXPECT_TRUE(shown(nav->_sliderControl));
    }
    CloseView(hub);
}

// A story step whose navigation buttons carry a continue text shows it on the next button; empty
// navigation buttons, or none, leave the text to the look.
TEST_F(StepViewTest, AStorysContinueTextNamesTheNextButton)
{
    using namespace ZORVPlatform::Enrichment;
    auto& hub = Open();
    Settle();
    auto* nav = dynamic_cast<ZORVPlatform::StepNavigationPresentation*>(
        hub.StepNavigation()->GetUIPresentationSortOrder());
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(nav->_nextButton, nullptr);
    // The text a bricks step's look gives the button.
    NextButtonLookHandler look(hub.StepNavigation(), nullptr, false);
    nav->_nextButton->SetText("Story text");
    look.HandleNextButtonLook(nullptr, hub.Timeline()->GetCurrentStep().get());
    const std::string ofTheLook = nav->_nextButton->GetOptions()->text;
    ASSERT_NE(ofTheLook, "Let's build!");
    const auto buttons = [](std::optional<std::string> continueText)
    {
        auto augmentation = std::make_shared<StoryItemAugmentationNavigationButtons>();
        if (continueText)
            augmentation->ContinueButtonText = EnrichmentText{*continueText};
        return augmentation;
    };
    struct Case
    {
        const char* name;
        std::vector<std::shared_ptr<StoryItemAugmentationData>> augmentations;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"no augmentation", {}, ofTheLook},
        {"empty navigation buttons", {buttons(std::nullopt)}, ofTheLook},
        {"after a headline",
         {std::make_shared<StoryItemAugmentationHeadline>(), buttons("Let's build!")},
         "Let's build!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        nav->_nextButton->SetText("Story text");
        auto story = std::make_shared<VideoMediaData>();
        story->Augmentations = c.augmentations;
        DataModels::MediaStep step("Story", story);
        look.HandleNextButtonLook(nullptr, &step);
        EXPECT_EQ(nav->_nextButton->GetOptions()->text, c.text);
    }
}

/// Counts the moves back it is asked for.
class CountingTimelinePlayer final : public ITimelinePlayer
{
public:
    void OnStepRequest(int) override {}
    void OnNextStep() override {}
    void OnPreviousStep() override { ++backs; }
    const BeforeStepChangeHandler& BeforeStepChange() const override { return handler; }
    void SetBeforeStepChange(BeforeStepChangeHandler h) override { handler = std::move(h); }
    int backs = 0;
    BeforeStepChangeHandler handler;
};

// A back press while the choice moment shows only hides it; the next press goes back a step.
TEST_F(StepViewTest, BackWhileTheChoiceMomentShowsOnlyHidesIt)
{
    StandInChoiceMoment* choice = nullptr;
    root->controlFactory.Create<IChoiceMomentControl>([&](IChoiceMomentControl& made)
                                                      { choice = dynamic_cast<StandInChoiceMoment*>(&made); },
                                                      nullptr, canvas->GetComponent<Engine::RectTransform>());
    ASSERT_NE(choice, nullptr);
    CountingTimelinePlayer player;
    int played = 0;
    BackButtonClickHandler back(
        nullptr, choice, nullptr, &player, nullptr, [&played] { ++played; }, nullptr, nullptr, nullptr);
    choice->Show(std::make_shared<UpcomingChoice>(), true, nullptr);
    ASSERT_TRUE(choice->IsVisible());
    back.HandleBackButtonClick();
    EXPECT_FALSE(choice->IsVisible());
    EXPECT_EQ(player.backs, 0);
    back.HandleBackButtonClick();
    EXPECT_EQ(player.backs, 1);
    EXPECT_EQ(played, 1);
}

/// The crane's path, whose arm is built three times (a multi-build).
class CraneStepViewTest : public StepViewTest
{
protected:
    std::string SubModelFile() const override { return "CRANE1.kordl"; }

    // The first step of the path with an extra view (the crane's callout step), before the last
    // one when asked, and its index; none and -1 without one.
    static std::pair<DataModels::KordlStep*, int> FirstStepWithAnExtraView(BaseTimelineViewControl& hub,
                                                                           bool beforeTheLast)
    {
        const auto& steps = hub.Timeline()->Timeline();
        for (std::size_t i = 0; i + (beforeTheLast ? 1 : 0) < steps.size(); ++i)
        {
            if (auto* k = dynamic_cast<DataModels::KordlStep*>(steps[i].get());
                k != nullptr && !k->ExtraViews.empty())
                return {k, static_cast<int>(i)};
        }
        return {nullptr, -1};
    }

    // The path slid to its first step with an extra view, that step marked as a callout: the step
    // (none without one), its index and the camera actions' buttons (none when missing).
    struct CalloutStep
    {
        DataModels::KordlStep* step = nullptr;
        int index = -1;
        Agents::CameraActions::CameraActionsPresentation* buttons = nullptr;
    };
    CalloutStep SlideToTheCalloutStep(BaseTimelineViewControl& hub, bool beforeTheLast)
    {
        CalloutStep reached;
        std::tie(reached.step, reached.index) = FirstStepWithAnExtraView(hub, beforeTheLast);
        if (reached.step == nullptr)
            return reached;
        reached.step->HasCallout = true;
        auto drag = std::make_shared<SliderDragEventArgument>();
        drag->SliderIndex = reached.index;
        Send(drag);
        Send(std::make_shared<SliderReleaseEventArgument>());
        Settle();
        auto* actions = dynamic_cast<Agents::CameraActions::CameraActionsControl*>(hub.CameraActions());
        if (actions != nullptr)
            reached.buttons = dynamic_cast<Agents::CameraActions::CameraActionsPresentation*>(
                actions->GetUIPresentationSortOrder());
        return reached;
    }
};

/// A right-versus-wrong step shows its two views rendered through the step camera, each at a quarter of
/// the screen (the step view gave the agent neither a snapshot service nor a size: every show failed on
/// a render target of 0 by 0).
TEST_F(CraneStepViewTest, ARightVersusWrongStepRendersItsTwoViewsAtAQuarterOfTheScreen)
{
    Snapshotting::InstallImageServiceFactory();
    struct RemoveFactory
    {
        ~RemoveFactory()
        {
            DataModels::ImageServices::SetFactory(nullptr);
            DataModels::ImageServices::SetHostCameraLocator(nullptr);
        }
    } removeFactory;
    auto& hub = Open();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    auto* rightVsWrong =
        dynamic_cast<ZORVPlatform::Agents::RightVsWrong::RightVsWrongControl*>(hub.RightVsWrong());
    ASSERT_NE(rightVsWrong, nullptr);
    const int steps = hub.Timeline()->StepCount();
    bool shown = false;
    for (int i = 0; i < steps && !shown; ++i)
    {
        auto* step = dynamic_cast<DataModels::BiStep*>(hub.Timeline()->GetCurrentStep().get());
        if (step != nullptr && step->HasRightVsWrong)
        {
            shown = true;
            for (const auto* texture :
                 {&rightVsWrong->RightViewRenderTexture(), &rightVsWrong->WrongViewRenderTexture()})
            {
                ASSERT_NE(*texture, nullptr) << step->Name;
                EXPECT_EQ((*texture)->width(), 1280 / 4);
                EXPECT_EQ((*texture)->height(), 720 / 4);
            }
        }
        else if (i + 1 < steps)
        {
            Send(std::make_shared<NextButtonClickedEventArgument>());
            Settle();
        }
    }
    EXPECT_TRUE(shown) << "the crane's path has a right-versus-wrong step";
}

/// The step context the step view fills, as the host receives it, at each step of the path: the
/// step's kind by name, and for a step inside a copy of a multi-build which copy it is (none of
/// these was filled: "step_type" and "multi_build_state" were always left out).
TEST_F(CraneStepViewTest, TheStepContextNamesTheStepKindAndTheMultiBuildCopy)
{
    auto& hub = Open();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    std::shared_ptr<Tracking::StepTrackingContext> stepContext;
    ASSERT_TRUE(tracking->TryGetContext(stepContext));
    std::vector<std::string> copies;  // "index/total" of each step in a copy
    const int steps = hub.Timeline()->StepCount();
    for (int i = 0; i < steps; ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        const Engine::Json data = stepContext->TrackingData();
        auto* step = hub.Timeline()->GetCurrentStep().get();
        EXPECT_EQ(data.value("index", 0), step->IndexInCurrentTimeline + 1);
        const std::string type = data.value("step_type", std::string());
        EXPECT_TRUE(type == "KordlStep" || type == "CustomBiStep_Last" || type == "MultiBuildOverviewStep")
            << type;
        auto* kordl = dynamic_cast<DataModels::KordlStep*>(step);
        EXPECT_EQ(type == "KordlStep", kordl != nullptr);
        EXPECT_EQ(data.value("has_dollet_animation", true), false);
        if (kordl != nullptr && !kordl->ParentMultiBuilds().empty())
        {
            ASSERT_TRUE(data.contains("multi_build_state"));
            const Engine::Json& state = data["multi_build_state"];
            ASSERT_EQ(state.size(), 1u);
            EXPECT_EQ(state[0].value("master_sub_build_id", std::string()), "CRANE1-sb1");
            EXPECT_EQ(state[0].value("sub_build_step_count", 0),
                      static_cast<int>(kordl->ParentMultiBuilds().front()->Master->Steps().size()));
            EXPECT_GE(state[0].value("sub_build_step_count", 0), 1);
            copies.push_back(std::to_string(state[0].value("index", 0)) + "/" +
                             std::to_string(state[0].value("total", 0)));
        }
        else
        {
            EXPECT_FALSE(data.contains("multi_build_state"));
        }
        if (i + 1 < steps)
        {
            Send(std::make_shared<NextButtonClickedEventArgument>());
            Settle();
        }
    }
    // Each of the three copies of the arm is seen, first to last.
    ASSERT_FALSE(copies.empty());
    EXPECT_EQ(copies.front().substr(0, 2), "1/");
    EXPECT_EQ(copies.back(), "3/3");
}

/// A model step's "uuid" names the view on screen, not the step: a view without an identifier in
/// the file gives no "uuid" at all (it used to fall back to the step's identifier, so analytics
/// took the step for a view).
TEST_F(CraneStepViewTest, AModelStepsUuidIsItsViewsIdentifierOrNone)
{
    auto& hub = Open();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    std::shared_ptr<Tracking::StepTrackingContext> stepContext;
    ASSERT_TRUE(tracking->TryGetContext(stepContext));
    auto* bi = dynamic_cast<DataModels::BiStep*>(hub.Timeline()->GetCurrentStep().get());
    ASSERT_NE(bi, nullptr);
    auto shown = std::dynamic_pointer_cast<DataModels::BiViewInfo>(bi->CurrentView);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->PersistentId().has_value());
    EXPECT_EQ(stepContext->TrackingData().value("uuid", std::string()), *shown->PersistentId());

    VEXO::QUIBLib::View* model = shown->View();
    const std::optional<std::string> id = model->PersistentId;
    const auto restore = Engine::ScopeExit(
        [&]
        {
            model->PersistentId = id;
            bi->CurrentView = shown;
        });
    model->PersistentId = std::nullopt;
    bi->CurrentView = std::make_shared<DataModels::BiViewInfo>(model, shown->Type);
    const Engine::Json data = stepContext->TrackingData();
    EXPECT_FALSE(data.contains("uuid")) << data.dump();
    EXPECT_EQ(data.value("name", std::string()), bi->Name);
}

/// The multi-build widget at every step of the crane's path, reached by Next or by the slider from
/// anywhere: it names the copy a step of the arm builds and is gone on the steps outside the arm (it
/// kept the first copy's number on the later copies and stayed on after the arm).
TEST_F(CraneStepViewTest, TheMultiBuildWidgetNamesTheCopyOfTheStepOnScreen)
{
    auto& hub = Open();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    auto* widget = dynamic_cast<StandInMultiBuildPreview*>(hub.MultiBuildPreview());
    ASSERT_NE(widget, nullptr);
    int copies = 0;
    int outside = 0;
    const auto expectOnStep = [&](const char* how)
    {
        auto* step = dynamic_cast<DataModels::BiStep*>(hub.Timeline()->GetCurrentStep().get());
        if (step == nullptr)
            return;  // the overview of the copies shows them all
        SCOPED_TRACE(std::string(how) + " to " + step->Name);
        const auto data = step->GetMultiBuildData();
        if (data == nullptr)
        {
            ++outside;
            EXPECT_FALSE(widget->Shown);
            return;
        }
        ++copies;
        EXPECT_TRUE(widget->Shown);
        EXPECT_EQ(widget->Multi, data->MultiBuildParent);
        EXPECT_EQ(widget->Index, data->MultiBuildIndex);
        EXPECT_EQ(widget->Amount, data->Multiplier);
    };
    expectOnStep("open");
    const int steps = hub.Timeline()->StepCount();
    for (int i = 1; i < steps; ++i)
    {
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        expectOnStep("next");
    }
    for (const int target : {2, 6, 1, 3, 0, 2, steps - 1})
    {
        auto drag = std::make_shared<SliderDragEventArgument>();
        drag->SliderIndex = target;
        Send(drag);
        Send(std::make_shared<SliderReleaseEventArgument>());
        Settle();
        expectOnStep("slider");
    }
    EXPECT_GE(copies, 3) << "the arm's copies were visited";
    EXPECT_GE(outside, 3) << "steps outside the arm were visited";
}

/// A step that is no model step (the overview of the copies, the closing step) shows no callout
/// button, also right after a callout step (the button of the step before stayed on).
TEST_F(CraneStepViewTest, NoCalloutButtonOutsideTheModelsSteps)
{
    auto& hub = Open();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    auto* actions = dynamic_cast<Agents::CameraActions::CameraActionsControl*>(hub.CameraActions());
    ASSERT_NE(actions, nullptr);
    const auto shown = [&] {
        return (static_cast<int>(actions->ShownButtons()) & static_cast<int>(CameraActionButton::Callout)) !=
               0;
    };
    // Each model step followed by a step of another kind becomes a callout step.
    const auto& steps = hub.Timeline()->Timeline();
    std::vector<int> before;
    for (std::size_t i = 0; i + 1 < steps.size(); ++i)
    {
        auto* kordl = dynamic_cast<DataModels::KordlStep*>(steps[i].get());
        if (kordl != nullptr && dynamic_cast<DataModels::KordlStep*>(steps[i + 1].get()) == nullptr)
        {
            kordl->HasCallout = true;
            before.push_back(static_cast<int>(i));
        }
    }
    ASSERT_GE(before.size(), 2u) << "the overview and the closing step";
    const auto slideTo = [&](int index)
    {
        auto drag = std::make_shared<SliderDragEventArgument>();
        drag->SliderIndex = index;
        Send(drag);
        Send(std::make_shared<SliderReleaseEventArgument>());
    };
    for (const int index : before)
    {
        for (const bool bySlider : {false, true})
        {
            SCOPED_TRACE("after step " + std::to_string(index) + (bySlider ? " by the slider" : " by Next"));
            slideTo(index);
            Settle();
            ASSERT_EQ(hub.Timeline()->Cursor(), index);
            EXPECT_TRUE(shown());
            if (bySlider)
                slideTo(index + 1);
            else
                Send(std::make_shared<NextButtonClickedEventArgument>());
            Settle();
            ASSERT_EQ(hub.Timeline()->Cursor(), index + 1);
            EXPECT_FALSE(shown());
        }
    }
}

/// The crane's callout step: its first extra view is the callout.
TEST_F(CraneStepViewTest, TheCalloutButtonMovesToTheCalloutViewAndBackAndStaysShownAndLocked)
{
    auto& hub = Open();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    const CalloutStep reached = SlideToTheCalloutStep(hub, false);
    DataModels::KordlStep* callout = reached.step;
    auto* buttons = reached.buttons;
    ASSERT_NE(callout, nullptr);
    ASSERT_EQ(hub.Timeline()->Cursor(), reached.index);
    ASSERT_NE(buttons, nullptr);
    auto* actions = dynamic_cast<Agents::CameraActions::CameraActionsControl*>(hub.CameraActions());
    const auto shown = [&] {
        return (static_cast<int>(actions->ShownButtons()) & static_cast<int>(CameraActionButton::Callout)) !=
               0;
    };
    EXPECT_TRUE(shown());

    for (const auto& target : {callout->ExtraViews.front(), callout->MainView})
    {
        SCOPED_TRACE(target == callout->MainView ? "back to the main view" : "to the callout view");
        buttons->CalloutButtonClicked.Invoke();
        EXPECT_TRUE(hub.SequencePlayer()->IsPlaying());
        EXPECT_TRUE(shown());
        EXPECT_TRUE(buttons->_calloutButton->IsLocked()) << "locked while the camera moves";
        Settle();
        EXPECT_EQ(callout->CurrentView, target);
        Engine::Camera* camera = hub.StepVisualizer()->GetStepCamera();
        ASSERT_NE(camera, nullptr);
        ASSERT_NE(target->CameraData, nullptr);
        EXPECT_LT(Engine::Vector3::Distance(camera->transform()->position(), target->CameraData->position),
                  1e-3f);
        EXPECT_TRUE(shown());
    }
}

/// Keeps the function arrows on screen: a create adds one arrow per entry, a destroy removes all.
class LiveFunctionArrows final : public Directing::Timeline::IFunctionArrowsManager
{
public:
    void Cleanup() override { DestroyFunctionArrows(); }
    void CreateFunctionArrows(const std::vector<VEXO::QUIBLib::FunctionArrow*>* arrows) override
    {
        if (arrows != nullptr)
            live.insert(live.end(), arrows->begin(), arrows->end());
    }
    void DestroyFunctionArrows() override { live.clear(); }
    std::vector<VEXO::QUIBLib::FunctionArrow*> live;
};

/// After every change, a step change or a change to another view of the step, the arrows on
/// screen are those of the view reached, once (a change to the callout view and back left the
/// step without any).
TEST_F(CraneStepViewTest, EveryChangeLeavesTheFunctionArrowsOfTheViewReachedOnce)
{
    auto arrows = std::make_shared<LiveFunctionArrows>();
    context->FunctionArrowsManager = arrows;
    auto& hub = Open();
    Settle();
    const auto& steps = hub.Timeline()->Timeline();
    const auto found = FirstStepWithAnExtraView(hub, true);
    DataModels::KordlStep* callout = found.first;
    const int index = found.second;
    ASSERT_NE(callout, nullptr);
    // The step's two views as views with arrows of their own.
    VEXO::QUIBLib::StraightFunctionArrow first, second, third;
    const auto withArrows =
        [](const std::shared_ptr<ViewInfo>& view, std::vector<VEXO::QUIBLib::StraightFunctionArrow*> straight)
    {
        std::vector<VEXO::QUIBLib::Explode*> explosions;
        if (view->Explosions)
            explosions.assign(view->Explosions->begin(), view->Explosions->end());
        auto copy = std::make_shared<DataModels::CustomViewInfo>(
            &view->ActiveBricks(), &view->InactiveBricks(), &view->GhostableBricks(), &explosions,
            view->CameraData, view->Camera(), view->CameraFittings(), view->ModelTransformation());
        copy->Type = view->Type;
        copy->EnlargedCameraData = view->EnlargedCameraData;
        copy->SetFunctionArrows(std::make_shared<DataModels::FunctionArrows>(
            std::move(straight), std::vector<VEXO::QUIBLib::ArcFunctionArrow*>{},
            std::vector<VEXO::QUIBLib::BarrelFunctionArrow*>{}));
        return std::shared_ptr<ViewInfo>(std::move(copy));
    };
    const auto main = withArrows(callout->MainView, {&first, &second});
    const auto extra = withArrows(callout->ExtraViews.front(), {&third});
    callout->MainView = main;
    callout->CurrentView = main;
    callout->ExtraViews.front() = extra;
    callout->HasCallout = true;

    using Arrows = std::vector<VEXO::QUIBLib::FunctionArrow*>;
    const Arrows onMain{&first, &second};
    const auto arrowsOf = [](TimelineStep* step)
    {
        auto* bi = dynamic_cast<DataModels::BiStep*>(step);
        if (bi == nullptr || bi->CurrentView == nullptr || bi->CurrentView->FunctionArrows() == nullptr)
            return Arrows{};
        return bi->CurrentView->FunctionArrows()->GetAllArrows();
    };
    struct Case
    {
        const char* name;
        std::function<void()> change;
        std::function<Arrows()> expected;
    };
    const std::vector<Case> cases = {
        {"to the step",
         [&]
         {
             auto drag = std::make_shared<SliderDragEventArgument>();
             drag->SliderIndex = index;
             Send(drag);
             Send(std::make_shared<SliderReleaseEventArgument>());
         },
         [&] { return onMain; }},
        {"to the callout view",
         [&] { Send(std::make_shared<Agents::BasicCustomization::ViewChangeEventArgument>(extra)); },
         [&] { return Arrows{&third}; }},
        {"back to the main view",
         [&] { Send(std::make_shared<Agents::BasicCustomization::ViewChangeEventArgument>(main)); },
         [&] { return onMain; }},
        {"to the next step", [&] { Send(std::make_shared<NextButtonClickedEventArgument>()); },
         [&] { return arrowsOf(steps[index + 1].get()); }},
        {"back to the step", [&] { Send(std::make_shared<BackButtonClickedEventArgument>()); },
         [&] { return onMain; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.change();
        Settle();
        EXPECT_EQ(arrows->live, c.expected());
    }
    EXPECT_EQ(hub.Timeline()->Cursor(), index);
    EXPECT_EQ(callout->CurrentView, main);
}

/// A tap on the callout button while a change plays is not played: neither the step being left
/// nor the step being reached takes the view it asked for, so each step stays on the view the
/// camera shows (a tap while leaving a callout step gave the next step the callout step's view; a
/// second tap while the camera went to the callout put the step back on its main view there).
TEST_F(CraneStepViewTest, ATapOnTheCalloutButtonDuringAChangeLeavesEachStepOnItsView)
{
    auto& hub = Open();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    const auto& steps = hub.Timeline()->Timeline();
    // The crane's one step with a callout view is left without an animation: an earlier step,
    // whose Next animates, gets that view as its callout.
    constexpr int at = 5;
    auto* callout = dynamic_cast<DataModels::KordlStep*>(steps[at].get());
    auto* withView = dynamic_cast<DataModels::KordlStep*>(steps[7].get());
    ASSERT_TRUE(callout != nullptr && withView != nullptr && !withView->ExtraViews.empty());
    callout->ExtraViews.push_back(withView->ExtraViews.front());
    callout->HasCallout = true;
    auto* actions = dynamic_cast<Agents::CameraActions::CameraActionsControl*>(hub.CameraActions());
    ASSERT_NE(actions, nullptr);
    auto* buttons = dynamic_cast<Agents::CameraActions::CameraActionsPresentation*>(
        actions->GetUIPresentationSortOrder());
    ASSERT_NE(buttons, nullptr);
    Engine::Camera* camera = hub.StepVisualizer()->GetStepCamera();
    ASSERT_NE(camera, nullptr);
    const auto expectOnView = [&](DataModels::BiStep* step, const std::shared_ptr<ViewInfo>& view)
    {
        EXPECT_EQ(step->CurrentView.get(), view.get());
        ASSERT_TRUE(view != nullptr && view->CameraData != nullptr);
        EXPECT_LT(Engine::Vector3::Distance(camera->transform()->position(), view->CameraData->position),
                  1e-3f);
    };
    struct Case
    {
        const char* name;
        std::function<void()> change;  // starts a change on the callout step
        int to;                        // the step the change leads to
        bool onCallout;                // and whether that step ends on its callout view
    };
    const std::vector<Case> cases = {
        {"leaving the callout step", [&] { Send(std::make_shared<NextButtonClickedEventArgument>()); },
         at + 1, false},
        {"going to the callout view", [&] { buttons->CalloutButtonClicked.Invoke(); }, at, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto drag = std::make_shared<SliderDragEventArgument>();
        drag->SliderIndex = at;
        Send(drag);
        Send(std::make_shared<SliderReleaseEventArgument>());
        Settle();
        ASSERT_EQ(hub.Timeline()->Cursor(), at);
        ASSERT_EQ(callout->CurrentView, callout->MainView);
        c.change();
        ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
        Frames(3);
        buttons->CalloutButtonClicked.Invoke();
        Settle();
        ASSERT_EQ(hub.Timeline()->Cursor(), c.to);
        auto* reached = dynamic_cast<DataModels::BiStep*>(steps[c.to].get());
        expectOnView(reached, c.onCallout ? callout->ExtraViews.back() : reached->MainView);
        if (c.onCallout)
        {
            buttons->CalloutButtonClicked.Invoke();
            Settle();
            expectOnView(callout, callout->MainView);
        }
        else
        {
            // Back on the step later, the camera is at its own view.
            Send(std::make_shared<BackButtonClickedEventArgument>());
            Settle();
            Send(std::make_shared<NextButtonClickedEventArgument>());
            Settle();
            ExpectAt(c.to);
            expectOnView(reached, reached->MainView);
        }
    }
}

}  // namespace

/// Whether a button handler was destroyed while one of its own calls still ran.
struct HandlerLife
{
    bool alive = true;
    int calls = 0;
    bool destroyedDuringACall = false;
};

/// Runs `press` on a handler that may be destroyed by it; notes whether it was.
void WatchedPress(HandlerLife& life, const std::function<void()>& press)
{
    ++life.calls;
    press();
    if (!life.alive)
        life.destroyedDuringACall = true;
}

/// Passes presses on to the step view's own handler of interface `Handler` and notes its life.
template <class Handler>
class WatchedHandler : public Handler
{
public:
    WatchedHandler(std::unique_ptr<Handler> inner, std::shared_ptr<HandlerLife> life)
        : _inner(std::move(inner)), _life(std::move(life))
    {
    }
    ~WatchedHandler() override { _life->alive = false; }

protected:
    void Forward(void (Handler::*press)())
    {
        const auto life = _life;  // this handler may be gone when the press returns
        WatchedPress(*life, [inner = _inner.get(), press] { (inner->*press)(); });
    }

private:
    std::unique_ptr<Handler> _inner;
    std::shared_ptr<HandlerLife> _life;
};

class WatchedNextHandler final : public WatchedHandler<INextButtonClickHandler>
{
public:
    using WatchedHandler::WatchedHandler;
    void HandleNextButtonClick() override { Forward(&INextButtonClickHandler::HandleNextButtonClick); }
};

class WatchedBackHandler final : public WatchedHandler<IBackButtonClickHandler>
{
public:
    using WatchedHandler::WatchedHandler;
    void HandleBackButtonClick() override { Forward(&IBackButtonClickHandler::HandleBackButtonClick); }
};

/// A step view that opens another path when the step is about to change (as a step view does
/// whose path continues into the next one), with its button handlers watched.
class ReopeningTimelineView final : public BaseTimelineViewControl
{
public:
    using BaseTimelineViewControl::BaseTimelineViewControl;
    std::shared_ptr<IInstructionsTimeline> reopenWith;
    std::vector<std::shared_ptr<HandlerLife>> nextHandlers;
    std::vector<std::shared_ptr<HandlerLife>> backHandlers;

protected:
    void OnBeforeStepChange(TimelineStep* currentStep) override
    {
        BaseTimelineViewControl::OnBeforeStepChange(currentStep);
        if (auto timeline = std::exchange(reopenWith, nullptr))
            OpenTimeline(std::move(timeline));
    }
    std::unique_ptr<INextButtonClickHandler> CreateNextButtonClickHandler() override
    {
        nextHandlers.push_back(std::make_shared<HandlerLife>());
        return std::make_unique<WatchedNextHandler>(BaseTimelineViewControl::CreateNextButtonClickHandler(),
                                                    nextHandlers.back());
    }
    std::unique_ptr<IBackButtonClickHandler> CreateBackButtonClickHandler() override
    {
        backHandlers.push_back(std::make_shared<HandlerLife>());
        return std::make_unique<WatchedBackHandler>(BaseTimelineViewControl::CreateBackButtonClickHandler(),
                                                    backHandlers.back());
    }
};

// A derived step view may open another path from its step-change hook, which a next or back
// press reaches: the press's handler, replaced by the opening, finishes its press before it goes,
// and the new path plays from its first step.
TEST_F(StepViewTest, APathOpenedWhenAPressMovesTheStepLeavesThePressToFinish)
{
    for (const bool back : {false, true})
    {
        SCOPED_TRACE(back ? "back press" : "next press");
        auto made = MakeDerivedView<ReopeningTimelineView>();
        ReopeningTimelineView& hub = *made;
        OpenTheFirstBag();
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        ExpectAt(1);

        hub.reopenWith = NewFirstPath();
        const IInstructionsTimeline* next = hub.reopenWith.get();
        auto& pressed = back ? hub.backHandlers : hub.nextHandlers;
        const std::shared_ptr<HandlerLife> life = pressed.back();
        const int calls = life->calls;
        if (back)
            Send(std::make_shared<BackButtonClickedEventArgument>());
        else
            Send(std::make_shared<NextButtonClickedEventArgument>());
        EXPECT_EQ(life->calls, calls + 1);
        EXPECT_FALSE(life->destroyedDuringACall);
        ASSERT_EQ(hub.Timeline(), next);
        Frames(30);
        ExpectItPlaysFromItsStart();  // its first bag was opened before
        hub.Dispose();
        made.reset();
        Frames(1);
        view = nullptr;
    }
}

/// A step view whose own construction fails after the base's (a child of its own that cannot be
/// built).
class FailingTimelineView final : public BaseTimelineViewControl
{
public:
    using BaseTimelineViewControl::BaseTimelineViewControl;

protected:
    void OnConstructorDone() override
    {
        BaseTimelineViewControl::OnConstructorDone();
        throw std::runtime_error("a child of the view could not be built");
    }
};

// A view whose construction fails is gone with its exception: neither the theme manager nor the
// tracking service, which outlive it, keep a way back into it.
TEST_F(StepViewTest, AViewWhoseConstructionFailsLeavesNoHandlerBehind)
{
    auto plain = std::make_shared<FranchiseData>();
    plain->ThemeName = "Harbour";
    auto other = std::make_shared<FranchiseData>();
    other->ThemeName = "Meadow";
    auto themes = std::make_shared<Franchise::FranchiseManager>(plain);
    auto options = std::make_shared<TimelineOptions>();
    options->TimelineContext = context;
    options->SkipMedia = true;
    options->TimelineSelectionFlags.TimelineName = context->TimelineData->FirstRootSubBuild()->Name();
    options->FranchiseManager = themes;
    auto* agents = dynamic_cast<PAC::AgentFactory*>(root->agentFactory.get());
    ASSERT_NE(agents, nullptr);
    auto* presentation = agents->GetPresentationFactory().Create<BaseTimelineViewPresentation>(
        canvas->transform(), nullptr, false);
    EXPECT_THROW(PAC::MakeControl<FailingTimelineView>(
                     presentation,
                     std::make_unique<BaseTimelineViewAbstraction>(
                         options, tracking, agents->GetPlatformAppSettingsController()),
                     root.get()),
                 std::runtime_error);
    std::shared_ptr<Tracking::StepTrackingContext> stepContext;
    EXPECT_FALSE(tracking->TryGetContext(stepContext) && stepContext != nullptr);
    themes->SetFranchiseData(other);  // reaches no view
    Frames(30);
}

/// A transition that fails, at once or a frame after it started.
class FailingTransition final : public Directing::Transitions::Sequenced::Base::IBaseTransition
{
public:
    explicit FailingTransition(bool later) : _later(later) {}
    Engine::Task<void> Execute() override
    {
        if (_later)
            co_await Engine::Tasks::Yield();
        throw std::runtime_error(_later ? "a transition failed later" : "a transition failed at once");
    }
    void Complete() override {}
    void Kill() override {}
    std::string GetTypeName() const override { return "FailingTransition"; }

private:
    bool _later;
};

// A step change whose transition fails ends (the view takes input again and the next change
// plays), and its failure reaches the frame loop's report of failed tasks instead of vanishing
// with the play.
TEST_F(StepViewTest, AFailingTransitionIsReportedAndTheViewGoesOn)
{
    std::vector<std::string> reported;
    const auto handle = Engine::Tasks::UnobservedTaskException.Add(
        [&](const std::exception_ptr& error)
        {
            try
            {
                std::rethrow_exception(error);
            }
            catch (const std::exception& e)
            {
                reported.push_back(e.what());
            }
        });
    const Engine::ScopeExit unhook([handle] { Engine::Tasks::UnobservedTaskException.Remove(handle); });
    auto& hub = Open();
    OpenTheFirstBag();
    ExpectAt(0);
    for (const bool later : {false, true})
    {
        SCOPED_TRACE(later ? "fails later" : "fails at once");
        reported.clear();
        IInstructionsTimeline& timeline = *hub.Timeline();
        auto sequence = std::dynamic_pointer_cast<DirectingSequence>(hub.SequenceSelector()->BuildSequence(
            timeline.GetCurrentStep().get(), timeline.GetCurrentStep().get(), false));
        ASSERT_NE(sequence, nullptr);
        sequence->Inner()->Insert(0, std::make_shared<FailingTransition>(later));
        hub.SequencePlayer()->PlaySequence(sequence);
        Settle();
        Frames(2);
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
        EXPECT_EQ(reported, std::vector<std::string>{later ? "a transition failed later"
                                                           : "a transition failed at once"});
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        ExpectAt(1);
        Send(std::make_shared<BackButtonClickedEventArgument>());
        Settle();
        ExpectAt(0);
    }
}

// A change cut short by a jump (the slider, a step's name, Back) still reports the step it
// reached; a change ordered in answer to that report goes before the jump, so the jump lands
// last: the screen, the slider and the cursor all show the step jumped to.
TEST_F(StepViewTest, AJumpThatCutsAChangeShortLandsAfterAChangeOrderedFromItsReport)
{
    struct Case
    {
        const char* name;
        int target;
        std::function<void(BaseTimelineViewControl&)> jump;
    };
    const std::vector<Case> cases = {
        {"go to a step", 3,
         [](BaseTimelineViewControl& hub) { hub.GoToStep(hub.Timeline()->Timeline()[3]->Name); }},
        {"slider", 3,
         [](BaseTimelineViewControl& hub)
         {
             auto drag = std::make_shared<SliderDragEventArgument>();
             drag->SliderIndex = 3;
             hub.Notify(drag);
         }},
        // Back goes back from the step the ordered change went to.
        {"back", 3,
         [](BaseTimelineViewControl& hub)
         { hub.Notify(std::make_shared<BackButtonClickedEventArgument>()); }},
    };
    auto& hub = Open();
    OpenTheFirstBag();
    ASSERT_GE(hub.Timeline()->StepCount(), 5);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        JumpTo(1);
        bool ordered = false;
        root->onEvent = [&](const PAC::EventArgumentPtr& argument)
        {
            auto* changed = dynamic_cast<StepChangedEventArgument*>(argument.get());
            if (changed == nullptr || ordered || changed->StepInfo != hub.Timeline()->Timeline()[2].get())
                return;
            ordered = true;
            hub.GoToStep(hub.Timeline()->Timeline()[4]->Name);
        };
        Send(std::make_shared<NextButtonClickedEventArgument>());
        ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
        c.jump(hub);
        Settle();
        root->onEvent = nullptr;
        ASSERT_TRUE(ordered);
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
        ExpectAt(c.target);
        Frames(30);
        ExpectAt(c.target);
    }
}

// A jump (or the opening of a path) that cuts a change short whose report opens another path (the
// experience moving on) leaves the new path to play from its first step: the step the jump named,
// or the path it opened, belonged to the view as it was before.
TEST_F(StepViewTest, AJumpWhoseCutChangeOpensAnotherPathLeavesTheNewPathAtItsStart)
{
    const std::vector<std::pair<const char*, std::function<void(BaseTimelineViewControl&)>>> jumps = {
        {"go to a step",
         [](BaseTimelineViewControl& hub) { hub.GoToStep(hub.Timeline()->Timeline()[3]->Name); }},
        {"slider",
         [](BaseTimelineViewControl& hub)
         {
             auto drag = std::make_shared<SliderDragEventArgument>();
             drag->SliderIndex = 3;
             hub.Notify(drag);
         }},
        {"back", [](BaseTimelineViewControl& hub)
         { hub.Notify(std::make_shared<BackButtonClickedEventArgument>()); }},
        // Opening one more path is dropped as well: the path the handler opened stays.
        {"open a third path", [this](BaseTimelineViewControl& hub) { hub.OpenTimeline(NewFirstPath()); }},
    };
    for (const auto& [name, jump] : jumps)
    {
        SCOPED_TRACE(name);
        auto& hub = Open();
        OpenTheFirstBag();
        JumpTo(1);
        std::shared_ptr<IInstructionsTimeline> next = NewFirstPath();
        const IInstructionsTimeline* opened = next.get();
        root->onEvent = [&](const PAC::EventArgumentPtr& argument)
        {
            if (dynamic_cast<StepChangedEventArgument*>(argument.get()) != nullptr && next != nullptr)
                hub.OpenTimeline(std::exchange(next, nullptr));
        };
        Send(std::make_shared<NextButtonClickedEventArgument>());
        ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
        jump(hub);
        root->onEvent = nullptr;
        ASSERT_EQ(next, nullptr);
        ASSERT_EQ(hub.Timeline(), opened);
        EXPECT_EQ(hub.Timeline()->Cursor(), 0);
        Frames(30);
        ExpectItPlaysFromItsStart();  // its first bag was opened before
        CloseView(hub);
    }
}

// Back, the slider, a jump or another path ends the change under way first; when the handler of
// the step change that change reports disposes the view, nothing more is played or left behind:
// no change runs on the freed children, no brick shows again and the tracking service keeps no
// context calling into the view.
TEST_F(StepViewTest, AViewDisposedFromTheReportOfAChangeItCutShortPlaysNothingMore)
{
    const std::vector<std::pair<const char*, std::function<void(BaseTimelineViewControl&)>>> cuts = {
        {"back", [](BaseTimelineViewControl& hub)
         { hub.Notify(std::make_shared<BackButtonClickedEventArgument>()); }},
        {"slider",
         [](BaseTimelineViewControl& hub)
         {
             auto drag = std::make_shared<SliderDragEventArgument>();
             drag->SliderIndex = 3;
             hub.Notify(drag);
         }},
        {"go to", [](BaseTimelineViewControl& hub) { hub.GoToStep(hub.Timeline()->Timeline()[3]->Name); }},
        {"open another path", [this](BaseTimelineViewControl& hub) { hub.OpenTimeline(NewFirstPath()); }},
    };
    for (const auto& [name, cut] : cuts)
    {
        SCOPED_TRACE(name);
        auto& hub = Open();
        OpenTheFirstBag();
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        root->onEvent = [&](const PAC::EventArgumentPtr& argument)
        {
            if (dynamic_cast<StepChangedEventArgument*>(argument.get()) != nullptr)
                hub.Dispose();
        };
        Send(std::make_shared<NextButtonClickedEventArgument>());
        ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
        cut(hub);
        root->onEvent = nullptr;
        EXPECT_TRUE(hub.IsDisposed());
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying());
        std::shared_ptr<Tracking::StepTrackingContext> stepContext;
        EXPECT_FALSE(tracking->TryGetContext(stepContext) && stepContext != nullptr);
        root->controlFactory.RemoveChild(&hub);
        view = nullptr;
        Frames(60);
        for (SceneBrick* brick : context->TimelineData->SceneBricksList)
            EXPECT_FALSE(brick->IsVisible()) << brick->gameObject()->name;
    }
}

/// A step view that can open its own path again.
class ReopeningSamePathView final : public BaseTimelineViewControl
{
public:
    using BaseTimelineViewControl::BaseTimelineViewControl;
    void Reopen() { OpenTimeline(_timeline); }
};

// A jump whose cut change's report opens the same path again is dropped, as for another path:
// the path opens at the step it stands on, and the cursor and the screen agree.
TEST_F(StepViewTest, AJumpWhoseCutChangeOpensThePathAgainIsDropped)
{
    auto made = MakeDerivedView<ReopeningSamePathView>();
    ReopeningSamePathView& hub = *made;
    OpenTheFirstBag();
    JumpTo(1);
    bool reopened = false;
    root->onEvent = [&](const PAC::EventArgumentPtr& argument)
    {
        if (dynamic_cast<StepChangedEventArgument*>(argument.get()) != nullptr && !reopened)
        {
            reopened = true;
            hub.Reopen();
        }
    };
    Send(std::make_shared<NextButtonClickedEventArgument>());
    ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
    hub.GoToStep(hub.Timeline()->Timeline()[3]->Name);
    root->onEvent = nullptr;
    ASSERT_TRUE(reopened);
    EXPECT_EQ(hub.Timeline()->Cursor(), 2);
    Frames(30);
    if (hub.SequencePlayer()->IsPlaying())
        Send(std::make_shared<NextButtonClickedEventArgument>());  // a bag the opening shows
    Settle();
    ExpectAt(2);
    hub.Dispose();
    made.reset();
    Frames(1);
    view = nullptr;
}

// A bag the user opened stays opened for the view: opening a path again, as the same list or a new
// list of the same path, starts on its first step without showing that bag a second time.
TEST_F(StepViewTest, ABagOpenedStaysOpenedWhenAPathIsOpenedAgain)
{
    for (const bool sameList : {true, false})
    {
        SCOPED_TRACE(sameList ? "the same list again" : "a new list of the path");
        auto made = MakeDerivedView<ReopeningSamePathView>();
        ReopeningSamePathView& hub = *made;
        auto* bag = dynamic_cast<StandInBagVisualizer*>(hub.BagVisualizer());
        ASSERT_NE(bag, nullptr);
        EXPECT_EQ(bag->ShowingBag, 1) << "the first step shows its bag";
        OpenTheFirstBag();
        ExpectAt(0);
        if (sameList)
            hub.Reopen();
        else
            hub.OpenTimeline(NewFirstPath());
        Frames(30);
        EXPECT_EQ(bag->ShowingBag, 0);
        EXPECT_FALSE(hub.SequencePlayer()->IsPlaying()) << "no bag waits to be opened";
        ExpectAt(0);
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        ExpectAt(1);
        hub.Dispose();
        made.reset();
        Frames(1);
        view = nullptr;
    }
}

/// A step view whose selectors say when they are destroyed while a sequence still plays.
class CountingSelectorsView final : public BaseTimelineViewControl
{
public:
    using BaseTimelineViewControl::BaseTimelineViewControl;
    /// Selectors destroyed while the view's sequence player played (a sequence they built may
    /// still be ending and call back into them).
    std::shared_ptr<int> destroyedWhilePlaying = std::make_shared<int>(0);

protected:
    std::unique_ptr<ITransitionSequenceSelector> CreateSequenceTransitionSelector() override
    {
        class Forwarding final : public ITransitionSequenceSelector
        {
        public:
            Forwarding(std::unique_ptr<ITransitionSequenceSelector> inner, std::function<bool()> playing,
                       std::shared_ptr<int> count)
                : _inner(std::move(inner)), _playing(std::move(playing)), _count(std::move(count))
            {
            }
            ~Forwarding() override
            {
                if (_playing())
                    ++*_count;
            }
            TransitionSequencePtr BuildSequence(TimelineStep* from, TimelineStep* to, bool instant) override
            {
                return _inner->BuildSequence(from, to, instant);
            }
            TransitionSequencePtr SelectChangeViewTransition(std::shared_ptr<ViewInfo> view) override
            {
                return _inner->SelectChangeViewTransition(std::move(view));
            }
            void Cleanup() override { _inner->Cleanup(); }

        private:
            std::unique_ptr<ITransitionSequenceSelector> _inner;
            std::function<bool()> _playing;
            std::shared_ptr<int> _count;
        };
        // The view's sequence player outlives no selector but the ones of a view being destroyed.
        auto alive = _alive;
        return std::make_unique<Forwarding>(
            BaseTimelineViewControl::CreateSequenceTransitionSelector(),
            [this, alive] { return *alive && SequencePlayer() != nullptr && SequencePlayer()->IsPlaying(); },
            destroyedWhilePlaying);
    }

public:
    ~CountingSelectorsView() override { *_alive = false; }

private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

// Paths opened one after the other from the report of a step change, whose sequence still ends
// then (and calls back into the selector that built it), leave that selector alive until it has
// ended; the last path opened plays from its start. The change reported ends by itself or is cut
// short by a back press, which goes on with the player of its path.
TEST_F(StepViewTest, PathsOpenedTwiceFromAStepChangeReportKeepTheEndingChangesSelector)
{
    const std::vector<std::pair<const char*, bool>> ends = {{"ends by itself", false}, {"cut by back", true}};
    for (const auto& [name, cut] : ends)
    {
        SCOPED_TRACE(name);
        auto made = MakeDerivedView<CountingSelectorsView>();
        CountingSelectorsView& hub = *made;
        OpenTheFirstBag();
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        const auto first = NewFirstPath();
        const auto second = NewFirstPath();
        bool opened = false;
        root->onEvent = [&](const PAC::EventArgumentPtr& argument)
        {
            if (opened || dynamic_cast<StepChangedEventArgument*>(argument.get()) == nullptr)
                return;
            opened = true;
            hub.OpenTimeline(first);
            hub.OpenTimeline(second);
            EXPECT_EQ(*hub.destroyedWhilePlaying, 0) << "a selector went while its change still ended";
        };
        Send(std::make_shared<NextButtonClickedEventArgument>());
        ASSERT_TRUE(hub.SequencePlayer()->IsPlaying());
        if (cut)
            Send(std::make_shared<BackButtonClickedEventArgument>());
        Settle();
        Frames(30);
        root->onEvent = nullptr;
        ASSERT_TRUE(opened);
        EXPECT_EQ(*hub.destroyedWhilePlaying, 0);
        ASSERT_EQ(hub.Timeline(), second.get());
        ExpectItPlaysFromItsStart();
        hub.Dispose();
        made.reset();
        Frames(1);
        view = nullptr;
    }
}

/// A step view one of whose children cannot be built.
class ViewWithAFailingChild final : public BaseTimelineViewControl
{
public:
    using BaseTimelineViewControl::BaseTimelineViewControl;

protected:
    void CreateTopPanel() override { throw std::runtime_error("the top panel could not be built"); }
};

// A view whose construction fails before it opened a path leaves the step tracking context of
// the view on screen: that view goes on tracking its steps with it, and disposes it when it goes.
TEST_F(StepViewTest, AViewThatFailsToBuildLeavesTheStepContextOfTheViewOnScreen)
{
    auto& hub = Open();
    Settle();
    std::shared_ptr<Tracking::StepTrackingContext> before;
    ASSERT_TRUE(tracking->TryGetContext(before) && before != nullptr);
    EXPECT_THROW(MakeDerivedView<ViewWithAFailingChild>(), std::runtime_error);
    view = &hub;
    std::shared_ptr<Tracking::StepTrackingContext> after;
    EXPECT_TRUE(tracking->TryGetContext(after) && after == before);
    Frames(1);
    CloseView(hub);
    EXPECT_FALSE(tracking->TryGetContext(after) && after != nullptr);
}

// A view whose construction fails before it opened a path showed nothing of the scene it shares
// with the view on screen: that view's step stays shown as it was, bricks and camera.
TEST_F(StepViewTest, AViewThatFailsToBuildLeavesTheBricksOfTheViewOnScreen)
{
    auto& hub = Open();
    OpenTheFirstBag();
    Send(std::make_shared<NextButtonClickedEventArgument>());
    Settle();
    ExpectAt(1);
    EXPECT_THROW(MakeDerivedView<ViewWithAFailingChild>(), std::runtime_error);
    view = &hub;
    Frames(1);
    ExpectAt(1);
    CloseView(hub);
}

// A callout step left on its callout view, by a step change or by closing the view, opens on its
// main view next time, also once its path is opened again (the path's record of each step's view
// brought the callout view back).
TEST_F(CraneStepViewTest, ACalloutStepLeftOnItsCalloutViewOpensOnItsMainViewWhenThePathOpensAgain)
{
    const std::vector<std::pair<const char*, bool>> leaves = {{"next", false}, {"close", true}};
    for (const auto& [name, close] : leaves)
    {
        SCOPED_TRACE(name);
        auto made = MakeDerivedView<ReopeningSamePathView>();
        ReopeningSamePathView& hub = *made;
        Settle();
        Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        const CalloutStep reached = SlideToTheCalloutStep(hub, true);
        DataModels::KordlStep* callout = reached.step;
        auto* buttons = reached.buttons;
        ASSERT_NE(callout, nullptr);
        ASSERT_NE(buttons, nullptr);
        buttons->CalloutButtonClicked.Invoke();
        Settle();
        ASSERT_EQ(callout->CurrentView, callout->ExtraViews.front());
        if (close)
            Send(std::make_shared<ExitTimelineEventArgument>());
        else
            Send(std::make_shared<NextButtonClickedEventArgument>());
        Settle();
        EXPECT_EQ(callout->CurrentView, callout->MainView);
        hub.Reopen();
        Settle();
        EXPECT_EQ(callout->CurrentView, callout->MainView) << "after the path opened again";
        hub.Dispose();
        made.reset();
        Frames(1);
        view = nullptr;
    }
}
