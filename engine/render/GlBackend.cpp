/*
 * Replays recorded command buffers on OpenGL. Execute takes the commands in order: target commands
 * turn texture references into GL names and a cached framebuffer, and draws fetch a shader
 * variant, apply render state, fill uniforms and issue the GL call. Meshes, textures, programs and
 * framebuffers are made on first use and kept in Impl, together with globals, keywords, the view
 * and the bound targets, which carry over from one command list to the next. GL may give a deleted
 * name out again, so a texture is forgotten by the caches before or soon after its deletion. The
 * context may be shared with other backends, so entry points that call GL make the device current
 * first, and Execute restores the state tracked here. Submit frees the copies of destroyed meshes
 * and textures.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Debug.h"
#include "engine/scene/Object.h"
#include "engine/render/BuiltinShaders.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/GlDevice.h"
#include "engine/render/RenderGraph.h"
#include "engine/render/ShaderLibrary.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/RenderTexture.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

namespace
{
// Arrays of these types go to GL, and come back from it, as raw memory. Padding inside one of them
// would shift the components GL reads from the second element on.
static_assert(sizeof(Color) == 4 * sizeof(float), "Color is four packed floats");
static_assert(sizeof(Vector3) == 3 * sizeof(float), "Vector3 is three packed floats");
static_assert(sizeof(Vector2) == 2 * sizeof(float), "Vector2 is two packed floats");

// The three enums GL uses to describe a texture: how it is stored, then the layout and the
// component type of pixels in client memory.
struct GlFormat
{
    // Has to be a sized format, as immutable storage (`glTextureStorage2D`) accepts no unsized
    // one.
    GLenum internal;
    GLenum format;
    GLenum type;
};

// Formats that leave the switch with a break, and values it does not list, end at the plain 8-bit
// RGBA of the last line, so a description without a format still gets a colour texture.
GlFormat FormatOf(GraphicsFormat f)
{
    switch (f)
    {
    case GraphicsFormat::R16G16B16A16_SFloat: return {GL_RGBA16F, GL_RGBA, GL_FLOAT};
    case GraphicsFormat::R32G32B32A32_SFloat: return {GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case GraphicsFormat::R32_SFloat: return {GL_R32F, GL_RED, GL_FLOAT};
    case GraphicsFormat::R8G8_UNorm: return {GL_RG8, GL_RG, GL_UNSIGNED_BYTE};
    // Both depth kinds share one storage. What sets a shadow map apart is the depth comparison
    // that MakeTexture switches on for it.
    case GraphicsFormat::D32_SFloat:
    case GraphicsFormat::ShadowMap: return {GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT};
    case GraphicsFormat::D24_UNorm_S8_UInt: return {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8};
    // sRGB targets store the values as written (no conversion on write or read).
    case GraphicsFormat::R8G8B8A8_SRGB:
    case GraphicsFormat::R8G8B8A8_UNorm:
    case GraphicsFormat::None: break;
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// Factors are translated one by one; a value outside the enum gives GL_ONE.
GLenum BlendOf(BlendMode m)
{
    switch (m)
    {
    case BlendMode::Zero: return GL_ZERO;
    case BlendMode::One: return GL_ONE;
    case BlendMode::DstColor: return GL_DST_COLOR;
    case BlendMode::SrcColor: return GL_SRC_COLOR;
    case BlendMode::OneMinusDstColor: return GL_ONE_MINUS_DST_COLOR;
    case BlendMode::SrcAlpha: return GL_SRC_ALPHA;
    case BlendMode::OneMinusSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case BlendMode::DstAlpha: return GL_DST_ALPHA;
    case BlendMode::OneMinusDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case BlendMode::SrcAlphaSaturate: return GL_SRC_ALPHA_SATURATE;
    case BlendMode::OneMinusSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    }
    return GL_ONE;
}

// Used for the depth test and the stencil test alike. Disabled becomes GL_ALWAYS because
// ApplyState keeps the depth test enabled: with the test switched off, GL would write no depth
// either.
GLenum CompareOf(CompareFunction f)
{
    switch (f)
    {
    case CompareFunction::Never: return GL_NEVER;
    case CompareFunction::Less: return GL_LESS;
    case CompareFunction::Equal: return GL_EQUAL;
    case CompareFunction::LessEqual: return GL_LEQUAL;
    case CompareFunction::Greater: return GL_GREATER;
    case CompareFunction::NotEqual: return GL_NOTEQUAL;
    case CompareFunction::GreaterEqual: return GL_GEQUAL;
    case CompareFunction::Disabled:
    case CompareFunction::Always: break;
    }
    return GL_ALWAYS;
}

// Takes an int because the render state holds its stencil operation as a number. Keep and numbers
// that match no operation leave the stencil value alone.
GLenum StencilOpOf(int op)
{
    switch (static_cast<StencilOp>(op))
    {
    case StencilOp::Zero: return GL_ZERO;
    case StencilOp::Replace: return GL_REPLACE;
    case StencilOp::IncrementSaturate: return GL_INCR;
    case StencilOp::DecrementSaturate: return GL_DECR;
    case StencilOp::Invert: return GL_INVERT;
    case StencilOp::IncrementWrap: return GL_INCR_WRAP;
    case StencilOp::DecrementWrap: return GL_DECR_WRAP;
    case StencilOp::Keep: break;
    }
    return GL_KEEP;
}

// Wrap modes other than Repeat and Mirror clamp to the edge texel.
GLint GlWrap(TextureWrapMode wrap)
{
    return wrap == TextureWrapMode::Repeat   ? GL_REPEAT
           : wrap == TextureWrapMode::Mirror ? GL_MIRRORED_REPEAT
                                             : GL_CLAMP_TO_EDGE;
}

/// Filter and wrap modes of a texture; `wrapU` wraps across (S), `wrapV` up and down (T).
void SetSampling(GLuint texture, FilterMode filter, TextureWrapMode wrapU, TextureWrapMode wrapV, bool mips,
                 bool shadow)
{
    // Magnification reads level 0 alone, so GL has no mip variants for this filter.
    const GLint mag = filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    GLint min = mag;
    if (mips)
    {
        // With mips, Point takes the nearest texel of the nearest level, Trilinear blends two
        // levels, and the remaining mode filters within the nearest level without blending between
        // levels.
        min = filter == FilterMode::Point ? GL_NEAREST_MIPMAP_NEAREST
              : filter == FilterMode::Trilinear ? GL_LINEAR_MIPMAP_LINEAR
                                                 : GL_LINEAR_MIPMAP_NEAREST;
    }
    glTextureParameteri(texture, GL_TEXTURE_MIN_FILTER, min);
    glTextureParameteri(texture, GL_TEXTURE_MAG_FILTER, mag);
    glTextureParameteri(texture, GL_TEXTURE_WRAP_S, GlWrap(wrapU));
    glTextureParameteri(texture, GL_TEXTURE_WRAP_T, GlWrap(wrapV));
    if (shadow)
    {
        // Makes a shadow sampler return the outcome of "reference <= stored depth" in place of the
        // depth. With 0.6 stored, a reference of 0.5 gives 1 (lit) and 0.7 gives 0.
        glTextureParameteri(texture, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTextureParameteri(texture, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

// Length of a full mip chain down to 1 by 1, which is the number of bits in the longer side. For 8
// by 3, `w | h` is 11, which reaches 0 after four shifts: levels 8, 4, 2 and 1. A size of 0 by 0
// gives 1. Sides must not be negative, as a negative value does not shift down to 0.
int MipLevels(int w, int h)
{
    int levels = 1;
    while ((w | h) >> levels)
    {
        ++levels;
    }
    return levels;
}

// A texture together with the description it was made from, so that Resolve and the read-back
// functions can tell its size without asking GL.
struct GlTexture
{
    GLuint name = 0;
    TextureDesc desc;
};

/// What the backend shares with the GPU copies of render textures: whether it still lives, and
/// the textures freed since it last looked (their framebuffers must go: a new texture may get the
/// same name).
struct BackendShared
{
    // Cleared by the backend's destructor. Backings that outlive the backend then stop adding
    // names to a list that nobody empties.
    bool alive = true;
    // Emptied at the start of Execute, before the commands bind any targets.
    std::vector<GLuint> freed;
};

/// The GPU copy of a RenderTexture; freed when the target drops it. It lives on the device it
/// holds, not on the backend that made it: a target that outlives its backend still reads its
/// picture back (also to be taken up by another backend) and frees its texture.
struct GlRenderTextureBacking final : IRenderTextureBacking
{
    GLuint name = 0;
    // The size the texture was made with. RenderTextureName compares it with the target's present
    // size and makes a new copy when they differ.
    int width = 0;
    int height = 0;
    // Also tells whose copy this is: RenderTextureName compares the pointer with its own `shared`
    // to recognise a copy made by another backend.
    std::shared_ptr<BackendShared> backend;
    // A share in the device, so the context the texture lives in still exists when the destructor
    // below needs it.
    std::shared_ptr<GlDevice> device;

    ~GlRenderTextureBacking() override
    {
        if (name != 0 && device)
        {
            // The target can let go of its backing at any moment, also while another context is
            // current; deleting there would hit a different texture of the same number.
            device->MakeCurrent();
            glDeleteTextures(1, &name);
            if (backend && backend->alive)
            {
                // Just noted here. The backend drops the framebuffers and global textures that use
                // the name at its next Execute.
                backend->freed.push_back(name);
            }
        }
    }
    // Reads level 0 back as four floats per pixel, whatever the texture stores. Without a texture
    // or a device `pixels` is left as it was.
    void Download(const RenderTexture& /*target*/, std::vector<Color>& pixels) override
    {
        if (name == 0 || !device)
        {
            return;
        }
        device->MakeCurrent();
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        // GL takes the size of the destination in bytes and refuses a read that would not fit. A 4
        // by 2 target gives 8 pixels of 16 bytes, so 128.
        glGetTextureImage(name, 0, GL_RGBA, GL_FLOAT, static_cast<GLsizei>(pixels.size() * sizeof(Color)),
                          pixels.data());
    }
};

// One active uniform of a linked program. Introspect fills these in once after linking, so that
// SetUniforms can set values for each draw without asking GL for names and types again.
struct Uniform
{
    // Array uniforms are stored without the "[0]" that GL adds to their names.
    std::string name;
    // Property blocks and globals are matched by this id, which spares a string comparison per
    // value.
    int nameId = 0;
    GLint location = -1;
    GLenum type = 0;
    // Number of array elements; above 1, vectors and matrices take the SetArray path.
    GLint size = 1;
    int unit = -1;          // samplers and images
    // Stays -1 when the shader does not declare such a uniform or when this one is not a sampler
    // or image.
    GLint texelSize = -1;   // location of name + "_TexelSize"
    bool isST = false;      // "*_ST": scale and offset, default (1, 1, 0, 0)
};

// One compiled variant. The five matrix locations are kept apart from `uniforms` because
// SetMatrices fills them from the draw and the camera, not from properties; -1 marks a matrix the
// shader does not use.
struct Program
{
    GLuint name = 0;
    // False for a variant that did not compile or link. The entry stays in its map all the same,
    // so a broken shader is not built again for each draw.
    bool ok = false;
    GLint objectToWorld = -1;
    GLint worldToObject = -1;
    GLint matrixV = -1;
    GLint matrixP = -1;
    GLint matrixVP = -1;
    std::vector<Uniform> uniforms;
};

