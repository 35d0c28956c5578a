#pragma once
// The shared options of the top panels' close, back and settings buttons. Each is one object for
// the process: a button given a variant directly works on that object.

#include <memory>

#include "designsystem/Button/ButtonOptions.h"

namespace ZORVPlatform::UIElements
{

class ButtonVariants
{
public:
    static const std::shared_ptr<Mosskit::Button::ButtonOptions>& CloseButton();
    static const std::shared_ptr<Mosskit::Button::ButtonOptions>& BackButton();
    static const std::shared_ptr<Mosskit::Button::ButtonOptions>& SettingsButton();
};

}  // namespace ZORVPlatform::UIElements
