#pragma once
// The design system's part of the start-up registration (see `Tavro::RegisterAreas`).

namespace Mosskit
{

/// Registers the design system's components with the engine's type registry. The first call
/// registers; later calls do nothing.
void RegisterDesignSystem();

}  // namespace Mosskit
