/*
 * Drives the settings panel's control with both of its views and checks what reaches the parent,
 * the saved settings, the audio mixers and the view's own objects. The fixture uses real settings,
 * audio and control objects without persistence; the parent is a recorder that turns notifications
 * into short strings. Views come from Make, after which a test either calls the control, as the
 * panel's owner would, or invokes view events, as a tap would. Creating the control already hides
 * the panel once, so recorded events and triggers begin with that hide. Animation ends and
 * first-frame work happen only when a test runs frames on the player loop.
 */
#include <gtest/gtest.h>

#include <functional>

#include "designsystem/AreaRegistration.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/graphics/GraphicsResources.h"
#include "engine/scene/media/AudioSystem.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/ui/Layout.h"
#include "instructions/AreaRegistration.h"
#include "modelsdk/AreaRegistration.h"
#include "platform/agents-framework/AreaRegistration.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/Services/Tracking/TrackingEvents.h"
#include "platform/agents/AreaRegistration.h"
#include "platform/agents/Audio/AudioManager.h"
#include "platform/agents/SettingsPanel/SettingsPanelPresentation.h"
#include "platform/directing/AreaRegistration.h"
#include "platform/loading/DataStorage/NoPersistence.h"
#include "testing/AreaRegistration.h"
#include "testing/SceneFixture.h"

ZORV_TEST_REGISTER_AREAS(&Engine::RegisterGraphicsResources, &VEXO::QUIBLib::RegisterInstructionTypes,
                         &VEXO::ModelSDK::RegisterModelSdkTypes, &ZORVPlatform::RegisterAgentsFramework,
                         &Mosskit::RegisterDesignSystem, &ZORVPlatform::RegisterDirecting,
                         &ZORVPlatform::RegisterPlatformAgents)

using namespace ZORVPlatform::Agents::SettingsPanel;
namespace DataStorage = ZORVPlatform::DataStorage;

namespace
{

// Argument types not matched below leave no entry, so an exact comparison of the list says nothing
// about them.
class RecordingParent final : public ZORVPlatform::PAC::IMediator
{
public:
    std::vector<std::string> events;
    void Notify(const ZORVPlatform::PAC::EventArgumentPtr& argument) override
    {
        // The feature is written as its enum number, so music switched off reads "toggle 2 false".
        // A tracking event without a "state" argument gets an empty string there and ends in a
        // blank.
        if (auto* toggled = dynamic_cast<SettingsFeatureToggleEventArgument*>(argument.get()))
            events.push_back("toggle " + std::to_string(static_cast<int>(toggled->FeatureType)) +
                             (toggled->FeatureValue ? " true" : " false"));
        else if (auto* tracked = dynamic_cast<ZORVPlatform::Tracking::TrackingCustomEventArgument*>(argument.get()))
            events.push_back("track " + tracked->EventIdentifier + " " +
                             tracked->Arguments.value("state", std::string()));
        else if (dynamic_cast<HideSettingsPanelEventArgument*>(argument.get()))
            events.push_back("hide request");
        else if (dynamic_cast<SettingsPanelHideEventArgument*>(argument.get()))
            events.push_back("hidden");
        else if (dynamic_cast<SettingsPanelShowEventArgument*>(argument.get()))
            events.push_back("shown");
    }
};

class SettingsPanelTest : public ZorvTesting::SceneFixture
{
protected:
    void SetUp() override
    {
        SceneFixture::SetUp();
        // The loop is reset before the scene systems are installed, so each test starts without
        // loop state from the one before. TearDown goes the other way: systems out first, then the
        // reset.
        Engine::PlayerLoop::Reset(true);
        Engine::InstallSceneSystems();
        Engine::Resources::AddSearchPath(std::filesystem::path(ZORV_SOURCE_DIR) / "resources");
        settings = std::make_shared<DataStorage::PlatformAppSettingsController>(
            std::make_shared<ZORVPlatform::DataStorage::NoPersistence>(),
            [] { return std::make_shared<DataStorage::PlatformUserSettings>(); });
        settings->Load();
        // Added after Load, so that loading cannot count as a save. One entry is added for each
        // save whichever feature changed, but it holds only the music flag.
        settings->AddSettingsSaved([this](const DataStorage::PlatformUserSettings& s) { saved.push_back(s.music); });
        audio = std::make_shared<ZORVPlatform::Audio::AudioManager>();
    }
    void TearDown() override
    {
        // The control is disposed while the scene and its systems still exist, because it works on
        // a view in that scene. It can be null here: the disposal test resets it itself, and a
        // test may fail before Make.
        if (control)
            control->Dispose();
        control.reset();
        Engine::Resources::ClearSearchPaths();
        SceneFixture::TearDown();
        Engine::UninstallSceneSystems();
        Engine::PlayerLoop::Reset(true);
    }
    // The view belongs to the scene and the control to the fixture, so the returned pointer is
    // good only as long as the scene keeps the view. The control gets a plain pointer to the
    // parent recorder, which must outlive it.
    template <class View>
    View* Make(const char* path, std::optional<std::map<Feature, bool>> active)
    {
        auto* view = Engine::Instantiate(Engine::Resources::LoadTemplate(path))->GetComponent<View>();
        // Has to come before the control is made, since making it already runs an immediate hide
        // on the view.
        view->SetHighRefreshRateManager(refresh);
        CreateSettingsPanelOptions options;
        options.SettingsController = settings;
        // An empty optional and a map are different cases: without a map the classic view hides
        // its music row and keeps the sound row, while a map decides row by row.
        options.FeaturePanelActiveStates = std::move(active);
        control = ZORVPlatform::PAC::MakeControl<SettingsPanelControl>(
            view, std::make_unique<SettingsPanelAbstraction>(options), &parent, audio);
        return view;
    }

