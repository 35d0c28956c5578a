#pragma once
// Lays a sticker onto its brick: the sticker's mesh is tessellated, its two tips found, a smooth
// path built over its surface from one tip to the other and the sticker flattened into a 2D layout
// along that path; then, every frame, the mesh is bent around a peel line that runs back along the
// path, so the sticker settles onto the brick from its end tip towards its start tip.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"
#include "platform/agents/StepVisualizer/Stickers/CurveData.h"

namespace Engine
{
class Mesh;
class MeshFilter;
}  // namespace Engine

namespace ZORVPlatform::Rendering
{
class ODRController;
}

namespace ZORVPlatform::Agents::StepVisualizer::Stickers
{

class StickerAnimationController : public Engine::Component
{
public:
    struct ControlPoint
    {
        Engine::Vector3 pos;
        Engine::Vector3 norm;
    };

    std::string GetTypeName() const override { return "StickerAnimationController"; }

    /// Position of the peel line: 1 = the whole sticker lifted, 0 or less = flat.
    float progress = 0.0f;
    float radius = 0.5f;
    int controlPointsCount = 15;
    float peelAngle = 90.0f;
    float pause = 1.0f;
    float extraLen = 1.2f;
    int divisions = 20;
    bool loop = false;
    bool startHidden = false;
    float delayDuration = 1.0f;
    float animDuration = 1.0f;

    bool isPaused = false;
    float currentAnimProgress = 0.0f;
    float lastProgress = 0.0f;
    std::function<void()> OnStickerAnimationFinished;
    Rendering::ODRController* ODRController = nullptr;
    Engine::Vector2 MeshSize;
    Engine::Rect UVRect;

    void StartAnimation(float delay, float duration, std::function<void()> onAnimationStep, float startFromProgress);
    void StopAnimation();
    void PauseAnimation(bool skipToEnd);
    void ResumeAnimation();
    bool IsAnimated() const;
    /// Prepares the mesh (tessellation, tips, paths, flat layout); only the camera position is used.
    void Initialize(Engine::Vector3 cameraPosition, float delay, float duration);
    void UpdateMesh();
    void ResetMesh();
    std::shared_ptr<Engine::Mesh> OriginalMesh();
    std::string DumpControlPoints() const;
    /// The change of `progress` the engine's editor makes.
    void SetProgressFromEditor(float value);

    // Prepared state, for inspection.
    bool HasPath() const { return _hasPath; }
    int StartVertex() const { return _startVtx; }
    int EndVertex() const { return _endVtx; }
    const std::vector<ControlPoint>& ControlPoints() const { return _controlPoints; }
    const std::vector<Engine::Vector4>& MeshData() const { return _meshData; }
    const CurveData& PositionsCurve() const { return _positionsCurve; }
    const std::shared_ptr<Engine::Mesh>& AnimatedMesh() const { return _mesh; }
    const std::shared_ptr<Engine::Mesh>& BackupMesh() const { return _bkMesh; }

    /// The point of the sticker at a texture coordinate (the first triangle, in index order, that
    /// holds it); false and (0,0,0), (0,0,1) when the point is off the mesh.
    bool EvaluateMeshLocal(Engine::Vector2 tgtUv, Engine::Vector3& pos, Engine::Vector3& norm) const;
    static bool GetBarycentricCoords(Engine::Vector2 uv0, Engine::Vector2 uv1, Engine::Vector2 uv2,
                                     Engine::Vector2 tgtUv, Engine::Vector3& baryCoords);

protected:
    void Update() override;
    /// The engine drops the routine of a disabled, deactivated or destroyed component: the
    /// animation ends as a stop does, so the mesh is laid flat and the chain goes on.
    void OnDisable() override;

private:
    Engine::Routine CoAnimate(float delay, float duration, float startFromProgress);
    void ComputeTips();
    void CreateControlPoints();
    void CreateCurves();
    Engine::Vector2 ComputeMeshScale() const;
    Engine::Vector2 ComputeMeshSize() const;
    void ComputeMeshData();
    void SetRendererEnabled(bool enabled);

    int _startVtx = 0;
    int _endVtx = 0;
    Engine::Vector2 _startUV, _endUV;
    Engine::Vector3 _startPos, _endPos, _startNorm, _endNorm;
    std::vector<Engine::Vector3> _vertices;
    std::vector<Engine::Vector3> _normals;
    std::vector<Engine::Vector2> _uv;
    std::vector<int> _indices;
    std::vector<Engine::Vector3> _verticesBuffer;
    std::vector<Engine::Vector4> _meshData;
    std::shared_ptr<Engine::Mesh> _bkMesh;
    std::shared_ptr<Engine::Mesh> _mesh;
    Engine::MeshFilter* _meshFilter = nullptr;
    CurveData _positionsCurve;
    CurveData _normalsOffsetCurve;
    std::vector<ControlPoint> _controlPoints;
    Engine::Vector3 _cameraPosition;
    bool _hasPath = false;
    std::shared_ptr<Engine::Coroutine> _routine;
    std::function<void()> _onAnimationStep;
};

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
