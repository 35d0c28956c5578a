#pragma once

// What the render pipeline reads of the quality manager: the target tier, the resolution factor
// of a tier and the factored screen size. The quality manager lives above the model SDK
// (platform/loading), so the pipeline owns this interface and the experience runtime installs the
// implementation (`PipelineQuality::Set`, wired by the composition root). Until then a fixed
// stand-in answers: tier Ultra, factor 1, the engine's screen size.

#include <memory>
#include <utility>

namespace VEXO::ModelSDK
{

/// The quality tiers, numbered as the quality manager's.
enum class PipelineQualityTier : int
{
    None = 0,
    Unsupported = 1,
    Low = 2,
    Medium = 3,
    High = 4,
    Ultra = 5,
};

class IPipelineQuality
{
public:
    virtual ~IPipelineQuality() = default;
    /// Makes sure the quality manager exists (the pipeline's constructor asks).
    virtual void MakeInstance() {}
    virtual PipelineQualityTier TargetQualityTier() = 0;
    virtual float GetResolutionFactorForTier(PipelineQualityTier tier) = 0;
    /// The screen size scaled by the target tier's factor, in pixels.
    virtual std::pair<int, int> GetFactoredScreenSize() = 0;
};

/// The stand-in: a fixed tier and factor over the engine's screen size.
class FixedPipelineQuality final : public IPipelineQuality
{
public:
    PipelineQualityTier TargetQualityTier() override { return Tier; }
    float GetResolutionFactorForTier(PipelineQualityTier) override { return Factor; }
    std::pair<int, int> GetFactoredScreenSize() override;

    PipelineQualityTier Tier = PipelineQualityTier::Ultra;
    float Factor = 1.0f;
};

struct PipelineQuality
{
    /// A null implementation puts the stand-in back.
    static void Set(std::shared_ptr<IPipelineQuality> quality);
    static IPipelineQuality& Get();
    /// The target tier's resolution factor.
    static float TargetResolutionFactor();
};

/// A scaled pixel size: the product in single precision, rounded half to even, at least 1.
int ScaledPixels(float scale, int pixels);

}  // namespace VEXO::ModelSDK
