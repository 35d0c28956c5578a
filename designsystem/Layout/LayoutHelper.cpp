/*
 * Turns the spacing step into a token value on Start, or on a later ApplySpacing call, and writes
 * it to the layout group.
 */
#include "designsystem/Layout/LayoutHelper.h"

#include <algorithm>

#include "designsystem/Display/DisplayUtility.h"
#include "engine/scene/GameObject.h"

namespace Mosskit::Layout
{

Engine::HorizontalOrVerticalLayoutGroup* LayoutHelper::LayoutGroup()
{
    if (!_layoutGroup)
        _layoutGroup = GetComponent<Engine::HorizontalOrVerticalLayoutGroup>();
    return _layoutGroup.Get();
}

void LayoutHelper::ApplySpacing()
{
    using Foundation::SpaceSize;
    int step = static_cast<int>(Spacing);
    // Works on a local copy, so repeated calls do not add up; Xl5 stays Xl5.
    if (AutoSizeWithBreakpoints && DisplayUtility::IsTablet())
        step = std::min(step + 1, static_cast<int>(SpaceSize::Xl5));
    if (auto* group = LayoutGroup())
        group->spacing = Foundation::Space::Between::Get(static_cast<SpaceSize>(step));
}

}  // namespace Mosskit::Layout
