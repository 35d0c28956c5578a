#pragma once
// The agent framework's part of the start-up registration (see `Tavro::RegisterAreas`).

namespace ZORVPlatform
{

/// Registers what the agent framework holds: its types with the engine's type registry (the
/// framework's interfaces, base classes, create requests, debug requests, event arguments and
/// components, and the plain value types generic names use), the template agent's view template,
/// and the A/B framework an agent factory uses when it is given none. The first call registers;
/// later calls do nothing. The host calls it at start-up after the lower areas' functions; a test
/// executable calls it from its set-up (`testing/AreaRegistration.h`).
void RegisterAgentsFramework();

}  // namespace ZORVPlatform