// GL buffers of one mesh. The vertex array remembers the attribute layout and the index buffer, so
// a draw binds nothing else of the mesh.
struct MeshEntry
{
    std::shared_ptr<ObjectLife> life;  // the mesh's: a destroyed mesh's buffers are freed at Submit
    GLuint vao = 0;
    GLuint vbo = 0;
    GLuint ibo = 0;
    // MeshSignature of the data last uploaded; a different value at the next draw leads to a new
    // upload.
    std::size_t signature = 0;
    // Offsets are in bytes because glDrawElements wants them so. A sub-mesh that must not be drawn
    // keeps its place with a count of 0.
    std::vector<std::pair<std::size_t, GLsizei>> subMeshes;  // byte offset, index count
    // The layout is part of the vertex array, so it is set up once and survives later uploads of
    // the mesh.
    bool instanceAttributes = false;  // attributes 5 to 12 read per-instance matrices
};

// GL copy of a Texture2D with the properties it was uploaded with. Texture2DName compares them to
// choose between reuse, a new upload and new storage.
struct TextureEntry
{
    std::shared_ptr<ObjectLife> life;
    GLuint name = 0;
    // The texture's own update counter at the last upload; a different value means that its pixels
    // have changed since.
    int updateCount = -1;
    int width = 0;
    int height = 0;
    int levels = 0;  // of the storage: a texture given or stripped of its mip chain gets new storage
    // The sampling state last given to GL: a texture's filter and wrap modes may change without
    // an upload, and take effect at its next draw.
    FilterMode filter = FilterMode::Bilinear;
    TextureWrapMode wrapU = TextureWrapMode::Repeat;
    TextureWrapMode wrapV = TextureWrapMode::Repeat;
};

// A cheap fingerprint of a mesh: it hashes the addresses and sizes of the arrays and the change
// counter, not the vertices, so its cost does not grow with the vertex count. An edit in place
// that keeps addresses and sizes shows up through `changeCount` alone.
std::size_t MeshSignature(const Mesh& mesh)
{
    std::size_t h = std::hash<const void*>()(mesh.vertices().data());
    // Shifting the running hash into each step makes the result depend on order, so two arrays
    // that trade places give another signature.
    auto mix = [&](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    mix(static_cast<std::size_t>(mesh.vertexCount()));
    mix(static_cast<std::size_t>(mesh.changeCount()));
    mix(std::hash<const void*>()(mesh.normals().data()));
    mix(std::hash<const void*>()(mesh.uv().data()));
    mix(std::hash<const void*>()(mesh.colors().data()));
    for (int s = 0; s < mesh.subMeshCount(); ++s)
    {
        mix(std::hash<const void*>()(mesh.GetTriangles(s).data()));
        mix(mesh.GetTriangles(s).size());
    }
    return h;
}
}  // namespace

// Holds the GL objects and the state that outlasts a command list. Functions here expect the
// device's context to be current already; the public methods of GlBackend see to that.
struct GlBackend::Impl
{
    std::shared_ptr<GlDevice> device;
    std::shared_ptr<BackendShared> shared = std::make_shared<BackendShared>();
    // Textures made through CreateTexture, under the ids given out there. Render targets, 2D
    // textures and the backbuffer are kept elsewhere.
    std::unordered_map<BackendTextureId, GlTexture> textures;
    // Counts up and does not go back when a texture is destroyed, so an old id finds nothing
    // instead of a newer texture, as could happen with GL names. It starts at 1, so 0 is not given
    // out.
    BackendTextureId nextId = 1;
    // An ordinary texture rather than the window's framebuffer, made when a command first refers
    // to it.
    GlTexture backbuffer;
    // Set once the backbuffer is bound as a colour target and cleared when it is made anew. Until
    // then ReadBackbuffer has no picture to give.
    bool backbufferDrawn = false;
    // Keyed by instance id, as are the 2D textures, so the lookup does not depend on where the
    // object lies in memory.
    std::unordered_map<int32_t, MeshEntry> meshes;
    std::unordered_map<int32_t, TextureEntry> texture2Ds;
    // The keys hold the addresses of shader sources, so entries are valid for one version of the
    // shader library; see CheckLibraryVersion.
    std::map<std::tuple<const ShaderSource*, int, uint32_t, bool>, Program> programs;  // source, pass, keywords, instanced
    std::map<std::pair<const ShaderSource*, int>, Program> computePrograms;
    uint64_t libraryVersion = 0;
    // Keyed by the four colour textures followed by the depth texture, with 0 for an empty slot.
    // Passes that use the same set of attachments share a framebuffer.
    std::map<std::array<GLuint, 5>, GLuint> framebuffers;
    // Made at the first read-back; ReadColor attaches the texture it wants to read each time.
    GLuint readFramebuffer = 0;
    // A core profile context does not draw without a bound vertex array, even when a blit feeds no
    // vertex data.
    GLuint emptyVao = 0;
    GLuint instanceBuffer = 0;  // the per-instance matrices of the renderer list being drawn
    // A member so that its memory is reused from one list to the next.
    std::vector<Matrix4x4> instanceMatrices;
    // Bound to samplers that have no texture: multiplying by white leaves the other colours of a
    // shader as they are.
    GLuint whiteTexture = 0;
    // Values set by the SetGlobal commands, by property id. They stay in force for later command
    // lists until they are set again.
    std::unordered_map<int, ShaderPropertyValue> globals;
    // Contents of global arrays as plain vectors, with a matrix taking four. `globals` holds just
    // the kind of the array under the same id.
    std::unordered_map<int, std::vector<Vector4>> globalArrays;
    /// Global textures are resolved when set: their handles belong to the frame and graph of the
    /// command list that set them.
    struct BoundTexture
    {
        GLuint name = 0;
        int width = 1;
        int height = 1;
    };
    std::unordered_map<int, BoundTexture> globalTextures;
    // Keywords switched on by commands; they come on top of those of the material and of Shader,
    // see KeywordOn.
    std::set<std::string, std::less<>> keywords;
    Matrix4x4 view = Matrix4x4::identity;
    Matrix4x4 projection = Matrix4x4::identity;
    // GL names of the current targets in the order of the framebuffer key: four colours, then
    // depth.
    std::array<GLuint, 5> boundTargets{};
    int targetWidth = 1;
    int targetHeight = 1;
    // The render textures among the bound colour targets. They need to hear of each draw, because
    // their CPU picture is out of date from then on.
    std::vector<RenderTexture*> targetRenderTextures;
    // Graph textures whose mip levels follow what is drawn into level 0, and those of them drawn
    // into since their levels were last made (made when another target is bound, or at the end
    // of the command list).
    std::unordered_set<GLuint> autoMipTextures;
    std::unordered_set<GLuint> mipsOutdated;
    // The render state last given to GL, which lets ApplyState skip a repeated one.
    RenderState state;
    // False when GL may no longer match `state`: at the start, after a clear, and after another
    // backend has used the context.
    bool stateKnown = false;
    std::vector<std::string> errors;
    std::unordered_set<std::string> errorSet;
    // A running total over the backend's life. An instanced batch counts as one.
    int drawCalls = 0;
    std::vector<float> scratch;

    // Logs a message the first time it occurs and drops repeats, so that a draw that fails each
    // frame does not fill the log. Texts that differ in any character count as different messages.
    void Error(const std::string& message)
    {
        if (errorSet.insert(message).second)
        {
            errors.push_back(message);
            Debug::LogError(message);
        }
    }

    // ---- textures ----
    GLuint MakeTexture(const TextureDesc& desc)
    {
        GLuint name = 0;
        glCreateTextures(GL_TEXTURE_2D, 1, &name);
        const GlFormat f = FormatOf(desc.format);
        const int levels = desc.useMipMap ? MipLevels(desc.width, desc.height) : 1;
        // Immutable storage: size, format and number of levels cannot change afterwards. Code that
        // needs any of them different has to make a new texture, as EnsureBackbuffer and
        // Texture2DName do.
        glTextureStorage2D(name, levels, f.internal, desc.width, desc.height);
        SetSampling(name, desc.filterMode, desc.wrapMode, desc.wrapMode, desc.useMipMap,
                    desc.format == GraphicsFormat::ShadowMap);
        if (!desc.name.empty())
        {
            // Gives debugging tools a readable name for the texture; it has no effect on drawing.
            glObjectLabel(GL_TEXTURE, name, static_cast<GLsizei>(desc.name.size()), desc.name.c_str());
        }
        return name;
    }

