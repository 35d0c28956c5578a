#pragma once

#include <memory>
#include <string>

#include "engine/render/RenderBackend.h"
#include "engine/render/RenderTypes.h"

namespace Engine
{

class RenderGraph;
class Texture2D;

/// The backend's screen picture as an RGBA32 texture; null when there is none.
std::shared_ptr<Texture2D> ReadBackbuffer(IRenderBackend& backend);
/// A shared graph texture's picture; null when the backend keeps no pixels.
std::shared_ptr<Texture2D> ReadGraphTexture(IRenderBackend& backend, const RenderGraph& graph, TextureHandle texture);
/// Writes the texture as a PNG file (File::WriteOutputFile); false when it cannot be written.
bool WritePng(const Texture2D& texture, const std::string& path);

}  // namespace Engine
