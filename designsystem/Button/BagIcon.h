#pragma once
// A label holder: one text element whose text callers set.

#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit::Button
{

class BagIcon : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "BagIcon"; }
    /// The text element on its object (added when missing) shows `text`.
    void SetText(const std::string& text) { gameObject()->GetOrAddComponent<Engine::Text>()->SetText(text); }
};

}  // namespace Mosskit::Button
