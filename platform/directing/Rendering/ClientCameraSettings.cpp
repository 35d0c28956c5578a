/*
 * Keeps the projection hooks and the update event in function-local statics, shared by the whole
 * process, and picks one hook for each projection request. The accessors return mutable
 * references, so assigning through one changes what the next CalculateProjectionMatrix call runs.
 * The two default matrices stand apart from this path: neither the initial hooks nor Reset use
 * them.
 */
#include "platform/directing/Rendering/ClientCameraSettings.h"

#include "platform/loading/Quality/QualityManager.h"

namespace ZORVPlatform::Rendering
{
namespace
{
ClientCameraSettings::OrthographicMatrixFunction IdentityOrthographic()
{
    return [](const Engine::Matrix4x4&, float, bool) { return Engine::Matrix4x4::identity; };
}
ClientCameraSettings::PerspectiveMatrixFunction IdentityPerspective()
{
    return [](const Engine::Matrix4x4&, float) { return Engine::Matrix4x4::identity; };
}
}  // namespace

Engine::Event<>& ClientCameraSettings::OnUpdateViewRequested()
{
    // Built on the first call, so static initialisers elsewhere can use it whatever order they run
    // in.
    static Engine::Event<> event;
    return event;
}

ClientCameraSettings::OrthographicMatrixFunction& ClientCameraSettings::OrthographicProjectionMatrix()
{
    static OrthographicMatrixFunction function = IdentityOrthographic();
    return function;
}

ClientCameraSettings::PerspectiveMatrixFunction& ClientCameraSettings::PerspectiveProjectionMatrix()
{
    static PerspectiveMatrixFunction function = IdentityPerspective();
    return function;
}

void ClientCameraSettings::UpdateView()
{
    if (!OnUpdateViewRequested().Empty())
        OnUpdateViewRequested().Invoke();
}

Engine::Matrix4x4 ClientCameraSettings::CalculateProjectionMatrix(const Engine::Matrix4x4& currentProjection,
                                                                  bool isOrthographic, float orthographicSize,
                                                                  float fieldOfView, bool isAdjustment)
{
    if (isOrthographic)
    {
        const auto& f = OrthographicProjectionMatrix();
        // Calling an empty std::function throws std::bad_function_call, hence the test before the
        // call.
        return f ? f(currentProjection, orthographicSize, isAdjustment) : Engine::Matrix4x4::identity;
    }
    const auto& f = PerspectiveProjectionMatrix();
    return f ? f(currentProjection, fieldOfView) : Engine::Matrix4x4::identity;
}

Engine::Matrix4x4 ClientCameraSettings::DefaultOrthographicProjectionMatrix()
{
    // The volume is a 2 by 2 square whatever the screen's aspect.
    return Engine::Matrix4x4::Ortho(-1.0f, 1.0f, -1.0f, 1.0f, -0.3f, 1000.0f);
}

Engine::Matrix4x4 ClientCameraSettings::DefaultPerspectiveProjectionMatrix(float fieldOfView)
{
    // Used when there is no quality manager: 1920 / 1080 gives an aspect of about 1.78. A height
    // of zero or less gives 1 instead of a division by zero.
    std::pair<int, int> size{1920, 1080};
    if (auto quality = QualityManager::Instance())
        size = quality->GetBaseScreenSize();
    const float aspect = size.second > 0 ? static_cast<float>(size.first) / static_cast<float>(size.second) : 1.0f;
    return Engine::Matrix4x4::Perspective(fieldOfView, aspect, 0.1f, 1000.0f);
}

void ClientCameraSettings::Reset()
{
    // Assigns into the statics themselves, so references taken earlier see the identity functions
    // too.
    OrthographicProjectionMatrix() = IdentityOrthographic();
    PerspectiveProjectionMatrix() = IdentityPerspective();
    OnUpdateViewRequested().Clear();
}

}  // namespace ZORVPlatform::Rendering
