#pragma once
// The instruction model's part of the start-up registration (see `Tavro::RegisterAreas`).

namespace VEXO::QUIBLib
{

/// Registers the instruction model's types with the engine's type registry: the flow archetypes,
/// whose class names the experiences' messages show. The first call registers; later calls do
/// nothing. The host calls it at start-up, lowest area first; a test executable calls it from
/// its set-up (`testing/AreaRegistration.h`).
void RegisterInstructionTypes();

}  // namespace VEXO::QUIBLib
