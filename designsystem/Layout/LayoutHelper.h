#pragma once

#include <string>

#include "designsystem/Foundation/Tokens.h"
#include "engine/scene/Component.h"
#include "engine/scene/ui/Layout.h"

namespace Mosskit::Layout
{

/// Sets the spacing of the layout group on its object from a spacing step, one step larger on
/// tablets (at most Xl5).
class LayoutHelper : public Engine::Component
{
public:
    LayoutHelper() = default;
    /// A copy keeps the settings and looks up the group of its own object.
    LayoutHelper(const LayoutHelper& other)
        : Component(other), Spacing(other.Spacing), AutoSizeWithBreakpoints(other.AutoSizeWithBreakpoints)
    {
    }
    std::string GetTypeName() const override { return "LayoutHelper"; }
    Foundation::SpaceSize Spacing = Foundation::Space::Between::Default;
    bool AutoSizeWithBreakpoints = true;

    /// The horizontal or vertical group on the same object (looked up on first use).
    Engine::HorizontalOrVerticalLayoutGroup* LayoutGroup();
    void ApplySpacing();

protected:
    void Start() override { ApplySpacing(); }

private:
    /// A weak handle: a group destroyed under the helper is looked up again.
    Engine::Ref<Engine::HorizontalOrVerticalLayoutGroup> _layoutGroup;
};

}  // namespace Mosskit::Layout
