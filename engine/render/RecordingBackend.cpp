/*
 * Walks command lists without drawing and turns each command into counts and, when recordDetails
 * is on, a RecordedOp that tests can query. Execute keeps a stack of open samples to tell which
 * pass a command belongs to, and uses Describe to turn texture references into names and sizes.
 * The stack and counters carry over from one Execute to the next until ClearRecording. The query
 * methods read only the recorded operations, so they find nothing new while details are off.
 */
#include "engine/render/RecordingBackend.h"

#include <algorithm>

#include "engine/render/RenderGraph.h"
#include "engine/scene/graphics/Material.h"
#include "engine/scene/graphics/RenderTexture.h"

namespace Engine
{

BackendTextureId RecordingBackend::CreateTexture(const TextureDesc& /*desc*/)
{
    ++_createdTextures;
    _liveTextures.insert(_nextId);
    // Ids run 1, 2, 3 and are not reused after a destroy, so 0 stays free to mean none.
    return _nextId++;
}

void RecordingBackend::DestroyTexture(BackendTextureId texture)
{
    _liveTextures.erase(texture);
}

bool RecordingBackend::ReadBackbuffer(std::vector<Color32>& /*pixels*/, int& /*width*/, int& /*height*/)
{
    return false;
}

bool RecordingBackend::ReadTexture(BackendTextureId /*texture*/, std::vector<Color32>& /*pixels*/, int& /*width*/,
                                   int& /*height*/)
{
    return false;
}

// A valid graph handle wins over an external texture. A reference with neither gives an empty name
// and a size of 0 by 0. The format is filled in for graph textures only.
RecordedTarget RecordingBackend::Describe(const CommandBuffer& commands, const TextureRef& ref) const
{
    RecordedTarget t;
    if (ref.handle.IsValid() && commands.graph() != nullptr)
    {
        const ResolvedTexture r = commands.graph()->Resolve(ref.handle);
        t.name = r.desc->name;
        t.width = r.desc->width;
        t.height = r.desc->height;
        t.format = r.desc->format;
    }
    else if (ref.external != nullptr)
    {
        if (auto* t2d = dynamic_cast<Texture2D*>(ref.external))
        {
            t.name = t2d->name;
        }
        // Textures without a name of their own are shown by their type name in angle brackets.
        if (t.name.empty())
        {
            t.name = "<" + ref.external->GetTypeName() + ">";
        }
        t.width = ref.external->width();
        t.height = ref.external->height();
    }
    return t;
}

void RecordingBackend::Execute(const CommandBuffer& commands)
{
    const auto properties = commands.properties();
    for (const RenderCommand& c : commands.commands())
    {
        int draws = 0;
        int calls = 0;
        // Draws count the items, calls count the batches: four items of which the first three form
        // one batch give 4 draws and 2 calls. A skybox list counts as one of each, without its
        // items being resolved.
        if (c.type == RenderCommandType::DrawRendererList && commands.graph() != nullptr)
        {
            if (commands.graph()->IsSkyboxList(c.rendererList))
            {
                draws = calls = 1;
            }
            else
            {
                const auto& items = commands.graph()->ResolveRendererList(c.rendererList);
                draws = static_cast<int>(items.size());
                calls = static_cast<int>(CountDrawBatches(items));
            }
        }
        else if (c.type == RenderCommandType::DrawMesh || c.type == RenderCommandType::Blit)
        {
            draws = calls = 1;
        }
        _drawCount += draws;
        _drawCalls += calls;
        // Pushed before the operation is recorded, and popped after it at the end of the loop, so
        // both sample markers are filed under their own pass. This runs with details off as well,
        // which keeps the stack right if they are switched on later.
        if (c.type == RenderCommandType::BeginSample)
        {
            _sampleStack.push_back(c.name);
        }
        if (recordDetails)
        {
            RecordedOp& op = _ops.emplace_back();
            op.type = c.type;
            op.pass = _sampleStack.empty() ? std::string() : _sampleStack.back();
            op.name = c.name;
            op.name2 = c.name2;
            op.drawCount = draws;
            op.drawCalls = calls;
            op.rect = c.rect;
            op.clearFlags = c.clearFlags;
            op.color = c.color;
            op.groups[0] = c.groups[0];
            op.groups[1] = c.groups[1];
            op.groups[2] = c.groups[2];
            for (int i = 0; i < c.colorCount; ++i)
            {
                op.colors.push_back(Describe(commands, c.colors[static_cast<std::size_t>(i)]));
            }
            op.depth = Describe(commands, c.depth);
            op.source = Describe(commands, c.source);
            // For these commands the shader name replaces the command's own name, which stays when
            // there is no material or shader.
            if ((c.type == RenderCommandType::Blit || c.type == RenderCommandType::DrawMesh) && c.material != nullptr &&
                c.material->shader())
            {
                op.name = c.material->shader()->name;
            }
            if (c.type == RenderCommandType::DrawRendererList && commands.graph() != nullptr)
            {
                const RendererListDesc& desc = commands.graph()->GetRendererListDesc(c.rendererList);
                // Only the first tag is kept; a list without tags gives an empty string.
                op.shaderPassTag = desc.drawing.shaderPassCount > 0 ? desc.drawing.shaderPassNames[0] : std::string();
                op.layerMask = desc.filtering.layerMask;
                if (commands.graph()->IsSkyboxList(c.rendererList))
                {
                    op.name = "Skybox";
                }
            }
            // All commands of the list share one property array, and each owns a run of it: start
            // 4 and count 3 reads entries 4, 5 and 6.
            for (uint32_t i = 0; i < c.propertyCount; ++i)
            {
                const ShaderPropertyValue& v = properties[c.propertyStart + i];
                RecordedUniform& u = op.uniforms.emplace_back();
                u.name = Shader::PropertyName(v.nameId);
                u.kind = v.kind;
                switch (v.kind)
                {
                case ShaderPropertyValue::Kind::Float:
                // Ints are read from floatValue too, so both kinds end up in x.
                case ShaderPropertyValue::Kind::Int: u.value = Vector4(v.floatValue, 0, 0, 0); break;
                case ShaderPropertyValue::Kind::Vector: u.value = v.vector; break;
                // Only the fourth column is kept, which in an affine matrix for column vectors is
                // the translation.
                case ShaderPropertyValue::Kind::Matrix: u.value = v.matrix.GetColumn(3); break;
                case ShaderPropertyValue::Kind::Texture: u.texture = Describe(commands, v.texture).name; break;
                case ShaderPropertyValue::Kind::VectorArray:
                case ShaderPropertyValue::Kind::MatrixArray:
                    // For arrays the element count is recorded in x, not the contents.
                    u.value = Vector4(static_cast<float>(v.arrayCount), 0, 0, 0);
                    break;
                }
            }
        }
        // An EndSample with no open sample is recorded but pops nothing.
        if (c.type == RenderCommandType::EndSample && !_sampleStack.empty())
        {
            _sampleStack.pop_back();
        }
    }
}

// The pointers lead into _ops, so they hold only until the next recorded operation, which may move
// the vector's storage, or until ClearRecording.
std::vector<const RecordedOp*> RecordingBackend::OpsOfType(RenderCommandType type) const
{
    std::vector<const RecordedOp*> out;
    for (const auto& op : _ops)
    {
        if (op.type == type)
        {
            out.push_back(&op);
        }
    }
    return out;
}

// Compares with the innermost sample only, so operations in a nested sample are not found under
// the outer name. The pointers have the same short life as those from OpsOfType.
std::vector<const RecordedOp*> RecordingBackend::OpsInPass(std::string_view pass) const
{
    std::vector<const RecordedOp*> out;
    for (const auto& op : _ops)
    {
        if (op.pass == pass)
        {
            out.push_back(&op);
        }
    }
    return out;
}

// Repeated names keep their first place: samples A, B, A give A, B.
std::vector<std::string> RecordingBackend::PassOrder() const
{
    std::vector<std::string> out;
    for (const auto& op : _ops)
    {
        if (op.type == RenderCommandType::BeginSample &&
            std::find(out.begin(), out.end(), op.name) == out.end())
        {
            out.push_back(op.name);
        }
    }
    return out;
}

// The live set, the created count and the next id are left alone, because textures made earlier
// are still held by their users and their ids must not be given out again.
void RecordingBackend::ClearRecording()
{
    _ops.clear();
    _sampleStack.clear();
    _drawCount = 0;
    _drawCalls = 0;
    _submits = 0;
}

}  // namespace Engine
