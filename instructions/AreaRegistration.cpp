/*
 * Enters the flow archetypes in the engine's type registry, each under its full dotted name and
 * with the base type it derives from.
 */
#include "instructions/AreaRegistration.h"

#include <mutex>

#include "engine/core/TypeRegistry.h"
#include "instructions/Flow/Archetypes.h"

namespace VEXO::QUIBLib
{

void RegisterInstructionTypes()
{
    static std::once_flag once;
    // Threads that call at the same time wait here until the first has finished, so none goes on
    // with a half-filled registry. If the registration throws, the flag stays unset and the next
    // call tries again.
    std::call_once(once,
                   []
                   {
                       using Engine::TypeRegistry;
                       // Each base comes before the types that name it: IBiFlowArchetype, then
                       // StandardProgressionArchetype, then LinearProgressionArchetype. The names
                       // are plain strings, so renaming a class doesn't change them; keep the two
                       // in step by hand.
                       TypeRegistry::Register<IBiFlowArchetype>("VEXO.QUIBLib.IBiFlowArchetype");
                       TypeRegistry::Register<StandardProgressionArchetype, IBiFlowArchetype>(
                           "VEXO.QUIBLib.StandardProgressionArchetype");
                       TypeRegistry::Register<LinearProgressionArchetype, StandardProgressionArchetype>(
                           "VEXO.QUIBLib.LinearProgressionArchetype");
                       TypeRegistry::Register<NonLinearProgressionArchetype, StandardProgressionArchetype>(
                           "VEXO.QUIBLib.NonLinearProgressionArchetype");
                       TypeRegistry::Register<MixedProgressionWithoutChoiceGroupArchetype,
                                              StandardProgressionArchetype>(
                           "VEXO.QUIBLib.MixedProgressionWithoutChoiceGroupArchetype");
                       TypeRegistry::Register<UpfrontChoiceArchetype, IBiFlowArchetype>(
                           "VEXO.QUIBLib.UpfrontChoiceArchetype");
                       TypeRegistry::Register<MixedProgressionWithSingleChoiceGroupArchetype, IBiFlowArchetype>(
                           "VEXO.QUIBLib.MixedProgressionWithSingleChoiceGroupArchetype");
                       TypeRegistry::Register<MixedProgressionWithMultipleChoiceGroupArchetype, IBiFlowArchetype>(
                           "VEXO.QUIBLib.MixedProgressionWithMultipleChoiceGroupArchetype");
                   });
}

}  // namespace VEXO::QUIBLib
