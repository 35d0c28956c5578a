#pragma once
// The model SDK's part of the start-up registration (see `Tavro::RegisterAreas`).

namespace VEXO::ModelSDK
{

/// Registers the model SDK's types with the engine's type registry: the scene-building
/// components, whose names the engine's object messages show. The first call registers; later
/// calls do nothing. The host calls it at start-up after the instruction model's; a test
/// executable calls it from its set-up (`testing/AreaRegistration.h`).
void RegisterModelSdkTypes();

}  // namespace VEXO::ModelSDK
