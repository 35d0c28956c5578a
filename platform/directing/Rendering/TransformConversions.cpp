/*
 * Translates poses between a model file's twelve-number notation and the scene's mirrored frame,
 * in both directions. Reading goes from text to matrix to position and quaternion; writing builds
 * the rotation rows straight from the quaternion. Both negate x of the position and of the
 * quaternion, so the two directions undo each other and a sign changed in one must change in the
 * other. The two components only log the results, one at start and the other each time it is
 * enabled.
 */
#include "platform/directing/Rendering/TransformConversions.h"

#include <cmath>
#include <stdexcept>
#include <vector>

#include <fmt/format.h>

#include "engine/core/Exceptions.h"
#include "engine/scene/Transform.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Utils/Utils.h"

namespace ZORVPlatform::Rendering
{

Engine::Matrix4x4 KordlToPluvo::ParseMatrix(const std::string& damatrix)
{
    const std::vector<float> a = VEXO::ModelSDK::Utils::StringToFloatArray(damatrix);
    if (a.size() < 12)
        throw std::invalid_argument("a transformation needs 12 numbers");
    // The fourth column stays zero, m(3, 3) included, and row 3 holds the translation. Numbers
    // after the twelfth are ignored.
    Engine::Matrix4x4 m = Engine::Matrix4x4::zero;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            m(r, c) = a[3 * r + c];
    return m;
}

Engine::Vector3 KordlToPluvo::GetPosition(const Engine::Matrix4x4& m)
{
    return {-m(3, 0), m(3, 1), m(3, 2)};
}

Engine::Quaternion KordlToPluvo::GetRotation(const Engine::Matrix4x4& m)
{
    // The trace decides which component is computed from a square root; the others are divided by
    // it, so it must not be near zero. The identity has t = 3, hence s = 0.25 and w = 1.
    const float t = m(0, 0) + m(1, 1) + m(2, 2);
    Engine::Quaternion q;
    if (t > 0.0f)
    {
        const float s = 0.5f / std::sqrt(t + 1.0f);
        q = {-(m(2, 1) - m(1, 2)) * s, (m(0, 2) - m(2, 0)) * s, (m(1, 0) - m(0, 1)) * s, 0.25f / s};
    }
    else if (m(0, 0) > m(1, 1) && m(0, 0) > m(2, 2))
    {
        // Reached when the trace is not positive, here with x as the largest component. A half
        // turn about x, diagonal (1, −1, −1), gives c = 4 and the quaternion (−1, 0, 0, 0).
        const float c = 2.0f * std::sqrt(1.0f + m(0, 0) - m(1, 1) - m(2, 2));
        q = {-0.25f * c, (m(0, 1) + m(1, 0)) / c, (m(0, 2) + m(2, 0)) / c, (m(2, 1) - m(1, 2)) / c};
    }
    else if (m(1, 1) > m(2, 2))
    {
        const float c = 2.0f * std::sqrt(1.0f + m(1, 1) - m(0, 0) - m(2, 2));
        q = {-(m(0, 1) + m(1, 0)) / c, 0.25f * c, (m(1, 2) + m(2, 1)) / c, (m(0, 2) - m(2, 0)) / c};
    }
    else
    {
        const float c = 2.0f * std::sqrt(1.0f + m(2, 2) - m(0, 0) - m(1, 1));
        q = {-(m(0, 2) + m(2, 0)) / c, (m(1, 2) + m(2, 1)) / c, 0.25f * c, (m(1, 0) - m(0, 1)) / c};
    }
    return q;
}

std::string PluvoToKordl::GetBoneTransformationString(Engine::Vector3 position, Engine::Quaternion rotation,
                                                      float xOffset)
{
    // Negating x first undoes the mirroring of `GetRotation`. The products below form a rotation
    // matrix only for a quaternion of unit length. Without rotation, position (1, 2, 3) and offset
    // 0 give the identity rows followed by −1, 2, 3.
    const float a = -rotation.x, b = rotation.y, c = rotation.z, d = rotation.w;
    const float values[12] = {1 - 2 * (b * b + c * c), 2 * (a * b - d * c),     2 * (a * c + d * b),
                              2 * (a * b + d * c),     1 - 2 * (a * a + c * c), 2 * (b * c - d * a),
                              2 * (a * c - d * b),     2 * (b * c + d * a),     1 - 2 * (a * a + b * b),
                              xOffset - position.x,    position.y,              position.z};
    std::string text;
    for (int i = 0; i < 12; ++i)
    {
        if (i > 0)
            text += ", ";
        text += VEXO::ModelSDK::Utils::TrunkFloat(values[i]);
    }
    return text;
}

namespace
{
constexpr const char* LogCategory = "ModelSDK.Utils";
}

void KordlToPluvo::Start()
{
    Engine::Matrix4x4 m;
    try
    {
        m = ParseMatrix(damatrix);
    }
    catch (const std::invalid_argument& e)
    {
        VEXO::ModelSDK::VEXOLogger::LogError(LogCategory, "KordlToPluvo: {0} ({1})", std::string(e.what()), damatrix);
        return;
    }
    catch (const Engine::FormatException& e)
    {
        // A piece that is not a number is the same mistake as too few numbers: the tool's error.
        VEXO::ModelSDK::VEXOLogger::LogError(LogCategory, "KordlToPluvo: {0} ({1})", std::string(e.what()),
                                             damatrix);
        return;
    }
    const Engine::Vector3 p = GetPosition(m);
    const Engine::Quaternion q = GetRotation(m);
    // Adding 0.0f turns a negative zero into a plain zero. The mirrored x of a zero translation is
    // −0, which would otherwise print as "-0.000000".
    VEXO::ModelSDK::VEXOLogger::LogDebug(LogCategory, "{0}", fmt::format("({:.6f}, {:.6f}, {:.6f})", p.x + 0.0f, p.y + 0.0f, p.z + 0.0f));
    VEXO::ModelSDK::VEXOLogger::LogDebug(LogCategory, "{0}", fmt::format("({:.6f}, {:.6f}, {:.6f}, {:.6f})", q.x + 0.0f, q.y + 0.0f, q.z + 0.0f, q.w + 0.0f));
}

void PluvoToKordl::OnEnable()
{
    // The pose is captured at this moment, so later movement does not show until the component is
    // enabled again. The rotation is kept as Euler angles and turned back into a quaternion when
    // the text is built.
    const Engine::Transform* t = target.Get() != nullptr ? target.Get() : transform();
    _position = t->position();
    _rotation = t->eulerAngles();
    VEXO::ModelSDK::VEXOLogger::LogDebug(LogCategory, "{0}", GetBoneTransformationString(0.0f));
}

}  // namespace ZORVPlatform::Rendering
