#pragma once

// Builders of the scene templates the rendering helpers instantiate, registered as resources:
//   "ModelEnvironments/GroundPlane": a unit square in the x-z plane (normal up) on the ground shader
//     ("_Color", "_MainTex"), what a model environment's `GroundPlaneTemplet` names;
//   "ModelEnvironments/Environment": a unit sphere seen from inside, showing "_EnvironmentMap";
//   "Rendering/ShadowPlane": the main camera's shadow plane (a translucent dark square);
//   "Rendering/FittingBox": a `FittingController` with twelve edge bars and two corner markers.

#include <memory>

namespace Engine
{
class Mesh;
}

namespace ZORVPlatform::Rendering
{

struct SceneTemplates
{
    static constexpr const char* GroundPlane = "ModelEnvironments/GroundPlane";
    static constexpr const char* Environment = "ModelEnvironments/Environment";
    static constexpr const char* ShadowPlane = "Rendering/ShadowPlane";
    static constexpr const char* FittingBox = "Rendering/FittingBox";

    /// Registers the four templates (a second call replaces them with the same builders).
    static void Register();

    /// A unit square in the x-z plane, centred on the origin, facing up, uv 0..1.
    static std::shared_ptr<Engine::Mesh> CreateQuadMesh();
    /// A unit-radius sphere of `rings` × `segments` quads whose faces point inwards.
    static std::shared_ptr<Engine::Mesh> CreateInsideSphereMesh(int rings, int segments);
};

}  // namespace ZORVPlatform::Rendering
