#pragma once
// The experience runtime's material calls, made on the model SDK's material factory and material
// library. The runtime the composition root installs forwards its material calls here.

#include "platform/agents-framework/Experience/Manager/ExperienceRuntime.h"

namespace ZORVPlatform::Experience
{

struct MaterialFactoryRuntime
{
    /// The target every material made from now on is made for.
    static void SetTargetPipeline(TargetPipeline pipeline);
    /// Destroys the factory's combined meshes and drops its single instance (none: nothing).
    static void DisposeMaterialFactory();
    /// Forgets the material library in use; the next material loads it again.
    static void ReleaseMaterialLibrary();
};

}  // namespace ZORVPlatform::Experience
