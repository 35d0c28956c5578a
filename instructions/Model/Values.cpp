#include "instructions/Model/Values.h"

namespace VEXO::QUIBLib
{
std::string Identifier::ToString() const
{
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
    return Min.Value.Length() < 0.0001f && Max.Value.Length() < 0.0001f;
}

std::string Box::ToString() const
{
    return Min.ToString() + " : " + Max.ToString();
}
}  // namespace VEXO::QUIBLib
