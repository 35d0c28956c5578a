/*
 * Animates a sticker mesh by bending its vertices around a cylinder that moves along a path on its
 * surface. Initialize tessellates the mesh, keeps the result as the rest pose, picks two opposite
 * tips, runs smooth curves between them and gives each vertex flat coordinates along and across
 * that line. UpdateMesh combines those with progress to write the deformed vertices; progress 1
 * puts the bend at the far end of the path and 0 at its start. CoAnimate changes progress over
 * time, while the stop, pause and disable methods share its routine handle, isPaused and the mesh
 * swap on the filter.
 */
#include "platform/agents/StepVisualizer/Stickers/StickerAnimationController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/core/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "platform/agents/StepVisualizer/Tessellation/TesselationController.h"

namespace ZORVPlatform::Agents::StepVisualizer::Stickers
{

using Engine::Vector2;
using Engine::Vector3;
using Engine::Vector4;

namespace
{
constexpr float kDelayStep = 0.15f;

Vector3 SafeNormalize(Vector3 v)
{
    const float m = v.magnitude();
    return m < 1e-5f ? Vector3::zero : v / m;
}

float Determinant(Vector3 a, Vector3 b, Vector3 c)
{
    return Vector3::Dot(a, Vector3::Cross(b, c));
}

float PolylineLength(const std::vector<Vector3>& points)
{
    float total = 0.0f;
    for (size_t i = 1; i < points.size(); ++i)
    {
        total += Vector3::Distance(points[i], points[i - 1]);
    }
    return total;
}

// The length of the path through sampled points: the smooth path when there are three or more,
// the straight line between two.
float PathLength(const std::vector<Vector3>& points)
{
    if (points.size() >= 3)
    {
        return CurveData::ComputeCurve(points, 0.0f).length;
    }
    return PolylineLength(points);
}
}  // namespace

// ---- mesh evaluation ----

bool StickerAnimationController::GetBarycentricCoords(Vector2 uv0, Vector2 uv1, Vector2 uv2, Vector2 tgtUv,
                                                      Vector3& baryCoords)
{
    const Vector3 a{uv0.x, uv0.y, 1.0f};
    const Vector3 b{uv1.x, uv1.y, 1.0f};
    const Vector3 c{uv2.x, uv2.y, 1.0f};
    const Vector3 p{tgtUv.x, tgtUv.y, 1.0f};
    // With 1 as third coordinate, the determinant is twice the triangle's signed area in UV space,
    // and replacing one corner with p gives that corner's weight. At p = uv0 the weights are (1,
    // 0, 0). An area near zero has no usable weights, so it counts as a miss.
    const float det = Determinant(a, b, c);
    if (std::abs(det) < 1e-5f)
    {
        baryCoords = Vector3{-1.0f, -1.0f, -1.0f};
        return false;
    }
    baryCoords = Vector3{Determinant(p, b, c) / det, Determinant(a, p, c) / det, Determinant(a, b, p) / det};
    const auto inside = [](float v) { return v >= 0.0f && v <= 1.0f; };
    return inside(baryCoords.x) && inside(baryCoords.y) && inside(baryCoords.z);
}

bool StickerAnimationController::EvaluateMeshLocal(Vector2 tgtUv, Vector3& pos, Vector3& norm) const
{
    // The first triangle in index order that holds tgtUv wins, edges included, so where triangles
    // overlap in UV space the later ones are not seen. A miss still writes zero and +Z to the
    // outputs, so callers must test the result.
    for (size_t i = 0; i + 2 < _indices.size(); i += 3)
    {
        const int i0 = _indices[i];
        const int i1 = _indices[i + 1];
        const int i2 = _indices[i + 2];
        const Vector2 u0 = _uv[static_cast<size_t>(i0)];
        const Vector2 u1 = _uv[static_cast<size_t>(i1)];
        const Vector2 u2 = _uv[static_cast<size_t>(i2)];
        const float minU = std::min({u0.x, u1.x, u2.x});
        const float maxU = std::max({u0.x, u1.x, u2.x});
        const float minV = std::min({u0.y, u1.y, u2.y});
        const float maxV = std::max({u0.y, u1.y, u2.y});
        if (tgtUv.x < minU || tgtUv.x > maxU || tgtUv.y < minV || tgtUv.y > maxV)
        {
            continue;
        }
        Vector3 l;
        if (GetBarycentricCoords(u0, u1, u2, tgtUv, l))
        {
            pos = _vertices[static_cast<size_t>(i0)] * l.x + _vertices[static_cast<size_t>(i1)] * l.y +
                  _vertices[static_cast<size_t>(i2)] * l.z;
            norm = SafeNormalize(_normals[static_cast<size_t>(i0)] * l.x + _normals[static_cast<size_t>(i1)] * l.y +
                                 _normals[static_cast<size_t>(i2)] * l.z);
            return true;
        }
    }
    pos = Vector3::zero;
    norm = Vector3{0.0f, 0.0f, 1.0f};
    return false;
}

// ---- preparation ----

std::shared_ptr<Engine::Mesh> StickerAnimationController::OriginalMesh()
{
    // Cached on first use, because after Initialize the filter holds the deforming copy and no
    // longer this mesh.
    if (!_bkMesh)
    {
        if (auto* filter = gameObject()->GetComponent<Engine::MeshFilter>())
        {
            _bkMesh = filter->sharedMesh;
        }
    }
    return _bkMesh;
}

void StickerAnimationController::Initialize(Vector3 cameraPosition, float /*delay*/, float /*duration*/)
{
    _meshFilter = gameObject()->GetComponent<Engine::MeshFilter>();
    _cameraPosition = cameraPosition;
    // Cleared first, so an early return below leaves UpdateMesh on its flat branch.
    _hasPath = false;
    if (_meshFilter == nullptr || _meshFilter->sharedMesh == nullptr)
    {
        return;
    }
    const Vector3 size = _meshFilter->sharedMesh->bounds().size();
    const float extent = std::max({size.x, size.y, size.z});
    auto* tesselation = gameObject()->GetOrAddComponent<Tessellation::TesselationController>();
    tesselation->maxLength = extent / static_cast<float>(divisions);
    tesselation->Tesselate();

    // Read only after Tesselate(), so the backup and the arrays describe the mesh the filter holds
    // once tessellation has run. Deformation then goes to the separate _mesh, which leaves this
    // one for ResetMesh to restore.
    _bkMesh = _meshFilter->sharedMesh;
    _vertices = _bkMesh->vertices();
    _normals = _bkMesh->normals();
    // Normals and UVs are padded to one per vertex, since later code indexes them with vertex
    // indices.
    _normals.resize(_vertices.size(), Vector3{0.0f, 0.0f, 1.0f});
    _uv = _bkMesh->uv();
    _uv.resize(_vertices.size(), Vector2{0.0f, 0.0f});
    _indices = _bkMesh->triangles();
    _verticesBuffer = _vertices;
    _mesh = std::make_shared<Engine::Mesh>();
    _mesh->name = _bkMesh->name;
    _mesh->SetIndexFormat(_bkMesh->indexFormat());
    _mesh->SetVertices(_vertices);
    _mesh->SetNormals(_normals);
    _mesh->SetUVs(0, _uv);
    _mesh->SetTriangles(_indices);
    _mesh->RecalculateBounds();
    _meshFilter->sharedMesh = _mesh;

    if (_vertices.empty())
    {
        return;
    }
    // Order matters: the curves need the control points, and ComputeMeshData needs the tip UVs
    // that CreateControlPoints sets through ComputeTips.
    CreateControlPoints();
    CreateCurves();
    ComputeMeshData();
}

Vector2 StickerAnimationController::ComputeMeshScale() const
{
    bool valid[11][11];
    Vector3 positions[11][11];
    for (int i = 0; i <= 10; ++i)
    {
        for (int j = 0; j <= 10; ++j)
        {
            Vector3 n;
            valid[i][j] =
                EvaluateMeshLocal(Vector2{static_cast<float>(i) / 10.0f, static_cast<float>(j) / 10.0f}, positions[i][j], n);
        }
    }
    // Sample k of a line: along U a line is a row (j fixed), along V a column (i fixed).
    auto sample = [&](bool alongU, int line, int k) -> std::pair<bool, const Vector3*>
    {
        const int i = alongU ? k : line;
        const int j = alongU ? line : k;
        return {valid[i][j], &positions[i][j]};
    };
    // The length of the line with the most valid samples (at least two), over the share of the
    // sticker it spans; 1 when no line has two.
    auto lineScale = [&](bool alongU)
    {
        int best = -1;
        // Starting at 1 makes a line need two hits to be chosen, which also keeps last - first at
        // 1 or more for the division below. On a tie the earlier line stays.
        int bestCount = 1;
        for (int line = 0; line <= 10; ++line)
        {
            int count = 0;
            for (int k = 0; k <= 10; ++k)
            {
                count += sample(alongU, line, k).first ? 1 : 0;
            }
            if (count > bestCount)
            {
                bestCount = count;
                best = line;
            }
        }
        if (best < 0)
        {
            return 1.0f;
        }
        std::vector<Vector3> points;
        int first = -1;
        int last = -1;
        for (int k = 0; k <= 10; ++k)
        {
            if (const auto [ok, position] = sample(alongU, best, k); ok)
            {
                points.push_back(*position);
                first = first < 0 ? k : first;
                last = k;
            }
        }
        // Extrapolates to a full unit of UV: hits from k = 2 to 7 with a path length of 3 span
        // 0.5, giving 6 mesh units per unit of UV.
        return PathLength(points) / (static_cast<float>(last - first) / 10.0f);
    };
    return Vector2{lineScale(true), lineScale(false)};
}

Vector2 StickerAnimationController::ComputeMeshSize() const
{
    const Vector2 scale = ComputeMeshScale();
    float minU = std::numeric_limits<float>::max(), minV = minU;
    float maxU = std::numeric_limits<float>::lowest(), maxV = maxU;
    for (const Vector2& uv : _uv)
    {
        minU = std::min(minU, uv.x);
        maxU = std::max(maxU, uv.x);
        minV = std::min(minV, uv.y);
        maxV = std::max(maxV, uv.y);
    }
    return Vector2{scale.x * (maxU - minU), scale.y * (maxV - minV)};
}

void StickerAnimationController::ComputeTips()
{
    MeshSize = ComputeMeshSize();
    float minU = std::numeric_limits<float>::max(), minV = minU;
    float maxU = std::numeric_limits<float>::lowest(), maxV = maxU;
    for (const Vector2& uv : _uv)
    {
        minU = std::min(minU, uv.x);
        maxU = std::max(maxU, uv.x);
        minV = std::min(minV, uv.y);
        maxV = std::max(maxV, uv.y);
    }
    const float du = maxU - minU;
    const float dv = maxV - minV;
    UVRect = Engine::Rect{minU, minV, du, dv};
    // The tolerance is a tenth along the longer side and the full range along the shorter, so
    // candidates gather at the two short ends: with U the longer side and running from 0 to 1, u
    // lies below 0.1 or above 0.9.
    float tolU = du;
    float tolV = dv;
    if (MeshSize.x > MeshSize.y)
    {
        tolU = du / 10.0f;
    }
    else
    {
        tolV = dv / 10.0f;
    }
    std::vector<int> candidates;
    for (size_t i = 0; i < _uv.size(); ++i)
    {
        const Vector2 uv = _uv[i];
        if ((uv.x - minU < tolU && uv.y - minV < tolV) || (maxU - uv.x < tolU && maxV - uv.y < tolV))
        {
            candidates.push_back(static_cast<int>(i));
        }
    }
    // Happens when the UVs have no extent in U or in V: that tolerance is 0 and the strict
    // comparisons fail.
    if (candidates.empty())
    {
        candidates.push_back(0);
    }
    const auto nearest = [&](Vector2 corner, float& distance)
    {
        int best = candidates.front();
        distance = std::numeric_limits<float>::max();
        for (int c : candidates)
        {
            const float d = (_uv[static_cast<size_t>(c)] - corner).magnitude();
            if (d < distance)
            {
                distance = d;
                best = c;
            }
        }
        return best;
    };
    float d00, d10, d01, d11;
    const int c00 = nearest(Vector2{minU, minV}, d00);
    const int c10 = nearest(Vector2{maxU, minV}, d10);
    const int c01 = nearest(Vector2{minU, maxV}, d01);
    const int c11 = nearest(Vector2{maxU, maxV}, d11);
    int start = c00;
    int end = c11;
    // Takes the diagonal whose corners have candidates closest to them. Distances 0.1 and 0.1
    // against 0 and 0 compare as 0.02 > 0 and select c01 to c10; a tie keeps c00 to c11.
    if (d11 * d11 + d00 * d00 > d01 * d01 + d10 * d10)
    {
        start = c01;
        end = c10;
    }
    // The path starts at the tip nearer the camera. The vertices are used untransformed, so
    // _cameraPosition has to be in the mesh's local space.
    if (Vector3::Distance(_vertices[static_cast<size_t>(start)], _cameraPosition) >
        Vector3::Distance(_vertices[static_cast<size_t>(end)], _cameraPosition))
    {
        std::swap(start, end);
    }
    _startVtx = start;
    _endVtx = end;
    _startUV = _uv[static_cast<size_t>(start)];
    _endUV = _uv[static_cast<size_t>(end)];
    _startPos = _vertices[static_cast<size_t>(start)];
    _endPos = _vertices[static_cast<size_t>(end)];
    _startNorm = _normals[static_cast<size_t>(start)];
    _endNorm = _normals[static_cast<size_t>(end)];
}

void StickerAnimationController::CreateControlPoints()
{
    ComputeTips();
    _controlPoints.clear();
    _controlPoints.push_back(ControlPoint{_startPos, _startNorm});
    // Inner points are spaced evenly along the straight UV line between the tips; with
    // controlPointsCount 5, k is 0.25, 0.5 and 0.75. Points that miss the mesh are skipped, so the
    // list can come out shorter, but it always has both tips.
    for (int i = 1; i <= controlPointsCount - 2; ++i)
    {
        const float k = static_cast<float>(i) / static_cast<float>(controlPointsCount - 1);
        Vector3 pos, norm;
        if (EvaluateMeshLocal(_startUV + (_endUV - _startUV) * k, pos, norm))
        {
            _controlPoints.push_back(ControlPoint{pos, norm});
        }
    }
    _controlPoints.push_back(ControlPoint{_endPos, _endNorm});
}

void StickerAnimationController::CreateCurves()
{
    // A path needs three points; a sticker with fewer is laid flat without bending.
    _hasPath = _controlPoints.size() >= 3;
    if (!_hasPath)
    {
        _positionsCurve = CurveData{};
        _normalsOffsetCurve = CurveData{};
        return;
    }
    std::vector<Vector3> positions, offsets;
    for (const ControlPoint& p : _controlPoints)
    {
        positions.push_back(p.pos);
        // The second curve runs half a unit off the first along the normals. Both are built from
        // the same number of points, so segment indices match and UpdateMesh can recover a normal
        // as the difference.
        offsets.push_back(p.pos + p.norm * 0.5f);
    }
    _positionsCurve = CurveData::ComputeCurve(positions, extraLen);
    _normalsOffsetCurve = CurveData::ComputeCurve(offsets, extraLen);
}

void StickerAnimationController::ComputeMeshData()
{
    const Vector2 scale = ComputeMeshScale();
    float minU = std::numeric_limits<float>::max(), minV = minU;
    for (const Vector2& uv : _uv)
    {
        minU = std::min(minU, uv.x);
        minV = std::min(minV, uv.y);
    }
    // Unrolls UVs into a plane measured in mesh units, so the x stored below can be compared with
    // arc length on the path.
    const auto flat = [&](Vector2 uv) { return Vector3{scale.x * (uv.x - minU), scale.y * (uv.y - minV), 0.0f}; };
    const Vector3 S = flat(_startUV);
    const Vector3 D = SafeNormalize(flat(_endUV) - S);
    const Vector3 side = SafeNormalize(Vector3::Cross(Vector3{0.0f, 0.0f, 1.0f}, D));
    _meshData.assign(_uv.size(), Vector4{});
    for (size_t i = 0; i < _uv.size(); ++i)
    {
        const Vector3 F = flat(_uv[i]);
        // x is the distance along the line from start tip to end tip, y the signed offset across
        // it. With S at the origin and D = (1, 0, 0), side is (0, 1, 0) and F = (3, 2, 0) gives x
        // = 3, y = 2.
        const float x = Vector3::Dot(D, F - S);
        const float y = Vector3::Dot(side, F - (S + D * x));
        _meshData[i] = Vector4{x, y, 0.0f, 0.0f};
    }
}

// ---- deformation ----

void StickerAnimationController::UpdateMesh()
{
    if (!_mesh)
    {
        return;
    }
    if (!_hasPath)
    {
        _verticesBuffer = _vertices;
    }
    else
    {
        // L is where the bend touches the surface. Vertices with x beyond it keep their rest
        // position; the others are placed on the bend or past it.
        const float L = _positionsCurve.length * progress;
        const Vector3 P = _positionsCurve.Evaluate(L);
        const Vector3 T = SafeNormalize(_positionsCurve.EvaluateTangent(L));
        int seg = 0;
        float ratio = 0.0f;
        // The offset curve has its own length, so it is read by the segment and ratio found on the
        // position curve, not by L.
        _positionsCurve.GetCoords(L, seg, ratio);
        const Vector3 Q = _normalsOffsetCurve.Evaluate(seg, ratio);
        const Vector3 N = SafeNormalize(Q - P);
        const Vector3 B = SafeNormalize(Vector3::Cross(N, T));
        const float theta = peelAngle * 3.14159265358979f / 180.0f;
        const float R = radius;
        const float arc = R * theta;
        // E is where the bend ends and the straight part begins. With R = 1 and peelAngle 180 it
        // is P + 2N, and the direction used past it becomes +T, so the lifted part folds over
        // towards the end tip.
        const Vector3 E = P + N * (R * (1.0f - std::cos(theta))) - T * (R * std::sin(theta));
        for (size_t i = 0; i < _vertices.size(); ++i)
        {
            const float x = _meshData[i].x;
            const float y = _meshData[i].y;
            if (x > L)
            {
                _verticesBuffer[i] = _vertices[i];
                continue;
            }
            const float s = L - x;
            if (s < arc)
            {
                // s is at least 0 here, so s < arc implies arc > 0 and the division cannot be by
                // zero; a radius or peelAngle of 0 takes the straight branch.
                const float phi = theta * s / arc;
                _verticesBuffer[i] = P + N * (R * (1.0f - std::cos(phi))) - T * (R * std::sin(phi)) - B * y;
            }
            else
            {
                // At s = arc this equals the bend formula at phi = theta, so the sheet has no gap
                // where the two branches meet.
                _verticesBuffer[i] = E + (N * std::sin(theta) - T * std::cos(theta)) * (s - arc) - B * y;
            }
        }
    }
    _mesh->SetVertices(_verticesBuffer);
    _mesh->RecalculateBounds();
    _mesh->RecalculateNormals();
}

void StickerAnimationController::ResetMesh()
{
    if (_meshFilter != nullptr && _bkMesh)
    {
        _meshFilter->sharedMesh = _bkMesh;
    }
}

void StickerAnimationController::SetRendererEnabled(bool enabled)
{
    if (auto* renderer = gameObject()->GetComponent<Engine::MeshRenderer>())
    {
        renderer->SetEnabled(enabled);
    }
}

// ---- animation ----

bool StickerAnimationController::IsAnimated() const
{
    return _routine != nullptr && _routine->IsRunning();
}

void StickerAnimationController::StartAnimation(float delay, float duration, std::function<void()> onAnimationStep,
                                                float startFromProgress)
{
    // These fields are stored even while a routine runs. CoAnimate reads _onAnimationStep and
    // isPaused from the object, so a new callback and the unpausing reach it, whereas delay and
    // duration were passed by value and stay as they were for the running routine.
    _onAnimationStep = std::move(onAnimationStep);
    isPaused = false;
    animDuration = duration;
    currentAnimProgress = startFromProgress;
    delayDuration = delay;
    if (IsAnimated())
    {
        return;
    }
    Initialize(_cameraPosition, delay, duration);
    auto routine = StartCoroutine(CoAnimate(delay, duration, startFromProgress));
    if (routine && routine->IsRunning())
    {
        _routine = std::move(routine);
    }
}

Engine::Routine StickerAnimationController::CoAnimate(float delay, float duration, float startFromProgress)
{
    if (_meshFilter != nullptr && _mesh)
    {
        _meshFilter->sharedMesh = _mesh;
    }
    progress = currentAnimProgress = startFromProgress;
    if (!startHidden)
    {
        SetRendererEnabled(true);
    }
    UpdateMesh();
    while (isPaused)
    {
        co_yield Engine::WaitForEndOfFrame{};
    }
    float waited = 0.0f;
    // The wait counts resumes, each worth kDelayStep, so a delay of 0.4 takes three steps. Paused
    // frames add nothing.
    while (waited < delay)
    {
        if (isPaused)
        {
            co_yield Engine::WaitForEndOfFrame{};
            continue;
        }
        waited += kDelayStep;
        if (_onAnimationStep)
        {
            _onAnimationStep();
        }
        co_yield nullptr;
    }
    SetRendererEnabled(true);
    float t = 0.0f;
    // Without loop the run ends once progress is 0 or less; with loop set it goes on until loop is
    // cleared or the routine is stopped.
    while (loop || progress > 0.0f)
    {
        co_yield nullptr;
        // Tested before time is added, so t stands still during a pause and motion resumes from
        // the same place.
        if (isPaused)
        {
            co_yield Engine::WaitForEndOfFrame{};
            continue;
        }
        t += Engine::Time::deltaTime();
        const float cycle = duration + pause;
        progress = currentAnimProgress = 1.0f - (t - cycle * std::floor(t / cycle));
        if (_onAnimationStep)
        {
            _onAnimationStep();
        }
        UpdateMesh();
    }
    while (isPaused)
    {
        co_yield Engine::WaitForEndOfFrame{};
    }
    // Released before the callback so that IsAnimated() is false there; a handler that calls
    // StartAnimation would otherwise hit its early return.
    _routine.reset();
    ResetMesh();
    if (OnStickerAnimationFinished)
    {
        // Called through a copy, so the handler may replace or clear OnStickerAnimationFinished
        // while it runs.
        auto finished = OnStickerAnimationFinished;
        finished();
    }
}

void StickerAnimationController::StopAnimation()
{
    if (!IsAnimated())
    {
        return;
    }
    // An interrupted run raises the same finished callback as a completed one, after the rest mesh
    // is back and the handle released.
    StopCoroutine(_routine);
    ResetMesh();
    progress = 0.0f;
    _routine.reset();
    if (OnStickerAnimationFinished)
    {
        auto finished = OnStickerAnimationFinished;
        finished();
    }
}

void StickerAnimationController::OnDisable()
{
    // Unlike StopAnimation, this goes on when the handle is set but the routine has ended, and it
    // also clears isPaused.
    if (_routine == nullptr)
    {
        return;
    }
    if (_routine->IsRunning())
    {
        StopCoroutine(_routine);
    }
    _routine.reset();
    isPaused = false;
    // The mesh filter may be going with this object; it is looked up again rather than reached
    // through the pointer kept at preparation.
    if (auto* filter = gameObject()->GetComponent<Engine::MeshFilter>(); filter != nullptr && _bkMesh)
    {
        filter->sharedMesh = _bkMesh;
    }
    progress = 0.0f;
    if (OnStickerAnimationFinished)
    {
        auto finished = OnStickerAnimationFinished;
        finished();
    }
}

void StickerAnimationController::PauseAnimation(bool skipToEnd)
{
    // Progress is changed just for this one redraw: skipToEnd shows the pose at 0, then the real
    // value returns so that the loop in CoAnimate does not see 0 and end.
    progress = skipToEnd ? 0.0f : currentAnimProgress;
    isPaused = true;
    UpdateMesh();
    progress = currentAnimProgress;
}

void StickerAnimationController::ResumeAnimation()
{
    isPaused = false;
}

void StickerAnimationController::SetProgressFromEditor(float value)
{
    progress = value;
    // _mesh exists only after Initialize has got past its first early return; before that, just
    // progress is stored. currentAnimProgress is untouched, so a later PauseAnimation(false)
    // redraws the animation's own value.
    if (_mesh)
    {
        lastProgress = progress;
        if (_meshFilter != nullptr)
        {
            _meshFilter->sharedMesh = _mesh;
        }
        UpdateMesh();
    }
}

void StickerAnimationController::Update()
{
    // Restarts from the stored delay, duration and callback, so with loop set a stopped animation
    // begins again on the next Update.
    if (loop && !IsAnimated())
    {
        StartAnimation(delayDuration, animDuration, _onAnimationStep, 0.99f);
    }
}

std::string StickerAnimationController::DumpControlPoints() const
{
    // Each snprintf call ends its text within these 256 bytes and cuts off anything longer.
    char line[256];
    std::string text = "Control Points [" + std::to_string(_controlPoints.size()) + "]: \n";
    for (size_t i = 0; i < _controlPoints.size(); ++i)
    {
        const Vector3 p = _controlPoints[i].pos;
        std::snprintf(line, sizeof line, "  * %03zu. %.4f, %.4f, %.4f\n", i, static_cast<double>(p.x),
                      static_cast<double>(p.y), static_cast<double>(p.z));
        text += line;
    }
    std::snprintf(line, sizeof line,
                  " ** tips:\n    uv [(%.4f, %.4f) - (%.4f, %.4f)]\n    pos [(%.4f, %.4f, %.4f) - (%.4f, %.4f, %.4f)]\n    idx: %d - %d",
                  static_cast<double>(_startUV.x), static_cast<double>(_startUV.y), static_cast<double>(_endUV.x),
                  static_cast<double>(_endUV.y), static_cast<double>(_startPos.x), static_cast<double>(_startPos.y),
                  static_cast<double>(_startPos.z), static_cast<double>(_endPos.x), static_cast<double>(_endPos.y),
                  static_cast<double>(_endPos.z), _startVtx, _endVtx);
    text += line;
    VEXO::ModelSDK::VEXOLogger::LogDebug("ZORVPlatform.Rendering", "{0}", text);
    return text;
}

}  // namespace ZORVPlatform::Agents::StepVisualizer::Stickers
