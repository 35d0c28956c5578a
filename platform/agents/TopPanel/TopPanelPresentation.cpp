/*
 * Builds the top bar's controls inside its two groups and slides those groups off and back on. The
 * Setup methods clone a template or generate a button, and one list of references to the results
 * serves lookup, theming and clearing. Most clicks travel through ButtonClickedEvent or
 * ToggleClickedEvent with the action attached, so the listener decides when it runs;
 * SetupMosskitButton calls its action directly. Movement uses a single hide sequence held by the
 * show-hide animator, played towards hidden or back towards shown, and rebuilt when the margins
 * change.
 */
#include "platform/agents/TopPanel/TopPanelPresentation.h"

#include <algorithm>

#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/UIElements/ButtonMeshEffect.h"
#include "engine/scene/device/Screen.h"
#include "engine/scene/tween/TweenShortcuts.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/agents/TopPanel/TopPanelToggleButton.h"
#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Agents::TopPanel
{

// Copies the template's own fields only. The animator, the control list, the margins and the
// pending callback start empty, so a clone never shares a running slide or controls with its
// source.
TopPanelPresentation::TopPanelPresentation(const TopPanelPresentation& other)
    : Presentation(other), leftGroup(other.leftGroup), rightGroup(other.rightGroup), buttonSound(other.buttonSound)
{
}

void TopPanelPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    // The copied pointers still name the source's groups. GenerateSequence binds its tweens to
    // these pointers, so a sequence built before the remap would move the wrong groups.
    map.Remap(leftGroup);
    map.Remap(rightGroup);
}

void TopPanelPresentation::Awake()
{
    InitShowHideAnimator();
}

void TopPanelPresentation::InitShowHideAnimator()
{
    // The bar templates already carry an animator; adding one covers an object built without it.
    if (!_showHideAnimator)
    {
        auto* animator = GetComponent<PAC::ShowHideAnimator>();
        if (animator == nullptr)
        {
            animator = gameObject()->AddComponent<PAC::ShowHideAnimator>();
        }
        _showHideAnimator = Engine::Ref<PAC::ShowHideAnimator>(animator);
    }
    if (auto old = _showHideAnimator->HideSequence())
    {
        old->Kill(false);
    }
    _showHideAnimator->SetHideSequence(GenerateSequence());
}

std::shared_ptr<Engine::Sequence> TopPanelPresentation::GenerateSequence()
{
    // The base screen width, when a quality manager exists, takes the place of the device's. With
    // a width of 1920 and both margins at 40, the left group slides to -(960) - 40 = -1000 and the
    // right group to 40 + 960 = 1000.
    float width = static_cast<float>(Engine::Screen::width());
    if (auto quality = Rendering::QualityManager::Instance())
    {
        width = static_cast<float>(quality->GetBaseScreenSize().first);
    }
    auto sequence = Engine::Tweens::NewSequence();
    // The same sequence is played again for later shows and hides, so it has to survive reaching
    // its end.
    sequence->SetAutoKill(false);
    // Each slide carries the ease itself: a sequence plays its timeline linearly.
    if (leftGroup != nullptr)
    {
        auto left = Engine::DOAnchorPosX(leftGroup, -(width * 0.5f) - _leftAnimationMargin, 1.0f);
        left->SetEase(Engine::Ease::InOutQuad);
        sequence->Append(left);
    }
    if (rightGroup != nullptr)
    {
        auto right = Engine::DOAnchorPosX(rightGroup, _rightAnimationMargin + width * 0.5f, 1.0f);
        right->SetEase(Engine::Ease::InOutQuad);
        // Join starts this slide together with the left one, so the whole sequence lasts one
        // second, not two.
        sequence->Join(right);
    }
    // Paused so that building the sequence does not hide the bar; the animator starts it.
    sequence->Pause();
    sequence->OnUpdate([this] { TriggerHighRefreshRate(HighRefreshRateType::TwoDimensional); });
    return sequence;
}

void TopPanelPresentation::AddRefreshTrigger()
{
    if (auto sequence = _showHideAnimator ? _showHideAnimator->HideSequence() : nullptr)
    {
        sequence->OnUpdate([this] { TriggerHighRefreshRate(HighRefreshRateType::TwoDimensional); });
    }
}

