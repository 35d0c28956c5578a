/*
 * Builds a progress bar from nested panels: a background holding the empty track, the fill inside
 * that track, and a knob beside the track under the background. Refresh creates missing parts,
 * restyles them from the options and ends by setting the height, which in turn applies the
 * progress. SetProgress only stores the value and repeats that last step, so progress changes do
 * not rebuild the styles. The fill and the knob are both placed from the track's current
 * rectangle.
 */
#include "designsystem/Widgets/ProgressBar.h"

#include <algorithm>
#include <cmath>

#include "designsystem/Widgets/WidgetTree.h"

namespace Mosskit
{

using Effects::StylizedPanel;
using Utils::RectTransformExtensions;

// A sprite set directly in the options wins over the knob looked up in the resources. The pointer
// refers into the options or the resources and is not owned by the caller.
const MossKitResources::SpriteData* ProgressBarOptions::GetKnob(const MossKitResources& resources) const
{
    if (overwriteIconSpriteData.HasSprite())
        return &overwriteIconSpriteData;
    return resources.GetKnob(knob);
}

void ProgressBar::Refresh()
{
    if (_root == nullptr)
        return;
    // The background and the empty track are made in one step, so a non-null background panel
    // means both exist. ApplyProgress relies on this.
    if (_backgroundStylizedPanel == nullptr)
    {
        Engine::GameObject* background = Widgets::Child(*_root, BackgroundName);
        Widgets::Stretch(*background->GetComponent<Engine::RectTransform>());
        _backgroundStylizedPanel = background->GetOrAddComponent<StylizedPanel>();
        Engine::GameObject* empty = Widgets::Child(*background->GetComponent<Engine::RectTransform>(), EmptyName);
        Widgets::Stretch(*empty->GetComponent<Engine::RectTransform>());
        _backgroundStylizedEmptyPanel = empty->GetOrAddComponent<StylizedPanel>();
    }
    if (_fillStylizedPanel == nullptr)
    {
        Engine::GameObject* fill =
            Widgets::Child(*_backgroundStylizedEmptyPanel->rectTransform(), FillName);
        _fillStylizedPanel = fill->GetOrAddComponent<StylizedPanel>();
    }
    RefreshBackground();
    RefreshFill();
    if (_knob == nullptr)
    {
        Engine::GameObject* knob = Utils::RectTransformExtensions::SearchOrCreateScenode(
            *_backgroundStylizedPanel->rectTransform(), KnobName);
        // A new object has no place in the tree yet, so a differing parent means it was just made.
        // It is attached and kept hidden until RefreshKnob decides whether it shows.
        const bool made = knob->parent() != _backgroundStylizedPanel->gameObject();
        if (made)
        {
            knob->SetParent(_backgroundStylizedPanel->gameObject(), false);
            knob->SetActive(false);
        }
        auto* rect = knob->GetComponent<Engine::RectTransform>();
        rect->SetAnchorMin({0.0f, 0.5f});
        rect->SetAnchorMax({0.0f, 0.5f});
        _knob = knob->GetOrAddComponent<Engine::Image>();
        _knob->preserveAspect = true;
    }
    // The knob must have its sprite and size before RefreshSize, because ApplyProgress reads that
    // size to place it.
    RefreshKnob();
    RefreshSize();
}

void ProgressBar::RefreshBackground()
{
    const bool onWhite = _options->onWhite;
    Engine::RectTransform* background = _backgroundStylizedPanel->rectTransform();
    Effects::StylizedPanelOptions style = MossKitResources::GetProgressBarBackgroundStyle(onWhite, false, false);
    // A corner radius equal to the height is at least what fully round ends need.
    style.Rounding = background->rect().height;
    _backgroundStylizedPanel->SetOptions(style);
    const Engine::Vector4 insets = MossKitResources::GetProgressBarBackgroundStylePadding(onWhite, false, false);
    RectTransformExtensions::SetRectTransformTopRightLeftBottom(*background, insets.x, insets.y, insets.z, insets.w);

    Engine::RectTransform* empty = _backgroundStylizedEmptyPanel->rectTransform();
    // The track sits 4 units inside the background on every side, but on white only 2 at top and
    // bottom and none at the sides.
    const float vertical = onWhite ? 2.0f : 4.0f;
    const float horizontal = onWhite ? 0.0f : 4.0f;
    RectTransformExtensions::SetRectTransformTopRightLeftBottom(*empty, vertical, horizontal, horizontal, vertical);
    Effects::StylizedPanelOptions emptyStyle = MossKitResources::GetProgressBarBackgroundStyle(onWhite, false, true);
    emptyStyle.Rounding = empty->rect().height;
    _backgroundStylizedEmptyPanel->SetOptions(emptyStyle);
}

void ProgressBar::RefreshFill()
{
    const bool onWhite = _options->onWhite;
    Engine::RectTransform* fill = _fillStylizedPanel->rectTransform();
    fill->SetAnchorMin({0.0f, 0.0f});
    fill->SetAnchorMax({1.0f, 1.0f});
    Effects::StylizedPanelOptions style = MossKitResources::GetProgressBarBackgroundStyle(onWhite, true, false);
    style.Rounding = fill->rect().height;
    _fillStylizedPanel->SetOptions(style);
    const float vertical = onWhite ? 2.0f : 4.0f;
    const float horizontal = onWhite ? 0.0f : 4.0f;
    RectTransformExtensions::SetRectTransformTopRightLeftBottom(*fill, vertical, horizontal, horizontal, vertical);
}

void ProgressBar::RefreshKnob()
{
    if (!_options->HasKnob())
    {
        _knob->gameObject()->SetActive(false);
        return;
    }
    _knob->gameObject()->SetActive(true);
    const MossKitResources::SpriteData* data = _options->GetKnob(*GetResources());
    // Without sprite data the knob stays active but gets no sprite and a zero size.
    _knob->sprite = data != nullptr ? data->Sprite : nullptr;
    const float rotation = data != nullptr ? data->Rotation : 0.0f;
    _knob->transform()->SetLocalEulerAngles({0.0f, 0.0f, rotation});
    _knob->color = Engine::Color::white();
    const Engine::Vector2 size = data != nullptr ? data->FitSpriteDataInWidth(data->DefaultWidth) : Engine::Vector2{};
    _knob->rectTransform()->SetSizeDelta(size);
    // Only a starting point: ApplyProgress moves the knob to its place at the end of the same
    // Refresh.
    _knob->transform()->SetLocalPosition({0.0f, 0.0f, 0.0f});
}

void ProgressBar::RefreshSize()
{
    // Setting the height can report a dimension change. While this flag is set the base class
    // ignores it; otherwise the bar's own resize would schedule another rebuild in Update.
    _rectTransformDimesionsMutex = true;
    _root->SetSizeWithCurrentAnchors(Engine::RectTransform::Axis::Vertical,
                                     MossKitResources::GetProgressBarHeight(_options->onWhite));
    _rectTransformDimesionsMutex = false;
    ApplyProgress();
}

// May be called before the parts exist: the value is kept, and the first Refresh applies it.
void ProgressBar::SetProgress(float progress)
{
    _progress = progress;
    ApplyProgress();
}

void ProgressBar::ApplyProgress()
{
    if (_backgroundStylizedPanel == nullptr)
        return;
    const Engine::Rect track = _backgroundStylizedEmptyPanel->rectTransform()->rect();
    const float w = track.width;
    const float h = track.height;
    _maxWidth = w;
    // A progress that is no number (nothing out of nothing) shows an empty fill: a NaN inset would
    // stay in the fill's rectangle, whatever progress came later.
    const float progress = std::isnan(_progress) ? 0.0f : _progress;
    // `right` is the empty length at the end of the track. With a track of 200 by 20, progress
    // 0.25 gives 150 and so a fill 50 wide.
    float right = w * (1.0f - progress);
    // The cap at w - h keeps the fill at least as wide as it is high: at progress 0, 200 becomes
    // 180 and the fill is 20 wide. Progress above 1 gives a negative inset, raised to 0. The lower
    // bound is applied last, so a track narrower than its height is simply filled.
    right = std::max(std::min(right, w - h), 0.0f);
    RectTransformExtensions::SetRectTransformTopRightLeftBottom(*_fillStylizedPanel->rectTransform(), 0.0f, right, 0.0f,
                                                                0.0f);
    // The pale colour and the padding of 4 are used on white only while more than 4 units of track
    // remain empty.
    if (right > 4.0f && _options->onWhite)
    {
        _fillStylizedPanel->SetSecondaryColor({0.99f, 1.0f, 1.0f, 1.0f});
        _fillStylizedPanel->SetPadding(0.0f, 4.0f, 0.0f, 0.0f);
    }
    else
    {
        // Its own lower colour again: the rectangle shades from the secondary colour at the bottom,
        // and a fill that reached the end with the pale one would look other than one shown full.
        _fillStylizedPanel->SetSecondaryColor(
            MossKitResources::GetProgressBarBackgroundStyle(_options->onWhite, true, false).SecondaryColor);
        _fillStylizedPanel->SetPadding(0.0f, 0.0f, 0.0f, 0.0f);
    }
    if (_knob != nullptr && _options->HasKnob())
    {
        const Engine::Vector2 knobSize = _knob->rectTransform()->rect().size();
        // A bar narrower than its track's insets has a track of negative width: the knob stays
        // in the middle (the range would run backwards).
        const float half = std::max(w, 0.0f) / 2.0f;
        // The fill's end lies at w / 2 - right from the track's middle, and the knob goes half a
        // track height beyond it. For 200 by 20 at progress 0.25 that is 10 + 100 - 150 = -40; at
        // progress 1 the sum of 110 is clamped to 100.
        const float x = std::clamp(h / 2.0f + w / 2.0f - right, -half, half);
        // The knob is raised by half of what its width exceeds its height: 30 by 20 gives 5, a
        // square one 0.
        _knob->transform()->SetLocalPosition({x, (knobSize.x - knobSize.y) / 2.0f, 0.0f});
    }
}

}  // namespace Mosskit