    RecordingParent parent;
    std::shared_ptr<DataStorage::PlatformAppSettingsController> settings;
    std::vector<bool> saved;
    std::shared_ptr<ZORVPlatform::Audio::AudioManager> audio;
    std::shared_ptr<ZORVPlatform::HighRefreshRateManager> refresh = std::make_shared<ZORVPlatform::HighRefreshRateManager>();
    std::unique_ptr<SettingsPanelControl> control;
};

TEST_F(SettingsPanelTest, SwitchingMusicOffSavesMutesAndTracks)
{
    auto* view = Make<SettingsPanelPresentation>(SettingsPanelPresentation::TemplatePath,
                                                 std::map<Feature, bool>{{Feature::BrickPreview, false},
                                                                         {Feature::Music, true},
                                                                         {Feature::Sfx, true}});
    EXPECT_EQ(parent.events, (std::vector<std::string>{"hidden"})) << "created hidden";
    EXPECT_TRUE(control->IsHidden());
    EXPECT_TRUE(control->IsFeatureOn(Feature::Music));
    EXPECT_FALSE(control->IsFeatureOn(Feature::BrickPreview)) << "never switched: off";
    EXPECT_TRUE(view->musicButton->transform()->parent()->gameObject()->activeSelf()) << "the active states show it";

    // Drops the "hidden" entry from creation, so the list below holds just what the switch causes.
    parent.events.clear();
    const std::size_t before = Engine::AudioSystem::Instance().LiveSources();
    // The argument is the state before the tap, and the feature ends up with the opposite: the
    // button says true, so music is saved as false.
    view->musicButton->OnToggleClick.Invoke(view->musicButton->State());
    EXPECT_EQ(saved, (std::vector<bool>{false})) << "the record is saved with music off";
    EXPECT_FALSE(settings->GetMusicStatus());
    EXPECT_FALSE(control->IsFeatureOn(Feature::Music));
    EXPECT_EQ(audio->MusicMixer()->currentSnapshot()->name, "Muted");
    // The order counts: the parent hears of the toggle first and the tracking event follows.
    EXPECT_EQ(parent.events, (std::vector<std::string>{"toggle 2 false", "track zorv-music-set false"}));
    EXPECT_EQ(Engine::AudioSystem::Instance().LiveSources(), before + 1) << "the off sound plays";
    EXPECT_FALSE(view->musicButton->State());

    // The same rule as for the buttons: passing false, the current state, turns brick preview on.
    view->ToggleBrickPreview(false);
    EXPECT_TRUE(control->IsFeatureOn(Feature::BrickPreview));
    EXPECT_EQ(parent.events.back(), "track zorv-eop_set true");
    EXPECT_THROW(FeatureExtension::GetTrackingIdentifier(static_cast<Feature>(7)), std::out_of_range);
}

TEST_F(SettingsPanelTest, WithoutActiveStatesTheMusicRowIsHiddenAndStatesSetWhileHiddenShowLater)
{
    auto* view = Make<SettingsPanelPresentation>(SettingsPanelPresentation::TemplatePath, std::nullopt);
    // The row is the switch's parent. activeSelf is used because the whole panel is still hidden,
    // so activeInHierarchy would be false for both rows and could not tell them apart.
    EXPECT_FALSE(view->musicButton->transform()->parent()->gameObject()->activeSelf());
    EXPECT_TRUE(view->soundButton->transform()->parent()->gameObject()->activeSelf());

    // A state set while the panel is hidden waits, and shows once the panel opens.
    view->soundButton->SetState(false);
    EXPECT_TRUE(view->soundButton->RequiresUpdate());
    // Showing activates the panel's content, which enables the sound button again, and its
    // OnEnable passes the waiting state to the animators.
    control->ShowImmediate(nullptr);
    EXPECT_FALSE(view->soundButton->RequiresUpdate());
    EXPECT_EQ(view->soundButton->ShownTrigger(), "ButtonOff");

    // A state set while the row is hidden waits, and shows once the button is enabled again.
    view->musicButton->SetState(false);
    EXPECT_TRUE(view->musicButton->RequiresUpdate());
    // The panel is already open here, so it is the row alone that kept the music button disabled;
    // activating the row triggers the same catch-up.
    control->SetFeaturePanelActive(Feature::Music, true);
    EXPECT_FALSE(view->musicButton->RequiresUpdate());
    EXPECT_EQ(view->musicButton->ShownTrigger(), "ButtonOff");

    // The cross only asks the parent to hide the panel. Had the panel hidden itself, "hidden"
    // would be the last entry instead.
    view->crossButton->OnClick.Invoke();
    EXPECT_EQ(parent.events.back(), "hide request");
}

TEST_F(SettingsPanelTest, TheClassicViewHoldsAtMostOneFrameRateRequest)
{
    auto* view = Make<SettingsPanelPresentation>(SettingsPanelPresentation::TemplatePath, std::nullopt);
    EXPECT_FALSE(view->HoldsRefreshRequest()) << "the immediate hide at creation holds none";
    // No frames run between these calls, so no animation can end and close the request by itself.
    // The first show opens one, and the hide and second show find it still held.
    control->Show(nullptr);
    control->Hide(nullptr);
    control->Show(nullptr);
    EXPECT_TRUE(view->HoldsRefreshRequest());
    EXPECT_EQ(view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::TwoDimensional), 1)
        << "three animated forms, one request";
    // Called directly in place of the clip event, which takes the count from 1 to 0.
    view->OnHideOrShowAnimationEnded();
    EXPECT_EQ(view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::TwoDimensional), 0);
    control->ShowImmediate(nullptr);
    control->HideImmediate(nullptr);
    EXPECT_EQ(view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::TwoDimensional), 0);
    // The first entry is the hide at creation. Both kinds of hide set the same trigger, while the
    // immediate show has its own.
    EXPECT_EQ(view->Triggers, (std::vector<std::string>{"HideSettings", "ShowSettings", "HideSettings", "ShowSettings",
                                                        "ShowSettingsImmediate", "HideSettings"}));
}

