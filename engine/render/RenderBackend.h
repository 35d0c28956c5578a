#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/render/RenderTypes.h"

namespace Engine
{

class CommandBuffer;
class RenderTexture;

/// A texture a backend made for the render graph; 0 is none.
using BackendTextureId = uint32_t;

/// What executes command lists: the recording backend (nothing drawn, every operation kept) or
/// the GL backend. The render graph asks it for the textures of its pool; commands name graph
/// textures, which the backend resolves through the command list's graph.
class IRenderBackend
{
public:
    virtual ~IRenderBackend() = default;

    virtual std::string_view name() const = 0;
    /// A texture for the graph's pool (never 0).
    virtual BackendTextureId CreateTexture(const TextureDesc& desc) = 0;
    virtual void DestroyTexture(BackendTextureId texture) = 0;
    /// Runs the commands in order. Graph textures resolve through `commands.graph()`.
    virtual void Execute(const CommandBuffer& commands) = 0;
    /// Called by `ScriptableRenderContext::Submit`: the end of one camera's work.
    virtual void Submit() {}
    /// Whether render targets of the format can be made (every format of `GraphicsFormat` on the
    /// recording and GL backends).
    virtual bool SupportsRenderTargetFormat(GraphicsFormat format) const { return format != GraphicsFormat::None; }

    /// The screen's picture: the backbuffer is the offscreen target the frames that import it draw
    /// into, sized by the last import. False when nothing drew into it yet or the backend keeps no
    /// pixels (recording).
    virtual bool ReadBackbuffer(std::vector<Color32>& pixels, int& width, int& height) = 0;
    /// A pool texture's picture as RGBA8, bottom row first; false when the backend keeps no pixels.
    virtual bool ReadTexture(BackendTextureId texture, std::vector<Color32>& pixels, int& width, int& height) = 0;
};

}  // namespace Engine
