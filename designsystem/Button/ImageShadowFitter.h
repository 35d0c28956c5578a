#pragma once
// Shows one sprite data inside its rectangle: a child "Image" keeping its aspect, inset by the
// sprite data's offsets (scaled to the rectangle) and turned by its rotation.

#include <memory>

#include "designsystem/Resources/MossKitResources.h"
#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit::Button
{

class ImageShadowFitter : public Engine::Component
{
public:
    ImageShadowFitter() = default;
    /// A copy keeps the sprite data and colour and finds its own image again.
    ImageShadowFitter(const ImageShadowFitter& other)
        : Component(other), _spriteData(other._spriteData), _color(other._color)
    {
    }
    std::string GetTypeName() const override { return "ImageShadowFitter"; }

    static constexpr const char* ImageName = "Image";

    void SetSpriteData(const MossKitResources::SpriteData* data);
    void SetColor(const Engine::Color& color);
    void SetSize(float width, float height);
    void Refresh();

    Engine::Image* image() const { return _image; }
    const Engine::Color& color() const { return _color; }

protected:
    void Awake() override;
    void OnRectTransformDimensionsChange() override;

private:
    void EnsureComponents();

    std::shared_ptr<MossKitResources::SpriteData> _spriteData;
    Engine::Image* _image = nullptr;
    Engine::RectTransform* _root = nullptr;
    Engine::RectTransform* _imageRect = nullptr;
    Engine::Color _color = Engine::Color::white();
};

}  // namespace Mosskit::Button
