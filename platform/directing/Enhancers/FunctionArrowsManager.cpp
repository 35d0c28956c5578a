/*
 * Builds one mesh object per function arrow and hangs it under a root object that the constructor
 * makes once. CreateFunctionArrows drives the work: for an arrow it takes the length, has
 * CreateFunctionArrowMesh build vertices, triangles and texture coordinates, and hands length, tip
 * length and tip mode to the shader. The mesh steps share one layout: vertices come in pairs
 * across the band, head pair first, and both triangles and coordinates rely on that order. The
 * mesh functions are static and keep no state; the methods that create or destroy objects check
 * the root reference before they use it.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Enhancers/FunctionArrowsManager.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/graphics/MeshRenderer.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Rendering/RenderingLayer.h"
#include "platform/directing/Enhancers/Arrows.h"
#include "platform/directing/Enhancers/EnhancerAssets.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"

namespace ZORVPlatform::StepEnhancers
{

namespace QL = VEXO::QUIBLib;
using Engine::Vector2;
using Engine::Vector3;

namespace
{
using Tip = QL::FunctionArrow::TipStyle;

// A length of at most 0.00001 gives zero instead of a division by almost nothing; BarrelVertices
// then adds a tip of no length.
Vector3 Normalize(Vector3 v)
{
    const float length = v.magnitude();
    return length <= 0.00001f ? Vector3::zero : v / length;
}

Vector3 AboutY(float degrees, Vector3 v)
{
    return Engine::Quaternion::AngleAxis(degrees, Vector3::up) * v;
}

// The sweep of one tip at radius R, in degrees: its arc length at R equals the tip length.
float TipAngle(float tipLength, double radius)
{
    // A tip of 0.6 at radius 2 gives 0.6 / (2 * 0.01745), about 17.2 degrees. The radius is the
    // divisor and must not be 0.
    return static_cast<float>(static_cast<double>(tipLength) /
                              (static_cast<double>(static_cast<float>(radius)) * 0.017453292519943295));
}

const char* KindName(const QL::FunctionArrow& arrow)
{
    if (dynamic_cast<const QL::StraightFunctionArrow*>(&arrow))
        return "StraightFunctionArrow";
    if (dynamic_cast<const QL::ArcFunctionArrow*>(&arrow))
        return "ArcFunctionArrow";
    if (dynamic_cast<const QL::BarrelFunctionArrow*>(&arrow))
        return "BarrelFunctionArrow";
    return "FunctionArrow";
}

// Lays a flat ring band in the XZ plane, starting on -Z and turning towards +X, as pairs of an
// inner point (radius less half the width) and an outer one (radius plus half the width). With a
// pointed tail one body step makes room for the tail pair, so both forms end with 129 pairs, 258
// points.
std::vector<Vector3> ArcVertices(const QL::FunctionArrow& arrow, double radius, double sweep)
{
    const float w = arrow.WidthScale;
    const float h = 0.5f * w;
    const float m = FunctionArrowsManager::FUNCTION_ARROW_TIP_LENGTH * w;
    const float r = static_cast<float>(radius) - h;
    const bool tail = arrow.TailTip == Tip::Pointed;
    const float a = TipAngle(m, radius);
    const Engine::Quaternion q0 = tail ? Engine::Quaternion::AngleAxis(-a, Vector3::up) : Engine::Quaternion::identity;
    const Vector3 p = q0 * Vector3(0, 0, -r);
    const Vector3 o = q0 * Vector3(0, 0, -(r + w));
    std::vector<Vector3> points;
    auto travel = [](Vector3 q, Vector3& radial, Vector3& along)
    {
        const float l = std::sqrt(q.x * q.x + q.z * q.z);
        if (l <= 0.00001f)
        {
            // A point on the axis has no outward direction; zero leaves the tip without length or
            // width instead of dividing by 0.
            radial = along = Vector3::zero;
            return;
        }
        radial = Vector3(q.x / l, 0, q.z / l);
        along = Vector3(-radial.z, 0, radial.x);
    };
    if (tail)
    {
        Vector3 radial, along;
        travel(p, radial, along);
        // The tail tip is a straight piece laid back along the tangent, which is why q0 has
        // already turned the body's start forward by the tip angle.
        const Vector3 t = p - along * m;
        points.push_back(t);
        points.push_back(t + radial * w);
    }
    points.push_back(p);
    points.push_back(o);
    // The tips take their angle out of the sweep: 90 degrees at radius 2 and WidthScale 1 with a
    // pointed tail leaves 90 - 2 * 17.2, about 55.6, cut into 127 steps of about -0.44. The head's
    // share comes off whatever HeadTip says.
    const float s = static_cast<float>(sweep) - a - (tail ? a : 0.0f);
    const int n = tail ? FunctionArrowsManager::FUNCTION_ARROW_SEGMENT_COUNT - 1 : FunctionArrowsManager::FUNCTION_ARROW_SEGMENT_COUNT;
    const float step = -s / static_cast<float>(n);
    // The inner and outer point of a pair lie on one ray from the centre, so the ratio of their
    // radii turns one into the other: 2.5 / 1.5 at radius 2 and width 1.
    const float k = p.magnitude() > 0.0f ? o.magnitude() / p.magnitude() : 0.0f;
    for (int i = 1; i <= n - 1; ++i)
    {
        const Vector3 pi = AboutY(step * static_cast<float>(i), p);
        points.push_back(pi);
        points.push_back(pi * k);
    }
    // The last two entries are the last body pair, inner point first, so size - 2 is the inner
    // one.
    const Vector3 q = points[points.size() - 2];
    Vector3 radial, along;
    travel(q, radial, along);
    const Vector3 t = q + along * m;
    points.push_back(t);
    points.push_back(t + radial * w);
    // Reversing puts the head pair first, where CreateUvs sets v to 0, and also puts the outer
    // point of a pair before the inner one.
    std::reverse(points.begin(), points.end());
    return points;
}

// Bends the band round a cylinder about the Y axis: both edges keep the full radius and differ
// only in height, half the width above and below the plane. Steps, tip angles and the total of 258
// points follow the same sums as in ArcVertices.
std::vector<Vector3> BarrelVertices(const QL::FunctionArrow& arrow, double radius, double sweep)
{
    const float w = arrow.WidthScale;
    const float h = 0.5f * w;
    const float m = FunctionArrowsManager::FUNCTION_ARROW_TIP_LENGTH * w;
    const float R = static_cast<float>(radius);
    const bool tail = arrow.TailTip == Tip::Pointed;
    const float a = TipAngle(m, radius);
    const Engine::Quaternion q0 = tail ? Engine::Quaternion::AngleAxis(-a, Vector3::up) : Engine::Quaternion::identity;
    const Vector3 down(0, w, 0);
    const Vector3 p = q0 * Vector3(0, h, -R);
    std::vector<Vector3> points{p, q0 * Vector3(0, -h, -R)};
    const float s = static_cast<float>(sweep) - a - (tail ? a : 0.0f);
    const int n = tail ? FunctionArrowsManager::FUNCTION_ARROW_SEGMENT_COUNT - 1 : FunctionArrowsManager::FUNCTION_ARROW_SEGMENT_COUNT;
    const float step = -s / static_cast<float>(n);
    for (int i = 1; i <= n - 1; ++i)
    {
        // Turning about Y keeps the height, so the lower point is just the upper one less the
        // width.
        const Vector3 pi = AboutY(step * static_cast<float>(i), p);
        points.push_back(pi);
        points.push_back(pi - down);
    }
    {
        // The head tip carries on the last chord. Entries size - 2 and size - 4 are the upper
        // points of the last two pairs, so the loop above must have added at least one pair.
        const Vector3 u = points[points.size() - 2];
        const Vector3 before = points[points.size() - 4];
        const Vector3 c = u - Normalize(before - u) * m;
        points.push_back(c);
        points.push_back(c - down);
    }
    if (tail)
    {
        // The tail direction comes from the first two upper points, copied here because the insert
        // below shifts the whole list.
        const Vector3 f = points[0];
        const Vector3 second = points[2];
        const Vector3 g = f + Normalize(f - second) * m;
        points.insert(points.begin(), {g, g - down});
    }
    std::reverse(points.begin(), points.end());
    return points;
}
}  // namespace

FunctionArrowsManager::FunctionArrowsManager(Engine::Transform* root)
{
    auto* object = Engine::GameObject::Create(FUNCTION_ARROW_ROOT_SCENODE_NAME);
    if (root)
        object->transform()->SetParent(root, true);
    _functionArrowsRoot = object;
}

// A curved arrow is measured along its centre radius: radius 2 with a sweep of 90 gives 2 * pi *
// 0.5, about 3.14. Null or an arrow of another kind gives 0, a value CreateUvs tests for before it
// divides.
float FunctionArrowsManager::ComputeFunctionArrowLength(const QL::FunctionArrow* arrow)
{
    if (!arrow)
        return 0.0f;
    if (const auto* straight = dynamic_cast<const QL::StraightFunctionArrow*>(arrow))
        return static_cast<float>(straight->Length);
    auto arc = [](double radius, double sweep) { return static_cast<float>(radius * 3.1415927410125732 * (sweep / 180.0)); };
    if (const auto* curved = dynamic_cast<const QL::ArcFunctionArrow*>(arrow))
        return arc(curved->Radius, curved->SweepAngle);
    if (const auto* barrel = dynamic_cast<const QL::BarrelFunctionArrow*>(arrow))
        return arc(barrel->Radius, barrel->SweepAngle);
    return 0.0f;
}

// 2 means both tips are pointed and 1 the tail only; 0 covers a pointed head and also an arrow
// with no pointed tip.
float FunctionArrowsManager::GetArrowMode(const QL::FunctionArrow& arrow)
{
    if (arrow.TailTip == Tip::Pointed && arrow.HeadTip == Tip::Pointed)
        return 2.0f;
    return arrow.TailTip == Tip::Pointed ? 1.0f : 0.0f;
}

std::vector<Vector3> FunctionArrowsManager::CreateFunctionArrowVertices(const QL::FunctionArrow& arrow)
{
    if (const auto* straight = dynamic_cast<const QL::StraightFunctionArrow*>(&arrow))
    {
        const float h = 0.5f * arrow.WidthScale;
        const float l = static_cast<float>(straight->Length);
        // One quad is enough here: the head edge lies at the origin and the tail edge at z =
        // -Length, in the same head-first order as the curved bands.
        return {Vector3(-h, 0, 0), Vector3(h, 0, 0), Vector3(-h, 0, -l), Vector3(h, 0, -l)};
    }
    if (const auto* curved = dynamic_cast<const QL::ArcFunctionArrow*>(&arrow))
        return ArcVertices(arrow, curved->Radius, curved->SweepAngle);
    if (const auto* barrel = dynamic_cast<const QL::BarrelFunctionArrow*>(&arrow))
        return BarrelVertices(arrow, barrel->Radius, barrel->SweepAngle);
    return {};
}

// A strip of n points in pairs has n / 2 - 1 quads of two triangles, hence 3n - 6 indices: 4
// points give 6, and 258 give 768. The point count must be even, because a round writes six
// indices and reaches up to c + 3. Two points or fewer give an empty list.
std::vector<int> FunctionArrowsManager::CreateTriangles(const std::vector<Vector3>& vertices)
{
    const int count = 3 * static_cast<int>(vertices.size()) - 6;
    std::vector<int> triangles;
    if (count <= 0)
        return triangles;
    triangles.reserve(static_cast<std::size_t>(count));
    for (int c = 0; static_cast<int>(triangles.size()) < count; c += 2)
    {
        for (int k : {c, c + 1, c + 2, c + 2, c + 1, c + 3})
            triangles.push_back(k);
    }
    return triangles;
}

// v runs from 0 at the head to 1 at the tail, and u runs across the band. `count` must be the size
// of the arrow's vertex list, or points and coordinates no longer pair up.
std::vector<Vector2> FunctionArrowsManager::CreateUvs(const QL::FunctionArrow& arrow, int count)
{
    std::vector<Vector2> uvs;
    if (dynamic_cast<const QL::StraightFunctionArrow*>(&arrow))
    {
        // The pairs are written tail first and then reversed, which also swaps u within a pair: 4
        // points get (1, 0), (0, 0), (1, 1), (0, 1).
        for (int k = count - 2; k >= 0; k -= 2)
        {
            const float v = count > 2 ? static_cast<float>(k) / static_cast<float>(count - 2) : 0.0f;
            uvs.emplace_back(0.0f, v);
            uvs.emplace_back(1.0f, v);
        }
        std::reverse(uvs.begin(), uvs.end());
        return uvs;
    }
    const float length = ComputeFunctionArrowLength(&arrow);
    // The share of the length taken by one tip: WidthScale 1 on a length of 3.14 gives 0.6 / 3.14,
    // about 0.19. The body pairs then run from 0.19 to 1, or to 0.81 when the tail is pointed.
    const float f = length != 0.0f ? arrow.WidthScale * FUNCTION_ARROW_TIP_LENGTH / length : 0.0f;
    const bool tail = arrow.TailTip == Tip::Pointed;
    uvs.emplace_back(0.0f, 0.0f);
    uvs.emplace_back(1.0f, 0.0f);
    const int b = count - 2 - (tail ? 2 : 0);
    if (b > 1)
    {
        const int half = b / 2;
        const float end = tail ? 1.0f - f : 1.0f;
        for (int i = 0; i < half; ++i)
        {
            const float v = half > 1 ? f + (static_cast<float>(i) / static_cast<float>(half - 1)) * (end - f) : f;
            uvs.emplace_back(0.0f, v);
            uvs.emplace_back(1.0f, v);
        }
    }
    if (tail)
    {
        uvs.emplace_back(0.0f, 1.0f);
        uvs.emplace_back(1.0f, 1.0f);
    }
    return uvs;
}

std::shared_ptr<Engine::Mesh> FunctionArrowsManager::CreateFunctionArrowMesh(const QL::FunctionArrow& arrow)
{
    std::vector<Vector3> vertices = CreateFunctionArrowVertices(arrow);
    std::vector<int> triangles = CreateTriangles(vertices);
    std::vector<Vector2> uvs = CreateUvs(arrow, static_cast<int>(vertices.size()));
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->name = KindName(arrow);
    // The vertex list is given away by this move, so the triangles and the point count had to be
    // taken from it first.
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles), 0);
    mesh->SetUVs(0, std::move(uvs));
    mesh->RecalculateNormals();
    mesh->RecalculateTangents();
    mesh->RecalculateBounds();
    return mesh;
}

// Adds to whatever the root already holds and clears nothing, so DestroyFunctionArrows has to run
// first when the new arrows are to replace the old. A null list or a lost root makes it do
// nothing, and null entries are skipped.
void FunctionArrowsManager::CreateFunctionArrows(const std::vector<QL::FunctionArrow*>* functionArrows)
{
    Engine::GameObject* root = _functionArrowsRoot.Get();
    if (!functionArrows || !root)
        return;
    for (const QL::FunctionArrow* arrow : *functionArrows)
    {
        if (!arrow)
            continue;
        const float length = ComputeFunctionArrowLength(arrow);
        auto* object = Engine::GameObject::Create(KindName(*arrow));
        object->AddComponent<Engine::MeshFilter>()->sharedMesh = CreateFunctionArrowMesh(*arrow);
        auto material = EnhancerAssets::MakeMaterial(UNLIT_FUNCTION_ARROW_SHADER_NAME);
        EnhancerAssets::SetColor(*material, ArrowData::PaletteColor(arrow->ColorId()));
        material->SetFloat("_Length", length);
        // _Width carries the tip length that the curved meshes are built with, so WidthScale 2
        // gives 1.2.
        material->SetFloat("_Width", arrow->WidthScale * FUNCTION_ARROW_TIP_LENGTH);
        material->SetFloat("_Spacing", FUNCTION_ARROW_PATTERN_SPACING);
        material->SetFloat("_Mode", GetArrowMode(*arrow));
        object->AddComponent<Engine::MeshRenderer>()->SetSharedMaterial(material);
        object->layer = VEXO::ModelSDK::RenderConstants::LINE_LAYER().GetMask();
        // An unset (all-zero) rotation is none.
        Engine::Quaternion rotation = QL::QUIBExtensions::ToPluvoQuaternion(arrow->Transformation.Rotation.PluvoValue());
        // The dot product is the squared length, so the limit of 1e-12 means a length below
        // 0.000001, too short to normalize.
        rotation = Engine::Quaternion::Dot(rotation, rotation) < 1e-12f ? Engine::Quaternion::identity : rotation.normalized();
        object->transform()->SetRotation(rotation);
        object->transform()->SetPosition(Directing::Timeline::Fitting::ToEngine(arrow->Transformation.Position));
        object->transform()->SetParent(root->transform(), true);
    }
}

// Empties the root but keeps it, so that CreateFunctionArrows can fill it again.
void FunctionArrowsManager::DestroyFunctionArrows()
{
    Engine::GameObject* root = _functionArrowsRoot.Get();
    if (!root)
        return;
    for (int i = 0; i < root->transform()->childCount(); ++i)
        Engine::Destroy(root->transform()->GetChild(i)->gameObject());
}

// Destroys the root itself. Only the constructor makes one, so this belongs at the end of the
// manager's use.
void FunctionArrowsManager::Cleanup()
{
    if (Engine::GameObject* root = _functionArrowsRoot.Get())
        Engine::Destroy(root);
}

}  // namespace ZORVPlatform::StepEnhancers
