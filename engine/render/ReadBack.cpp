/*
 * Turns pixels fetched from a render backend into a Texture2D and writes textures out as PNG. Both
 * readers treat a refused read or an empty size as no picture and return null.
 */
#include "engine/render/ReadBack.h"

#include <exception>

#include "engine/io/File.h"
#include "engine/render/RenderGraph.h"
#include "engine/scene/graphics/Texture2D.h"

namespace Engine
{

namespace
{
std::shared_ptr<Texture2D> ToTexture(const std::vector<Color32>& pixels, int width, int height)
{
    auto texture = std::make_shared<Texture2D>(width, height, TextureFormat::RGBA32, false);
    texture->SetPixels32(pixels);
    texture->Apply(false);
    return texture;
}
}  // namespace

std::shared_ptr<Texture2D> ReadBackbuffer(IRenderBackend& backend)
{
    std::vector<Color32> pixels;
    int width = 0;
    int height = 0;
    if (!backend.ReadBackbuffer(pixels, width, height) || width <= 0 || height <= 0)
    {
        return nullptr;
    }
    return ToTexture(pixels, width, height);
}

std::shared_ptr<Texture2D> ReadGraphTexture(IRenderBackend& backend, const RenderGraph& graph, TextureHandle texture)
{
    const ResolvedTexture r = graph.Resolve(texture);
    // Id 0 means that no backend texture stands behind the handle, so the backend is not asked.
    if (r.id == 0)
    {
        return nullptr;
    }
    std::vector<Color32> pixels;
    int width = 0;
    int height = 0;
    if (!backend.ReadTexture(r.id, pixels, width, height) || width <= 0 || height <= 0)
    {
        return nullptr;
    }
    return ToTexture(pixels, width, height);
}

// Encoding and writing share one try block, so an exception from either becomes false. An empty
// encoding returns before the file is written.
bool WritePng(const Texture2D& texture, const std::string& path)
{
    try
    {
        const std::vector<uint8_t> png = texture.EncodeToPNG();
        if (png.empty())
        {
            return false;
        }
        File::WriteOutputFile(path, png);
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

}  // namespace Engine