    /// What names a texture that is deleted (or was): its framebuffers and the global textures
    /// bound to it go, as a new texture may get the same name. Such a global samples as none.
    /// When it is a bound target, nothing stays bound: its framebuffer goes, and the render
    /// textures of the binding may be gone with it.
    void ForgetTexture(GLuint texture)
    {
        mipsOutdated.erase(texture);
        std::erase_if(globalTextures, [&](const auto& item) { return item.second.name == texture; });
        // 0 stands for an empty slot in `boundTargets`, so without this check it would match
        // nearly any binding.
        if (texture != 0 &&
            std::find(boundTargets.begin(), boundTargets.end(), texture) != boundTargets.end())
        {
            // Outside a command list another backend may hold the context: its binding stays.
            TakeOverContext();
            // Emptied before the loop below deletes the framebuffer, and after TakeOverContext,
            // which looks the framebuffer up by these names. An empty set has no entry in
            // `framebuffers`, so a later takeover binds 0.
            boundTargets = {};
            targetRenderTextures.clear();
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
        for (auto it = framebuffers.begin(); it != framebuffers.end();)
        {
            // The depth slot is searched as well: a framebuffer goes when the texture is any of
            // its attachments.
            if (std::find(it->first.begin(), it->first.end(), texture) != it->first.end())
            {
                glDeleteFramebuffers(1, &it->second);
                it = framebuffers.erase(it);
            }
            else
            {
                ++it;
            }
        }
    }

    // Returns the backbuffer texture, making it again when the wanted size differs from the
    // present one. The old picture is not carried over.
    GLuint EnsureBackbuffer(int width, int height)
    {
        if (backbuffer.name == 0 || backbuffer.desc.width != width || backbuffer.desc.height != height)
        {
            if (backbuffer.name != 0)
            {
                // Comes before the deletion, since the name must be out of the framebuffers and
                // globals when GL is free to reuse it.
                ForgetTexture(backbuffer.name);
                glDeleteTextures(1, &backbuffer.name);
            }
            backbuffer.desc = TextureDesc{};
            backbuffer.desc.name = "<backbuffer>";
            backbuffer.desc.width = width;
            backbuffer.desc.height = height;
            backbuffer.name = MakeTexture(backbuffer.desc);
            // The contents of new storage are undefined until something is drawn, so there is
            // nothing to read back yet.
            backbufferDrawn = false;
        }
        return backbuffer.name;
    }

    // Returns the GL copy of a render texture, made anew when the target has none, when its copy
    // is of another kind or from another backend, or when its size has changed. Pixels changed on
    // the CPU are uploaded before the name is returned.
    GLuint RenderTextureName(RenderTexture& rt)
    {
        auto* backing = dynamic_cast<GlRenderTextureBacking*>(rt.backing());
        if (backing == nullptr || backing->backend != shared || backing->width != rt.width() ||
            backing->height != rt.height())
        {
            auto made = std::make_shared<GlRenderTextureBacking>();
            made->backend = shared;
            made->device = device;
            made->width = rt.width();
            made->height = rt.height();
            TextureDesc desc;
            desc.width = rt.width();
            desc.height = rt.height();
            // Other formats keep the default format of TextureDesc.
            if (rt.format() == RenderTextureFormat::ARGBFloat)
            {
                desc.format = GraphicsFormat::R32G32B32A32_SFloat;
            }
            // Made while an old copy on this device still exists, so the new texture cannot get
            // the old one's name.
            made->name = MakeTexture(desc);
            rt.SetBacking(made);  // the CPU picture counts as changed: uploaded below
            // The copy given up may have lived on another device: reading it back and freeing it
            // made that device current.
            device->MakeCurrent();
            backing = made.get();
        }
        // Stands outside the branch above because a copy that is kept can have new CPU pixels too.
        if (rt.TakeCpuChanges())
        {
            const std::vector<Color>& pixels = rt.CpuPixels();
            glTextureSubImage2D(backing->name, 0, 0, 0, rt.width(), rt.height(), GL_RGBA, GL_FLOAT, pixels.data());
        }
        return backing->name;
    }

    // Returns the GL copy of a 2D texture. Nothing changed: the name as it is, at most with new
    // sampling. New pixels in the same shape: an upload into the same storage. Another size or
    // number of levels: a new texture.
    GLuint Texture2DName(const Texture2D& texture)
    {
        auto& entry = texture2Ds[texture.GetInstanceID()];
        // Lets Submit notice that the texture was destroyed without touching the texture itself.
        entry.life = texture.Life();
        const bool mips = texture.mipmapCount() > 1;
        // A texture with mips gets a full chain, however many levels it has on the CPU, as
        // glGenerateTextureMipmap fills them all. For 256 by 256 that is 9 levels.
        const int levels = mips ? MipLevels(texture.width(), texture.height()) : 1;
        if (entry.name != 0 && entry.updateCount == texture.updateCount() && entry.width == texture.width() &&
            entry.height == texture.height() && entry.levels == levels)
        {
            if (entry.filter != texture.filterMode || entry.wrapU != texture.wrapModeU ||
                entry.wrapV != texture.wrapModeV)
            {
                SetSampling(entry.name, texture.filterMode, texture.wrapModeU, texture.wrapModeV,
                            texture.mipmapCount() > 1, false);
                entry.filter = texture.filterMode;
                entry.wrapU = texture.wrapModeU;
                entry.wrapV = texture.wrapModeV;
            }
            return entry.name;
        }
        if (entry.name != 0 &&
            (entry.width != texture.width() || entry.height != texture.height() || entry.levels != levels))
        {
            // Framebuffers and global textures must let go of the old name before GL can hand it
            // out again.
            ForgetTexture(entry.name);
            glDeleteTextures(1, &entry.name);
            // Leads into the branch below, which makes the new storage.
            entry.name = 0;
        }
        if (entry.name == 0)
        {
            glCreateTextures(GL_TEXTURE_2D, 1, &entry.name);
            glTextureStorage2D(entry.name, levels, GL_RGBA8, texture.width(), texture.height());
        }
        SetSampling(entry.name, texture.filterMode, texture.wrapModeU, texture.wrapModeV, mips, false);
        // A texture that is no longer readable still has its picture to draw.
        const std::vector<Color32> pixels = texture.PixelsForUpload();
        // Guards the upload, which reads width times height pixels from the array. When the counts
        // differ nothing is uploaded, and the entry is still recorded as current, so the next try
        // comes with the texture's next update.
        if (pixels.size() ==
            static_cast<std::size_t>(texture.width()) * static_cast<std::size_t>(texture.height()))
        {
            glTextureSubImage2D(entry.name, 0, 0, 0, texture.width(), texture.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                                pixels.data());
            if (mips)
            {
                // The lower levels are computed from the level 0 just uploaded, so they need
                // making again after each upload.
                glGenerateTextureMipmap(entry.name);
            }
        }
        entry.updateCount = texture.updateCount();
        entry.width = texture.width();
        entry.height = texture.height();
        entry.levels = levels;
        entry.filter = texture.filterMode;
        entry.wrapU = texture.wrapModeU;
        entry.wrapV = texture.wrapModeV;
        return entry.name;
    }

    /// The GL texture a reference names (0 when none), with its size.
    GLuint Resolve(const CommandBuffer& commands, const TextureRef& ref, int* width = nullptr, int* height = nullptr,
                   RenderTexture** renderTexture = nullptr)
    {
        // Writes the size where the caller asked for it. When nothing is resolved this is not
        // reached, and the caller's own defaults stay; SetUniforms relies on that for its 1 by 1.
        auto size = [&](int w, int h)
        {
            if (width != nullptr)
            {
                *width = w;
            }
            if (height != nullptr)
            {
                *height = h;
            }
        };
        Texture* external = ref.external;
        // A graph handle takes precedence over a direct texture in the same reference.
        if (ref.handle.IsValid())
        {
            if (commands.graph() == nullptr)
            {
                Error("a command names a render graph texture outside a graph");
                return 0;
            }
            // The graph gives one of three answers: the backbuffer, a texture outside the graph,
            // or the id of one that CreateTexture made.
            const ResolvedTexture r = commands.graph()->Resolve(ref.handle);
            if (r.backbuffer)
            {
                size(r.desc->width, r.desc->height);
                return EnsureBackbuffer(r.desc->width, r.desc->height);
            }
            if (r.external == nullptr)
            {
                auto it = textures.find(r.id);
                if (it == textures.end())
                {
                    Error("render graph texture \"" + r.desc->name + "\" has no GL texture");
                    return 0;
                }
                size(it->second.desc.width, it->second.desc.height);
                return it->second.name;
            }
            // A texture brought into the graph from outside goes on below exactly like one named
            // directly.
            external = r.external;
        }
        // A destroyed texture that a material or command still names samples as none (a destroyed
        // render target is neither drawn into nor backed again).
        if (external == nullptr || external->Life()->destroyed)
        {
            return 0;
        }
        size(external->width(), external->height());
        if (auto* rt = dynamic_cast<RenderTexture*>(external))
        {
            // Tells the caller which render texture it got, so that it can mark the target as
            // newer on the GPU after writing to it. Other kinds of texture leave the pointer
            // alone.
            if (renderTexture != nullptr)
            {
                *renderTexture = rt;
            }
            return RenderTextureName(*rt);
        }
        if (auto* t2d = dynamic_cast<Texture2D*>(external))
        {
            return Texture2DName(*t2d);
        }
        return 0;
    }

    // Asks GL for the stored format, which works for a name from any of the caches. ReadColor
    // needs to know because a depth texture cannot be a colour attachment.
    bool IsDepthTexture(GLuint name) const
    {
        if (name == 0)
        {
            return false;
        }
        GLint format = 0;
        glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        return format == GL_DEPTH_COMPONENT32F || format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH_COMPONENT24;
    }

    // ---- targets ----
    void BindTargets(const CommandBuffer& commands, std::span<const TextureRef> colors, const TextureRef& depth)
    {
        // Has to come before the switch: the pass that starts here may sample what the last one
        // drew, and needs its smaller levels up to date.
        UpdateMips();
        // Slots 0 to 3 are colours and slot 4 is depth; the same array is the key in
        // `framebuffers`.
        std::array<GLuint, 5> key{};
        targetRenderTextures.clear();
        int w = 0;
        int h = 0;
        bool sized = false;
        // The key has four colour slots, so colours past the fourth are ignored.
        for (std::size_t i = 0; i < colors.size() && i < 4; ++i)
        {
            int cw = 0;
            int ch = 0;
            RenderTexture* rt = nullptr;
            key[i] = Resolve(commands, colors[i], &cw, &ch, &rt);
            if (rt != nullptr)
            {
                targetRenderTextures.push_back(rt);
            }
            // The first colour that resolves decides the size of the viewport; depth is asked
            // further down when no colour does.
            if (key[i] != 0 && !sized)
            {
                w = cw;
                h = ch;
                sized = true;
            }
            if (commands.graph() != nullptr && colors[i].handle.IsValid() &&
                commands.graph()->Resolve(colors[i].handle).backbuffer)
            {
                // Being bound as a colour target is enough to count as drawn; no draw or clear has
                // to follow.
                backbufferDrawn = true;
            }
        }
        int dw = 0;
        int dh = 0;
        key[4] = Resolve(commands, depth, &dw, &dh);
        if (!sized && key[4] != 0)
        {
            w = dw;
            h = dh;
            sized = true;
        }
        boundTargets = key;
        if (!sized)
        {
            // Nothing resolved, for example because the targets were destroyed. The default
            // framebuffer takes the place of the previous targets, so that later draws do not land
            // in those.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return;
        }
        // A key seen for the first time is inserted with the value 0, which is no valid
        // framebuffer name and so means "still to be built".
        GLuint& fbo = framebuffers[key];
        if (fbo == 0)
        {
            glCreateFramebuffers(1, &fbo);
            // Empty slots stay GL_NONE so that shader output i keeps writing to colour i. With
            // colours in slots 0 and 2 the list is attachment 0, none, attachment 2, and `count`
            // is 3.
            GLenum buffers[4] = {GL_NONE, GL_NONE, GL_NONE, GL_NONE};
            GLsizei count = 0;
            for (int i = 0; i < 4; ++i)
            {
                if (key[static_cast<std::size_t>(i)] != 0)
                {
                    glNamedFramebufferTexture(fbo, GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i),
                                              key[static_cast<std::size_t>(i)], 0);
                    buffers[i] = GL_COLOR_ATTACHMENT0 + static_cast<GLenum>(i);
                    count = i + 1;
                }
            }
            // With depth alone `count` is 0, which turns colour output off; a shadow pass needs no
            // more.
            glNamedFramebufferDrawBuffers(fbo, count, buffers);
            if (key[4] != 0)
            {
                GLint format = 0;
                glGetTextureLevelParameteriv(key[4], 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
                // A combined format has to go to the combined attachment point; attached as depth
                // alone, its stencil plane would be missing from the framebuffer.
                glNamedFramebufferTexture(fbo, format == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                          key[4], 0);
            }
            // Checked once, when the framebuffer is made. An incomplete one stays in the cache and
            // is not reported again.
            const GLenum status = glCheckNamedFramebufferStatus(fbo, GL_FRAMEBUFFER);
            if (status != GL_FRAMEBUFFER_COMPLETE)
            {
                char buffer[64];
                std::snprintf(buffer, sizeof buffer, "framebuffer incomplete (0x%04X)", static_cast<unsigned>(status));
                Error(buffer);
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        targetWidth = std::max(1, w);
        targetHeight = std::max(1, h);
        // Each bind resets the viewport to the whole target, so a command that narrows it has to
        // come after the one that sets the target.
        SetViewport(0, 0, targetWidth, targetHeight);
    }

    void SetViewport(GLint x, GLint y, GLsizei width, GLsizei height)
    {
        // GL rejects a negative size. Returning early keeps the recorded viewport equal to the one
        // GL really has.
        if (width < 0 || height < 0)
        {
            return;  // GL keeps the viewport it had
        }
        viewport = {x, y, width, height};
        glViewport(x, y, width, height);
    }
    std::array<GLint, 4> viewport{};   // the last one set: another backend on the device may change it
    std::array<float, 2> depthBias{};  // constant and slope factors; both 0: off

    // Sets the offset added to the depth of filled triangles and records it for TakeOverContext.
    // Either factor alone is enough to switch it on.
    void SetDepthBias(float bias, float slopeBias)
    {
        depthBias = {bias, slopeBias};
        if (bias != 0.0f || slopeBias != 0.0f)
        {
            glEnable(GL_POLYGON_OFFSET_FILL);
            // GL takes the slope factor first: a bias of 1 with a slope bias of 2 becomes
            // glPolygonOffset(2, 1).
            glPolygonOffset(slopeBias, bias);
        }
        else
        {
            glDisable(GL_POLYGON_OFFSET_FILL);
        }
    }

    /// The context is shared with the other backends of the device: the state this backend keeps
    /// track of (render state, front faces, bound target, viewport, depth bias) is set again when
    /// another one used the context since.
    void TakeOverContext()
    {
        // A false result means that there is nothing to restore, and the GL calls below are saved.
        if (!device->TakeState(this))
        {
            return;
        }
        // Blending, depth, culling and stencil are not sent here; the next ApplyState sends them
        // in full.
        stateKnown = false;
        // Goes to GL directly, because SetMirrored would compare with its own record, find no
        // change and do nothing.
        glFrontFace(frontFacesMirrored ? GL_CCW : GL_CW);
        // Looked up by the texture names rather than stored, so targets that resolved to nothing
        // end up at framebuffer 0.
        auto fbo = framebuffers.find(boundTargets);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo != framebuffers.end() ? fbo->second : 0);
        // The size is 0 by 0 until a viewport has been set for the first time.
        if (viewport[2] > 0 && viewport[3] > 0)
        {
            glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
        }
        SetDepthBias(depthBias[0], depthBias[1]);
    }

    // Called after draws, blits and clears. It notes what has become out of date: the CPU picture
    // of render textures, and the lower mip levels of graph textures that want them made.
    void MarkTargetsDrawn()
    {
        for (RenderTexture* rt : targetRenderTextures)
        {
            rt->MarkGpuNewer();
        }
        // Colour slots alone; the depth target in slot 4 is left out.
        for (std::size_t i = 0; i < 4; ++i)
        {
            if (boundTargets[i] != 0 && autoMipTextures.contains(boundTargets[i]))
            {
                mipsOutdated.insert(boundTargets[i]);
            }
        }
    }

    /// Makes the mip levels of the textures drawn into since they were last made.
    void UpdateMips()
    {
        // Doing this per change of target, not per draw, makes the levels once however many draws
        // went into the texture.
        for (GLuint texture : mipsOutdated)
        {
            glGenerateTextureMipmap(texture);
        }
        mipsOutdated.clear();
    }

    // ---- state ----
    /// Front faces are clockwise on screen, counter-clockwise for a mirrored object.
    void SetMirrored(bool mirrored)
    {
        // Objects are seldom mirrored, so the comparison saves a GL call on nearly every draw.
        if (mirrored != frontFacesMirrored)
        {
            glFrontFace(mirrored ? GL_CCW : GL_CW);
            frontFacesMirrored = mirrored;
        }
    }
    bool frontFacesMirrored = false;

    // Sends a whole render state to GL, or nothing when it equals the last one. Winding, viewport
    // and depth bias are not part of it and have functions of their own.
    void ApplyState(const RenderState& s)
    {
        if (stateKnown && s == state)
        {
            return;
        }
        if (s.blending())
        {
            glEnable(GL_BLEND);
            // The same two factors apply to colour and to alpha.
            glBlendFunc(BlendOf(s.srcBlend), BlendOf(s.dstBlend));
        }
        else
        {
            glDisable(GL_BLEND);
        }
        // Stays on even for an "always" comparison, since GL writes depth only while the test is
        // enabled; `zWrite` alone decides about writing.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(CompareOf(s.zTest));
        glDepthMask(s.zWrite ? GL_TRUE : GL_FALSE);
        if (s.cull == CullMode::Off)
        {
            glDisable(GL_CULL_FACE);
        }
        else
        {
            glEnable(GL_CULL_FACE);
            // Which triangles count as front depends on the winding that SetMirrored chose for the
            // current object.
            glCullFace(s.cull == CullMode::Front ? GL_FRONT : GL_BACK);
        }
        // Bits 0 to 3 stand for red, green, blue and alpha: 15 writes all four, 7 leaves alpha as
        // it is.
        glColorMask((s.colorMask & 1) != 0, (s.colorMask & 2) != 0, (s.colorMask & 4) != 0, (s.colorMask & 8) != 0);
        // Without a stencil plane in the target the test passes and nothing is written.
        if (s.stencilComp != CompareFunction::Always || s.stencilPass != static_cast<int>(StencilOp::Keep))
        {
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(CompareOf(s.stencilComp), s.stencilRef, s.stencilReadMask);
            // The first two operations, for a failed stencil test and a failed depth test, are
            // fixed to keep; the state can choose just the one for a pixel that passes both.
            glStencilOp(GL_KEEP, GL_KEEP, StencilOpOf(s.stencilPass));
            glStencilMask(s.stencilWriteMask);
        }
        else
        {
            glDisable(GL_STENCIL_TEST);
            glStencilMask(0xFF);
        }
        state = s;
        stateKnown = true;
    }

    // ---- programs ----
    GLuint Compile(GLenum stage, const std::string& source, const std::string& what)
    {
        // Compiles one stage and returns its name, or 0 after reporting the compiler's log. `what`
        // serves for the message alone.
        GLuint shader = glCreateShader(stage);
        const char* text = source.c_str();
        glShaderSource(shader, 1, &text, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == 0)
        {
            GLint length = 0;
            glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // At least one character, so the buffer is not empty when the driver gives no log.
            std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
            glGetShaderInfoLog(shader, length, nullptr, log.data());
            Error("shader " + what + " does not compile: " + log);
            glDeleteShader(shader);
            return 0;
        }
        return shader;
    }

    // Lists the active uniforms of a program that has just been linked, sorts out the matrices
    // that SetMatrices fills, and gives samplers and images their units.
    void Introspect(Program& p)
    {
        GLint count = 0;
        glGetProgramiv(p.name, GL_ACTIVE_UNIFORMS, &count);
        // Samplers and images draw from one counter, so no two of them in a program share a unit
        // number.
        int unit = 0;
        std::vector<char> nameBuffer(256);
        for (GLint i = 0; i < count; ++i)
        {
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            glGetActiveUniform(p.name, static_cast<GLuint>(i), static_cast<GLsizei>(nameBuffer.size()), &length, &size,
                               &type, nameBuffer.data());
            std::string name(nameBuffer.data(), static_cast<std::size_t>(length));
            // GL reports an array as "_Lights[0]"; properties are set under "_Lights".
            if (name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0)
            {
                name.resize(name.size() - 3);
            }
            if (name.rfind("gl_", 0) == 0)
            {
                continue;
            }
            const GLint location = glGetUniformLocation(p.name, name.c_str());
            if (location < 0)
            {
                continue;  // a block member
            }
            // The per-draw and per-camera matrices have slots of their own.
            static constexpr std::pair<const char*, GLint Program::*> kBuiltins[] = {
                {"_ObjectToWorld", &Program::objectToWorld}, {"_WorldToObject", &Program::worldToObject},
                {"_MatrixV", &Program::matrixV},             {"_MatrixP", &Program::matrixP},
                {"_MatrixVP", &Program::matrixVP},
            };
            bool builtin = false;
            for (const auto& [builtinName, slot] : kBuiltins)
            {
                if (name == builtinName)
                {
                    // Stores the location in the matching member of Program. Such a uniform is not
                    // added to the list below, so SetUniforms cannot overwrite it with a default.
                    p.*slot = location;
                    builtin = true;
                }
            }
            if (builtin)
            {
                continue;
            }
            Uniform u;
            u.name = name;
            u.nameId = Shader::PropertyToID(name);
            u.location = location;
            u.type = type;
            u.size = size;
            u.isST = name.size() > 3 && name.compare(name.size() - 3, 3, "_ST") == 0;
            const bool sampler = type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW;
            const bool image = type == GL_IMAGE_2D;
            if (sampler || image)
            {
                u.unit = unit++;
                // The unit is part of the program's own state, so it is set once here; draws then
                // merely bind textures to that unit.
                glProgramUniform1i(p.name, location, u.unit);
                u.texelSize = glGetUniformLocation(p.name, (name + "_TexelSize").c_str());
            }
            p.uniforms.push_back(std::move(u));
        }
        // A "_TexelSize" uniform of a sampler is filled with the sampler, not looked up.
        std::erase_if(p.uniforms,
                      [&](const Uniform& u)
                      {
                          // Cuts the 10 characters of the suffix to get the owner:
                          // "_MainTex_TexelSize" belongs to "_MainTex". Without a sampler or image
                          // of that name the uniform stays in the list and gets its value like any
                          // other vector.
                          if (u.name.size() <= 10 || u.name.compare(u.name.size() - 10, 10, "_TexelSize") != 0)
                          {
                              return false;
                          }
                          const std::string owner = u.name.substr(0, u.name.size() - 10);
                          return std::any_of(p.uniforms.begin(), p.uniforms.end(),
                                             [&](const Uniform& o) { return o.unit >= 0 && o.name == owner; });
                      });
    }

    // The lines put before each stage: the GLSL version and a define for each keyword that is on.
    // Bit k of the mask is keyword k of the source, so with keywords A, B, C a mask of 5 defines A
    // and C. The version line has to be the first of a shader, so pass texts must not bring one.
    std::string Header(const ShaderSource& source, uint32_t mask) const
    {
        std::string header = "#version 430 core\n";
        for (std::size_t k = 0; k < source.keywords.size() && k < 32; ++k)
        {
            if ((mask >> k) & 1u)
            {
                header += "#define " + source.keywords[k] + " 1\n";
            }
        }
        return header;
    }

    // Throws away the compiled programs when the shader library has changed, since texts may
    // differ and the source addresses in the keys may no longer mean the same shader. Execute
    // calls it before the first command, while nobody holds a reference to a Program.
    void CheckLibraryVersion()
    {
        const uint64_t v = ShaderLibrary::version();
        if (v != libraryVersion)
        {
            for (auto& [key, p] : programs)
            {
                glDeleteProgram(p.name);
            }
            for (auto& [key, p] : computePrograms)
            {
                glDeleteProgram(p.name);
            }
            programs.clear();
            computePrograms.clear();
            libraryVersion = v;
        }
    }

    // `instanced`: the variant of instanced draws (ENGINE_INSTANCED defined, see
    // `InstancedMatricesSource`).
    Program& GetProgram(const ShaderSource& source, int pass, uint32_t mask, bool instanced = false)
    {
        // The entry exists before anything is compiled, so a failed build is found again on the
        // next call with `ok` still false.
        auto [it, added] = programs.try_emplace(std::make_tuple(&source, pass, mask, instanced));
        Program& p = it->second;
        if (!added)
        {
            return p;
        }
        const ShaderPassSource& ps = source.passes[static_cast<std::size_t>(pass)];
        // The define comes after the version line and before the stage's text, so both stages can
        // test for it.
        const std::string header = Header(source, mask) + (instanced ? "#define ENGINE_INSTANCED 1\n" : "");
        const std::string what = "\"" + source.name + "\" pass \"" + ps.tag + "\"" + (instanced ? " (instanced)" : "");
        GLuint vs = Compile(GL_VERTEX_SHADER, header + ps.vertex, what + " (vertex)");
        GLuint fs = Compile(GL_FRAGMENT_SHADER, header + ps.fragment, what + " (fragment)");
        p.name = glCreateProgram();
        // Linking is tried just when both stages compiled; otherwise Compile has already reported
        // the reason.
        if (vs != 0 && fs != 0)
        {
            glAttachShader(p.name, vs);
            glAttachShader(p.name, fs);
            glLinkProgram(p.name);
            GLint ok = 0;
            glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
            if (ok == 0)
            {
                GLint length = 0;
                glGetProgramiv(p.name, GL_INFO_LOG_LENGTH, &length);
                std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
                glGetProgramInfoLog(p.name, length, nullptr, log.data());
                Error("shader " + what + " does not link: " + log);
            }
            else
            {
                p.ok = true;
                // Uniform locations exist only in a linked program, so this cannot be done
                // earlier.
                Introspect(p);
            }
        }
        if (vs != 0)
        {
            // An attached shader is merely marked here, and GL frees it together with the program;
            // one that was not attached goes at once.
            glDeleteShader(vs);
        }
        if (fs != 0)
        {
            glDeleteShader(fs);
        }
        return p;
    }

    // The compute counterpart of GetProgram, remembering failures the same way.
    Program& GetComputeProgram(const ShaderSource& source, int kernel)
    {
        auto [it, added] = computePrograms.try_emplace(std::make_pair(&source, kernel));
        Program& p = it->second;
        if (!added)
        {
            return p;
        }
        const ComputeKernelSource& k = source.kernels[static_cast<std::size_t>(kernel)];
        const std::string what = "\"" + source.name + "\" kernel \"" + k.name + "\"";
        // The mask is 0: kernels are built without keywords, which is why the key names none.
        GLuint cs = Compile(GL_COMPUTE_SHADER, Header(source, 0) + k.source, what);
        p.name = glCreateProgram();
        if (cs != 0)
        {
            glAttachShader(p.name, cs);
            glLinkProgram(p.name);
            GLint ok = 0;
            glGetProgramiv(p.name, GL_LINK_STATUS, &ok);
            if (ok != 0)
            {
                p.ok = true;
                Introspect(p);
            }
            else
            {
                Error("compute shader " + what + " does not link");
            }
            glDeleteShader(cs);
        }
        return p;
    }

    // Any one of three places is enough: the material, the command lists, or Shader's global
    // keywords. A DisableKeyword command therefore does not switch off a keyword that one of the
    // other two has on.
    bool KeywordOn(const Material* material, const std::string& keyword) const
    {
        return (material != nullptr && material->IsKeywordEnabled(keyword)) || keywords.count(keyword) != 0 ||
               Shader::IsKeywordEnabled(keyword);
    }

    // Packs the keywords that are on into the bits that Header reads back, with the same order and
    // the same limit of 32. The two have to stay alike, or a variant would be compiled with the
    // wrong defines.
    uint32_t KeywordMask(const ShaderSource& source, const Material* material) const
    {
        uint32_t mask = 0;
        for (std::size_t k = 0; k < source.keywords.size() && k < 32; ++k)
        {
            if (KeywordOn(material, source.keywords[k]))
            {
                mask |= 1u << k;
            }
        }
        return mask;
    }

    // ---- uniform values ----
    void SetUniforms(const CommandBuffer& commands, const Program& p, const Material* material,
                     std::span<const ShaderPropertyValue> properties)
    {
        // Each uniform takes its value from the first place that has one: the draw's properties,
        // the material, the globals set by commands, and last the globals of Shader. All uniforms
        // are written for each draw, since a program keeps the values of the draw before.
        for (const Uniform& u : p.uniforms)
        {
            const ShaderPropertyValue* value = nullptr;
            for (const auto& v : properties)
            {
                if (v.nameId == u.nameId)
                {
                    value = &v;
                    break;
                }
            }
            // The material is asked before the command globals, so a global does not override a
            // property the material has.
            const bool inMaterial = value == nullptr && material != nullptr && material->HasProperty(u.name);
            const ShaderPropertyValue* global = nullptr;
            if (value == nullptr && !inMaterial)
            {
                auto it = globals.find(u.nameId);
                if (it != globals.end())
                {
                    global = &it->second;
                }
            }
            // Null from here on means that the value comes from the material when `inMaterial` is
            // set, and from Shader's globals otherwise.
            const ShaderPropertyValue* v = value != nullptr ? value : global;
            switch (u.type)
            {
            case GL_FLOAT:
            {
                float f = 0.0f;
                if (v != nullptr)
                {
                    // A vector given to a float uniform hands over its x.
                    f = v->kind == ShaderPropertyValue::Kind::Vector ? v->vector.x : v->floatValue;
                }
                else if (inMaterial)
                {
                    f = material->GetFloat(u.name);
                }
                else
                {
                    f = Shader::GetGlobalFloat(u.name);
                }
                glProgramUniform1f(p.name, u.location, f);
                break;
            }
            case GL_INT:
            case GL_BOOL:
            {
                float f = 0.0f;
                if (v != nullptr)
                {
                    f = v->floatValue;
                }
                else if (inMaterial)
                {
                    f = material->GetFloat(u.name);
                }
                else
                {
                    f = Shader::GetGlobalFloat(u.name);
                }
                // A float past int's range (converted as it stands, an undefined value) is the end
                // of the range it lies past, one that is no number 0.
                const int i = std::isnan(f)        ? 0
                              : f >= 2147483648.0f ? std::numeric_limits<int>::max()
                              : f < -2147483648.0f ? std::numeric_limits<int>::min()
                                                   : static_cast<int>(f);
                glProgramUniform1i(p.name, u.location, i);
                break;
            }
            case GL_FLOAT_VEC2:
            case GL_FLOAT_VEC3:
            case GL_FLOAT_VEC4:
            {
                if (u.size > 1)
                {
                    // Arrays are filled from what the SetGlobal array commands stored; material
                    // values are not consulted for them.
                    SetArray(p, u, v);
                    break;
                }
                // An unset "_ST" must leave texture coordinates alone: scale 1, offset 0. Zeros
                // would collapse the whole texture to a single point.
                Vector4 x = u.isST ? Vector4(1, 1, 0, 0) : Vector4();
                if (v != nullptr)
                {
                    x = v->kind == ShaderPropertyValue::Kind::Vector ? v->vector
                                                                      : Vector4(v->floatValue, 0, 0, 0);
                }
                else if (inMaterial)
                {
                    const Color c = material->GetColor(u.name);
                    const Vector4 vec = material->GetVector(u.name);
                    // A name may be held as a colour or as a vector, so both are read, and the
                    // colour is used unless its four components are 0.
                    const bool colorSet = c.r != 0 || c.g != 0 || c.b != 0 || c.a != 0;
                    x = colorSet ? Vector4(c.r, c.g, c.b, c.a) : vec;
                }
                else
                {
                    const Vector4 g = Shader::GetGlobalVector(u.name);
                    const Color c = Shader::GetGlobalColor(u.name);
                    const bool colorSet = c.r != 0 || c.g != 0 || c.b != 0 || c.a != 0;
                    const bool vectorSet = g.x != 0 || g.y != 0 || g.z != 0 || g.w != 0;
                    // Here the vector is looked at before the colour. When both are zero, `x`
                    // keeps its default, which matters for the "_ST" uniforms.
                    if (vectorSet)
                    {
                        x = g;
                    }
                    else if (colorSet)
                    {
                        x = Vector4(c.r, c.g, c.b, c.a);
                    }
                }
                if (u.type == GL_FLOAT_VEC4)
                {
                    glProgramUniform4f(p.name, u.location, x.x, x.y, x.z, x.w);
                }
                else if (u.type == GL_FLOAT_VEC3)
                {
                    glProgramUniform3f(p.name, u.location, x.x, x.y, x.z);
                }
                else
                {
                    glProgramUniform2f(p.name, u.location, x.x, x.y);
                }
                break;
            }
            case GL_FLOAT_MAT4:
            {
                if (u.size > 1)
                {
                    SetArray(p, u, v);
                    break;
                }
                // A value of another kind, or none at all, leaves the identity matrix.
                Matrix4x4 m = Matrix4x4::identity;
                if (v != nullptr && v->kind == ShaderPropertyValue::Kind::Matrix)
                {
                    m = v->matrix;
                }
                // Passed without transposing: the sixteen floats from m00 on are read by GL as
                // four columns.
                glProgramUniformMatrix4fv(p.name, u.location, 1, GL_FALSE, &m.m00);
                break;
            }
            case GL_SAMPLER_2D:
            case GL_SAMPLER_2D_SHADOW:
            case GL_IMAGE_2D:
            {
                GLuint name = 0;
                // 1 by 1 fits the white texture used when there is none, and keeps the divisions
                // for the texel size away from 0.
                int w = 1;
                int h = 1;
                RenderTexture* renderTexture = nullptr;
                // True when the value came from the command globals. Its reference is not resolved
                // again, because the handle belonged to the graph of its own command list; the
                // name stored back then is used.
                if (v == global && global != nullptr)
                {
                    auto it = globalTextures.find(u.nameId);
                    if (it != globalTextures.end())
                    {
                        name = it->second.name;
                        w = it->second.width;
                        h = it->second.height;
                    }
                }
                else if (v != nullptr && v->kind == ShaderPropertyValue::Kind::Texture)
                {
                    name = Resolve(commands, v->texture, &w, &h, &renderTexture);
                }
                else
                {
                    std::shared_ptr<Texture> t =
                        inMaterial ? material->GetTexture(u.name) : Shader::GetGlobalTexture(u.name);
                    if (t)
                    {
                        // `t` keeps the texture alive while it is being resolved.
                        name = Resolve(commands, TextureRef(t.get()), &w, &h, &renderTexture);
                    }
                }
                if (u.type == GL_IMAGE_2D)
                {
                    // An image that is none unbinds the unit (stores then do nothing), so the
                    // image of an earlier dispatch or draw is not written in its place.
                    GLint format = GL_RGBA8;
                    if (name != 0)
                    {
                        // The format of the binding is taken from the texture itself, so that the
                        // kernel's loads and stores see its real texel layout.
                        glGetTextureLevelParameteriv(name, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
                    }
                    glBindImageTexture(static_cast<GLuint>(u.unit), name, 0, GL_FALSE, 0, GL_READ_WRITE,
                                       static_cast<GLenum>(format));
                    if (renderTexture != nullptr && name != 0)
                    {
                        renderTexture->MarkGpuNewer();  // a read downloads what the kernel wrote
                    }
                }
                else
                {
                    if (name == 0)
                    {
                        name = whiteTexture;
                    }
                    glBindTextureUnit(static_cast<GLuint>(u.unit), name);
                }
                if (u.texelSize >= 0)
                {
                    // Shaders get the size of a texel and then the size of the texture: 200 by 100
                    // gives (0.005, 0.01, 200, 100).
                    glProgramUniform4f(p.name, u.texelSize, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h),
                                       static_cast<float>(w), static_cast<float>(h));
                }
                break;
            }
            default: break;
            }
        }
    }

    // Uploads a whole array uniform. `v` merely says which kind of array was set; the contents
    // come from `globalArrays`. Elements past the given ones are filled with defaults, so that no
    // values of an earlier upload remain in them.
    void SetArray(const Program& p, const Uniform& u, const ShaderPropertyValue* v)
    {
        if (u.type == GL_FLOAT_MAT4)
        {
            // Column vectors, four per matrix; entries not given are identity matrices.
            scratch.assign(static_cast<std::size_t>(u.size) * 16, 0.0f);
            for (GLint i = 0; i < u.size; ++i)
            {
                for (int d = 0; d < 4; ++d)
                {
                    // The diagonal of a 4 by 4 matrix lies at floats 0, 5, 10 and 15.
                    scratch[static_cast<std::size_t>(i) * 16 + static_cast<std::size_t>(d) * 5] = 1.0f;
                }
            }
            if (v != nullptr && v->kind == ShaderPropertyValue::Kind::MatrixArray)
            {
                auto it = globalArrays.find(u.nameId);
                if (it != globalArrays.end())
                {
                    // Counted in vectors, four to a matrix. A uniform of 8 matrices given 5 copies
                    // min(20, 32) = 20 vectors, and the last three matrices stay identity.
                    const std::size_t n = std::min(it->second.size(), static_cast<std::size_t>(u.size) * 4);
                    std::memcpy(scratch.data(), it->second.data(), n * sizeof(Vector4));
                }
            }
            glProgramUniformMatrix4fv(p.name, u.location, u.size, GL_FALSE, scratch.data());
            return;
        }
        scratch.assign(static_cast<std::size_t>(u.size) * 4, 0.0f);
        if (v != nullptr && v->kind == ShaderPropertyValue::Kind::VectorArray)
        {
            auto it = globalArrays.find(u.nameId);
            if (it != globalArrays.end())
            {
                // The smaller of the two counts: surplus values are cut off, and with 3 given for
                // 8 slots the other five stay zero.
                const std::size_t n = std::min(it->second.size(), static_cast<std::size_t>(u.size));
                std::memcpy(scratch.data(), it->second.data(), n * sizeof(Vector4));
            }
        }
        if (u.type == GL_FLOAT_VEC4)
        {
            glProgramUniform4fv(p.name, u.location, u.size, scratch.data());
        }
    }

    // Fills the matrix slots the program has. The location checks also save work, as the inverse
    // and the product are computed just for shaders that use them.
    void SetMatrices(const Program& p, const Matrix4x4& objectToWorld)
    {
        if (p.objectToWorld >= 0)
        {
            glProgramUniformMatrix4fv(p.name, p.objectToWorld, 1, GL_FALSE, &objectToWorld.m00);
        }
        if (p.worldToObject >= 0)
        {
            const Matrix4x4 inverse = objectToWorld.inverse();
            glProgramUniformMatrix4fv(p.name, p.worldToObject, 1, GL_FALSE, &inverse.m00);
        }
        if (p.matrixV >= 0)
        {
            glProgramUniformMatrix4fv(p.name, p.matrixV, 1, GL_FALSE, &view.m00);
        }
        if (p.matrixP >= 0)
        {
            glProgramUniformMatrix4fv(p.name, p.matrixP, 1, GL_FALSE, &projection.m00);
        }
        if (p.matrixVP >= 0)
        {
            // The product applies the view first and the projection second to a column vector.
            const Matrix4x4 vp = projection * view;
            glProgramUniformMatrix4fv(p.name, p.matrixVP, 1, GL_FALSE, &vp.m00);
        }
    }

    // ---- meshes ----
    MeshEntry* GetMesh(const Mesh& mesh)
    {
        // A destroyed mesh (an unloaded asset a renderer or command still names) draws nothing,
        // as a destroyed texture samples as none; its copy, freed at Submit, is not made again.
        if (mesh.vertexCount() == 0 || mesh.Life()->destroyed)
        {
            return nullptr;
        }
        // Looked up after the check above, so empty and destroyed meshes add no entry.
        MeshEntry& e = meshes[mesh.GetInstanceID()];
        e.life = mesh.Life();
        const std::size_t signature = MeshSignature(mesh);
        if (e.vao != 0 && e.signature == signature)
        {
            return &e;
        }
        // A changed mesh keeps its GL objects and just gets new contents, so the instance
        // attributes set on the vertex array stay valid.
        if (e.vao == 0)
        {
            glCreateVertexArrays(1, &e.vao);
            glCreateBuffers(1, &e.vbo);
            glCreateBuffers(1, &e.ibo);
        }
        const std::size_t n = static_cast<std::size_t>(mesh.vertexCount());
        // A stream counts only with exactly one value per vertex. Any other length is treated as
        // absent, because GL would read past the end of a short one.
        const bool hasNormals = mesh.normals().size() == n;
        const bool hasUV = mesh.uv().size() == n;
        const bool hasColors = mesh.colors().size() == n;
        const std::size_t positionBytes = n * sizeof(Vector3);
        const std::size_t normalBytes = hasNormals ? n * sizeof(Vector3) : 0;
        const std::size_t uvBytes = hasUV ? n * sizeof(Vector2) : 0;
        const std::size_t colorBytes = hasColors ? n * sizeof(Color) : 0;
        const std::size_t total = positionBytes + normalBytes + uvBytes + colorBytes;
        // One buffer holds the streams one after another. With 100 vertices, normals and texture
        // coordinates, positions start at byte 0, normals at 1200 and coordinates at 2400, 3200
        // bytes in total. The space is reserved here and filled by `stream`.
        glNamedBufferData(e.vbo, static_cast<GLsizeiptr>(total), nullptr, GL_STATIC_DRAW);
        std::size_t offset = 0;
        auto stream = [&](GLuint attribute, const void* data, std::size_t bytes, GLint components, GLsizei stride)
        {
            if (bytes == 0)
            {
                // A disabled attribute reads the constant value that the constructor set, such as
                // white for colours. This must be done explicitly, as an earlier upload of the
                // mesh may have had the stream.
                glDisableVertexArrayAttrib(e.vao, attribute);
                return;
            }
            glNamedBufferSubData(e.vbo, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(bytes), data);
            glEnableVertexArrayAttrib(e.vao, attribute);
            // Each stream has a binding of its own that starts at its offset, so the attribute's
            // offset within an element is 0.
            glVertexArrayVertexBuffer(e.vao, attribute, e.vbo, static_cast<GLintptr>(offset), stride);
            glVertexArrayAttribFormat(e.vao, attribute, components, GL_FLOAT, GL_FALSE, 0);
            glVertexArrayAttribBinding(e.vao, attribute, attribute);
            offset += bytes;
        };
        stream(0, mesh.vertices().data(), positionBytes, 3, sizeof(Vector3));
        stream(1, mesh.normals().data(), normalBytes, 3, sizeof(Vector3));
        stream(2, mesh.uv().data(), uvBytes, 2, sizeof(Vector2));
        stream(3, mesh.colors().data(), colorBytes, 4, sizeof(Color));
        glDisableVertexArrayAttrib(e.vao, 4);
        std::vector<uint32_t> indices;
        e.subMeshes.clear();
        for (int s = 0; s < mesh.subMeshCount(); ++s)
        {
            // The triangles were checked against the vertices they were set with; vertices set
            // fewer since leave indices past the buffer, which GL would read beyond its end. Such a
            // sub-mesh is not drawn until its triangles or vertices agree again.
            const auto& tris = mesh.GetTriangles(s);
            // A negative index turns into a huge value in the conversion, so this one comparison
            // catches it as well.
            const auto past = std::find_if(tris.begin(), tris.end(),
                                           [n](int i) { return static_cast<std::size_t>(i) >= n; });
            if (past != tris.end())
            {
                Error("mesh \"" + mesh.name + "\" sub-mesh " + std::to_string(s) + " names vertex " +
                      std::to_string(*past) + " of its " + std::to_string(n) + "; it is not drawn");
                // The empty entry holds the place, so that the sub-meshes after it keep their
                // numbers.
                e.subMeshes.emplace_back(indices.size() * sizeof(uint32_t), 0);
                continue;
            }
            // The offset is taken before the indices are added. After a first sub-mesh of 6
            // indices the second starts at byte 24.
            e.subMeshes.emplace_back(indices.size() * sizeof(uint32_t), static_cast<GLsizei>(tris.size()));
            for (int i : tris)
            {
                indices.push_back(static_cast<uint32_t>(i));
            }
        }
        glNamedBufferData(e.ibo, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)), indices.data(),
                          GL_STATIC_DRAW);
        // The index buffer is remembered by the vertex array, so draws do not have to bind it.
        glVertexArrayElementBuffer(e.vao, e.ibo);
        e.signature = signature;
        return &e;
    }

