/*
 * Holds the one installed quality source behind a static accessor and turns its factor into pixel
 * sizes; a fixed source answers until Set replaces it.
 */
#include "modelsdk/Rendering/Pipeline/PipelineQuality.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/device/Screen.h"

namespace VEXO::ModelSDK
{

namespace
{

std::shared_ptr<IPipelineQuality>& Installed()
{
    // Built on first use, so Get works before any Set.
    static std::shared_ptr<IPipelineQuality> quality = std::make_shared<FixedPipelineQuality>();
    return quality;
}

}  // namespace

std::pair<int, int> FixedPipelineQuality::GetFactoredScreenSize()
{
    return {ScaledPixels(Factor, Engine::Screen::width()), ScaledPixels(Factor, Engine::Screen::height())};
}

void PipelineQuality::Set(std::shared_ptr<IPipelineQuality> quality)
{
    Installed() = quality != nullptr ? std::move(quality) : std::make_shared<FixedPipelineQuality>();
}

IPipelineQuality& PipelineQuality::Get() { return *Installed(); }

float PipelineQuality::TargetResolutionFactor()
{
    IPipelineQuality& quality = Get();
    return quality.GetResolutionFactorForTier(quality.TargetQualityTier());
}

int ScaledPixels(float scale, int pixels)
{
    // std::nearbyint rounds half to even in the default rounding mode; a tiny factor never gives
    // a target without pixels.
    const float product = scale * static_cast<float>(pixels);
    // Ties go to the even number: 0.5 × 1281 = 640.5 gives 640, while 0.5 × 1283 = 641.5 gives
    // 642. A zero or negative product gives 1.
    return std::max(1, static_cast<int>(std::nearbyint(product)));
}

}  // namespace VEXO::ModelSDK
