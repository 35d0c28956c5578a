/*
 * Turns the side effects of a transition into an ordered list of text lines, and the passing of
 * time into frames that a test steps by hand. The fixture resets the global engine state, builds
 * its fakes on one shared journal and hands them to a context through MakeContext. A test starts a
 * transition on that context, advances the clock with Frame or Run, and asserts on the text, count
 * or order of the lines. Timed callbacks go through Deferred on the same loop, so they wait for
 * ticks unless their duration is zero. Several methods drop their callback, and a transition
 * waiting on one would not finish.
 */
#pragma once
// Recording stand-ins for the agents transitions drive (3D step view, step navigation, parts
// panel, bag, multi-build widget, media players, explosions), steps and views made from plain
// scene bricks, and a fixture on the virtual clock. Every fake writes one line per call into a
// shared journal; operations with a duration call back after that time on the frame loop.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneRuntime.h"
#include "engine/scene/graphics/Camera.h"
#include "engine/scene/systems/SceneSystems.h"
#include "engine/scene/tween/Tween.h"
#include "instructions/Model/Model.h"
#include "modelsdk/Model/SceneBrick.h"
#include "platform/directing/Rendering/VisibilityManager.h"
#include "platform/directing/StepVisualizer/IStepVisualizerControl.h"
#include "platform/directing/Timeline/StepEnhancers.h"
#include "platform/directing/Transitions/Agents/GuidanceAgents.h"
#include "platform/directing/Transitions/Agents/MediaAgents.h"
#include "platform/directing/Transitions/Agents/PartsPanelAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/directing/Transitions/InstructionsTransitionHelper.h"
#include "platform/loading/DataModels/Timeline/SubBuilds.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"
#include "testing/EngineLogCapture.h"

namespace TransitionTests
{

using VEXO::ModelSDK::Model::SceneBrick;
using ZORVPlatform::Directing::Timeline::StepCameraData;
using Bricks = std::vector<SceneBrick*>;
using Callback = std::function<void()>;

/// The calls of every fake, in order.
class Journal
{
public:
    void Add(std::string line) { lines.push_back(std::move(line)); }
    // Compares whole lines, so "ShowBricks(3,0)" is not found by a journal that holds just
    // "ShowBricks(3,0.3)". The arguments are part of what a test asserts.
    bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    int Count(const std::string& line) const { return static_cast<int>(std::count(lines.begin(), lines.end(), line)); }
    /// Index of the first line equal to `line`, -1 when absent.
    int IndexOf(const std::string& line) const
    {
        auto it = std::find(lines.begin(), lines.end(), line);
        // The -1 sorts before every real index. A test that compares two positions therefore has
        // to know that the earlier line exists, or an absent line passes as "came first".
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }
    /// Lines that start with `prefix`.
    std::vector<std::string> Starting(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const auto& l : lines)
        {
            // With a start position of 0, rfind can match at the very beginning and nowhere else.
            // "MoveCamera(" thus finds "MoveCamera(0.5)" but not "MoveCameraFrom(0.7)"; an empty
            // prefix matches every line.
            if (l.rfind(prefix, 0) == 0)
            {
                out.push_back(l);
            }
        }
        return out;
    }
    // Tests that loop over cases call this at the start of a case, so that lines of the case
    // before cannot satisfy its assertions.
    void Clear() { lines.clear(); }
    // Public so that a test can compare the complete list, which also proves that no other call
    // was made.
    std::vector<std::string> lines;
};

