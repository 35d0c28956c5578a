#pragma once

namespace ZORVPlatform
{

/// The top bar's creation options: with `UseNaturalScale` the bar's template comes from the
/// natural-scale set of view templates.
struct CreateTopPanelOptions
{
    bool UseNaturalScale = false;
};

}  // namespace ZORVPlatform
