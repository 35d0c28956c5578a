#pragma once

// The platform's brick sprite service: each brick's platform data may prepare the scene (its
// explosions) before the sprite camera is computed and undo it afterwards.

#include <memory>

#include "platform/loading/DataModels/Timeline/StepViews.h"
#include "platform/loading/Rendering/BrickSprites.h"

namespace ZORVPlatform::Rendering
{

/// The explosions of the step view, as the sprite service needs them (the step visualizer
/// implements it).
class IExplosionsService
{
public:
    virtual ~IExplosionsService() = default;
};

/// A brick sprite's platform data.
class IBrickSpriteSpecificDataZorv : public VEXO::ModelSDK::IBrickSpriteSpecificData
{
public:
    virtual bool IsAssembly() const = 0;
    virtual std::shared_ptr<DataModels::ViewInfo> ActualView() const = 0;
    virtual void PreprocessBrick(IExplosionsService* explosionsService) = 0;
    virtual void PostprocessBrick(IExplosionsService* explosionsService) = 0;
};

class BrickSpriteServiceZorv : public VEXO::ModelSDK::BrickSpriteService
{
public:
    void SetExplosionsSource(IExplosionsService* explosionsService) { _explosionsService = explosionsService; }
    /// Frames every non-sticker item between its data's pre- and postprocessing, then sizes and
    /// packs them: 1 when all fit at full size, else the bisected factor (0 when none fits).
    float ComputeViewports(int width, int height, float scale, float brickScale) override;
    /// For item i (negative counts from the end) with platform data.
    void BrickPreprocessing(int i) override;
    void BrickPostprocessing(int i) override;

private:
    IBrickSpriteSpecificDataZorv* DataAt(int i) const;
    IExplosionsService* _explosionsService = nullptr;
};

}  // namespace ZORVPlatform::Rendering
