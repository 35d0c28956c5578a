/*
 * Compares camera poses, hands out the fitting of a box type, derives the far clip plane and
 * writes the camera data as JSON text. Both `WillMove` forms go through one pose test, so another
 * camera data and a live transform are judged by the same tolerances. The `Write` overloads build
 * on each other: a fitting is written through the vector form, and `DumpToString` puts the pieces
 * together. Apart from `Reset`, the methods here only read the fields.
 */
#include "platform/loading/DataModels/Timeline/StepCameraData.h"

#include <algorithm>

#include "engine/io/Json.h"
#include "modelsdk/Model/SceneBrick.h"

namespace ZORVPlatform::Directing::Timeline
{

namespace
{
bool Moves(Engine::Vector3 p1, Engine::Quaternion r1, Engine::Vector3 p2, Engine::Quaternion r2)
{
    // For unit quaternions the dot is the cosine of half the angle between them, so 0.999999 lets
    // about 0.16 degrees pass as no move. The negated test also counts a NaN dot as a move, which
    // a plain `<=` would not.
    return Engine::Vector3::Distance(p1, p2) > 1e-4f || !(Engine::Quaternion::Dot(r1, r2) > 0.999999f);
}

Engine::Json Write(Engine::Vector3 v)
{
    return Engine::Json{{"x", v.x}, {"y", v.y}, {"z", v.z}};
}
Engine::Json Write(Engine::Vector4 v)
{
    return Engine::Json{{"x", v.x}, {"y", v.y}, {"z", v.z}, {"w", v.w}};
}
Engine::Json Write(Engine::Quaternion q)
{
    return Engine::Json{{"x", q.x}, {"y", q.y}, {"z", q.z}, {"w", q.w}};
}
Engine::Json Write(const Engine::Matrix4x4& m)
{
    Engine::Json out = Engine::Json::object();
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
        {
            out["e" + std::to_string(row) + std::to_string(column)] = m(row, column);
        }
    }
    return out;
}
Engine::Json Write(const std::shared_ptr<Fitting>& fitting)
{
    if (!fitting)
    {
        return nullptr;
    }
    Engine::Json corners = Engine::Json::array();
    for (const Engine::Vector3& corner : fitting->corners)
    {
        corners.push_back(Write(corner));
    }
    return Engine::Json{{"min", Write(fitting->min)},
                        {"max", Write(fitting->max)},
                        {"corners", corners},
                        {"size", Write(fitting->size)}};
}
}  // namespace

// The other fields keep their values, so call it again after changing `position` or `target`:
// `FarClipPlane` reads the stored distance and does not measure it anew.
void StepCameraData::Reset()
{
    focusPointDistance = Engine::Vector3::Distance(position, target);
}

bool StepCameraData::WillMove(const StepCameraData& other) const
{
    return Moves(position, rotation, other.position, other.rotation);
}

bool StepCameraData::WillMove(const Engine::Transform& transform) const
{
    return Moves(position, rotation, transform.position(), transform.rotation());
}

std::shared_ptr<Fitting> StepCameraData::GetFittingForType(std::optional<FittingType> type) const
{
    if (!type)
    {
        return nullptr;
    }
    switch (*type)
    {
    case FittingType::InBricks:
        return inbricksFitting;
    case FittingType::SubBuilds:
        return subbuildFitting;
    case FittingType::Range:
        return rangeFitting;
    case FittingType::Visible:
        return visibleFitting;
    case FittingType::Custom:
        return customFitting;
    default:
        return nullptr;
    }
}

// With `rotationPoint` at the origin, one fitting centred 10 away with a diagonal of 40 gives a
// radius of 10 + 20 = 30. A largest camera distance of 2000 then gives 2060, while 500 gives 560
// and is raised to 1000.
float StepCameraData::FarClipPlane() const
{
    float radius = 0.0f;
    for (const auto* fitting :
         {&visibleFitting, &inbricksFitting, &subbuildFitting, &rangeFitting, &customFitting, &actualFitting})
    {
        // Fittings are optional; with none set the radius stays 0 and the camera distance alone
        // decides.
        if (*fitting)
        {
            const Fitting& f = **fitting;
            radius = std::max(radius, Engine::Vector3::Distance(f.Center(), rotationPoint) +
                                          Engine::Vector3::Distance(f.min, f.max) / 2.0f);
        }
    }
    const float distance = std::max(
        {focusPointDistance, maxZoomOutDistance, Engine::Vector3::Distance(position, rotationPoint)});
    return std::max(MinFarClipPlane, distance + 2.0f * radius);
}

std::string StepCameraData::DumpToString() const
{
    Engine::Json bricks = Engine::Json::array();
    for (const auto* brick : inBricks)
    {
        // A null brick is written as null instead of being skipped, so positions in the dump match
        // those in `inBricks`.
        bricks.push_back(brick ? Engine::Json(brick->Id()) : Engine::Json(nullptr));
    }
    Engine::Json out = Engine::Json::object();
    out["position"] = Write(position);
    out["target"] = Write(target);
    out["rotationPoint"] = Write(rotationPoint);
    out["rotation"] = Write(rotation);
    out["fov"] = fov;
    out["focusPointDistance"] = focusPointDistance;
    out["maxZoomOutDistance"] = maxZoomOutDistance;
    out["visibleFitting"] = Write(visibleFitting);
    out["inbricksFitting"] = Write(inbricksFitting);
    out["subbuildFitting"] = Write(subbuildFitting);
    out["rangeFitting"] = Write(rangeFitting);
    out["customFitting"] = Write(customFitting);
    out["actualFitting"] = Write(actualFitting);
    out["emt"] = Write(emt);
    out["projectionMatrix"] = Write(projectionMatrix);
    out["orthographic"] = orthographic;
    out["orthographicSize"] = orthographicSize;
    out["framed"] = framed;
    out["oneToOne"] = oneToOne;
    out["scale"] = scale;
    out["inBricks"] = bricks;
    out["isExtraView"] = isExtraView;
    out["padding"] = Write(padding);
    out["paddingExtra"] = Write(paddingExtra);
    out["referenceZ"] = referenceZ;
    return Engine::WriteJson(out, true);
}

}  // namespace ZORVPlatform::Directing::Timeline
