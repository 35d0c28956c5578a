#include "engine/scene/graphics/RenderTexture.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace Engine
{

namespace
{
constexpr int MaxDimension = RenderTexture::MaxSize;
RenderTexture* g_active = nullptr;
}  // namespace

RenderTexture::RenderTexture(int width, int height, RenderTextureFormat format, bool linear)
    : _width(width), _height(height), _format(format), _linear(linear)
{
    if (width <= 0 || height <= 0 || width > MaxDimension || height > MaxDimension)
    {
        throw std::invalid_argument("Render target size out of range: " + std::to_string(width) + "x" +
                                    std::to_string(height));
    }
}

RenderTexture::~RenderTexture()
{
    _backing.reset();
    if (g_active == this)
    {
        g_active = nullptr;
    }
}

bool RenderTexture::Create()
{
    EnsureCreated();
    return _created;
}

void RenderTexture::EnsureCreated()
{
    if (!_created)
    {
        _cpuChanged = true;
        _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), Color(0, 0, 0, 0));
        _created = true;
    }
}

void RenderTexture::SetBacking(std::shared_ptr<IRenderTextureBacking> backing)
{
    SyncFromGpu();
    _backing = std::move(backing);
    _gpuNewer = false;
    _cpuChanged = _created;
}

void RenderTexture::SyncFromGpu() const
{
    if (_gpuNewer && _backing)
    {
        _gpuNewer = false;
        _pixels.assign(static_cast<size_t>(_width) * static_cast<size_t>(_height), Color(0, 0, 0, 0));
        _backing->Download(*this, _pixels);
        const_cast<RenderTexture*>(this)->_created = true;
    }
}

bool RenderTexture::TakeCpuChanges()
{
    const bool changed = _cpuChanged;
    _cpuChanged = false;
    return changed;
}

const std::vector<Color>& RenderTexture::CpuPixels()
{
    SyncFromGpu();
    EnsureCreated();
    return _pixels;
}

void RenderTexture::Release()
{
    _gpuNewer = false;
    _cpuChanged = true;
    _pixels.clear();
    _pixels.shrink_to_fit();
    _created = false;
    // The GPU copy goes too: its texture is freed, and a backend that has it bound unbinds it, so
    // a later draw without a target of its own does not land in the released picture.
    _backing.reset();
    if (g_active == this)
    {
        g_active = nullptr;
    }
}

void RenderTexture::ReleaseAsset()
{
    Release();
    MarkDestroyed();
}

size_t RenderTexture::Index(int x, int y) const
{
    if (x < 0 || y < 0 || x >= _width || y >= _height)
    {
        throw std::out_of_range("Pixel outside the render target: " + std::to_string(x) + "," + std::to_string(y));
    }
    return static_cast<size_t>(y) * static_cast<size_t>(_width) + static_cast<size_t>(x);
}

Color RenderTexture::GetPixel(int x, int y) const
{
    const size_t i = Index(x, y);
    SyncFromGpu();
    return _created ? _pixels[i] : Color(0, 0, 0, 0);
}

void RenderTexture::SetPixel(int x, int y, const Color& color)
{
    const size_t i = Index(x, y);
    SyncFromGpu();
    EnsureCreated();
    _cpuChanged = true;
    _pixels[i] = color;
}

std::vector<Color> RenderTexture::GetPixels() const
{
    SyncFromGpu();
    if (!_created)
    {
        return std::vector<Color>(static_cast<size_t>(_width) * static_cast<size_t>(_height), Color(0, 0, 0, 0));
    }
    return _pixels;
}

RenderTexture* RenderTexture::active()
{
    return g_active;
}

void RenderTexture::SetActive(RenderTexture* target)
{
    g_active = target;
}

void RenderTexture::Blit(const Texture2D& source, RenderTexture& destination)
{
    // Drawn from the picture the texture keeps for the GPU: one that is no longer readable blits
    // too, a released one has nothing left.
    source.RequireAlive();
    destination._gpuNewer = false;  // overwritten whole
    destination.EnsureCreated();
    destination._cpuChanged = true;
    const bool sameSize = source.width() == destination._width && source.height() == destination._height;
    if (sameSize)
    {
        destination._pixels = source._pixels;
        return;
    }
    for (int y = 0; y < destination._height; ++y)
    {
        for (int x = 0; x < destination._width; ++x)
        {
            const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(destination._width);
            const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(destination._height);
            destination._pixels[destination.Index(x, y)] = source.SampleBilinear(u, v);
        }
    }
}

void RenderTexture::ReadPixels(const Rect& source, Texture2D& destination, int destX, int destY)
{
    RenderTexture* target = g_active;
    if (target == nullptr)
    {
        throw std::logic_error("ReadPixels needs an active render target");
    }
    // Rounded to whole pixels; a value that is not finite or lies beyond any picture's size reads
    // as -1 (outside), not as whatever its conversion to int would give.
    auto pixels = [](float value)
    {
        return std::isfinite(value) && std::abs(value) <= static_cast<float>(MaxDimension) + 1.0f
                   ? static_cast<int>(std::lround(value))
                   : -1;
    };
    const int x0 = pixels(source.x);
    const int y0 = pixels(source.y);
    const int w = pixels(source.width);
    const int h = pixels(source.height);
    // Compared against the room left of each corner: a corner plus the size could overflow.
    if (w < 0 || h < 0 || x0 < 0 || y0 < 0 || w > target->_width - x0 || h > target->_height - y0 ||
        destX < 0 || destY < 0 || w > destination.width() - destX || h > destination.height() - destY)
    {
        throw std::out_of_range("ReadPixels rectangle outside the picture");
    }
    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            destination.SetPixel(destX + x, destY + y, target->GetPixel(x0 + x, y0 + y));
        }
    }
}

}  // namespace Engine
