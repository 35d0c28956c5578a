/*
 * Holds the GLSL text of the renderer's own shaders and registers it, and also supplies the state
 * for full-screen passes and a cube mesh. Vertex stages come from functions and fragment stages
 * from constants; registration pairs them into passes, so names such as `uv` and `worldNormal`
 * must match between the two halves. The lit and unlit fragments are joined from text, with the
 * shared albedo part in front. Registration can run repeatedly, because names already present are
 * left alone.
 */
#include "engine/render/BuiltinShaders.h"

#include <string>
#include <vector>

#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/Material.h"

namespace Engine
{

const char* FullScreenVertexSource()
{
    // Vertex ids 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence clip positions (-1,-1), (3,-1)
    // and (-1,3): one triangle larger than the screen, whose visible part has uv from 0 to 1. It
    // needs a draw of three vertices and reads no vertex attributes.
    return R"(
out vec2 uv;
void main()
{
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";
}

const char* InstancedMatricesSource()
{
    return R"(
uniform mat4 _ObjectToWorld;
uniform mat4 _WorldToObject;
#ifdef ENGINE_INSTANCED
// Per instance: object-to-world at attribute locations 5 to 8, world-to-object at 9 to 12.
layout(location = 5) in mat4 _InstanceObjectToWorld;
layout(location = 9) in mat4 _InstanceWorldToObject;
mat4 ObjectToWorld() { return _InstanceObjectToWorld; }
mat4 WorldToObject() { return _InstanceWorldToObject; }
#else
mat4 ObjectToWorld() { return _ObjectToWorld; }
mat4 WorldToObject() { return _WorldToObject; }
#endif
)";
}

const char* MeshVertexSource()
{
    // Static because the returned pointer refers into this joined string, which must outlive the
    // call. The matrix text goes first, as GLSL wants `ObjectToWorld()` declared before main calls
    // it. The transposed inverse keeps normals perpendicular under uneven scale: with scale
    // (2,1,1), a normal along (1,1,0) becomes (0.5,1,0) before normalising.
    static const std::string source = std::string(InstancedMatricesSource()) + R"(
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUV;
uniform mat4 _MatrixVP;
out vec3 worldNormal;
out vec3 worldPosition;
out vec2 uv;
void main()
{
    vec4 world = ObjectToWorld() * vec4(inPosition, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalize(transpose(mat3(WorldToObject())) * inNormal);
    uv = inUV;
    gl_Position = _MatrixVP * world;
}
)";
    return source.c_str();
}

const char* FlatMeshVertexSource()
{
    // Reads the `_ObjectToWorld` uniform directly instead of calling `ObjectToWorld()`, so
    // per-instance matrices have no effect on this stage.
    return R"(
layout(location = 0) in vec3 inPosition;
layout(location = 2) in vec2 inUV;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
out vec3 vWorld;
out vec2 vUV;
void main()
{
    vec4 world = _ObjectToWorld * vec4(inPosition, 1.0);
    vWorld = world.xyz;
    vUV = inUV;
    gl_Position = _MatrixVP * world;
}
)";
}

const char* LineStripVertexSource()
{
    // The offset is side times half the width: width 0.2 with side -1 moves the vertex 0.1 against
    // `across`. Where the line points straight at the camera the cross product vanishes, and the
    // length test then gives a zero offset instead of dividing by zero.
    return R"(
layout(location = 0) in vec3 inPosition;
layout(location = 1) in vec3 inNormal;
layout(location = 2) in vec2 inUV;
layout(location = 3) in vec4 inColor;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
uniform vec4 _WorldSpaceCameraPos;
out vec3 vWorld;
out vec2 vUV;
void main()
{
    vec3 world = (_ObjectToWorld * vec4(inPosition, 1.0)).xyz;
    vec3 along = mat3(_ObjectToWorld) * inNormal;
    vec3 across = cross(along, _WorldSpaceCameraPos.xyz - world);
    float l = length(across);
    across = l > 1e-6 ? across / l : vec3(0.0);
    world += across * (inColor.y * 0.5 * inColor.x);
    vWorld = world;
    vUV = inUV;
    gl_Position = _MatrixVP * vec4(world, 1.0);
}
)";
}

RenderState FullScreenRenderState()
{
    RenderState state;
    state.zWrite = false;
    state.zTest = CompareFunction::Always;
    state.cull = CullMode::Off;
    return state;
}

