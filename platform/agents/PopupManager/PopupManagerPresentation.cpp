/*
 * Builds the view of one popup at a time from a template, relays that view's clicks to the
 * manager, and fades the whole layer in and out. Popup data is copied into `_currentPopupData`,
 * its terms become texts, and the copy later serves to rebuild the view when the screen turns.
 * `_currentPopup` decides whose events count. Fades share the single `_fade` slot, which Update()
 * advances, and hiding the layer ends by closing the view. Completions may ask for another popup
 * or fade, so the popup reference and the fade slot are updated before the matching completion
 * runs.
 */
#include "platform/agents/PopupManager/PopupManagerPresentation.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "designsystem/Button/ButtonOptions.h"
#include "designsystem/Display/DisplayUtility.h"
#include "engine/core/Debug.h"
#include "engine/core/ScopeExit.h"
#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Resources.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Layout.h"
#include "platform/agents-framework/Services/Localization/PluvoLocalizationService.h"
#include "platform/agents-framework/Utils/SceneUtils.h"

namespace ZORVPlatform::Agents::PopupManager
{

namespace
{
std::string Upper(std::string text)
{
    // The lambda takes an unsigned char because std::toupper is undefined for negative values,
    // which bytes of non-ASCII text can have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

Engine::Vector2 BaseScreenSize()
{
    // An installed provider takes precedence over the device's own size, so the choice between
    // portrait and landscape follows its answer.
    if (Utils::RectTransformExtensions::BaseScreenSizeProvider)
        return Utils::RectTransformExtensions::BaseScreenSizeProvider();
    return {static_cast<float>(Engine::Screen::width()), static_cast<float>(Engine::Screen::height())};
}
}  // namespace

void PopupManagerPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    // These pointers were set on the template's own objects, so each goes through the map to reach
    // the clone's counterpart. The popup templates are loaded separately and shared by all clones,
    // so they are left as they are.
    map.Remap(backgroundImage);
    map.Remap(canvasGroup);
    map.Remap(popupParent);
}

Engine::GameObject* PopupManagerPresentation::GetCurrentTemplet(const PopupData& data) const
{
    if (data.Templet != nullptr)
        return data.Templet;
    // An override replaces the whole set: an entry left null in it does not fall back to the
    // natural one, and ShowPopup() then logs an error and shows nothing.
    const PopupTemplets& templets = overridePopupTemplets ? *overridePopupTemplets : naturalScalingPopups;
    if (Mosskit::DisplayUtility::IsTablet())
        return templets.PortraitPopupTablet;
    const Engine::Vector2 screen = BaseScreenSize();
    // A square screen counts as portrait: 1000 by 1000 fails the strict comparison, 1001 by 1000
    // passes it.
    return screen.x > screen.y ? templets.LandscapePopup : templets.PortraitPopup;
}

std::string PopupManagerPresentation::GetText(const std::string& term, const std::string& customText) const
{
    // Only the keywords are matched without regard to case, so "Custom" works like "CUSTOM". The
    // localization lookup gets the term as written, and without a service the term itself is
    // shown.
    const std::string upper = Upper(term);
    if (term.empty() || upper == "NONE")
        return {};
    if (upper == "CUSTOM")
        return customText;
    auto localization = GetLocalizationService();
    return localization ? localization->GetString(term) : term;
}

void PopupManagerPresentation::ShowPopup(const PopupData& popupData, bool immediate)
{
    // One view at a time: a view still on screen goes, without its callbacks, before the new one.
    if (Popup* shown = _currentPopup.Get())
    {
        // The reference is cleared before the destruction, so events the old view still sends this
        // frame fail the `current` check below.
        _currentPopup.Reset();
        Engine::Destroy(shown->gameObject());
    }
    _currentPopupData.reset();
    _currentPopupData.emplace(popupData);
    PopupData& data = *_currentPopupData;
    Engine::GameObject* templet = GetCurrentTemplet(data);
    if (templet == nullptr || popupParent == nullptr)
    {
        Engine::Debug::LogError("No popup template for " + data.name);
        return;
    }
    Engine::GameObject* view = Engine::Instantiate(templet, popupParent);
    Popup* popup = view->GetComponent<Popup>();
    if (popup == nullptr)
    {
        Engine::Debug::LogError("The popup template " + templet->name + " has no popup view");
        Engine::Destroy(view);
        return;
    }
    // Set before the view is filled and shown, so it already counts as current if it raises an
    // event during either step.
    _currentPopup = Engine::Ref<Popup>(popup);
    // Remembered so that UpdateLayout() rebuilds the view only after a real turn.
    _popupOrientation = Engine::Screen::orientation();
    const std::string primary = GetText(data.PrimaryButtonTerm, data.PrimaryButtonCustomText);
    const std::string secondary = GetText(data.SecondaryButtonTerm, data.SecondaryButtonCustomText);
    const std::string title = GetText(data.TitleTerm, data.TitleCustomText);
    const std::string description = GetText(data.DescriptionTerm, data.DescriptionCustomText);
    popup->PopulatePopup(data, primary, secondary, title, description);
    // A closed or replaced view lasts until the end of the frame; what it still receives is not
    // for the popup on screen, so only the current view's events go on to the manager.
    auto current = [this, popup] { return _currentPopup.Get() == popup; };
    popup->OnPrimaryActionClicked.Add(
        [this, current]
        {
            if (current())
                OnPrimaryAction.Invoke();
        });
    popup->OnSecondaryActionClicked.Add(
        [this, current]
        {
            if (current())
                OnSecondaryAction.Invoke();
        });
    popup->OnCloseButtonClicked.Add(
        [this, current]
        {
            if (current())
                OnCloseButtonPressed.Invoke();
        });
    popup->OnClearQueueToggleChanged.Add(
        [this, current](bool on)
        {
            if (!current())
                return;
            _clearQueueToggleValue = on;
            OnClearQueueToggleChanged.Invoke(on);
        });
    popup->Show(immediate);
}

void PopupManagerPresentation::CloseCurrentPopup(std::function<void()> onComplete, bool immediate)
{
    Popup* popup = _currentPopup.Get();
    if (popup == nullptr)
    {
        // With nothing to close, the completion runs at once, inside this call, so a caller
        // waiting for it is not left hanging.
        if (onComplete)
            onComplete();
        return;
    }
    BeginHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug");
    popup->Close(
        [this, onComplete = std::move(onComplete)]
        {
            // Cleared before the completion, which may show the next popup: ShowPopup() then finds
            // no old view to destroy. Until this point the closing view still counts as current.
            _currentPopup.Reset();
            EndHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug");
            if (onComplete)
                onComplete();
        },
        immediate);
}

void PopupManagerPresentation::HideCurrentPopup(std::function<void()> onComplete, bool /*immediate*/)
{
    // The popup goes with the layer's fade whatever `immediate` says; it is closed when that fade
    // ends or is replaced.
    HideAnimation(std::move(onComplete));
}

void PopupManagerPresentation::SetClearQueueToggleValue(bool value)
{
    // Kept even with no view on screen.
    _clearQueueToggleValue = value;
    if (Popup* popup = _currentPopup.Get())
        popup->SetClearQueueToggleValue(value);
}

void PopupManagerPresentation::Show(PAC::Callback onComplete)
{
    // The background takes taps from the start of the fade in, not from its end.
    if (backgroundImage != nullptr)
        backgroundImage->raycastTarget = true;
    // Hide() leaves the alpha at 0, so without this a layer shown again would stay invisible.
    if (canvasGroup != nullptr)
        canvasGroup->alpha = 1.0f;
    ShowAnimation([this, onComplete = std::move(onComplete)] { Presentation::Show(onComplete); });
}

void PopupManagerPresentation::Hide(PAC::Callback onComplete)
{
    // Switched off before the fade out, so the background stops taking taps while it is still
    // visible.
    if (backgroundImage != nullptr)
        backgroundImage->raycastTarget = false;
    // The base Hide() waits for both the fade and the closing of the view, because HideAnimation()
    // hands this callback on to CloseCurrentPopup().
    HideAnimation([this, onComplete = std::move(onComplete)] { Presentation::Hide(onComplete); });
}

void PopupManagerPresentation::ReplaceFade(bool show, std::function<void()> onComplete,
                                           std::function<void()> onKill)
{
    // The new fade is in place before the running one is killed: what the killed fade's completion
    // starts (a popup asked for from the manager's close report, another fade) comes after it and
    // replaces it in turn, so no fade is dropped with its completion and its frame-rate request.
    Fade next;
    next.running = true;
    next.show = show;
    next.onComplete = std::move(onComplete);
    next.onKill = std::move(onKill);
    // The old fade moves into a local, so its kill callback stays alive while it runs, even if it
    // starts another fade and overwrites `_fade`.
    Fade killed = std::exchange(_fade, std::move(next));
    if (killed.running && killed.onKill)
        killed.onKill();
}

void PopupManagerPresentation::ShowAnimation(std::function<void()> onComplete)
{
    BeginHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug");
    if (backgroundImage != nullptr)
        backgroundImage->color = startColor;
    // Shared by the completion and kill callbacks, so whichever comes first does the work and the
    // frame-rate request is ended once.
    auto done = std::make_shared<bool>(false);
    auto finish = [this, done, onComplete](const char* line)
    {
        if (*done)
            return;
        *done = true;
        Engine::Debug::Log(line);
        EndHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug");
        if (onComplete)
            onComplete();
    };
    ReplaceFade(
        true, [finish] { finish("_showSequence.OnComplete"); }, [finish] { finish("_showSequence.OnKill"); });
}

void PopupManagerPresentation::HideAnimation(std::function<void()> onComplete)
{
    BeginHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug");
    auto done = std::make_shared<bool>(false);
    auto finish = [this, done, onComplete](const char* line)
    {
        if (*done)
            return;
        *done = true;
        Engine::Debug::Log(line);
        // Ended also when what waits for the fade throws: left open, it keeps the frame rate high.
        const Engine::ScopeExit endRefresh(
            [this] { EndHighRefreshRate(HighRefreshRateType::TwoDimensional, "debug"); });
        // Runs for a killed fade too: showing the layer during a fade out closes the old popup at
        // once instead of leaving it on screen.
        CloseCurrentPopup(onComplete, true);
    };
    ReplaceFade(
        false, [finish] { finish("_hideSequence.OnComplete"); },
        [finish] { finish("_hideSequence.OnKill"); });
}

void PopupManagerPresentation::Update()
{
    Presentation::Update();
    if (!_fade.running)
        return;
    // Unscaled time keeps the fade moving while the game's time scale is slowed or zero.
    _fade.elapsed += Engine::Time::unscaledDeltaTime();
    const float duration = _fade.show ? EnterTime : ExitTime;
    // With the default colours, 0.1 s into the 0.4 s fade in gives t = 0.25 and a background alpha
    // of 0.15; 0.15 s into the 0.3 s fade out gives t = 0.5 and a layer alpha of 0.5. The clamp
    // keeps a long frame from overshooting.
    const float t = std::clamp(_fade.elapsed / duration, 0.0f, 1.0f);
    if (_fade.show)
    {
        if (backgroundImage != nullptr)
            backgroundImage->color = Engine::Color::Lerp(startColor, endColor, t);
    }
    else if (canvasGroup != nullptr)
    {
        canvasGroup->alpha = 1.0f - t;
    }
    if (t >= 1.0f)
    {
        // The completion is moved out and the slot cleared first. A fade started by the completion
        // would otherwise be wiped by the clearing, or would kill the one that has just finished.
        auto complete = std::move(_fade.onComplete);
        _fade = Fade{};
        if (complete)
            complete();
    }
}

void PopupManagerPresentation::UpdateLayout()
{
    // A turned screen rebuilds the popup in the template of the new shape, without the slide; the
    // new view's toggle shows the manager's flag, which kept its value.
    Popup* popup = _currentPopup.Get();
    if (popup == nullptr || !_currentPopupData || Engine::Screen::orientation() == _popupOrientation)
        return;  // also the view's first layout pass, for a popup built in this orientation
    _currentPopup.Reset();
    Engine::Destroy(popup->gameObject());
    // A copy is needed because ShowPopup() takes a reference and resets `_currentPopupData` before
    // reading from it.
    const PopupData data = *_currentPopupData;
    ShowPopup(data, true);
    SetClearQueueToggleValue(_clearQueueToggleValue);
}

void PopupManagerPresentation::InternalOnDestroy()
{
    // Drops a running fade without calling its completion or kill callback, both of which use this
    // object.
    _fade = Fade{};
}

}  // namespace ZORVPlatform::Agents::PopupManager