    // Draws a renderer list's items, each batch of identical neighbours (`DrawBatchEnd`) as one
    // instanced draw. The matrices of every batch of more than one go up in one buffer first:
    // object-to-world, then its inverse, per instance (as a single draw's uniforms get them).
    void DrawList(const CommandBuffer& commands, std::span<const DrawItem> items)
    {
        batches.clear();
        instanceMatrices.clear();
        for (std::size_t i = 0, end = 0; i < items.size(); i = end)
        {
            // Lies at least one past `i`, so the loop always advances.
            end = DrawBatchEnd(items, i);
            int base = -1;
            if (end - i > 1)
            {
                // Counts instances, at two matrices each. Batches of 3, 1 and 2 draws get the
                // bases 0, -1 and 3.
                base = static_cast<int>(instanceMatrices.size() / 2);
                for (std::size_t k = i; k < end; ++k)
                {
                    instanceMatrices.push_back(items[k].visible->localToWorld);
                    instanceMatrices.push_back(items[k].visible->localToWorld.inverse());
                }
            }
            batches.push_back({i, end, base});
        }
        if (!instanceMatrices.empty())
        {
            if (instanceBuffer == 0)
            {
                glCreateBuffers(1, &instanceBuffer);
            }
            // A single upload serves the whole list. Giving the buffer new data does not disturb
            // draws already issued, as GL keeps the old contents for them.
            glNamedBufferData(instanceBuffer, static_cast<GLsizeiptr>(instanceMatrices.size() * sizeof(Matrix4x4)),
                              instanceMatrices.data(), GL_STREAM_DRAW);
        }
        for (const Batch& batch : batches)
        {
            const DrawItem& item = items[batch.begin];
            // The first draw of the batch stands for the rest: its mesh, sub-mesh, material, pass
            // and mirroring are shared by all of them.
            Draw(commands, *item.visible->mesh, item.subMesh, item.visible->localToWorld, *item.material, item.shaderPass,
                 {}, items.subspan(batch.begin, batch.end - batch.begin), batch.instanceBase);
        }
    }
    // A run of draws in the item list, from `begin` up to but not including `end`.
    struct Batch
    {
        std::size_t begin;
        std::size_t end;
        int instanceBase;  // the batch's first pair of matrices in `instanceMatrices`; -1: not uploaded
    };
    // A member for the same reason as `instanceMatrices`: its memory is reused.
    std::vector<Batch> batches;

