#pragma once
// A bag badge: a label on a badge image whose shape follows the label's length.

#include <memory>
#include <string>

#include "engine/math/Vector2.h"
#include "engine/scene/Component.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"

namespace Mosskit
{

class BagBadge : public Engine::Component
{
public:
    /// The badge image and where the label sits on it.
    struct BagDisplay
    {
        std::shared_ptr<Engine::Sprite> Icon;
        Engine::Vector2 AnchorMin{0.0f, 0.0f};
        Engine::Vector2 AnchorMax{1.0f, 1.0f};
    };

    BagBadge() = default;
    BagBadge(const BagBadge& other);
    std::string GetTypeName() const override { return "BagBadge"; }

    /// The label element, the badge image and the displays for one or two characters, three,
    /// and every other length.
    void Configure(Engine::Text* label, Engine::Image* icon, BagDisplay single, BagDisplay multi, BagDisplay wide);
    /// Chooses the display by the label's length in characters and shows the label on it;
    /// nothing without a label element.
    void PrintLabel(const std::string& label);
    void SetIgnoreLayout(bool ignore);
    /// The display a label of this text takes.
    const BagDisplay& DisplayFor(const std::string& label) const;

protected:
    void Start() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    Engine::Text* _label = nullptr;
    Engine::Image* _icon = nullptr;
    BagDisplay _singleBagDisplay;
    BagDisplay _multiBagDisplay;
    BagDisplay _multiBagWideDisplay;
    Engine::LayoutElement* _layoutElement = nullptr;
};

}  // namespace Mosskit
