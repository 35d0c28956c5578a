/*
 * Keeps shader sources in one mutex-guarded table and works out the render state a pass is drawn
 * with. Register, Find and Clear each take the lock, and Register and Clear also raise a version
 * number. ForMaterial goes through a one-entry cache per thread that holds only while that version
 * stands. ResolveRenderState touches no table: it starts from the pass's own state and lays the
 * material's values, then the draw's, over it.
 */
#include "engine/render/ShaderLibrary.h"

#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "engine/scene/graphics/Material.h"

namespace Engine
{

int ShaderSource::FindPass(std::string_view tag) const
{
    for (std::size_t i = 0; i < passes.size(); ++i)
    {
        if (passes[i].tag == tag)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ShaderSource::FindKernel(std::string_view kernelName) const
{
    for (std::size_t i = 0; i < kernels.size(); ++i)
    {
        if (kernels[i].name == kernelName)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

namespace
{
struct Library
{
    std::mutex mutex;
    // The transparent comparator lets Find search by string_view without building a string.
    std::map<std::string, std::shared_ptr<const ShaderSource>, std::less<>> sources;
    // Replaced sources stay alive: pointers handed out keep working until Clear.
    std::vector<std::shared_ptr<const ShaderSource>> retired;
    uint64_t version = 1;
};
Library& Lib()
{
    static Library lib;
    return lib;
}

// The last shader looked up per material shader, so drawing thousands of bricks does not search
// the table for each.
thread_local const Shader* t_lastShader = nullptr;
thread_local const ShaderSource* t_lastSource = nullptr;
thread_local uint64_t t_lastVersion = 0;
thread_local std::string t_lastName;
}  // namespace

void ShaderLibrary::Register(ShaderSource source)
{
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    auto shared = std::make_shared<const ShaderSource>(std::move(source));
    // Indexing makes an empty slot for a new name, so a non-empty one means the name is being
    // replaced.
    auto& slot = lib.sources[shared->name];
    if (slot)
    {
        lib.retired.push_back(slot);
    }
    slot = std::move(shared);
    lib.version++;
}

const ShaderSource* ShaderLibrary::Find(std::string_view name)
{
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    auto it = lib.sources.find(name);
    return it == lib.sources.end() ? nullptr : it->second.get();
}

const ShaderSource* ShaderLibrary::ForMaterial(const Material& material)
{
    const Shader* shader = material.shader().get();
    if (shader == nullptr)
    {
        return nullptr;
    }
    // Read before Find: if a Register slips in between, the entry carries the older version and
    // the next call looks it up again. The lock must not be held here, as version() and Find each
    // take it and std::mutex is not recursive.
    const uint64_t v = version();
    // The name is compared too, since a new shader may sit at a freed one's address. A null result
    // is cached like any other, until the version moves.
    if (shader == t_lastShader && v == t_lastVersion && shader->name == t_lastName)
    {
        return t_lastSource;
    }
    t_lastShader = shader;
    t_lastVersion = v;
    t_lastName = shader->name;
    t_lastSource = Find(shader->name);
    return t_lastSource;
}

void ShaderLibrary::Clear()
{
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    lib.sources.clear();
    lib.retired.clear();
    // Counts on rather than restarting at 1, so no thread's cached pointer to a freed source can
    // match again.
    lib.version++;
}

uint64_t ShaderLibrary::version()
{
    auto& lib = Lib();
    std::lock_guard lock(lib.mutex);
    return lib.version;
}

bool ShaderLibrary::VertexStageIsInstanced(const ShaderPassSource& pass)
{
    return pass.vertex.find(InstanceMatricesName) != std::string::npos;
}

RenderState ShaderLibrary::ResolveRenderState(const ShaderPassSource& pass, const Material* material,
                                              std::span<const ShaderPropertyValue> properties)
{
    RenderState state = pass.state;
    auto apply = [&state](auto&& value)
    {
        auto set = [&](const char* name, auto& field)
        {
            // A value that is no number or lies beyond int's range names no state (converted to
            // int it would be undefined): the pass's own stands.
            const std::optional<float> v = value(name);
            // Compared as double because float cannot hold these bounds: -2147483649 would round
            // to -2147483648 and shut out int's lowest value. 3e9 is refused, 2.9 passes and is
            // cut to 2.
            if (v && std::isfinite(*v) && static_cast<double>(*v) > -2147483649.0 &&
                static_cast<double>(*v) < 2147483648.0)
            {
                using T = std::remove_reference_t<decltype(field)>;
                field = static_cast<T>(static_cast<int>(*v));
            }
        };
        set("_SrcBlend", state.srcBlend);
        set("_DstBlend", state.dstBlend);
        // Not sent through set, which would cut 0.5 to 0: here any non-zero value turns depth
        // writes on.
        if (const std::optional<float> z = value("_ZWrite"))
        {
            state.zWrite = *z != 0.0f;
        }
        set("_ZTest", state.zTest);
        set("_Cull", state.cull);
        set("_ColorMask", state.colorMask);
        set("_Stencil", state.stencilRef);
        set("_StencilComp", state.stencilComp);
        set("_StencilOp", state.stencilPass);
        set("_StencilReadMask", state.stencilReadMask);
        set("_StencilWriteMask", state.stencilWriteMask);
    };
    if (material != nullptr)
    {
        // Asks HasProperty first, so a property the material lacks leaves the pass's value alone.
        apply([material](const char* name) -> std::optional<float>
              { return material->HasProperty(name) ? std::optional<float>(material->GetFloat(name)) : std::nullopt; });
    }
    if (!properties.empty())
    {
        // Runs second over the same state, so a "_Cull" of 0 here replaces a material's 2.
        apply(
            [properties](const char* name) -> std::optional<float>
            {
                // The names are the literals above: their ids are looked up once.
                static std::map<const char*, int> ids;
                static std::mutex idsMutex;
                int id = 0;
                {
                    std::lock_guard lock(idsMutex);
                    auto it = ids.find(name);
                    if (it == ids.end())
                    {
                        it = ids.emplace(name, Shader::PropertyToID(name)).first;
                    }
                    id = it->second;
                }
                for (const ShaderPropertyValue& v : properties)
                {
                    // An entry of another kind under the same name is passed over, and the first
                    // numeric one wins.
                    if (v.nameId == id &&
                        (v.kind == ShaderPropertyValue::Kind::Float || v.kind == ShaderPropertyValue::Kind::Int))
                    {
                        return v.floatValue;
                    }
                }
                return std::nullopt;
            });
    }
    return state;
}

}  // namespace Engine
