#pragma once

// How many screen pixels stay free around the box a step camera frames: the fitting padding of
// views that show content, room for the click icon, and the global padding that the rest of the
// screen claims (parts panel, navigation, multi-build widget).

#include "engine/scene/GameObject.h"

#include <memory>

#include "platform/loading/DataModels/Timeline/Fitting.h"
#include "platform/loading/DataModels/Timeline/StepViews.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Timeline
{

class StepPadding
{
public:
    using BiStep = DataModels::BiStep;
    using ViewInfo = DataModels::ViewInfo;

    static inline const Engine::Vector4 FittingPadding{55.0f, 55.0f, 55.0f, 55.0f};
    static constexpr float ClickIconPadding = 200.0f;

    // The global padding in force (process-wide; the step camera processor writes it).
    static Timeline::Padding& Padding();
    // What ResetPadding goes back to.
    static Timeline::Padding& SavedPadding();
    static void ResetPadding() { Padding() = SavedPadding(); }

    static Timeline::Padding CalculatePadding(const BiStep& step, const ViewInfo& view, bool ignorePadding);
    // The view whose boxes a camera frames: the view, else the step's main view, else the main
    // view of the nearest earlier step of the sub-build with a box; none without one.
    static const ViewInfo* GetValidView(const BiStep& step, const ViewInfo& view);
    static bool AreValidCameraFittings(const DataModels::CameraFittings& fittings);
    static Timeline::Padding NormalizePadding(const Timeline::Padding& pixelPadding, int screenWidth, int screenHeight);
    // A padding that leaves at least a third of the viewport free on each axis: where the two
    // sides of an axis would claim more, both are scaled down in proportion.
    static Timeline::Padding ClampToViewport(const Timeline::Padding& padding, float width, float height);
};

}  // namespace ZORVPlatform::Directing::Timeline