    // Attributes 5 to 8 and 9 to 12 of the mesh's vertex array read the object-to-world matrix
    // and its inverse per instance from the list's matrices, from the batch's first pair on.
    static constexpr GLuint kInstanceBinding = 5;
    void BindInstanceMatrices(MeshEntry& entry, int instanceBase)
    {
        // The layout does not change between batches, so it is set once per vertex array. Binding
        // 5 is free, as the mesh's own streams use bindings 0 to 3.
        if (!entry.instanceAttributes)
        {
            for (GLuint column = 0; column < 8; ++column)
            {
                const GLuint attribute = 5 + column;
                glEnableVertexArrayAttrib(entry.vao, attribute);
                // A matrix takes four attributes of one column each. Columns lie 16 bytes apart,
                // so attribute 5 starts at 0 and attribute 9, the first column of the inverse, at
                // 64.
                glVertexArrayAttribFormat(entry.vao, attribute, 4, GL_FLOAT, GL_FALSE,
                                          static_cast<GLuint>(column * sizeof(Vector4)));
                glVertexArrayAttribBinding(entry.vao, attribute, kInstanceBinding);
            }
            // A divisor of 1 moves on once per instance; without it GL would step to the next
            // matrices with each vertex.
            glVertexArrayBindingDivisor(entry.vao, kInstanceBinding, 1);
            entry.instanceAttributes = true;
        }
        // The start moves with each batch: base 3 begins at 3 times 128, byte 384. Instance 0 of
        // the draw then reads the batch's own first pair.
        glVertexArrayVertexBuffer(entry.vao, kInstanceBinding, instanceBuffer,
                                  static_cast<GLintptr>(instanceBase) * static_cast<GLintptr>(2 * sizeof(Matrix4x4)),
                                  static_cast<GLsizei>(2 * sizeof(Matrix4x4)));
    }

