/*
 * Builds three icon-only button looks that differ only in their icon, and hands each out as one
 * shared options object.
 */
#include "designsystem/UIElements/ButtonVariants.h"

namespace ZORVPlatform::UIElements
{

namespace
{

// Text stays empty and padding is off, so only the icon distinguishes the results. Every call
// allocates a new object; sharing comes from the statics in the callers.
std::shared_ptr<Mosskit::Button::ButtonOptions> IconButton(Mosskit::Foundation::Types::Icon icon)
{
    using namespace Mosskit::Foundation::Types;
    auto options = std::make_shared<Mosskit::Button::ButtonOptions>();
    options->appearance = Appearance::Filled;
    options->style = ColorStyle::TonalOnDark;
    options->text = "";
    options->icon = icon;
    options->size = Size::Medium;
    options->colorizeIcon = true;
    options->iconOnLeft = true;
    options->hasPadding = false;
    options->fitMinWidth = true;
    options->autoSizeWithBreakpoints = true;
    options->refreshOnResize = true;
    options->showProgress = false;
    return options;
}

}  // namespace

const std::shared_ptr<Mosskit::Button::ButtonOptions>& ButtonVariants::CloseButton()
{
    // Built on the first call and kept from then on, so a change made through the returned pointer
    // shows in every later call.
    static const auto options = IconButton(Mosskit::Foundation::Types::Icon::Close);
    return options;
}

const std::shared_ptr<Mosskit::Button::ButtonOptions>& ButtonVariants::BackButton()
{
    static const auto options = IconButton(Mosskit::Foundation::Types::Icon::ArrowLeft);
    return options;
}

const std::shared_ptr<Mosskit::Button::ButtonOptions>& ButtonVariants::SettingsButton()
{
    static const auto options = IconButton(Mosskit::Foundation::Types::Icon::Gear);
    return options;
}

}  // namespace ZORVPlatform::UIElements
