#pragma once
// The final blur over an experience's root canvases. The render pipeline draws it from this state:
// whether it is on, its size and the camera whose picture it blurs.

#include <vector>

namespace Engine
{
class Canvas;
class Object;
}  // namespace Engine

namespace ZORVPlatform::Experience
{

class BlurHandler
{
public:
    /// The canvases drawn over the blur, in drawing order.
    explicit BlurHandler(std::vector<Engine::Canvas*> canvases) : _canvases(std::move(canvases)) {}

    void EnableBlur(bool enable) { _enabled = enable; }
    bool IsBlurEnabled() const { return _enabled; }
    /// A negative size is taken as 0.
    void SetBlurSize(float size) { _size = size < 0 ? 0 : size; }
    float BlurSize() const { return _size; }
    const std::vector<Engine::Canvas*>& Canvases() const { return _canvases; }

    /// The camera whose picture is blurred (not owned).
    Engine::Object* camera = nullptr;

private:
    std::vector<Engine::Canvas*> _canvases;
    bool _enabled = false;
    float _size = 0;
};

}  // namespace ZORVPlatform::Experience
