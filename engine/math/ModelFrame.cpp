#include "engine/math/ModelFrame.h"

namespace Engine::ModelFrame
{

Matrix4x4 ToTRSMatrix4x4(float3 modelPosition, quaternion modelRotation)
{
    return Matrix4x4::TRS(ToEnginePosition(modelPosition), ToEngineRotation(modelRotation), Vector3::one);
}

Matrix4x4 ToEngineMatrix(const float4x4& m)
{
    // Engine element (r, c) = s_r * m(c, r) * s_c with s = (-1, 1, 1, 1).
    Matrix4x4 e;
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            const float sign = ((r == 0) != (c == 0)) ? -1.0f : 1.0f;
            e(r, c) = sign * m(c, r);
        }
    }
    return e;
}

}  // namespace Engine::ModelFrame
