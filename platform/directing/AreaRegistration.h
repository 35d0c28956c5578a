#pragma once
// The directing area's part of the start-up registration (see `Tavro::RegisterAreas`).

namespace ZORVPlatform
{

/// Registers the directing area's types with the engine's type registry (the step cameras and the
/// scene rendering services' components and data assets). The first call registers; later calls do
/// nothing.
void RegisterDirecting();

}  // namespace ZORVPlatform
