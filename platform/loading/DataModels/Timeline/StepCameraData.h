#pragma once

// The camera computed for one view of a step: where the step camera stands and looks, what it
// orbits and how far it may zoom out, with the boxes it was framed from.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Matrix4x4.h"
#include "platform/loading/DataModels/Timeline/Fitting.h"

namespace VEXO::ModelSDK::Model
{
class SceneBrick;
}

namespace ZORVPlatform::Directing::Timeline
{

class StepCameraData
{
public:
    Engine::Vector3 position;
    Engine::Vector3 target;
    Engine::Vector3 rotationPoint;
    Engine::Quaternion rotation = Engine::Quaternion::identity;
    float fov = 0.0f;
    float focusPointDistance = 0.0f;
    float maxZoomOutDistance = 0.0f;
    std::shared_ptr<Fitting> visibleFitting;
    std::shared_ptr<Fitting> inbricksFitting;
    std::shared_ptr<Fitting> subbuildFitting;
    std::shared_ptr<Fitting> rangeFitting;
    std::shared_ptr<Fitting> customFitting;
    std::shared_ptr<Fitting> actualFitting;
    Engine::Matrix4x4 emt = Engine::Matrix4x4::zero;
    Engine::Matrix4x4 projectionMatrix = Engine::Matrix4x4::zero;
    bool orthographic = false;
    float orthographicSize = 0.0f;
    bool framed = false;
    bool oneToOne = false;
    float scale = 1.0f;
    std::vector<VEXO::ModelSDK::Model::SceneBrick*> inBricks;
    bool isExtraView = false;
    Engine::Vector4 padding;
    Engine::Vector4 paddingExtra;
    float referenceZ = 0.0f;

    /// The far clip plane a step camera needs for this data is never nearer than the engine
    /// camera's default.
    static constexpr float MinFarClipPlane = 1000.0f;

    /// `focusPointDistance` becomes the distance from `position` to `target`.
    void Reset();
    /// The positions are more than 1e-4 apart or the rotations differ (dot not above 0.999999).
    bool WillMove(const StepCameraData& other) const;
    bool WillMove(const Engine::Transform& transform) const;
    /// The fitting of a box type; none without a type, for `Actual` and for any other value.
    std::shared_ptr<Fitting> GetFittingForType(std::optional<FittingType> type) const;
    /// The far clip plane distance at which a camera at `position`, zoomed out as far as
    /// `maxZoomOutDistance` allows or turned around `rotationPoint`, still sees all of every
    /// fitting: the farthest of those camera distances plus the diameter of the sphere about
    /// `rotationPoint` that holds the fittings; at least `MinFarClipPlane`.
    float FarClipPlane() const;
    /// Every field, in declaration order, as indented JSON: vectors and quaternions as objects of
    /// "x", "y", "z" ("w"), matrices as "e00" ... "e33" (row, column), a fitting as its "min",
    /// "max", "corners" and "size" (null when none), bricks by their ids.
    std::string DumpToString() const;
};

}  // namespace ZORVPlatform::Directing::Timeline
