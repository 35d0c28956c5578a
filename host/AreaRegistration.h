#pragma once
// Start-up registration. Each area registers what it holds (types with the engine's type
// registry, templates, agent rows) in one Register function of its own; nothing registers at
// static initialisation, which a static library may drop. The host calls every area's function
// here, lowest area first.

#include <vector>

namespace Tavro
{

/// One area of the build and its Register function (none where the area registers nothing yet).
struct Area
{
    const char* folder;
    /// The function's name, as messages give it ("VEXO::QUIBLib::RegisterInstructionTypes()").
    const char* registerFunctionName;
    void (*registerFunction)();
};

/// Every area, in the order of the build (CMakeLists.txt): an area may rely on what the areas
/// before it registered.
const std::vector<Area>& Areas();

/// Registers the host's own types (the experience it launches). The first call registers; later
/// calls do nothing.
void RegisterHostTypes();

/// Runs each area's Register function in area order. Safe to call more than once (each function
/// registers at its first call only).
void RegisterAreas();

}  // namespace Tavro