TEST_F(SettingsPanelTest, TheClassicPanelIsOnScreenOnlyWhileShownAndItsAnimationsEndTheirRequest)
{
    auto* view = Make<SettingsPanelPresentation>(
        SettingsPanelPresentation::TemplatePath,
        std::map<Feature, bool>{
            {Feature::BrickPreview, false}, {Feature::Music, true}, {Feature::Sfx, true}});
    auto onScreen = [view]
    {
        return view->soundButton->gameObject()->activeInHierarchy() &&
               view->crossButton->gameObject()->activeInHierarchy();
    };
    auto openRequests = [view]
    { return view->GetRefreshable().OpenRequests(ZORVPlatform::HighRefreshRateType::TwoDimensional); };
    // 30 frames of 0.05 s make 1.5 s, well beyond the longest clip of 0.25 s, so the end event has
    // fired whichever operation came before.
    auto settle = [] { Engine::PlayerLoop::Instance().RunFrames(30, 0.05f); };

    EXPECT_FALSE(onScreen()) << "created hidden";
    EXPECT_FALSE(view->soundButton->gameObject()->activeInHierarchy() ||
                 view->musicButton->gameObject()->activeInHierarchy())
        << "a hidden panel's switches take no taps";

    // Each row: the operation, whether the panel shows once its animation is over.
    const std::vector<std::pair<std::string, bool>> steps{{"Show", true},          {"Hide", false},
                                                          {"ShowImmediate", true}, {"HideImmediate", false},
                                                          {"Show", true},          {"HideImmediate", false}};
    // The steps share one view and build on each other, so each operation starts from the settled
    // state the previous one left.
    for (const auto& [operation, shown] : steps)
    {
        SCOPED_TRACE(operation);
        if (operation == "Show")
            control->Show(nullptr);
        else if (operation == "Hide")
            control->Hide(nullptr);
        else if (operation == "ShowImmediate")
            control->ShowImmediate(nullptr);
        else
            control->HideImmediate(nullptr);
        // An animated hide keeps the panel on screen until its clip ends, so its result can be
        // checked only after settling. The other three take effect within the call.
        if (operation != "Hide")
        {
            EXPECT_EQ(onScreen(), shown) << "at once";
        }
        settle();
        EXPECT_EQ(onScreen(), shown);
        EXPECT_EQ(control->IsShowing(), shown);
        EXPECT_EQ(openRequests(), 0) << "the animation's end closed the frame-rate request";
    }
}