void TopPanelPresentation::Slide(bool hide, std::shared_ptr<PAC::Callback> pending)
{
    // The callback sits in a shared holder because SetAnimationMargins may replace the sequence
    // mid-slide and pass the same holder to the new one.
    auto done = [pending]
    {
        // Emptied before the call, so a second `done` on the same holder finds nothing to run,
        // even if the callback itself starts another slide.
        PAC::Callback callback = std::move(*pending);
        *pending = nullptr;
        if (callback)
            callback();
    };
    // Stored before the animator starts: if `done` ran at once and its callback began another
    // slide, storing afterwards would overwrite the newer holder.
    _slidePending = pending;
    if (hide)
        _showHideAnimator->AnimateHide(done, -1.0f);
    else
        _showHideAnimator->AnimateShow(done, -1.0f);
    AddRefreshTrigger();
}

void TopPanelPresentation::Show(PAC::Callback onComplete)
{
    // Without an animator nothing can move, but the caller is still told, so code waiting for the
    // bar goes on.
    if (!_showHideAnimator)
    {
        if (onComplete)
            onComplete();
        return;
    }
    Slide(false, std::make_shared<PAC::Callback>(std::move(onComplete)));
}

void TopPanelPresentation::Hide(PAC::Callback onComplete)
{
    if (!_showHideAnimator)
    {
        if (onComplete)
            onComplete();
        return;
    }
    Slide(true, std::make_shared<PAC::Callback>(std::move(onComplete)));
}

void TopPanelPresentation::ShowImmediate()
{
    if (_showHideAnimator)
        _showHideAnimator->AnimateShow(nullptr, 0.0f);
}

void TopPanelPresentation::HideImmediate()
{
    if (_showHideAnimator)
        _showHideAnimator->AnimateHide(nullptr, 0.0f);
}

void TopPanelPresentation::SetAnimationMargins(float leftMargin, float rightMargin)
{
    // Kept even when there is no animator yet; the sequence built in Awake then uses them.
    _leftAnimationMargin = leftMargin;
    _rightAnimationMargin = rightMargin;
    if (!_showHideAnimator)
        return;
    auto old = _showHideAnimator->HideSequence();
    // The state is read before the rewind below, which would reset it. The sequence describes
    // hiding, so complete means hidden, playing forwards means hiding and playing backwards means
    // showing.
    const bool hidden = old != nullptr && old->IsComplete();
    // A slide under way goes on from where it is to the new places, and its caller still hears.
    const bool sliding = old != nullptr && old->IsPlaying();
    const bool slidingToHide = sliding && !old->IsBackwards();
    const float position = sliding ? old->Elapsed() : 0.0f;
    if (old != nullptr)
    {
        // Back to the shown layout first, so the new sequence starts from the groups' shown places.
        old->OnRewind(nullptr);
        // Both callbacks are detached before the rewind, so that it does not report an end the
        // slide never reached.
        old->OnComplete(nullptr);
        old->Rewind();
        old->Kill(false);
    }
    auto sequence = GenerateSequence();
    _showHideAnimator->SetHideSequence(sequence);
    if (sliding)
    {
        // A hide caught at 0.4 of its one second resumes at 0.4 on the new path and plays on to
        // hidden. A slide with no stored holder gets an empty one.
        sequence->Goto(position);
        Slide(slidingToHide, _slidePending != nullptr ? _slidePending : std::make_shared<PAC::Callback>());
    }
    else if (hidden)
        _showHideAnimator->AnimateHide(nullptr, 0.0f);
    else
        _showHideAnimator->AnimateShow(nullptr, 0.0f);
}

// ---- controls from element data ----

Engine::GameObject* TopPanelPresentation::Place(const Engine::GameObject* templet, bool alignLeft,
                                                const std::string& /*id*/, bool /*sortLast*/)
{
    // Only the group is chosen here; Finish applies the id and the order.
    Engine::RectTransform* group = alignLeft ? leftGroup : rightGroup;
    return Engine::Instantiate(templet, group, false);
}

void TopPanelPresentation::ApplyCustomization(const ZORVPlatform::FranchiseData* franchiseData,
                                              Engine::GameObject& object)
{
    if (auto* effect = object.GetComponentInChildren<VEXO::ZORV::UI::ButtonMeshEffect>(true))
    {
        effect->SetFranchiseData(franchiseData);
    }
}