    // ---- draws ----
    // One draw of the mesh, or with `batch` (draws of one mesh, sub-mesh, material and pass whose
    // matrices were uploaded from `instanceBase` on) one instanced draw of all of them in order.
    void Draw(const CommandBuffer& commands, const Mesh& mesh, int subMesh, const Matrix4x4& matrix,
              const Material& material, int shaderPass, std::span<const ShaderPropertyValue> properties,
              std::span<const DrawItem> batch = {}, int instanceBase = -1)
    {
        const ShaderSource* source = ShaderLibrary::ForMaterial(material);
        if (source == nullptr)
        {
            // A shader without GLSL is drawn with the error shader, so the object stays visible.
            // The pass asked for belongs to the other shader, hence pass 0.
            source = ShaderLibrary::Find(ErrorShaderName);
            if (source == nullptr)
            {
                Error("no GLSL for shader \"" + (material.shader() ? material.shader()->name : std::string("?")) + "\"");
                return;
            }
            shaderPass = 0;
        }
        MeshEntry* entry = GetMesh(mesh);
        // Nothing to draw when the mesh has no usable copy or no such sub-mesh.
        if (entry == nullptr || subMesh < 0 || static_cast<std::size_t>(subMesh) >= entry->subMeshes.size())
        {
            return;
        }
        // A mirrored object's front faces wind the other way on screen (a batch, whose first
        // matrix this is, is mirrored alike).
        SetMirrored(Mirrors(matrix));
        // A negative pass stands for all passes of the shader, drawn in their order.
        const int first = shaderPass < 0 ? 0 : shaderPass;
        const int last = shaderPass < 0 ? static_cast<int>(source->passes.size()) - 1 : shaderPass;
        // Computed once, since a shader's passes share its list of keywords.
        const uint32_t mask = KeywordMask(*source, &material);
        for (int pass = first; pass <= last && pass < static_cast<int>(source->passes.size()); ++pass)
        {
            // A variant for instanced draws that does not build falls back to separate draws.
            bool instancing = batch.size() > 1 && instanceBase >= 0;
            Program* program = &GetProgram(*source, pass, mask, instancing);
            if (instancing && !program->ok)
            {
                instancing = false;
                program = &GetProgram(*source, pass, mask, false);
            }
            Program& p = *program;
            if (!p.ok)
            {
                continue;
            }
            // Resolved for each pass, because a pass has a state of its own, which the material
            // and the properties can change.
            ApplyState(ShaderLibrary::ResolveRenderState(source->passes[static_cast<std::size_t>(pass)], &material, properties));
            glUseProgram(p.name);
            SetUniforms(commands, p, &material, properties);
            glBindVertexArray(entry->vao);
            const auto& range = entry->subMeshes[static_cast<std::size_t>(subMesh)];
            if (instancing)
            {
                // Needed for instanced draws too: the view and projection matrices are still
                // uniforms, and just the object matrices come from the buffer.
                SetMatrices(p, matrix);
                BindInstanceMatrices(*entry, instanceBase);
                glDrawElementsInstanced(GL_TRIANGLES, range.second, GL_UNSIGNED_INT,
                                        reinterpret_cast<const void*>(range.first), static_cast<GLsizei>(batch.size()));
                ++drawCalls;
                continue;
            }
            // At least one round: without a batch the matrix given is drawn once. An instanced
            // variant that did not build leaves a batch of 5 to five separate draws here, each
            // with its own matrices.
            for (std::size_t i = 0; i < std::max<std::size_t>(1, batch.size()); ++i)
            {
                SetMatrices(p, batch.empty() ? matrix : batch[i].visible->localToWorld);
                glDrawElements(GL_TRIANGLES, range.second, GL_UNSIGNED_INT, reinterpret_cast<const void*>(range.first));
                ++drawCalls;
            }
        }
        MarkTargetsDrawn();
    }