// Stream formatting drops trailing zeros: 0.5f gives "0.5", 1.0f gives "1" and 0.0f gives "0". The
// expected strings in the tests depend on this form; std::to_string would write "0.500000".
inline std::string Num(float value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

/// Runs `callback` after `duration` seconds of the virtual clock (at once for 0).
class Deferred
{
public:
    void After(float duration, Callback callback)
    {
        // An empty callback starts no task, so callers may pass on whatever they were given
        // without checking it.
        if (!callback)
        {
            return;
        }
        if (duration <= 0.0f)
        {
            // Runs inside the caller's own call, before After returns. A zero-duration operation
            // on a fake is therefore finished by the time the transition gets control back.
            callback();
            return;
        }
        // The lambda copies the duration and the callback, because After has long returned when
        // the delay ends.
        _scope.Start(
            [duration, callback](Engine::InScope scope) -> Engine::Task<void>
            {
                // Rounds to the nearest millisecond instead of cutting off: 0.0016 s becomes 2 ms,
                // where plain truncation would give 1 ms. The delay ends on a frame tick, so the
                // callback can come up to a frame late.
                auto wait = Engine::Tasks::Delay(static_cast<int>(duration * 1000.0f + 0.5f), scope);
                co_await wait;
                callback();
            });
    }

private:
    // One scope carries the pending callbacks of this object; several may be waiting at the same
    // time, and a new one does not replace an earlier one.
    Engine::TaskScope _scope;
};

// Methods come in three kinds: those that do nothing, those that just write a line, and those that
// also hand their callback to Deferred. Before a test relies on a method that has a callback,
// check which kind it is. Agents and helpers that the fake does not provide are returned as null.
class FakeStepVisualizer final : public ZORVPlatform::Agents::StepVisualizer::IStepVisualizerControl
{
public:
    explicit FakeStepVisualizer(Journal& journal) : _journal(journal) {}

    // A reference, so the journal has to outlive the fake. In the fixture the journal is declared
    // before the fakes.
    Journal& _journal;
    Deferred deferred;
    /// Camera moves never report completion.
    bool cameraNeverCallsBack = false;
    // Returned by GetCameraDistance for whatever camera data is passed, which lets a test choose
    // the distance without placing cameras.
    float cameraDistance = 0.0f;
    // Null unless a test sets it, so by default transitions see a step view without a camera.
    Engine::Camera* stepCamera = nullptr;
    // Null until the first camera move, then the target of the latest one, even while that move is
    // still running.
    StepCameraDataPtr currentCameraData;
    // Holds the same pointer that the transition passed in, so a test can check for the identical
    // camera data and not merely equal values.
    StepCameraDataPtr lastMoveTarget;

    // IControl and friends
    void Dispose() override {}
    void Notify(const ZORVPlatform::PAC::EventArgumentPtr&) override {}
    ZORVPlatform::PAC::DebugResponsePtr HandleDebugRequest(ZORVPlatform::PAC::DebugRequest&) override { return nullptr; }
    ZORVPlatform::PAC::IUIPresentationSortOrder* GetUIPresentationSortOrder() override { return nullptr; }
    std::shared_ptr<ZORVPlatform::IUISortingManager> GetSortingManager() override { return nullptr; }
    void SetSafeZoneSettings(std::shared_ptr<ZORVPlatform::DesignSystem::SafeZoneSettings>) override {}
    bool IsShowing() override { return true; }
    bool IsHidden() override { return false; }
    void EnableInput() override { _journal.Add("visualizer.EnableInput"); }
    void DisableInput() override { _journal.Add("visualizer.DisableInput"); }

    Engine::Camera* GetStepCamera() override { return stepCamera; }
    ZORVPlatform::Agents::AlignmentValidation::IAlignmentValidationControl* GetAlignmentValidation() override { return nullptr; }
    Engine::Vector3 GetFocusPoint() override { return {}; }
    void SetupStickers(const Bricks&) override {}
    void ToggleStickerAnimations(const Bricks& bricks, bool animate, float delay, float duration) override
    {
        // Bricks are reduced to their number, so three bricks switched on with a delay and
        // duration of 1 give "ToggleStickerAnimations(3,on,1,1)".
        _journal.Add("ToggleStickerAnimations(" + std::to_string(bricks.size()) + "," + (animate ? "on" : "off") + "," +
                     Num(delay) + "," + Num(duration) + ")");
    }
    void PauseStickerAnimations(bool) override {}
    void ResumeStickerAnimations() override {}
    void Setup(const Bricks&) override {}
    void SetCustomization(std::shared_ptr<ZORVPlatform::Agents::StepVisualizer::StepVisualizerCustomization>) override {}
    void SetBackgroundColor(Engine::Color) override {}
    void SetGesturesReferenceCameraData(StepCameraDataPtr) override { _journal.Add("SetGesturesReferenceCameraData"); }
    StepCameraDataPtr GetCameraData() override { return currentCameraData; }
    void SetBypassRenderingState(bool) override {}
    bool GetBypassRenderingState() override { return false; }
    // The overload with an explicit start has its own journal name, which lets a test tell it from
    // a move that begins at the current camera. The start itself is not recorded.
    void MoveCamera(StepCameraDataPtr, StepCameraDataPtr to, float duration, Callback onComplete) override
    {
        _journal.Add("MoveCameraFrom(" + Num(duration) + ")");
        // Comes after the journal line on purpose: with a zero duration the callback runs in here,
        // and whatever it logs has to follow the move.
        Moved(to, duration, std::move(onComplete));
    }
    void RotateCamera(Engine::Vector2) override {}
    void SetBrickAnimations(std::optional<BrickAnimations>) override { _journal.Add("SetBrickAnimations"); }
    void PlayBrickAnimations() override { _journal.Add("PlayBrickAnimations"); }
    void ReplayBrickAnimations() override {}
    void StopBrickAnimations() override { _journal.Add("StopBrickAnimations"); }
    float GetCameraDistance(const StepCameraData&) override { return cameraDistance; }
    void MoveCamera(StepCameraDataPtr to, float duration, Callback onComplete) override
    {
        _journal.Add("MoveCamera(" + Num(duration) + ")");
        Moved(to, duration, std::move(onComplete));
    }
    // Focusing and panning neither log nor run their callback; a transition that awaited either
    // would hang on this fake.
    void FocusCamera(StepCameraDataPtr, float, Callback) override {}
    void PanCameraToViewportPosition(Engine::Vector2, Engine::Vector3, float, Callback) override {}
    // Logged, but the callback is dropped, unlike that of MoveCamera.
    void ResetCameraPosition(float duration, Callback) override { _journal.Add("ResetCameraPosition(" + Num(duration) + ")"); }
    void ClearResetCameraPositionFlag() override {}
    void ShowBricks(const Bricks& bricks, float duration, Callback onComplete) override
    {
        _journal.Add("ShowBricks(" + std::to_string(bricks.size()) + "," + Num(duration) + ")");
        // The fake changes no brick. Showing, hiding and ghosting consist of the journal line and
        // the completion after the duration.
        deferred.After(duration, std::move(onComplete));
    }
    void HideBricks(const Bricks& bricks, float duration, Callback onComplete) override
    {
        _journal.Add("HideBricks(" + std::to_string(bricks.size()) + "," + Num(duration) + ")");
        deferred.After(duration, std::move(onComplete));
    }
    // Hiding everything logs as "HideAllBricks", so that it cannot be mistaken for the overload
    // that takes a list.
    void HideBricks(float duration, Callback onComplete) override
    {
        _journal.Add("HideAllBricks(" + Num(duration) + ")");
        deferred.After(duration, std::move(onComplete));
    }
    void GhostBricks(const Bricks& bricks, float duration, Callback onComplete) override
    {
        _journal.Add("GhostBricks(" + std::to_string(bricks.size()) + "," + Num(duration) + ")");
        deferred.After(duration, std::move(onComplete));
    }
    void HideGhostBricks(const Bricks& bricks, float duration, Callback onComplete) override
    {
        _journal.Add("HideGhostBricks(" + std::to_string(bricks.size()) + "," + Num(duration) + ")");
        deferred.After(duration, std::move(onComplete));
    }
    void ApplyOutline(const Bricks&, const std::vector<Bricks>&, std::shared_ptr<ZORVPlatform::Directing::Timeline::Fitting>) override {}
    void ApplySilhouette(const Bricks&, float, float, Callback) override {}
    void EnableShadows(bool enable) override { _journal.Add(std::string("EnableShadows(") + (enable ? "true" : "false") + ")"); }
    void ResetOutline() override { _journal.Add("ResetOutline"); }
    void ProcessFittings() override {}
    void ShowAlignmentValidation(std::shared_ptr<ZORVPlatform::DataModels::ViewInfo>, const Bricks& bricks) override
    {
        _journal.Add("ShowAlignmentValidation(" + std::to_string(bricks.size()) + ")");
    }
    void HideAlignmentValidation() override {}
    void ToggleColliders(bool) override {}
    void ToggleColliders(const Bricks&, bool) override {}
    void SetOdrSettingProvider(ZORVPlatform::DataStorage::IOdrSettingProvider*) override {}
    void BeginHighRefreshRateClip(ZORVPlatform::HighRefreshRateType) override {}
    void EndHighRefreshRateClip(ZORVPlatform::HighRefreshRateType) override {}
    void DoExpandAnimation(const std::vector<ZORVPlatform::Agents::WhileBuildingBrowser::CustomizationAnimationKeyframe>&) override {}
    void DoDarkenSceneAnimation(const Bricks& bricks, Callback onComplete) override
    {
        _journal.Add("DoDarkenSceneAnimation(" + std::to_string(bricks.size()) + ")");
        // The interface passes no duration for darkening, so the fake settles on 3 s. Tests that
        // time the glow sequence count on this number.
        deferred.After(3.0f, std::move(onComplete));
    }
    void DoLightenSceneAnimation(Callback onComplete, float duration) override
    {
        _journal.Add("DoLightenSceneAnimation(" + Num(duration) + ")");
        // The callback comes after twice the duration that was passed and logged:
        // DoLightenSceneAnimation(1.5) completes after 3 s.
        deferred.After(duration * 2.0f, std::move(onComplete));
    }
    void ResetDarkenAnimation() override { _journal.Add("ResetDarkenAnimation"); }
    void SetupCamera(StepCameraDataPtr) override {}
    void SetupAllowedGestures(ZORVPlatform::Agents::StepVisualizer::Gestures) override {}
    void SetVerticalCameraRotationLimit(std::optional<float>) override {}
    void SetShouldCreateBrickColliders(bool) override {}
    void ApplyGrayscale(const Bricks&) override {}
    void ResetGrayscaleBricks() override {}
    ZORVPlatform::Gesture::GestureInputField* GetGestureInputField() override { return nullptr; }
    void RecalculateCameraData(float, float) override {}
    void PingPongRotation(const IsRotatedResult&, GetCameraDataForView) override {}
    bool HandleTutorialAnimation(std::shared_ptr<ZORVPlatform::Agents::StepView::TutorialAnimation>) override { return true; }
    void HandleTutorialFinished(bool) override {}
    void SetBackgroundGradientOptions(const Mosskit::Effects::GradientBackgroundOptions&) override {}
    void StopPanningCamera() override { _journal.Add("StopPanningCamera"); }
    void SetRotationAxis(ZORVPlatform::Agents::StepVisualizer::AllowedRotationAxis) override {}

private:
    // Shared end of both MoveCamera overloads. The camera data jumps to the target at once; just
    // the completion takes the duration.
    void Moved(StepCameraDataPtr to, float duration, Callback onComplete)
    {
        lastMoveTarget = to;
        currentCameraData = to;
        // With the flag set the callback is thrown away, not postponed. Clearing the flag later
        // does not bring it back, so the transition needs another way to end.
        if (!cameraNeverCallsBack)
        {
            deferred.After(duration, std::move(onComplete));
        }
    }
};

// The show and hide calls ignore their callbacks. The lines carry the prefix "nav.", which keeps
// its input calls apart from those of the visualizer.
class FakeNavigation final : public ZORVPlatform::Directing::Agents::StepNavigation::IStepNavigationControl
{
public:
    explicit FakeNavigation(Journal& journal) : _journal(journal) {}
    Journal& _journal;
    void Show(Callback) override { _journal.Add("nav.Show"); }
    void ShowImmediate(Callback) override { _journal.Add("nav.ShowImmediate"); }
    void Hide(Callback) override { _journal.Add("nav.Hide"); }
    void HideImmediate(Callback) override { _journal.Add("nav.HideImmediate"); }
    void EnableInput() override { _journal.Add("nav.EnableInput"); }
    void DisableInput() override { _journal.Add("nav.DisableInput"); }
    void SetPreviousButtonEnabled(bool e) override { _journal.Add(std::string("nav.PreviousEnabled(") + (e ? "true" : "false") + ")"); }
    void SetPreviousButtonVisibility(bool v) override { _journal.Add(std::string("nav.PreviousVisible(") + (v ? "true" : "false") + ")"); }
    void SetNextButtonVisibility(bool v) override { _journal.Add(std::string("nav.NextVisible(") + (v ? "true" : "false") + ")"); }
    void SetSliderVisibility(bool v) override { _journal.Add(std::string("nav.Slider(") + (v ? "true" : "false") + ")"); }
};

// Tests set the public fields to choose what the panel answers, and call PresentStep to play the
// part of the panel finishing its preview.
class FakePanel final : public ZORVPlatform::Directing::Agents::ElementOverview::IElementOverviewControl
{
public:
    using PanelState = ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState;
    explicit FakePanel(Journal& journal) : _journal(journal) {}
    Journal& _journal;
    PanelState state = PanelState::Open;
    // Separate from the current state: the tests of the fade and camera times vary this field and
    // leave `state` alone.
    PanelState preferred = PanelState::Open;
    // Set by a test to pretend that the panel is sliding; ShowImmediate with a callback clears it
    // again.
    bool inStateTransition = false;
    // The answer of SetStepInfo, that is, whether the panel accepted the step.
    bool takesStep = true;
    // A single slot: setting another action replaces the one that is waiting.
    std::function<void()> previewComplete;

    ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState State() override { return state; }
    ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState PreferredState() override { return preferred; }
    bool InStateTransition() override { return inStateTransition; }
    void SetOnElementPreviewComplete(std::function<void()> action) override { previewComplete = std::move(action); }
    bool SetStepInfo(std::shared_ptr<ZORVPlatform::DataModels::BiStep>, bool seamless) override
    {
        _journal.Add(std::string("panel.SetStepInfo(") + (seamless ? "seamless" : "animated") + ")");
        return takesStep;
    }
    void Show(ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState s, std::function<void()>) override
    {
        // The state is written as its enum number. The tests expect 0 for Collapsed and 1 for
        // Fullscreen, so reordering the enum would change these lines.
        _journal.Add("panel.Show(" + std::to_string(static_cast<int>(s)) + ")");
    }
    void ShowImmediate(ZORVPlatform::Directing::Agents::ElementOverview::ElementOverviewState s) override
    {
        _journal.Add("panel.ShowImmediate(" + std::to_string(static_cast<int>(s)) + ")");
    }
    void Show(Callback) override { _journal.Add("panel.Show"); }
    void ShowImmediate(Callback) override
    {
        // This overload logs as a finished slide, unlike its name, because it also ends the state
        // transition. The overload that takes a state logs "panel.ShowImmediate" and leaves the
        // flag as it is.
        _journal.Add("panel.FinishSlide");
        inStateTransition = false;
    }
    void Hide(Callback) override { _journal.Add("panel.Hide"); }
    void HideImmediate(Callback) override { _journal.Add("panel.HideImmediate"); }
    /// The panel has presented the step: runs the action once.
    void PresentStep()
    {
        // The action leaves the slot before it runs, so it may register a new one, and a second
        // PresentStep does not run it again.
        auto action = std::move(previewComplete);
        // A moved-from std::function has an unspecified value, so the slot has to be emptied
        // explicitly.
        previewComplete = nullptr;
        if (action)
        {
            action();
        }
    }
};

// Explosion masks are logged as their integer value, and no brick is moved.
class FakeExplosions final : public ZORVPlatform::Directing::Timeline::IExplosionsManager
{
public:
    explicit FakeExplosions(Journal& journal) : _journal(journal) {}
    Journal& _journal;
    void Cleanup() override {}
    void SetExplosions(const ZORVPlatform::DataModels::ViewInfo&) override { _journal.Add("SetExplosions"); }
    void ApplyExplosions(ZORVPlatform::DataModels::ExplosionMask m) override
    {
        _journal.Add("ApplyExplosions(" + std::to_string(static_cast<int>(m)) + ")");
    }
    void RevertExplosions(ZORVPlatform::DataModels::ExplosionMask m) override
    {
        _journal.Add("RevertExplosions(" + std::to_string(static_cast<int>(m)) + ")");
    }
    void SetArrowsVisibility(bool v) override { _journal.Add(std::string("SetArrowsVisibility(") + (v ? "true" : "false") + ")"); }
    std::vector<ZORVPlatform::Directing::Timeline::BaseConfigureRenderer*> GetLines(const VEXO::QUIBLib::Explode*) const override
    {
        return {};
    }
    // The primary flag is dropped and the call forwarded, so both overloads leave the same
    // "RevertExplosions(n)" line and count as one call each.
    void RevertExplosions(ZORVPlatform::DataModels::ExplosionMask m, bool /*isPrimary*/) override { RevertExplosions(m); }
    bool HasExplode(const VEXO::QUIBLib::Explode*) const override { return false; }
    void RefreshExplosions(ZORVPlatform::DataModels::ExplosionMask) override {}
    void UndoExplosions(ZORVPlatform::DataModels::ExplosionMask) override {}
    void SetTemporaryExplosions(const ZORVPlatform::DataModels::ViewInfo*, ZORVPlatform::DataModels::ExplosionMask) override {}
    void SetTemporaryExplosions(std::shared_ptr<VEXO::QUIBLib::ModelList<VEXO::QUIBLib::Explode*>>,
                                ZORVPlatform::DataModels::ExplosionMask) override
    {
    }
    void RevertTemporaryExplosions() override {}
    void RefreshArrows() override { _journal.Add("RefreshArrows"); }
};

/// A brick step whose flags tests can set.
class TestStep final : public ZORVPlatform::DataModels::BiStep
{
public:
    void SetSkipCameraTransition(bool v) { _skipCameraTransition = v; }
    void SetDontShowEop(bool v) { _dontShowEop = v; }
};

// Sets the position and leaves the other camera values at their defaults.
inline std::shared_ptr<StepCameraData> CameraAt(float x, float y, float z)
{
    auto d = std::make_shared<StepCameraData>();
    d->position = Engine::Vector3{x, y, z};
    return d;
}

inline std::shared_ptr<ZORVPlatform::DataModels::CustomViewInfo> MakeView(const Bricks& active, const Bricks& inactive = {},
                                                                          const Bricks& ghostable = {},
                                                                          std::shared_ptr<StepCameraData> camera = nullptr)
{
    // Without a given camera, the view gets a new object at (0, 0, -10). Camera data is therefore
    // never null here, and views made by separate calls do not share the default one.
    return std::make_shared<ZORVPlatform::DataModels::CustomViewInfo>(&active, &inactive, &ghostable, nullptr,
                                                                      camera ? camera : CameraAt(0, 0, -10), nullptr,
                                                                      nullptr, VEXO::QUIBLib::Transformation{});
}

/// Scene bricks, a journal, every fake, on the virtual clock with tweens running.
class TransitionFixture : public ::testing::Test
{
protected:
    // The loop, the tweens, the scene and the visibility manager are reached through static calls
    // and outlive a test, so they are reset before the fakes are built. A derived fixture has to
    // call this before it makes bricks or contexts.
    void SetUp() override
    {
        Engine::PlayerLoop::Reset(true);
        // Follows the loop reset, so that the scene systems are installed for the loop that this
        // test is going to tick.
        Engine::InstallSceneSystems();
        Engine::Tweens::Clear();
        Engine::SceneRuntime::Instance().Reset();
        ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
        // The fakes get the same journal, which makes the order of calls to different agents
        // comparable.
        visualizer = std::make_shared<FakeStepVisualizer>(journal);
        navigation = std::make_shared<FakeNavigation>(journal);
        panel = std::make_shared<FakePanel>(journal);
        explosions = std::make_shared<FakeExplosions>(journal);
    }
    void TearDown() override
    {
        // Tweens and pending loop work are dropped before the scene, so that nothing still running
        // can touch objects that the scene reset takes away.
        Engine::Tweens::Clear();
        Engine::PlayerLoop::Reset(true);
        ZORVPlatform::Rendering::VisibilityManager::ResetForTests();
        Engine::SceneRuntime::Instance().Reset();
    }

    void Frame(float dt = 0.05f) { Engine::PlayerLoop::Instance().Tick(dt); }
    void Run(float seconds, float dt = 0.05f)
    {
        // Runs whole frames, rounding up: Run(0.12f) takes three frames of 0.05 s, so 0.15 s pass.
        // The small margin keeps float error in the running sum from adding one frame too many
        // when the time is a multiple of dt.
        for (float t = 0.0f; t < seconds - 1e-4f; t += dt)
        {
            Frame(dt);
        }
    }

    SceneBrick* MakeBrick(int designId = 3001)
    {
        auto model = std::make_unique<VEXO::QUIBLib::Brick>();
        model->Design.Id = designId;
        auto* object = Engine::GameObject::Create("brick");
        auto* brick = object->AddComponent<SceneBrick>();
        // The component keeps a raw pointer. Moving the unique_ptr into _models afterwards does
        // not change the address, and the models live until the fixture is destroyed, which is
        // after TearDown.
        brick->Brick = model.get();
        _models.push_back(std::move(model));
        return brick;
    }
    Bricks MakeBricks(int count)
    {
        Bricks out;
        for (int i = 0; i < count; ++i)
        {
            // The bricks share the default design id 3001 and differ by object, so tests that
            // match by design id hit each of them.
            out.push_back(MakeBrick());
        }
        return out;
    }

    std::shared_ptr<TestStep> MakeStep(int index, const Bricks& active, const Bricks& ghostable = {},
                                       std::shared_ptr<StepCameraData> camera = nullptr)
    {
        auto step = std::make_shared<TestStep>();
        step->IndexInCurrentTimeline = index;
        for (auto* b : active)
        {
            step->Bricks.insert(b);
        }
        step->CurrentView = MakeView(active, {}, ghostable, camera);
        // Both views are the same object. A change to the camera data through one is seen through
        // the other.
        step->MainView = step->CurrentView;
        return step;
    }

    using Context = ZORVPlatform::Directing::Transitions::Sequenced::InstructionsTransitionContext;
    // Builds a new context around the fixture's fakes. The callbacks capture the fixture, so a
    // context must not be used after its test. High refresh rate requests are counted and not
    // logged, which keeps them out of comparisons of the complete journal.
    std::shared_ptr<Context> MakeContext(std::shared_ptr<ZORVPlatform::DataModels::TimelineStep> from,
                                         std::shared_ptr<ZORVPlatform::DataModels::TimelineStep> to, bool instant = false)
    {
        auto context = std::make_shared<Context>(
            std::move(from), std::move(to), nullptr, navigation, visualizer, panel,
            [this](bool show) { journal.Add(std::string("RequestShowUI(") + (show ? "true" : "false") + ")"); },
            [this](bool on) { journal.Add(std::string("RequestLockInput(") + (on ? "true" : "false") + ")"); },
            Context::IsRotatedResultType{},
            [this](ZORVPlatform::HighRefreshRateType) { ++highRefreshRequests; });
        context->ExplosionsManager = explosions;
        context->IsInstant = instant;
        return context;
    }

    // Declared ahead of the fakes that refer to it; members are destroyed in reverse order, so it
    // goes after them.
    Journal journal;
    std::shared_ptr<FakeStepVisualizer> visualizer;
    std::shared_ptr<FakeNavigation> navigation;
    std::shared_ptr<FakePanel> panel;
    std::shared_ptr<FakeExplosions> explosions;
    int highRefreshRequests = 0;
    ZorvTesting::EngineLogCapture log;

private:
    // Owns the brick models behind the raw pointers in the scene bricks.
    std::vector<std::unique_ptr<VEXO::QUIBLib::Brick>> _models;
};

}  // namespace TransitionTests
