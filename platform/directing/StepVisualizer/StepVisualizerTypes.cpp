/*
 * Fills a franchise's background customization once, at construction, so a later change in the
 * franchise data needs a new object.
 */
#include "platform/directing/StepVisualizer/StepVisualizerTypes.h"

#include "engine/scene/graphics/Texture2D.h"
#include "platform/loading/DataModels/FranchiseData.h"

namespace ZORVPlatform::Agents::StepVisualizer
{

FranchiseStepVisualizerCustomization::FranchiseStepVisualizerCustomization(FranchiseData& franchiseData)
{
    // Assigned in the body because an inherited member cannot appear in this constructor's
    // initializer list.
    BackgroundTexture = franchiseData.LoadBackgroundImage();
}

}  // namespace ZORVPlatform::Agents::StepVisualizer
