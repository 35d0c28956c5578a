#pragma once

namespace Engine
{

/// Template files: a template path without a registered builder is read from "<path>.glb" (a
/// glTF binary, as the bundles store geometry) once and kept as the stored template.
/// The area's Register function (Tavro::Areas()): the first call registers, later calls do nothing.
void RegisterBundleResources();

}  // namespace Engine
