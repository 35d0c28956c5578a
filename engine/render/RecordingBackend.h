#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/math/Geometry.h"
#include "engine/math/Vector4.h"
#include "engine/render/CommandBuffer.h"
#include "engine/render/RenderBackend.h"

namespace Engine
{

/// A target as a recorded operation names it.
struct RecordedTarget
{
    std::string name;  // the graph texture's name; "<backbuffer>"; an imported texture's name
    int width = 0;
    int height = 0;
    GraphicsFormat format = GraphicsFormat::None;
};

/// A value set by a recorded operation (blit properties, globals, material uniforms).
struct RecordedUniform
{
    std::string name;
    ShaderPropertyValue::Kind kind = ShaderPropertyValue::Kind::Float;
    Vector4 value;        // float in x; int in x
    std::string texture;  // texture values: the texture's name
};

/// One executed operation, with the pass it ran in.
struct RecordedOp
{
    RenderCommandType type = RenderCommandType::BeginSample;
    std::string pass;  // the innermost open sample (the graph opens one per pass); "" outside
    std::string name;  // sample, keyword, global, compute shader; blit material's shader name
    std::string name2; // compute kernel
    std::vector<RecordedTarget> colors;
    RecordedTarget depth;
    RecordedTarget source;
    Rect rect;
    ClearFlag clearFlags = ClearFlag::None;
    Color color;
    int drawCount = 0;   // renderer lists: the draws; draw mesh and blit: 1
    int drawCalls = 0;   // what a GPU gets: renderer lists batch identical neighbours (`DrawBatchEnd`)
    std::string shaderPassTag;          // renderer lists: the first pass tag
    uint32_t layerMask = 0;             // renderer lists
    std::vector<RecordedUniform> uniforms;
    int groups[3] = {0, 0, 0};
};

/// Executes nothing and records every operation: pass names, targets with names and sizes,
/// uniforms and draw counts, for tests. Textures are only numbered.
class RecordingBackend final : public IRenderBackend
{
public:
    std::string_view name() const override { return "recording"; }
    BackendTextureId CreateTexture(const TextureDesc& desc) override;
    void DestroyTexture(BackendTextureId texture) override;
    void Execute(const CommandBuffer& commands) override;
    void Submit() override { ++_submits; }
    bool ReadBackbuffer(std::vector<Color32>& pixels, int& width, int& height) override;
    bool ReadTexture(BackendTextureId texture, std::vector<Color32>& pixels, int& width, int& height) override;

    /// Off: only counts (ops, draws) are kept, no details (for benchmarks).
    bool recordDetails = true;

    const std::vector<RecordedOp>& ops() const { return _ops; }
    std::vector<const RecordedOp*> OpsOfType(RenderCommandType type) const;
    std::vector<const RecordedOp*> OpsInPass(std::string_view pass) const;
    /// The pass names in the order their first operation ran (each once).
    std::vector<std::string> PassOrder() const;
    int drawCount() const { return _drawCount; }
    /// The draws a GPU backend issues for the same commands: a batch of identical neighbouring
    /// draws of a renderer list is one instanced draw.
    int drawCallCount() const { return _drawCalls; }
    int submitCount() const { return _submits; }
    /// Textures made and not destroyed since (a second destroy, or one of an unknown id, frees nothing).
    int liveTextures() const { return static_cast<int>(_liveTextures.size()); }
    int createdTextures() const { return _createdTextures; }
    /// Forgets the recorded operations and counters (textures stay).
    void ClearRecording();

private:
    RecordedTarget Describe(const CommandBuffer& commands, const TextureRef& ref) const;
    std::vector<RecordedOp> _ops;
    std::vector<std::string> _sampleStack;
    int _drawCount = 0;
    int _drawCalls = 0;
    int _submits = 0;
    std::unordered_set<BackendTextureId> _liveTextures;
    int _createdTextures = 0;
    BackendTextureId _nextId = 1;
};

}  // namespace Engine
