#pragma once
// The feature agents' part of the start-up registration (see `Tavro::RegisterAreas`).

namespace ZORVPlatform
{

/// Registers the feature agents' types, view templates and agent-factory rows. The first call
/// registers; later calls do nothing.
void RegisterPlatformAgents();

}  // namespace ZORVPlatform