    void Blit(const CommandBuffer& commands, const RenderCommand& c)
    {
        const std::array<TextureRef, 1> destination{c.colors[0]};
        // Binds the destination alone, without depth, and leaves it bound, so a draw after a blit
        // goes to the same target until another one is set.
        BindTargets(commands, destination, TextureRef());
        // A rectangle narrows the viewport that BindTargets has just set to the full target, so it
        // has to come second. An empty one means the whole target.
        if (c.rect.width > 0.0f && c.rect.height > 0.0f)
        {
            SetViewport(static_cast<GLint>(c.rect.x), static_cast<GLint>(c.rect.y),
                        static_cast<GLsizei>(c.rect.width), static_cast<GLsizei>(c.rect.height));
        }
        const ShaderSource* source = nullptr;
        int pass = c.shaderPass;
        if (c.material != nullptr)
        {
            source = ShaderLibrary::ForMaterial(*c.material);
            if (source == nullptr)
            {
                Error("no GLSL for shader \"" + (c.material->shader() ? c.material->shader()->name : std::string("?")) +
                      "\"");
                return;
            }
        }
        else
        {
            // Without a material the source is copied by the built-in blit shader, whose pass is 0
            // whatever the command says.
            source = ShaderLibrary::Find(BlitShaderName);
            pass = 0;
            if (source == nullptr)
            {
                Error("the blit shader is not registered (RegisterBuiltinShaders)");
                return;
            }
        }
        if (source->passes.empty())
        {
            // A shader of compute kernels alone has nothing to draw the blit with.
            Error("shader \"" + source->name + "\" has no pass to blit with; the blit draws nothing");
            return;
        }
        // A pass that does not exist falls back to the first; a blit draws one pass, so a negative
        // number does not mean all of them as in Draw.
        if (pass < 0 || pass >= static_cast<int>(source->passes.size()))
        {
            pass = 0;
        }
        Program& p = GetProgram(*source, pass, KeywordMask(*source, c.material));
        if (!p.ok)
        {
            return;
        }
        // The property block overrides the render state as it does for a mesh draw.
        const auto props = commands.properties().subspan(c.propertyStart, c.propertyCount);
        RenderState s = ShaderLibrary::ResolveRenderState(source->passes[static_cast<std::size_t>(pass)],
                                                          c.material, props);
        // The winding on screen may be set for a mirrored object from an earlier draw, so culling
        // could otherwise drop the triangle.
        s.cull = CullMode::Off;
        ApplyState(s);
        glUseProgram(p.name);
        SetMatrices(p, Matrix4x4::identity);
        // The source is "_MainTex" unless the properties name one.
        static const int mainTex = Shader::PropertyToID("_MainTex");
        bool hasMain = false;
        for (const auto& v : props)
        {
            hasMain = hasMain || v.nameId == mainTex;
        }
        // A "_MainTex" among the properties takes precedence over the source of the command.
        if (!hasMain && !c.source.IsNone())
        {
            // The command's properties are a view into the command buffer and cannot be added to,
            // so the source joins a copy of them.
            blitProperties.assign(props.begin(), props.end());
            ShaderPropertyValue& v = blitProperties.emplace_back();
            v.nameId = mainTex;
            v.kind = ShaderPropertyValue::Kind::Texture;
            v.texture = c.source;
            SetUniforms(commands, p, c.material, blitProperties);
        }
        else
        {
            SetUniforms(commands, p, c.material, props);
        }
        glBindVertexArray(emptyVao);
        // Three vertices without vertex data: the vertex stage has to derive their positions from
        // the vertex index.
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls;
        MarkTargetsDrawn();
    }
    std::vector<ShaderPropertyValue> blitProperties;

    // Runs a compute kernel; `name` holds the shader and `name2` the kernel in it. It leaves the
    // targets and the render state as they are.
    void Dispatch(const CommandBuffer& commands, const RenderCommand& c)
    {
        const ShaderSource* source = ShaderLibrary::Find(c.name);
        const int kernel = source != nullptr ? source->FindKernel(c.name2) : -1;
        // Covers both an unknown shader and an unknown kernel.
        if (kernel < 0)
        {
            Error("no compute kernel \"" + c.name2 + "\" in \"" + c.name + "\"");
            return;
        }
        Program& p = GetComputeProgram(*source, kernel);
        if (!p.ok)
        {
            return;
        }
        glUseProgram(p.name);
        SetUniforms(commands, p, nullptr, commands.properties().subspan(c.propertyStart, c.propertyCount));
        // A negative count would turn into a huge one as unsigned. With 0 in any direction GL runs
        // nothing.
        glDispatchCompute(static_cast<GLuint>(std::max(0, c.groups[0])), static_cast<GLuint>(std::max(0, c.groups[1])),
                          static_cast<GLuint>(std::max(0, c.groups[2])));
        // Image writes are not ordered with later reads by themselves; the barrier makes them
        // visible to whatever command follows.
        glMemoryBarrier(GL_ALL_BARRIER_BITS);
    }

    void Clear(const RenderCommand& c)
    {
        GLbitfield mask = 0;
        if (HasFlag(c.clearFlags, ClearFlag::Color))
        {
            // GL applies the write masks to clears as well. A draw before this one that masked
            // colour or depth would otherwise keep the clear from taking effect.
            glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            glClearColor(c.color.r, c.color.g, c.color.b, c.color.a);
            mask |= GL_COLOR_BUFFER_BIT;
        }
        if (HasFlag(c.clearFlags, ClearFlag::Depth))
        {
            glDepthMask(GL_TRUE);
            glClearDepth(c.depthValue);
            mask |= GL_DEPTH_BUFFER_BIT;
        }
        if (HasFlag(c.clearFlags, ClearFlag::Stencil))
        {
            glStencilMask(0xFF);
            glClearStencil(static_cast<GLint>(c.stencilValue));
            mask |= GL_STENCIL_BUFFER_BIT;
        }
        if (mask != 0)
        {
            // A clear ignores the viewport, so it covers the whole target.
            glClear(mask);
            stateKnown = false;  // colour, depth and stencil masks changed
            MarkTargetsDrawn();
        }
    }

    // Reads level 0 of a colour texture as 8-bit RGBA, or returns false without a texture or for a
    // depth one.
    bool ReadColor(GLuint texture, int width, int height, std::vector<Color32>& pixels)
    {
        if (texture == 0 || IsDepthTexture(texture))
        {
            return false;
        }
        if (readFramebuffer == 0)
        {
            glCreateFramebuffers(1, &readFramebuffer);
        }
        // The texture is exchanged on one reusable framebuffer, so reading adds no entry to
        // `framebuffers`.
        glNamedFramebufferTexture(readFramebuffer, GL_COLOR_ATTACHMENT0, texture, 0);
        glNamedFramebufferReadBuffer(readFramebuffer, GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFramebuffer);
        pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL clamps to the range 0 to 1 when it converts to bytes, so a float value of 1.7 arrives
        // as 255. The first row is the one at y = 0, the bottom in GL's coordinates.
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        // Just the read binding was changed; the targets being drawn into stay bound.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return true;
    }
};

