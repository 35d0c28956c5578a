/*
 * Draws the hash seed and gives the model's value types their text forms and matrix conversions.
 * The text of a box or transformation is joined from that of its members.
 */
#include "instructions/Model/Values.h"

#include <chrono>
#include <random>

namespace VEXO::QUIBLib
{
uint64_t DrawHashSeed() noexcept
{
    try
    {
        std::random_device device;
        // Each draw gives 32 bits; the cast must precede the shift, as shifting a 32-bit value by
        // 32 is undefined.
        return (static_cast<uint64_t>(device()) << 32) ^ device();
    }
    catch (...)
    {
        // No source of randomness: the clock still makes the seed differ between runs.
        return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
               reinterpret_cast<uintptr_t>(&DrawHashSeed);
    }
}

std::string Identifier::ToString() const
{
    // An unset revision prints like an empty one, though the two compare unequal.
    return "Identifier, Id:" + std::to_string(Id) + ", Revision:" + Revision.value_or("");
}

std::string Position3D::ToString() const
{
    return Value.ToString();
}

std::string Rotation3D::ToString() const
{
    return Value.ToString();
}

Transformation::Transformation(const Matrix4x4& matrix)
    : Position(matrix.Translation()), Rotation(Quaternion::CreateFromRotationMatrix(matrix))
{
}

Matrix4x4 Transformation::ToMatrix() const
{
    return Matrix4x4::CreateRigid(Position.Value, Rotation.Value);
}

std::string Transformation::ToString() const
{
    return "(Position: " + Position.ToString() + ", Rotation: " + Rotation.ToString() + ")";
}

bool Box::IsZero() const
{
    // Measures distance from the origin, not size: two corners at (1, 0, 0) give false.
    return Min.Value.Length() < 0.0001f && Max.Value.Length() < 0.0001f;
}

std::string Box::ToString() const
{
    return Min.ToString() + " : " + Max.ToString();
}
}  // namespace VEXO::QUIBLib
