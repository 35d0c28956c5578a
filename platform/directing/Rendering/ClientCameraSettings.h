#pragma once

// A static hook through which a host of the renderer may replace the step camera's projection
// matrices. Until a host replaces them, both matrix functions answer the identity matrix.

#include <functional>

#include "engine/core/Event.h"
#include "engine/math/Matrix4x4.h"

namespace ZORVPlatform::Rendering
{

class ClientCameraSettings
{
public:
    /// (current projection, orthographic size, isAdjustment) → projection.
    using OrthographicMatrixFunction = std::function<Engine::Matrix4x4(const Engine::Matrix4x4&, float, bool)>;
    /// (current projection, field of view) → projection.
    using PerspectiveMatrixFunction = std::function<Engine::Matrix4x4(const Engine::Matrix4x4&, float)>;

    static Engine::Event<>& OnUpdateViewRequested();
    static OrthographicMatrixFunction& OrthographicProjectionMatrix();
    static PerspectiveMatrixFunction& PerspectiveProjectionMatrix();

    /// Raises `OnUpdateViewRequested` when it has handlers.
    static void UpdateView();
    /// The orthographic function when `isOrthographic`, else the perspective one (identity when a
    /// function was cleared).
    static Engine::Matrix4x4 CalculateProjectionMatrix(const Engine::Matrix4x4& currentProjection, bool isOrthographic,
                                                       float orthographicSize, float fieldOfView, bool isAdjustment);
    /// Left −1, right 1, bottom −1, top 1, near −0.3, far 1000.
    static Engine::Matrix4x4 DefaultOrthographicProjectionMatrix();
    /// The field of view at the base screen's aspect, near 0.1, far 1000.
    static Engine::Matrix4x4 DefaultPerspectiveProjectionMatrix(float fieldOfView);

    /// Puts both functions back to the identity and drops the handlers (tests).
    static void Reset();
};

}  // namespace ZORVPlatform::Rendering
