/*
 * Puts the look of one button state onto the button's components and animates the change from the
 * state before. The options are first turned into colours and panel settings; Activate then writes
 * these to the components, and Animate starts tweens from the look the panel had before.
 * Controllers of different states can work on the same components, so the one taking over stops
 * the tweens of the one it replaces. Width, progress and spinner calls work on those components
 * between activations and keep their values in the controller, so a later activation or resize can
 * apply them again.
 */
#include "designsystem/Button/ButtonStateController.h"

#include <algorithm>
#include <cmath>

#include "designsystem/Button/AnimationEventBroadcaster.h"
#include "designsystem/Display/DisplayUtility.h"
#include "designsystem/Utils/Extensions.h"
#include "engine/core/Time.h"
#include "engine/math/Quaternion.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Layout.h"

namespace Mosskit::Button
{

using Foundation::Types::Appearance;
using Foundation::Types::ButtonState;

// Looked up on each call, so it follows the colour configuration as soon as ComputeProperties
// replaces it.
Engine::Color ButtonProperties::Text() const
{
    return ButtonColorConfiguration.GetState(ButtonState).Text;
}

namespace
{

/// A 0 → 1 tween over `duration` with the design system's ease; `step` gets the eased fraction
/// each update (and 1 on completion), and `notify` announces each step to the broadcaster.
std::shared_ptr<Engine::Tween> Run(float duration, std::function<void(float)> step, bool notify)
{
    // The getter and the setter share this value. It lives on the heap because both lambdas
    // outlast this function.
    auto progress = std::make_shared<float>(0.0f);
    auto tween = Engine::Tweens::To([progress] { return *progress; },
                                    [progress, step, notify](const float& t)
                                    {
                                        *progress = t;
                                        step(t);
                                        if (notify)
                                            AnimationEventBroadcaster::NotifyAnimationUpdate();
                                    },
                                    1.0f, duration);
    tween->SetEase(Foundation::Easing::Default);
    // Applies the exact end value once more on completion. This extra step is not announced to the
    // broadcaster, even for a notifying tween.
    tween->OnComplete([step] { step(1.0f); });
    return tween;
}

// Takes the pointer by reference, so the caller's member ends up null whether the tween was
// running, finished or never made.
void Kill(std::shared_ptr<Engine::Tween>& tween)
{
    if (tween && tween->IsActive())
        tween->Kill();
    tween.reset();
}

// `t` is not clamped: 8 to 4 at 0.25 gives 7, and an ease that overshoots 1 would go past 4.
Engine::Vector4 Lerp(const Engine::Vector4& a, const Engine::Vector4& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
}

/// A notifying tween of a four-component value from `from` to `to`.
std::shared_ptr<Engine::Tween> RunVector(const Engine::Vector4& from, const Engine::Vector4& to, float duration,
                                         std::function<void(const Engine::Vector4&)> apply)
{
    return Run(duration, [from, to, apply](float t) { apply(Lerp(from, to, t)); }, true);
}

// Decides which kind of motion a look gets: elevated looks move the top edge, padding, content and
// shadow, all others scale the state root and fade the colour.
bool IsElevated(Appearance appearance)
{
    return appearance == Appearance::Elevated || appearance == Appearance::ElevatedNoShadow;
}

}  // namespace

// Only works out the properties; no component is touched until Activate. The component manager is
// held as a plain pointer, is not owned here and has to outlive its use by the controller.
ButtonStateController::ButtonStateController(ButtonState state, std::shared_ptr<MossKitResources> resources,
                                             std::shared_ptr<ButtonOptions> options,
                                             ComponentManager* componentManager)
    : _properties(state), _componentManager(componentManager), _resources(std::move(resources)),
      _options(std::move(options))
{
    ComputeProperties();
}

// Takes a snapshot of the options. They are a shared object, so an edit made to them elsewhere
// reaches these properties only when this runs again. Without options the properties keep what
// they had.
void ButtonStateController::ComputeProperties()
{
    if (_options == nullptr)
        return;
    _properties.ButtonColorConfiguration =
        MossKitResources::GetButtonColorConfiguration(_options->appearance, _options->style);
    _properties.BackgroundStylizedPanelOptions = MossKitResources::GetBackgroundStylizedPanelOptions(
        _options->appearance, _options->style, _properties.ButtonState, _options->size, false, _options->shadow);
}

// Changes the computed properties but not what is on screen; an Activate call has to follow to
// show them.
void ButtonStateController::SetOptions(std::shared_ptr<ButtonOptions> options)
{
    _options = std::move(options);
    ComputeProperties();
}

// How far the face's top edge is moved, which callers pass on negated as the top inset. Flat looks
// and missing options give 0.
float ButtonStateController::TopEdgeOffset() const
{
    if (_options == nullptr || !IsElevated(_options->appearance))
        return 0.0f;
    const float bezel = MossKitResources::GetButtonBezel(_options->appearance);
    // A pressed face sits 4 lower than in the other states before scaling. With a bezel of 4 that
    // is 2 against 6, and at a display scale of 2 the results are 1 and 3.
    const float edge = _properties.ButtonState == ButtonState::Pressed ? bezel - 2.0f : bezel + 2.0f;
    const float scale = DisplayUtility::GetDisplayScaleFactor();
    return scale > 0.0f ? edge / scale : edge;
}

// `previous` chooses the mode. Another controller means a change of state, animated from its look;
// null animates from whatever the panel shows; this controller itself means its options are
// applied again, without starting an animation.
void ButtonStateController::Activate(ButtonStateController* previous)
{
    ComponentManager* parts = _componentManager;
    if (_options == nullptr || parts == nullptr || parts->BackgroundStylizedPanel == nullptr)
        return;
    const auto size = _options->GetSize();
    Effects::StylizedPanel& background = *parts->BackgroundStylizedPanel;
    // Copied before SetOptions below overwrites the panel, as Animate needs the old look as its
    // starting point.
    const Effects::StylizedPanelOptions before = background.GetCurrentOptions();
    // When the target is unchanged, running tweens are left alone, since they end on the same
    // values that are set below.
    if (previous == this && !(Target() == _animatedTo))
    {
        // Applied again with options of another look: the face's colour, padding, shadow and top
        // edge are set below at once, so the tweens still heading for the old look stop here, or
        // they would end on it. The content and scale tweens do not depend on the look and run on.
        Kill(_animateColorTween);
        Kill(_paddingTween);
        Kill(_animateShadowTween);
        Kill(_animateBezelTween);
        // A flat look scales the state root and an elevated one lowers the content: switched from
        // one kind to the other, the motion of the old kind would stay (a scaled-down elevated
        // face, a lowered flat content) since the new kind's animations never touch it.
        if (_animated && _animatedElevated != IsElevated(_options->appearance))
            SettlePressMotion();
        // Remembered so that the next reapplication is compared with this look and not with the
        // one last animated to.
        _animatedTo = Target();
        _animatedElevated = IsElevated(_options->appearance);
    }

    if (auto* row = parts->ContentRoot->gameObject()->GetComponent<Engine::HorizontalLayoutGroup>())
    {
        // The row gets no horizontal padding; GetWidth counts that into the button's width
        // instead.
        const int vertical = static_cast<int>(MossKitResources::GetContentVerticalPadding(size));
        row->padding = {0, 0, vertical, vertical};
        row->spacing = MossKitResources::GetContentSpacing(size);
    }

    // The background is stretched over its parent by its anchors, with only the top edge shifted.
    Engine::RectTransform* backgroundRect = background.rectTransform();
    backgroundRect->SetAnchorMin({0.0f, 0.0f});
    backgroundRect->SetAnchorMax({1.0f, 1.0f});
    backgroundRect->SetSizeDelta({0.0f, 0.0f});
    Utils::RectTransformExtensions::SetRectTransformTopRightLeftBottom(*backgroundRect, -TopEdgeOffset(), 0.0f, 0.0f,
                                                                       0.0f);
    background.SetOptions(_properties.BackgroundStylizedPanelOptions);
    if (_properties.ButtonState == ButtonState::Disabled)
    {
        const auto& disabled = _properties.ButtonColorConfiguration.Disabled;
        parts->SetContentGlobalAlpha(disabled.ContentAlpha);
        parts->SetRootStateGlobalAlpha(disabled.RootStateAlpha);
    }
    else
    {
        // The components may come from a disabled state that faded them, so full alpha has to be
        // set again or the button would stay faint.
        parts->SetContentGlobalAlpha(1.0f);
        parts->SetRootStateGlobalAlpha(1.0f);
    }

    // The width of a full progress bar. The mask gets the stored fraction of it: 200 wide at 0.25
    // gives 50.
    _progressMaskRectTransformMaxWidth = parts->StateRoot->rect().width;
    const Engine::Rect backgroundArea = backgroundRect->rect();
    if (parts->ProgressMaskRectTransform != nullptr)
    {
        parts->ProgressMaskRectTransform->SetSizeDelta(
            {_progressMaskRectTransformMaxWidth * _progressMaskRectTransformValuePercent, backgroundArea.height});
        if (parts->BackgroundProgressStylizedPanel != nullptr)
        {
            parts->BackgroundProgressStylizedPanel->SetOptions(MossKitResources::GetBackgroundStylizedPanelOptions(
                _options->appearance, _options->style, _properties.ButtonState, _options->size, true,
                _options->shadow));
            // The progress panel keeps the full background size while only the mask around it
            // narrows, so the bar is cut off rather than squeezed.
            parts->BackgroundProgressStylizedPanel->rectTransform()->SetSizeDelta(
                {backgroundArea.width, backgroundArea.height});
        }
        parts->ProgressMaskRectTransform->gameObject()->SetActive(_options->showProgress);
    }

    if (parts->Text != nullptr)
    {
        Engine::GameObject* label = parts->Text->gameObject();
        if (!_options->HasText())
        {
            label->SetActive(false);
            parts->Text->SetText("");
        }
        else
        {
            label->SetActive(true);
            parts->Text->SetText(_options->text);
            parts->Text->color = _properties.Text();
            parts->Text->fontWeight = 700;
            if (parts->TextStyle != nullptr)
            {
                parts->TextStyle->SetTextStyle(MossKitResources::GetTextStyleButtonFromSize(size));
                // Caps auto-sizing at the style's font size, so a label can shrink to fit but not
                // grow. It has to follow SetTextStyle, which sets the size read here.
                parts->Text->fontSizeMax = parts->Text->fontSize;
            }
            // Comes after the style, because the label's own width is measured with the font the
            // style has set.
            RefreshTextSizeAndPosition(0.0f);
        }
    }

    if (parts->Icon != nullptr)
    {
        const MossKitResources::SpriteData* icon = _options->GetIcon(*_resources);
        if (icon == nullptr)
            parts->Icon->gameObject()->SetActive(false);
        else
        {
            parts->Icon->gameObject()->SetActive(true);
            parts->Icon->SetSpriteData(icon);
            // The override colour counts only when colouring is on. Otherwise white is used, a
            // neutral tint that leaves the sprite's own colours.
            if (_options->colorizeIcon)
                parts->Icon->SetColor(_options->useOverwriteIconColor ? _options->overwriteIconColor
                                                                      : _properties.Text());
            else
                parts->Icon->SetColor(Engine::Color::white());
            RefreshIconSizeAndPosition();
        }
    }

    // The spinner's sprite, size and colour are set here. SetSpinner later changes only its
    // rotation and visibility.
    if (_properties.ButtonState == ButtonState::Disabled && parts->Spinner != nullptr)
    {
        // Hidden by default; the check at the end of this block shows it again when a wait is
        // still going on.
        parts->Spinner->gameObject()->SetActive(false);
        if (const MossKitResources::SpriteData* spinner = _options->GetSpinner(*_resources))
        {
            parts->Spinner->sprite = spinner->Sprite;
            parts->Spinner->rectTransform()->SetLocalRotation(Engine::Quaternion::Euler({0.0f, 0.0f, spinner->Rotation}));
            const Engine::Vector2 fit =
                spinner->FitSpriteDataInHeight(MossKitResources::GetIconButtonHeight(size));
            parts->Spinner->rectTransform()->SetSizeDelta(fit);
            parts->Spinner->color = _properties.Text();
        }
        // A wait shown before this activation (one started by a handler while the button was
        // being disabled) keeps its spinner in place of the icon and the label.
        if (_showSpinner)
            SetSpinner(true);
    }

    if (_options->iconOnLeft && parts->Icon != nullptr)
        parts->Icon->transform()->SetAsFirstSibling();
    else if (parts->Icon != nullptr && parts->Text != nullptr)
    {
        // Options without the icon on the left put it back after the label, where the object tree
        // has it: an icon moved first by earlier options would stay there.
        Engine::Transform* icon = parts->Icon->transform();
        const int label = parts->Text->transform()->GetSiblingIndex();
        // With the icon at index 0 and the label at 1, moving the icon to 1 lets the label slide
        // down to 0, which puts the icon right after it.
        if (icon->GetSiblingIndex() < label)
            icon->SetSiblingIndex(label);
    }

    // The panel already has its final options at this point. Animate runs last and takes it back
    // to `before`, then moves it forward again over time.
    if (previous != this)
        Animate(before, previous);
    else if (IsElevated(_options->appearance))
    {
        // The pressed face keeps its lowered shadow, as the animation into it left it.
        const Engine::Vector4 shadow = ShadowTarget(_properties.BackgroundStylizedPanelOptions.ShadowSize);
        background.SetShadowSize(shadow.x, shadow.y, shadow.z, shadow.w);
    }
}

// Gathers the values the face's tweens end on. Activate compares two of these to tell whether
// running tweens still head for the right look.
ButtonStateController::FaceTarget ButtonStateController::Target() const
{
    const Effects::StylizedPanelOptions& to = _properties.BackgroundStylizedPanelOptions;
    return {to.PrimaryColor, to.Padding, ShadowTarget(to.ShadowSize), TopEdgeOffset()};
}

// Pressing can only reduce a shadow: one larger than the pressed size is replaced by the pressed
// size with no offset, while a smaller one, or none, is kept as it is.
Engine::Vector4 ButtonStateController::ShadowTarget(const Engine::Vector4& shadow) const
{
    using Motion = Foundation::Motion::ElevatedButtonAnimation;
    if (_properties.ButtonState == ButtonState::Pressed && shadow.w > Motion::PressedShadowSize)
        return {0.0f, 0.0f, 0.0f, Motion::PressedShadowSize};
    return shadow;
}

// Elevated looks get four tweens and return early; flat looks get a scale tween and, when the
// colour differs, a colour tween.
void ButtonStateController::Animate(const Effects::StylizedPanelOptions& from, ButtonStateController* previous)
{
    // One face, one animation: the state left behind stops animating it, or its tweens would run
    // on and leave its look (a tap released before its colour tween ran a step kept the pressed
    // colour, since the colours seen then are equal and the enabled state starts no tween).
    if (previous != nullptr && previous != this)
        previous->Destroy();
    ComponentManager* parts = _componentManager;
    // The tweens below capture plain pointers to this panel and to the rect transforms, so Destroy
    // has to stop them before those components go away.
    Effects::StylizedPanel* panel = parts->BackgroundStylizedPanel;
    const Effects::StylizedPanelOptions& to = _properties.BackgroundStylizedPanelOptions;
    const ButtonState state = _properties.ButtonState;
    // Recorded so that a later Activate on this same controller can tell what the tweens are
    // heading for and which kind of motion they use.
    _animatedTo = Target();
    _animated = true;
    _animatedElevated = IsElevated(_options->appearance);
    if (IsElevated(_options->appearance))
    {
        using Motion = Foundation::Motion::ElevatedButtonAnimation;
        Engine::RectTransform* backgroundRect = panel->rectTransform();
        // The start is the previous state's resting offset, not the point its own tween had
        // reached. With a bezel of 4 and a scale of 1, enabled to pressed runs from 6 to 2.
        // Without a previous state both ends are equal and the edge stays still.
        const float fromTop = previous ? previous->TopEdgeOffset() : TopEdgeOffset();
        const float toTop = TopEdgeOffset();
        Kill(_animateBezelTween);
        Utils::RectTransformExtensions::SetRectTransformTopRightLeftBottom(*backgroundRect, -fromTop, 0.0f, 0.0f,
                                                                           0.0f);
        _animateBezelTween = Run(
            Motion::Duration,
            [backgroundRect, fromTop, toTop](float t)
            {
                const float top = fromTop + (toTop - fromTop) * t;
                Utils::RectTransformExtensions::SetRectTransformTopRightLeftBottom(*backgroundRect, -top, 0.0f, 0.0f,
                                                                                   0.0f);
            },
            true);

        Kill(_paddingTween);
        // Puts back the old padding, which SetOptions in Activate has already replaced, so the
        // first frame does not show the end value.
        panel->SetPadding(from.Padding.x, from.Padding.y, from.Padding.z, from.Padding.w);
        _paddingTween = RunVector(from.Padding, to.Padding, Motion::Duration,
                                  [panel](const Engine::Vector4& p) { panel->SetPadding(p.x, p.y, p.z, p.w); });

        Kill(_contentTween);
        Engine::RectTransform* content = parts->ContentRoot;
        const Engine::Vector2 contentFrom = content->offsetMin();
        // The content moves by the change in padding, relative to where it is now. Padding going
        // from 8 to 4 lowers it from 0 to -4, and going back from 4 to 8 raises it from -4 to 0.
        const Engine::Vector2 contentTo{contentFrom.x, contentFrom.y - (from.Padding.w - to.Padding.w)};
        _contentTween = Run(
            Motion::Duration,
            [content, contentFrom, contentTo](float t)
            { content->SetOffsetMin({contentFrom.x, contentFrom.y + (contentTo.y - contentFrom.y) * t}); },
            true);

        Kill(_animateShadowTween);
        const Engine::Vector4 shadowTo = ShadowTarget(to.ShadowSize);
        _animateShadowTween = RunVector(from.ShadowSize, shadowTo, Motion::Duration,
                                        [panel](const Engine::Vector4& v) { panel->SetShadowSize(v.x, v.y, v.z, v.w); });
        // An elevated face takes its new colour at once, through SetOptions in Activate, so it
        // needs no colour tween.
        return;
    }

    Engine::RectTransform* stateRoot = parts->StateRoot;
    const Engine::Rect area = stateRoot->rect();
    // A button whose sides differ by less than 0.01 moves as an icon button: 40 by 40.005 counts
    // as square, 40 by 41 does not.
    const bool square = std::fabs(area.height - area.width) < 0.01f;
    float scaleTo = 1.0f;
    float duration = Foundation::Motion::FlatButtonAnimation::Duration;
    if (square)
        duration = Foundation::Motion::IconButtonAnimation::Duration;
    if (state == ButtonState::Pressed)
        scaleTo = square ? Foundation::Motion::IconButtonAnimation::PressedScale
                         : Foundation::Motion::FlatButtonAnimation::PressedScale;
    Kill(_scaleTween);
    // Starts from the present scale, so a press released halfway grows back from there without a
    // jump. The x axis stands for all three, as they are set together.
    const float scaleFrom = stateRoot->localScale().x;
    // Unlike the other tweens here, this one does not announce its steps to the broadcaster.
    _scaleTween = Run(
        duration,
        [stateRoot, scaleFrom, scaleTo](float t)
        {
            const float s = scaleFrom + (scaleTo - scaleFrom) * t;
            stateRoot->SetLocalScale({s, s, s});
        },
        false);

    // With equal colours there is nothing to fade, and the panel already holds the final colour.
    if (to.PrimaryColor == from.PrimaryColor)
        return;
    Kill(_animateColorTween);
    panel->SetPrimaryColor(from.PrimaryColor);
    const Engine::Color colorFrom = from.PrimaryColor;
    const Engine::Color colorTo = to.PrimaryColor;
    _animateColorTween = Run(
        duration,
        [panel, colorFrom, colorTo](float t)
        {
            panel->SetPrimaryColor({colorFrom.r + (colorTo.r - colorFrom.r) * t,
                                    colorFrom.g + (colorTo.g - colorFrom.g) * t,
                                    colorFrom.b + (colorTo.b - colorFrom.b) * t,
                                    colorFrom.a + (colorTo.a - colorFrom.a) * t});
        },
        true);
}

// Puts the content and scale straight into the resting place of the new kind of look. Activate
// calls it once the properties have been computed from the new options, which the calculation
// below relies on.
void ButtonStateController::SettlePressMotion()
{
    ComponentManager* parts = _componentManager;
    Kill(_scaleTween);
    Kill(_contentTween);
    float lowered = 0.0f;
    if (IsElevated(_options->appearance))
    {
        // The content sits as far below its rest as this face's padding is below the enabled one's.
        const Effects::StylizedPanelOptions enabled = MossKitResources::GetBackgroundStylizedPanelOptions(
            _options->appearance, _options->style, ButtonState::Enabled, _options->size, false,
            _options->shadow);
        // With an enabled padding of 8 and a pressed one of 4 the content sits 4 lower, at -4. In
        // the enabled state the difference is 0.
        lowered = enabled.Padding.w - _properties.BackgroundStylizedPanelOptions.Padding.w;
        parts->StateRoot->SetLocalScale({1.0f, 1.0f, 1.0f});
    }
    // A flat look keeps the scale it has (an elevated one never scales) and shrinks at its next press.
    Engine::RectTransform* content = parts->ContentRoot;
    // Only the vertical offsets are reset, with 0 as the resting position; the horizontal ones
    // keep their values.
    content->SetOffsetMin({content->offsetMin().x, -lowered});
    content->SetOffsetMax({content->offsetMax().x, 0.0f});
}

Engine::Vector2 ButtonStateController::GetTextSize() const
{
    if (_componentManager == nullptr || _componentManager->Text == nullptr || _options == nullptr ||
        !_options->HasText())
        return {0.0f, 0.0f};
    // The label's own width at its style's size: auto-sizing only shrinks a label narrowed below it,
    // so measuring at the fitted size would feed the last width back into the next one.
    Engine::Text& text = *_componentManager->Text;
    const bool autoSizing = text.enableAutoSizing;
    // Switched off on the live label just for the measurement and restored below, so the two
    // assignments have to stay paired.
    text.enableAutoSizing = false;
    // Measures the text from the options, not the one on display, so the result is right even
    // before Activate has set the label.
    const Engine::Vector2 size = text.GetPreferredValues(_options->text);
    text.enableAutoSizing = autoSizing;
    return size;
}

Engine::Vector2 ButtonStateController::GetIconSize() const
{
    const MossKitResources::SpriteData* icon = _options ? _options->GetIcon(*_resources) : nullptr;
    // A missing icon gives 1 by 1 and not 0, so callers that add up widths have to check for an
    // icon first, as GetWidth does.
    if (icon == nullptr)
        return {1.0f, 1.0f};
    const float height = _options->overrideIconHeight >= 1
                             ? static_cast<float>(_options->overrideIconHeight)
                             : MossKitResources::GetIconButtonHeight(_options->GetSize());
    return icon->FitSpriteDataInHeight(height);
}

// Returns the button's natural width and hands back the label's width through `textWidth`. A
// preferred width narrows only the label, not the returned value.
float ButtonStateController::GetWidth(float preferredWidth, float& textWidth) const
{
    textWidth = 0.0f;
    if (_options == nullptr)
        return 0.0f;
    const auto size = _options->GetSize();
    const bool hasIcon = _options->GetIcon(*_resources) != nullptr;
    const float a = GetTextSize().x;
    const float b = hasIcon ? GetIconSize().x : 0.0f;
    const float padding = MossKitResources::GetContentHorizontalPadding(size);
    const float spacing = MossKitResources::GetContentSpacing(size);
    // A button without a label gets side padding only when the options ask for it.
    float c = (a > 0.0f || _options->hasPadding) ? 2.0f * padding : 0.0f;
    if (a > 0.0f)
    {
        c += a;
        if (b > 0.0f)
            c += spacing;
    }
    // With a padding of 16, a spacing of 8, a label of 60 and an icon of 20, `c` is 32 + 60 + 8 =
    // 100 and the total is 120.
    float d = b > 0.0f ? b + c : c;
    // The button is at least as wide as its nominal size, which keeps a lone small icon from
    // making a narrow button.
    d = std::max(d, static_cast<float>(MossKitResources::GetButtonSize(size)));
    textWidth = a;
    if (preferredWidth > 0.0f && a > 0.0f && d > preferredWidth)
    {
        // Continuing that example, a preferred width of 100 leaves 100 - 36 - 32 = 32 for the
        // label. A preferred width of 50 leaves -18, which is handed back as it is, while exactly
        // 0 becomes -1.
        const float room = preferredWidth - (hasIcon ? b + 2.0f * spacing : 0.0f) - 2.0f * padding;
        // No room at all is handed back below 0: a width of 0 would read as the label's own width.
        textWidth = room > 0.0f ? std::min(a, room) : std::min(room, -1.0f);
    }
    return d;
}

void ButtonStateController::RefreshTextSizeAndPosition(float textWidth)
{
    if (_componentManager == nullptr || _componentManager->Text == nullptr || _options == nullptr)
        return;
    // 0 asks for the label's own width; one below 0 (a fixed-width button narrower than its
    // paddings and icon) leaves the label no room, rather than its full width over the button.
    const float width = textWidth > 0.0f ? textWidth : textWidth < 0.0f ? 0.0f : GetTextSize().x;
    const auto style = MossKitResources::GetTextStyleButtonFromSize(_options->GetSize());
    // The height is the text style's size, whatever the width turned out to be.
    _componentManager->Text->rectTransform()->SetSizeDelta({width, static_cast<float>(style.Size)});
}

void ButtonStateController::RefreshIconSizeAndPosition()
{
    if (_componentManager == nullptr || _componentManager->Icon == nullptr || _options == nullptr ||
        _options->GetIcon(*_resources) == nullptr)
        return;
    const Engine::Vector2 size = GetIconSize();
    _componentManager->Icon->SetSize(size.x, size.y);
}

// Fits the progress parts to the background's present size. The stored fraction is applied to the
// new width, so at 0.5 a button growing from 200 to 300 takes its bar from 100 to 150.
void ButtonStateController::RefreshBackgroundSize()
{
    ComponentManager* parts = _componentManager;
    if (parts == nullptr || parts->BackgroundStylizedPanel == nullptr)
        return;
    const Engine::Rect area = parts->BackgroundStylizedPanel->rectTransform()->rect();
    _progressMaskRectTransformMaxWidth = area.width;
    if (parts->ProgressMaskRectTransform != nullptr)
        parts->ProgressMaskRectTransform->SetSizeDelta(
            {_progressMaskRectTransformMaxWidth * _progressMaskRectTransformValuePercent, area.height});
    if (parts->BackgroundProgressStylizedPanel != nullptr)
        parts->BackgroundProgressStylizedPanel->rectTransform()->SetSizeDelta({area.width, area.height});
}

void ButtonStateController::SetProgress(float fraction)
{
    // Brings the full width up to date first, since the mask is sized from it below.
    RefreshBackgroundSize();
    if (_componentManager == nullptr || _componentManager->ProgressMaskRectTransform == nullptr)
        return;
    // The fill stays within the button: a fraction past the ends (or no number at all, as 0 / 0
    // gives) would size the mask outside it, and every later resize would keep that width.
    _progressMaskRectTransformValuePercent = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
    Engine::RectTransform* mask = _componentManager->ProgressMaskRectTransform;
    mask->SetSizeDelta(
        {_progressMaskRectTransformMaxWidth * _progressMaskRectTransformValuePercent, mask->sizeDelta().y});
}

void ButtonStateController::SetSpinner(bool show)
{
    // Stored before the checks, so the wish is kept even when there is no spinner to show yet, and
    // Activate can act on it in the disabled state.
    _showSpinner = show;
    ComponentManager* parts = _componentManager;
    if (parts == nullptr || parts->Spinner == nullptr || _options == nullptr)
        return;
    if (const MossKitResources::SpriteData* spinner = _options->GetSpinner(*_resources))
    {
        parts->Spinner->rectTransform()->SetLocalRotation(Engine::Quaternion::Euler({0.0f, 0.0f, spinner->Rotation}));
        parts->Spinner->gameObject()->SetActive(show);
    }
    // The icon and label are switched only when the options provide them, so ending a wait does
    // not bring up an empty one.
    if (parts->Icon != nullptr && _options->GetIcon(*_resources) != nullptr)
        parts->Icon->gameObject()->SetActive(!show);
    if (parts->Text != nullptr && _options->HasText())
        parts->Text->gameObject()->SetActive(!show);
}

// Needs a call every frame to keep the spinner turning; it does nothing while no spinner is
// wanted.
void ButtonStateController::Update()
{
    if (!_showSpinner || _componentManager == nullptr || _componentManager->Spinner == nullptr ||
        _options == nullptr || _options->GetSpinner(*_resources) == nullptr)
        return;
    Engine::Transform* spinner = _componentManager->Spinner->transform();
    // Turns by 200 degrees per second whatever the frame rate: a frame of 0.02 seconds adds 4
    // degrees to the present rotation.
    spinner->SetLocalRotation(spinner->localRotation() *
                              Engine::Quaternion::Euler({0.0f, 0.0f, 200.0f * Engine::Time::deltaTime()}));
}

// Acts only for version 0 or lower, removing the direct child of the button root that is named
// after this controller's state.
void ButtonStateController::CleanUpVersion(int version, int /*currentVersion*/)
{
    if (version > 0 || _componentManager == nullptr || _componentManager->ButtonRoot == nullptr)
        return;
    const char* name = _properties.ButtonState == ButtonState::Pressed    ? "Pressed"
                       : _properties.ButtonState == ButtonState::Disabled ? "Disabled"
                                                                          : "Enabled";
    Engine::Transform* root = _componentManager->ButtonRoot;
    for (int i = 0; i < root->childCount(); ++i)
    {
        Engine::GameObject* child = root->GetChild(i)->gameObject();
        if (child->name == name)
        {
            Engine::Destroy(child);
            // Stops at the first match, so the loop does not go on over a child list that the
            // removal may have changed.
            return;
        }
    }
}

// Stops all tweens and leaves the components as they stand at that moment. Options and properties
// are kept, so the controller can be activated again later.
void ButtonStateController::Destroy()
{
    Kill(_animateColorTween);
    Kill(_animateShadowTween);
    Kill(_animateBezelTween);
    Kill(_contentTween);
    Kill(_paddingTween);
    Kill(_scaleTween);
}

}  // namespace Mosskit::Button
