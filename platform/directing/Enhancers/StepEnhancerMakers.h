#pragma once

// The step enhancer managers that step visualization draws, for `StepEnhancerFactory`: the
// composition root installs them; without that the timeline builds with the recording stand-ins.

namespace ZORVPlatform::StepEnhancers
{

// Installs the explosions, function-arrow and alignment-line managers as the factory's makers.
void InstallStepEnhancers();
// Brings the stand-ins back.
void UninstallStepEnhancers();

}  // namespace ZORVPlatform::StepEnhancers
