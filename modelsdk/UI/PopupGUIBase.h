#pragma once

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/math/Vector3.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Routine.h"
#include "engine/scene/animation/AnimationCurve.h"
#include "engine/scene/ui/Canvas.h"

namespace VEXO::ModelSDK
{

class MissingMemberException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Base of the sliding popup panels: one popup at a time slides from its resting place to its
/// shown place while the screen behind it dims, offers up to three actions and slides back. A
/// panel shown recently is not shown again before `PopupSleepTime` has passed.
class PopupGUIBase : public Engine::Component
{
public:
    using Action = std::function<void()>;
    using ObjectAction = std::function<void(Engine::Object*)>;

    struct SpawnedPopup
    {
        std::string panelName;
        Action firstCallback;
        Action secondCallback;
        ObjectAction thirdCallback;
    };

    // Settings. The panels and the layer are held weakly: they may be destroyed while the popups
    // live on, and a slide or a dim under way then stops touching them.
    std::vector<Engine::Ref<Engine::GameObject>> AllPopupPanels;
    Engine::Ref<Engine::CanvasGroup> PopupsCanvasGroup;
    Engine::AnimationCurve TweenCurve = Engine::AnimationCurve::Linear(0, 0, 1, 1);
    float PanelTweenDuration = 0.3f;
    float TargetDimAlpha = 0.6f;
    float DimDuration = 0.2f;
    float PopupSleepTime = 5.0f;
    bool inputLocked = false;

    std::string GetTypeName() const override { return "PopupGUIBase"; }

    virtual void LocalizePanels(const std::string& rootLanguagePath) = 0;

    void SetupPanels();
    Engine::Transform* ShowPopUpPanel(const std::string& panelName, bool ignoreSleepTimer = false,
                                      Action interfaceLockHandler = {}, Action first = {}, Action second = {},
                                      ObjectAction third = {});
    bool DiscardPopup();
    virtual void FirstActionHandler(bool closesPopup);
    virtual void SecondActionHandler(bool closesPopup);
    virtual void ThirdActionHandler(Engine::Object* someObj);

    Engine::Routine HidePopUpPanelRoutine(Action callback);
    virtual Engine::Routine ShowPopUpPanelRoutine();
    Engine::Routine ScreenDim(bool state);
    virtual Engine::Routine SlidePanel(bool slideIn);

    const std::optional<SpawnedPopup>& ActivePopup() const { return _activePopup; }

protected:
    void Start() override;

private:
    struct PanelPlaces
    {
        Engine::Ref<Engine::Transform> transform;
        Engine::Vector3 rest;
        Engine::Vector3 shown;
    };
    std::map<std::string, PanelPlaces> _popupPanels;
    std::map<std::string, float> _panelSleepTimers;
    void StartHiding(const Action& callback);
    bool Hiding() const { return _hideRoutine && _hideRoutine->IsRunning(); }

    std::optional<SpawnedPopup> _activePopup;
    bool _setupDone = false;
    // The slide out of the active popup while it runs. A slide out that was ended early (the
    // object deactivated, its routines stopped) no longer counts, so the popup can be closed again.
    std::shared_ptr<Engine::Coroutine> _hideRoutine;
};

}  // namespace VEXO::ModelSDK
