#pragma once
// A progress bar of three stylized panels (track, empty track, fill) and an optional knob.

#include <memory>
#include <string>

#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/Resources/MossKitResources.h"
#include "designsystem/Widgets/OptionsWidget.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit
{

class ProgressBarOptions
{
public:
    /// The thin variant for white surfaces.
    bool onWhite = false;
    Foundation::Types::Knob knob = Foundation::Types::Knob::Sparkle;
    MossKitResources::SpriteData overwriteIconSpriteData;

    /// `onWhite` and `knob` only.
    ProgressBarOptions Copy() const
    {
        ProgressBarOptions copy;
        copy.onWhite = onWhite;
        copy.knob = knob;
        return copy;
    }
    /// The override has a sprite, or `knob` is not None.
    bool HasKnob() const { return overwriteIconSpriteData.HasSprite() || knob != Foundation::Types::Knob::None; }
    /// The override when it has a sprite, else the resources' knob.
    const MossKitResources::SpriteData* GetKnob(const MossKitResources& resources) const;
};

class ProgressBar : public Widgets::OptionsWidget<ProgressBarOptions>
{
public:
    ProgressBar() = default;
    /// A copy keeps the progress.
    ProgressBar(const ProgressBar& other) : OptionsWidget(other), _progress(other._progress) {}
    std::string GetTypeName() const override { return "ProgressBar"; }

    static constexpr const char* BackgroundName = "Background";
    static constexpr const char* EmptyName = "Empty";
    static constexpr const char* FillName = "Fill";
    static constexpr const char* KnobName = "Knob";

    /// Values outside 0..1 are not refused: the fill is never shorter than the track is high and
    /// never longer than the track. A NaN is kept but shows an empty fill.
    virtual void SetProgress(float progress);
    float GetProgress() const { return _progress; }

    Effects::StylizedPanel* background() const { return _backgroundStylizedPanel; }
    Effects::StylizedPanel* empty() const { return _backgroundStylizedEmptyPanel; }
    Effects::StylizedPanel* fill() const { return _fillStylizedPanel; }
    Engine::Image* knob() const { return _knob; }
    /// The empty track's width at the last progress step.
    float maxWidth() const { return _maxWidth; }

protected:
    /// Panels, knob and size from the options, then the stored progress.
    void Refresh() override;

private:
    void RefreshBackground();
    void RefreshFill();
    void RefreshKnob();
    void RefreshSize();
    void ApplyProgress();

    float _progress = 0.4f;
    Effects::StylizedPanel* _backgroundStylizedPanel = nullptr;
    Effects::StylizedPanel* _backgroundStylizedEmptyPanel = nullptr;
    Effects::StylizedPanel* _fillStylizedPanel = nullptr;
    Engine::Image* _knob = nullptr;
    float _maxWidth = 0.0f;
};

}  // namespace Mosskit