TEST_F(SettingsPanelTest, TheNewerViewSwapsIconsPlaysNothingAndSizesItsRow)
{
    auto* view = Make<SettingsPanelNewPresentation>(SettingsPanelNewPresentation::TemplatePath, std::nullopt);
    EXPECT_FALSE(view->container->activeSelf());
    control->Show(nullptr);
    EXPECT_TRUE(view->container->activeSelf());
    // The same missing states hide the music row in the classic view; this view ignores
    // SetFeaturePanelActive.
    EXPECT_TRUE(view->musicToggle->gameObject()->activeInHierarchy()) << "both toggles always show";
    // The row's size, spacing and toggle scale are set on the first frame, so they cannot be
    // checked before it.
    Engine::PlayerLoop::Instance().RunFrames(1, 0.02f);
    // The test display (1920 x 1080 at 160 dpi, a 13.8 in diagonal) counts as a tablet.
    EXPECT_EQ(view->buttonsContainer->sizeDelta(), SettingsPanelNewPresentation::ButtonsContainerSizeTablet);
    EXPECT_FLOAT_EQ(view->buttonsContainer->GetComponent<Engine::HorizontalLayoutGroup>()->spacing, 16.0f);
    // The height in rect leaves out the object's own scale, so the visible height is the product
    // of the two. A toggle 250 high, for example, needs a scale of 1.508 to reach the tablet row's
    // 377.
    const float toggleHeight = view->soundsToggle->GetComponent<Engine::RectTransform>()->rect().height;
    EXPECT_NEAR(toggleHeight * view->soundsToggle->transform()->localScale().x, 377.0f, 1e-3f)
        << "the toggles are scaled to the row's height";
    EXPECT_EQ(view->musicToggle->transform()->localScale(), view->soundsToggle->transform()->localScale());

    const std::size_t before = Engine::AudioSystem::Instance().LiveSources();
    // Unlike the classic switch, this click carries no state. The feature starts on, so one click
    // turns it off.
    view->soundsToggle->OnClick.Invoke();
    EXPECT_FALSE(control->IsFeatureOn(Feature::Sfx));
    // Stops the test here if no icon was found, because calling front on an empty vector is
    // undefined.
    ASSERT_FALSE(view->Icons(Feature::Sfx).empty());
    EXPECT_EQ(view->Icons(Feature::Sfx).front()->sprite, view->sfxOffSprite);
    EXPECT_EQ(audio->SfxMixer()->currentSnapshot()->name, "Muted");
    EXPECT_EQ(Engine::AudioSystem::Instance().LiveSources(), before) << "no toggle sound";
    EXPECT_EQ(parent.events.back(), "track zorv-sound_effect_set false");
}

TEST_F(SettingsPanelTest, ClicksAfterTheDisposalChangeNothing)
{
    // The view stays until the end of the frame in which the agent is disposed.
    for (const bool newer : {false, true})
    {
        SCOPED_TRACE(newer ? "newer view" : "classic view");
        // Gives both rounds the same starting state. The list is cleared afterwards because
        // setting the status may itself save.
        settings->SetSfxStatus(true);
        saved.clear();
        std::function<void()> switchSound, close;
        if (newer)
        {
            auto* view =
                Make<SettingsPanelNewPresentation>(SettingsPanelNewPresentation::TemplatePath, std::nullopt);
            switchSound = [view] { view->soundsToggle->OnClick.Invoke(); };
            close = [view] { view->closeButton->OnClick.Invoke(); };
            Engine::PlayerLoop::Instance().RunFrames(1,
                                                     0.02f);  // the close button is wired on the first frame
        }
        else
        {
            auto* view =
                Make<SettingsPanelPresentation>(SettingsPanelPresentation::TemplatePath, std::nullopt);
            switchSound = [view] { view->soundButton->OnToggleClick.Invoke(view->soundButton->State()); };
            close = [view] { view->crossButton->OnClick.Invoke(); };
        }
        // No frame may run between this and the clicks below, since the lambdas hold a plain
        // pointer to a view that goes away at the end of the frame.
        control->Dispose();
        // Counted after the disposal, so the comparison covers the clicks alone.
        const std::size_t before = Engine::AudioSystem::Instance().LiveSources();
        switchSound();
        close();
        // Checked together with the status below: the first catches a save, the second a change
        // that was made but not saved.
        EXPECT_TRUE(saved.empty()) << "a disposed panel saved a switch";
        EXPECT_TRUE(settings->GetSfxStatus());
        EXPECT_EQ(Engine::AudioSystem::Instance().LiveSources(), before)
            << "a disposed panel played its sound";
        control.reset();
    }
}

}  // namespace
