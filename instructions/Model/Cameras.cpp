#include "instructions/Model/Cameras.h"

#include <cmath>
#include <functional>

#include "instructions/Exceptions.h"

namespace VEXO::QUIBLib
{
float CameraInfo::GetVerticalFieldOfView(float horizontalFieldOfView, float aspect)
{
    if (!(horizontalFieldOfView > 0.0f) || !(horizontalFieldOfView < 180.0f))
        return 0.0f;
    constexpr double pi = 3.14159265358979323846;
    const double h = static_cast<double>(horizontalFieldOfView) * pi / 180.0 * 0.5;
    return static_cast<float>(2.0 * std::atan(std::tan(h) / static_cast<double>(aspect)) * 180.0 / pi);
}

CameraFittingRange::CameraFittingRange(Text name, const std::vector<int32_t>& values) : Name(std::move(name))
{
    if (values.size() != 2)
        throw Engine::ArgumentException("Must have two integers for the range");
    if (values[1] < values[0])
        throw Engine::ArgumentException("Beginning of range must not be after the end");
    Range = {values[0], values[1]};
}

bool CameraFittingRange::Equals(const CameraFittingRange* left, const CameraFittingRange* right)
{
    if (!left || !right)
        return left == right;
    return left->Name == right->Name && left->Range == right->Range;
}

size_t CameraFittingRange::Hash() const
{
    size_t h = Name ? std::hash<std::string>{}(*Name) : 0x5bd1e995u;
    h = h * 31 + std::hash<int32_t>{}(Range.first);
    h = h * 31 + std::hash<int32_t>{}(Range.second);
    return h;
}

namespace Internal
{
Transformation BICamera::ToTransform() const
{
    Vector3 d;
    Quaternion q;
    switch (CameraType)
    {
        case Type::Standard:
            d = {-0.46878204f, 0.57630396f, 0.66941553f};
            q = {-0.2883015f, -0.2866609f, -0.090909414f, 0.90908927f};
            break;
        case Type::StandardReverse:
            d = {0.46871194f, 0.57630396f, 0.66946465f};
            q = {-0.28830627f, 0.28661332f, 0.09089432f, 0.9091042f};
            break;
        case Type::DolletStandard:
            d = {-0.61349887f, 0.28553784f, 0.7362658f};
            q = {-0.13566206f, -0.33684257f, -0.049112998f, 0.9304412f};
            break;
        case Type::DolletStandardReverse:
            d = {0.48203456f, 0.28553784f, 0.82831806f};
            q = {-0.13929792f, 0.25775388f, 0.037581548f, 0.95537776f};
            break;
        case Type::OrthographicFront:
            d = {0.0f, 0.0f, 1.0f};
            q = {0.0f, 0.0f, 0.0f, 1.0f};
            break;
        default:
            return Transformation(Vector3{0.0f, 0.0f, 0.0f}, Quaternion{0.0f, 0.0f, 0.0f, 0.0f});
    }
    return Transformation(d * CameraDistance + FocusPoint, q);
}
}  // namespace Internal
}  // namespace VEXO::QUIBLib
