#pragma once
// Cameras of the instruction model.
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "instructions/Model/ModelObject.h"
#include "instructions/Model/Values.h"

namespace VEXO::QUIBLib
{
// A camera: either one that the model file defines or a standard camera made for a view.
class CameraInfo final : public ModelObject
{
public:
    ModelString PersistentId;
    ModelText Name;
    float HorizontalFieldOfView = 0.0f;
    float Distance = 0.0f;
    QUIBLib::Transformation Transformation;
    bool Orthographic = false;
    float OrthographicSize = 0.0f;
    std::optional<float> ScaleFactor;

    // The horizontal field of view (degrees) of the standard camera made for a view.
    static constexpr float StandardHorizontalFieldOfView = 25.36f;

    // Vertical field of view (degrees) for a horizontal one and an aspect ratio (w / h);
    // 0 when the horizontal field of view is not within (0, 180).
    static float GetVerticalFieldOfView(float horizontalFieldOfView, float aspect);

    ModelObject* CloneObject(CloneContext& context) const override;
};

// A named range of steps for camera fitting.
class CameraFittingRange : public ModelObject
{
public:
    ModelText Name;
    std::pair<int32_t, int32_t> Range{0, 0};

    // Fails with an ArgumentException unless `values` holds exactly two integers with
    // the first not after the second.
    CameraFittingRange(Text name, const std::vector<int32_t>& values);

    // Equality of two ranges where either may be none.
    static bool Equals(const CameraFittingRange* left, const CameraFittingRange* right);
    size_t Hash() const;

    ModelObject* CloneObject(CloneContext& context) const override;
};

namespace Internal
{
// The camera setting of a sub-build or a view as the file gives it.
class BICamera : public ModelObject
{
public:
    enum class Type : int32_t
    {
        Inherited = 0,
        Standard = 1,
        StandardReverse = 2,
        DolletStandard = 3,
        DolletStandardReverse = 4,
        OrthographicFront = 5,
    };

    CameraInfo* CustomCamera = nullptr;
    Type CameraType = Type::Inherited;
    Vector3 FocusPoint{0.0f, 0.0f, 0.0f};
    float CameraDistance = 0.0f;
    std::optional<float> ScaleFactor;

    // Placement of a camera of a fixed type; the all-zero transformation for Inherited.
    QUIBLib::Transformation ToTransform() const;

    ModelObject* CloneObject(CloneContext& context) const override;
};
}  // namespace Internal
}  // namespace VEXO::QUIBLib
