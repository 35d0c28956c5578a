#pragma once
// The feature agents' part of the start-up registration (see `Tavro::RegisterAreas`).

namespace ZORVPlatform
{

/// Registers what the feature agents hold: their types with the engine's type registry, their view
/// templates and their rows in the platform's agent table. The first call registers; later calls
/// do nothing.
void RegisterPlatformAgents();

}  // namespace ZORVPlatform
