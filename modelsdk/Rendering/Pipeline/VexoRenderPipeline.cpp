#include "modelsdk/Rendering/Pipeline/VexoRenderPipeline.h"

namespace VEXO::ModelSDK
{

void VexoRenderPipeline::RenderCameraNow(Engine::Camera&) {}

}  // namespace VEXO::ModelSDK