void TopPanelPresentation::SetText(const std::string& text, Engine::GameObject& object)
{
    // The first text found is the one replaced. The bar's templates create "Label" before "Glyph",
    // so the glyph survives; an empty text clears the label.
    if (auto* label = object.GetComponentInChildren<Engine::Text>(true))
    {
        label->SetText(text);
    }
}

void TopPanelPresentation::Finish(Engine::GameObject& object, const std::string& id, bool sortLast, bool isEnabled,
                                  const ZORVPlatform::FranchiseData* franchiseData, const std::string& text)
{
    // GetButton finds a control by this name, so renaming the object later breaks lookup, enabling
    // and disabling.
    object.name = id;
    if (!sortLast)
    {
        // Each such control goes in front of the earlier ones: adding A and then B gives B, A.
        object.transform()->SetAsFirstSibling();
    }
    ApplyCustomization(franchiseData, object);
    SetText(text, object);
    object.SetActive(isEnabled);
    _buttonsAndToggles.emplace_back(&object);
}

void TopPanelPresentation::SetupButton(std::function<void()> action, const Engine::Button* templet, bool alignLeft,
                                       const std::string& id, bool isEnabled,
                                       const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                                       const std::string& text)
{
    Engine::GameObject* object = Place(templet->gameObject(), alignLeft, id, sortLast);
    auto* button = object->GetComponent<Engine::Button>();
    button->onClick.AddListener(
        [this, action]
        {
            // The action is handed over, not run. With no listener the click does nothing.
            if (!ButtonClickedEvent.Empty())
                ButtonClickedEvent.Invoke(action);
        });
    Finish(*object, id, sortLast, isEnabled, franchiseData, text);
}

void TopPanelPresentation::SetupMosskitButton(std::function<void()> onClick,
                                              const Mosskit::Button::MosskitButton* templet, bool alignLeft,
                                              const std::string& /*id*/, bool /*isEnabled*/,
                                              const ZORVPlatform::FranchiseData* /*franchiseData*/,
                                              bool /*sortLast*/, const std::string& /*text*/)
{
    Engine::GameObject* object = Engine::Instantiate(templet->gameObject(), alignLeft ? leftGroup : rightGroup, false);
    object->GetComponent<Mosskit::Button::MosskitButton>()->OnClick.Add([onClick] { if (onClick) onClick(); });
    _buttonsAndToggles.emplace_back(object);
}

void TopPanelPresentation::SetupToggle(std::function<void(bool)> action, const TopPanelToggleButton* templet,
                                       bool alignLeft, const std::string& id, bool isEnabled, bool isOn,
                                       const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                                       const std::string& text)
{
    Engine::GameObject* object = Place(templet->gameObject(), alignLeft, id, sortLast);
    // `templet` must be non-null and its object must carry the toggle, since the clone's component
    // is used directly.
    auto* toggle = object->GetComponent<TopPanelToggleButton>();
    toggle->OnToggle.Add(
        [this, action](bool value)
        {
            if (!ToggleClickedEvent.Empty())
                ToggleClickedEvent.Invoke(action, value);
        });
    toggle->SetState(isOn, false);
    Finish(*object, id, sortLast, isEnabled, franchiseData, text);
}

void TopPanelPresentation::SetupMosskitToggle(std::function<void(bool)> action,
                                              const TopPanelMosskitToggleButton* templet, bool alignLeft,
                                              const std::string& id, bool isEnabled, bool isOn,
                                              const ZORVPlatform::FranchiseData* franchiseData, bool sortLast,
                                              const std::string& text)
{
    // The design-system toggle passes as its base type, so its clone gets the same wiring and
    // finishing.
    SetupToggle(std::move(action), templet, alignLeft, id, isEnabled, isOn, franchiseData, sortLast, text);
}