std::shared_ptr<Mesh> CreateCubeMesh()
{
    auto mesh = std::make_shared<Mesh>();
    mesh->name = "Cube";
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<int> triangles;
    const Vector3 axes[3] = {Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)};
    for (int a = 0; a < 3; ++a)
    {
        for (float sign : {1.0f, -1.0f})
        {
            const Vector3 n = axes[a] * sign;
            // Only u takes the sign, which keeps Cross(u, v) = n on both faces of an axis. For a =
            // 0 and sign = -1, u = (0,-1,0) and v = (0,0,1) give (-1,0,0), which is n; without the
            // flip that face would wind the other way.
            const Vector3 u = axes[(a + 1) % 3] * sign;
            const Vector3 v = axes[(a + 2) % 3];
            // Taken before the four corners are added, so the indices point at this face's own
            // vertices: the second face has base 4 and indices 4, 5, 6, 4, 6, 7. Corners are not
            // shared between faces because each face needs its own normal, which makes 24 vertices
            // and 36 indices.
            const int base = static_cast<int>(vertices.size());
            for (Vector3 corner : {-u - v, u - v, u + v, -u + v})
            {
                vertices.push_back((n + corner) * 0.5f);
                normals.push_back(n);
            }
            // Cross(u, v) = n, so 0, 1, 2 is clockwise seen from outside (left-handed world).
            for (int i : {0, 1, 2, 0, 2, 3})
            {
                triangles.push_back(base + i);
            }
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetNormals(std::move(normals));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateBounds();
    return mesh;
}

namespace
{
// What the lit and unlit fragments share: the inputs and the albedo (colour times texture).
const char* kAlbedoFragment = R"(
in vec3 worldNormal;
in vec3 worldPosition;
in vec2 uv;
uniform vec4 _Color;
#ifdef _USE_MAINTEX
uniform sampler2D _MainTex;
#endif
layout(location = 0) out vec4 outColor;
vec4 Albedo()
{
    vec4 c = _Color;
#ifdef _USE_MAINTEX
    c *= texture(_MainTex, uv);
#endif
    return c;
}
)";

// Must follow `kAlbedoFragment`, which declares `Albedo()`, `worldNormal` and `outColor`. The
// small offset keeps normalize from receiving a zero vector when the light direction is zero.
// Surfaces turned away from the light clamp to 0 and keep just the ambient term.
const char* kLitMain = R"(
uniform vec4 _WorldSpaceLightPos0;
uniform vec4 _LightColor0;
uniform vec4 _AmbientColor;
void main()
{
    vec4 albedo = Albedo();
    vec3 n = normalize(worldNormal);
    // _WorldSpaceLightPos0 holds the direction the light shines along (w = 0).
    vec3 l = normalize(-_WorldSpaceLightPos0.xyz + vec3(1e-6));
    float ndotl = max(dot(n, l), 0.0);
    vec3 lit = albedo.rgb * (_AmbientColor.rgb + _LightColor0.rgb * ndotl);
    outColor = vec4(lit, albedo.a);
}
)";

const char* kUnlitMain = R"(
void main()
{
    outColor = Albedo();
}
)";


const char* kBlitFragment = R"(
in vec2 uv;
uniform sampler2D _MainTex;
layout(location = 0) out vec4 outColor;
void main()
{
    outColor = texture(_MainTex, uv);
}
)";

// Reads none of the vertex outputs, so it can be paired with any vertex stage.
const char* kErrorFragment = R"(
layout(location = 0) out vec4 outColor;
void main()
{
    outColor = vec4(1.0, 0.0, 1.0, 1.0);
}
)";
}  // namespace

void RegisterBuiltinShaders()
{
    // Engine shaders already registered (materials may hold them) are kept.
    auto shader = [](const char* name, std::vector<std::string> keywords)
    {
        if (Shader::Find(name) == nullptr)
        {
            Shader::Register(name, std::move(keywords));
        }
    };
    // Sources already registered stay: replacing one changes the library, which makes every live
    // backend drop its compiled programs, and the replaced source is kept until the library is
    // cleared. Each backend registers them, so a second backend would do both.
    const auto source = [](ShaderSource made)
    {
        if (ShaderLibrary::Find(made.name) == nullptr)
        {
            ShaderLibrary::Register(std::move(made));
        }
    };
    {
        ShaderSource lit;
        lit.name = LitShaderName;
        lit.keywords = {"_USE_MAINTEX"};
        // Both passes carry the same code, so the object is lit the same whichever of the two pass
        // names a draw selects.
        lit.passes.push_back({"ForwardLit", MeshVertexSource(), std::string(kAlbedoFragment) + kLitMain, RenderState{}});
        lit.passes.push_back({"SRPDefaultUnlit", MeshVertexSource(), std::string(kAlbedoFragment) + kLitMain, RenderState{}});
        source(std::move(lit));
        shader(LitShaderName, {"_USE_MAINTEX"});
    }
    {
        ShaderSource unlit;
        unlit.name = UnlitShaderName;
        unlit.keywords = {"_USE_MAINTEX"};
        unlit.passes.push_back({"SRPDefaultUnlit", MeshVertexSource(), std::string(kAlbedoFragment) + kUnlitMain, RenderState{}});
        source(std::move(unlit));
        shader(UnlitShaderName, {"_USE_MAINTEX"});
    }
    const RenderState fullScreen = FullScreenRenderState();
    {
        ShaderSource blit;
        blit.name = BlitShaderName;
        blit.passes.push_back({"SRPDefaultUnlit", FullScreenVertexSource(), kBlitFragment, fullScreen});
        source(std::move(blit));
        shader(BlitShaderName, {});
    }
    {
        ShaderSource error;
        error.name = ErrorShaderName;
        // The mesh vertex stage puts the magenta on the object itself, at its usual place in the
        // scene.
        error.passes.push_back({"SRPDefaultUnlit", MeshVertexSource(), kErrorFragment, RenderState{}});
        source(std::move(error));
        shader(ErrorShaderName, {});
    }
}

}  // namespace Engine