// Sets up what draws take for granted: the vertex array for blits, the white texture, the defaults
// for absent vertex streams, and the built-in shaders that the error and blit paths look up by
// name.
GlBackend::GlBackend(std::shared_ptr<GlDevice> device) : _device(std::move(device)), _impl(std::make_unique<Impl>())
{
    _impl->device = _device;
    _device->MakeCurrent();
    glCreateVertexArrays(1, &_impl->emptyVao);
    glCreateTextures(GL_TEXTURE_2D, 1, &_impl->whiteTexture);
    glTextureStorage2D(_impl->whiteTexture, 1, GL_RGBA8, 1, 1);
    const uint8_t white[4] = {255, 255, 255, 255};
    // A single white texel looks the same wherever it is sampled, so no filter or wrap mode has to
    // be set for it.
    glTextureSubImage2D(_impl->whiteTexture, 0, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // Front faces are clockwise as the viewer sees them; absent vertex streams read these.
    glFrontFace(GL_CW);
    glVertexAttrib3f(1, 0.0f, 0.0f, 1.0f);
    glVertexAttrib2f(2, 0.0f, 0.0f);
    glVertexAttrib4f(3, 1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    _device->TakeState(_impl.get());  // the front faces just set are this backend's
    RegisterBuiltinShaders();
}

// Frees the GL objects held by Impl. Copies of render textures are not among them: they belong to
// their targets and free themselves through the device.
GlBackend::~GlBackend()
{
    _device->MakeCurrent();
    // Takes back the pointer given to TakeState, as Impl is about to go.
    _device->ReleaseState(_impl.get());
    // From here on, a render texture that drops its copy no longer adds to `freed`.
    _impl->shared->alive = false;
    for (auto& [id, t] : _impl->textures)
    {
        glDeleteTextures(1, &t.name);
    }
    if (_impl->backbuffer.name != 0)
    {
        glDeleteTextures(1, &_impl->backbuffer.name);
    }
    for (auto& [id, e] : _impl->meshes)
    {
        glDeleteVertexArrays(1, &e.vao);
        glDeleteBuffers(1, &e.vbo);
        glDeleteBuffers(1, &e.ibo);
    }
    for (auto& [id, e] : _impl->texture2Ds)
    {
        glDeleteTextures(1, &e.name);
    }
    for (auto& [key, p] : _impl->programs)
    {
        glDeleteProgram(p.name);
    }
    for (auto& [key, p] : _impl->computePrograms)
    {
        glDeleteProgram(p.name);
    }
    for (auto& [key, fbo] : _impl->framebuffers)
    {
        glDeleteFramebuffers(1, &fbo);
    }
    if (_impl->readFramebuffer != 0)
    {
        glDeleteFramebuffers(1, &_impl->readFramebuffer);
    }
    glDeleteVertexArrays(1, &_impl->emptyVao);
    if (_impl->instanceBuffer != 0)
    {
        glDeleteBuffers(1, &_impl->instanceBuffer);
    }
    glDeleteTextures(1, &_impl->whiteTexture);
}

BackendTextureId GlBackend::CreateTexture(const TextureDesc& desc)
{
    _device->MakeCurrent();
    const BackendTextureId id = _impl->nextId++;
    const GLuint name = _impl->MakeTexture(desc);
    _impl->textures[id] = GlTexture{name, desc};
    // Lower levels are remade automatically just when the description asks for both; with mips
    // alone the texture merely has the storage for them.
    if (desc.useMipMap && desc.autoGenerateMips)
    {
        _impl->autoMipTextures.insert(name);
    }
    return id;
}

// Unknown ids are ignored, so destroying a texture twice does nothing the second time.
void GlBackend::DestroyTexture(BackendTextureId texture)
{
    auto it = _impl->textures.find(texture);
    if (it == _impl->textures.end())
    {
        return;
    }
    _device->MakeCurrent();
    _impl->ForgetTexture(it->second.name);
    // Must go with the texture: a later one with the same name would otherwise have mips made that
    // nobody asked for.
    _impl->autoMipTextures.erase(it->second.name);
    glDeleteTextures(1, &it->second.name);
    _impl->textures.erase(it);
}

// Runs one command list from start to end. Globals, keywords, the view and the bound targets are
// left as the last command put them, and the next list starts from there.
void GlBackend::Execute(const CommandBuffer& commands)
{
    _device->MakeCurrent();
    Impl& impl = *_impl;
    impl.TakeOverContext();
    impl.CheckLibraryVersion();
    // Done before the first command, so that no cached framebuffer of a freed texture is taken for
    // that of a new one with the same name.
    for (GLuint freed : impl.shared->freed)
    {
        impl.ForgetTexture(freed);
    }
    impl.shared->freed.clear();
    const auto properties = commands.properties();
    for (const RenderCommand& c : commands.commands())
    {
        switch (c.type)
        {
        case RenderCommandType::BeginSample:
            glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, static_cast<GLsizei>(c.name.size()), c.name.c_str());
            break;
        case RenderCommandType::EndSample: glPopDebugGroup(); break;
        case RenderCommandType::SetRenderTarget:
            impl.BindTargets(commands, std::span<const TextureRef>(c.colors.data(), c.colorCount), c.depth);
            break;
        case RenderCommandType::SetViewport:
            // The conversion drops fractions: an x of 10.7 becomes 10.
            impl.SetViewport(static_cast<GLint>(c.rect.x), static_cast<GLint>(c.rect.y),
                             static_cast<GLsizei>(c.rect.width), static_cast<GLsizei>(c.rect.height));
            break;
        case RenderCommandType::ClearRenderTarget: impl.Clear(c); break;
        case RenderCommandType::DrawRendererList:
        {
            if (commands.graph() == nullptr || commands.graph()->IsSkyboxList(c.rendererList))
            {
                break;  // the skybox is not drawn: its pixels keep the clear colour
            }
            impl.DrawList(commands, commands.graph()->ResolveRendererList(c.rendererList));
            break;
        }
        case RenderCommandType::DrawMesh:
            // Draws whose mesh or material is missing are skipped without a message.
            if (c.mesh != nullptr && c.material != nullptr)
            {
                impl.Draw(commands, *c.mesh, c.subMesh, c.matrix, *c.material, c.shaderPass,
                          properties.subspan(c.propertyStart, c.propertyCount));
            }
            break;
        case RenderCommandType::Blit: impl.Blit(commands, c); break;
        case RenderCommandType::SetGlobalFloat:
        case RenderCommandType::SetGlobalInt:
        case RenderCommandType::SetGlobalVector:
        case RenderCommandType::SetGlobalMatrix:
        {
            // Each of these commands carries one value, the first at its property position. The
            // value's own kind tells the types apart later.
            const ShaderPropertyValue& v = properties[c.propertyStart];
            impl.globals[v.nameId] = v;
            break;
        }
        case RenderCommandType::SetGlobalTexture:
        {
            const ShaderPropertyValue& v = properties[c.propertyStart];
            // Stored here as well, because SetUniforms first has to find the id among the globals
            // before it turns to the resolved name.
            impl.globals[v.nameId] = v;
            Impl::BoundTexture& bound = impl.globalTextures[v.nameId];
            // Reset before resolving, not after. Resolving can replace a texture of another size,
            // and ForgetTexture then erases the global entries with the old name; with that name
            // still in place, this very entry would go and `bound` would refer to nothing.
            bound = {};
            bound.name = impl.Resolve(commands, v.texture, &bound.width, &bound.height);
            break;
        }
        case RenderCommandType::SetGlobalVectorArray:
        case RenderCommandType::SetGlobalMatrixArray:
        {
            const ShaderPropertyValue& v = properties[c.propertyStart];
            impl.globals[v.nameId] = v;
            // A matrix array counts matrices but is stored as vectors: 3 matrices take 12.
            const uint32_t count = v.kind == ShaderPropertyValue::Kind::MatrixArray ? v.arrayCount * 4 : v.arrayCount;
            const auto vectors = commands.vectors().subspan(v.arrayStart, count);
            // Copied, because later command lists may still draw with the array after this one's
            // storage is gone.
            impl.globalArrays[v.nameId].assign(vectors.begin(), vectors.end());
            break;
        }
        case RenderCommandType::EnableKeyword: impl.keywords.insert(c.name); break;
        case RenderCommandType::DisableKeyword:
        {
            auto it = impl.keywords.find(c.name);
            if (it != impl.keywords.end())
            {
                impl.keywords.erase(it);
            }
            break;
        }
        case RenderCommandType::SetViewProjection:
            impl.view = c.matrix;
            impl.projection = c.matrix2;
            break;
        case RenderCommandType::DispatchCompute: impl.Dispatch(commands, c); break;
        case RenderCommandType::SetGlobalDepthBias:
            // The command carries its two numbers in the colour: red is the constant bias, green
            // the slope bias.
            impl.SetDepthBias(c.color.r, c.color.g);
            break;
        }
    }
    // The last target of the list has no later bind that would make its mip levels.
    impl.UpdateMips();
}

// Hands the queued GL work to the driver without waiting for it, then frees the copies of objects
// destroyed by now.
void GlBackend::Submit()
{
    _device->MakeCurrent();
    glFlush();
    // GPU copies of meshes and textures that were destroyed go.
    std::erase_if(_impl->meshes,
                  [](auto& item)
                  {
                      const MeshEntry& e = item.second;
                      // Kept as long as the object lives; an entry that has no life record is
                      // freed like a destroyed one.
                      if (e.life && !e.life->destroyed)
                      {
                          return false;
                      }
                      glDeleteVertexArrays(1, &e.vao);
                      glDeleteBuffers(1, &e.vbo);
                      glDeleteBuffers(1, &e.ibo);
                      return true;
                  });
    std::erase_if(_impl->texture2Ds,
                  [this](auto& item)
                  {
                      const TextureEntry& e = item.second;
                      if (e.life && !e.life->destroyed)
                      {
                          return false;
                      }
                      // Touches the framebuffers and globals but not `texture2Ds`, so it does not
                      // disturb the walk over that map.
                      _impl->ForgetTexture(e.name);
                      glDeleteTextures(1, &e.name);
                      return true;
                  });
}

// Copies of destroyed meshes still count until the next Submit.
int GlBackend::cachedMeshCount() const
{
    return static_cast<int>(_impl->meshes.size());
}

// Returns false, and leaves the arguments alone, until the backbuffer has been bound as a colour
// target in its present size.
bool GlBackend::ReadBackbuffer(std::vector<Color32>& pixels, int& width, int& height)
{
    if (_impl->backbuffer.name == 0 || !_impl->backbufferDrawn)
    {
        return false;
    }
    _device->MakeCurrent();
    width = _impl->backbuffer.desc.width;
    height = _impl->backbuffer.desc.height;
    return _impl->ReadColor(_impl->backbuffer.name, width, height, pixels);
}

// An unknown id returns false with the arguments untouched. A depth texture returns false too, but
// its width and height have been written by then.
bool GlBackend::ReadTexture(BackendTextureId texture, std::vector<Color32>& pixels, int& width, int& height)
{
    auto it = _impl->textures.find(texture);
    if (it == _impl->textures.end())
    {
        return false;
    }
    _device->MakeCurrent();
    width = it->second.desc.width;
    height = it->second.desc.height;
    return _impl->ReadColor(it->second.name, width, height, pixels);
}

const std::vector<std::string>& GlBackend::errors() const
{
    return _impl->errors;
}

int GlBackend::drawCalls() const
{
    return _impl->drawCalls;
}

}  // namespace Engine
