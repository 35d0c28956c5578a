#pragma once
// A button's settings: look (appearance, size, colour style), content (label, icon, spinner) and
// the timings of repeats and of the hold event. Buttons keep their options as a shared object, so
// a shared variant handed to a button is the object that button works on.

#include <memory>
#include <string>

#include "designsystem/Foundation/Tokens.h"
#include "designsystem/Resources/MossKitResources.h"
#include "engine/scene/graphics/Color.h"

namespace Mosskit::Button
{

class ButtonOptions
{
public:
    Foundation::Types::Appearance appearance = Foundation::Types::Appearance::Elevated;
    Foundation::Types::Size size = Foundation::Types::Size::Medium;
    Foundation::Types::ColorStyle style = Foundation::Types::ColorStyle::Primary;
    std::string text;
    /// Below 1: the size's icon height.
    int overrideIconHeight = 0;
    Foundation::Types::Icon icon = Foundation::Types::Icon::None;
    Foundation::Types::Spinner spinner = Foundation::Types::Spinner::Default;
    bool shadow = false;
    bool colorizeIcon = true;
    bool iconOnLeft = false;
    bool hasPadding = true;
    bool fitMinWidth = true;
    bool autoSizeWithBreakpoints = false;
    bool refreshOnResize = true;
    bool showProgress = false;
    std::shared_ptr<MossKitResources::SpriteData> overwriteIconSpriteData;
    bool useOverwriteIconColor = false;
    Engine::Color overwriteIconColor = Engine::Color::white();
    std::shared_ptr<MossKitResources::SpriteData> overwriteSpinnerSpriteData;
    float repeatInterval = 0.3f;
    float repeatIntervalMin = 0.05f;
    float repeatIntervalAcceleration = 0.05f;
    float repeatStartTime = 0.75f;
    float holdTime = 0.8f;

    ButtonOptions() = default;
    ButtonOptions(const ButtonOptions&) = default;
    ButtonOptions& operator=(const ButtonOptions&) = default;

    /// `size`, one step larger on tablets when `autoSizeWithBreakpoints` is set (never beyond
    /// XtraLarge).
    Foundation::Types::Size GetSize() const;
    /// The override when it has a sprite, else the resources' icon (none for None).
    const MossKitResources::SpriteData* GetIcon(const MossKitResources& resources) const;
    const MossKitResources::SpriteData* GetSpinner(const MossKitResources& resources) const;
    bool HasText() const { return !text.empty(); }
};

}  // namespace Mosskit::Button