void TopPanelPresentation::SetupConfigurableButton(
    const std::shared_ptr<const TopPanelConfigurableButtonData>& data)
{
    // A record without options gets default ones. The captured record stays alive as long as the
    // click handler does.
    auto options = data->Options ? data->Options : std::make_shared<Mosskit::Button::ButtonOptions>();
    // The click reads the record's action when it happens.
    std::shared_ptr<const TopPanelConfigurableButtonData> record = data;
    Engine::GameObject* object = Mosskit::Button::ConfigurableButton::GenerateButton(
        options, data->Id(), data->AlignLeft ? leftGroup : rightGroup,
        [this, record]
        {
            if (!ButtonClickedEvent.Empty())
                ButtonClickedEvent.Invoke(record->OnClick);
        });
    // The groups lay their children out by preferred size, as the template buttons give theirs:
    // the design-system button takes the size it gave itself.
    if (auto* rect = object->GetComponent<Engine::RectTransform>())
    {
        auto* element = object->AddComponent<Engine::LayoutElement>();
        // sizeDelta is the size itself only while the anchors meet in one point. It is read once,
        // so later resizing does not reach the layout.
        element->SetPreferredWidth(rect->sizeDelta().x);
        element->SetPreferredHeight(rect->sizeDelta().y);
    }
    _buttonsAndToggles.emplace_back(object);
}

void TopPanelPresentation::ClearButtons()
{
    for (auto& ref : _buttonsAndToggles)
    {
        if (Engine::GameObject* object = ref.Get())
        {
            // Hidden first, so the old control leaves the layout at once even if destruction waits
            // until the end of the frame, as in Unity. Custom elements are not in this list and
            // stay.
            object->SetActive(false);
            Engine::Destroy(object);
        }
    }
    _buttonsAndToggles.clear();
}

void TopPanelPresentation::ClearButtonsAndToggles()
{
    ClearButtons();
}

Engine::GameObject* TopPanelPresentation::GetButton(const std::string& buttonId)
{
    // Inactive controls are found too, which EnableButton relies on. If names repeat, the earliest
    // created wins.
    for (auto& ref : _buttonsAndToggles)
    {
        if (Engine::GameObject* object = ref.Get(); object != nullptr && object->name == buttonId)
            return object;
    }
    return nullptr;
}

void TopPanelPresentation::EnableButton(const std::string& buttonId)
{
    if (Engine::GameObject* object = GetButton(buttonId))
        object->SetActive(true);
}

void TopPanelPresentation::DisableButton(const std::string& buttonId)
{
    if (Engine::GameObject* object = GetButton(buttonId))
        object->SetActive(false);
}

void TopPanelPresentation::SetCustomization(const ZORVPlatform::FranchiseData* franchiseData)
{
    // Reaches only the controls that exist now; later ones take the theme given to their own setup
    // call.
    for (auto& ref : _buttonsAndToggles)
    {
        if (Engine::GameObject* object = ref.Get())
            ApplyCustomization(franchiseData, *object);
    }
}

std::vector<Engine::GameObject*> TopPanelPresentation::ButtonsAndToggles() const
{
    std::vector<Engine::GameObject*> out;
    for (const auto& ref : _buttonsAndToggles)
    {
        if (Engine::GameObject* object = ref.Get())
            out.push_back(object);
    }
    return out;
}

// ---- custom elements ----

void TopPanelPresentation::AddElement(ITopPanelElement& element, const TopPanelElementOptions& options)
{
    Engine::RectTransform* parent = options.AlignLeft ? leftGroup : rightGroup;
    Engine::RectTransform* rect = element.RectTransform();
    if (rect == nullptr || parent == nullptr)
        return;
    rect->SetParent(parent, options.WorldPositionStays);
    // Counted after the element has joined the group. With 4 children, ChildIndex 0 from the right
    // gives 3, the last place, and 1 gives 2.
    const int count = parent->childCount();
    rect->SetSiblingIndex(options.InsertFromLeft ? options.ChildIndex : count - 1 - options.ChildIndex);
}

void TopPanelPresentation::RemoveElement(ITopPanelElement& element)
{
    Engine::RectTransform* rect = element.RectTransform();
    if (rect == nullptr)
        return;
    Engine::Transform* parent = rect->parent();
    // An element since moved elsewhere is left there. The null check keeps a parentless element
    // from matching an unset group.
    if (parent != nullptr && (parent == leftGroup || parent == rightGroup))
        rect->SetParent(nullptr, true);
}

}  // namespace ZORVPlatform::Agents::TopPanel
