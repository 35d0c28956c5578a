/*
 * Fits a sprite into the component's own rectangle through a child image that is stretched over it
 * and then inset. New sprite data, a new size, waking and a change of dimensions lead to Refresh,
 * which works the insets out again from the current rectangle. Refresh does nothing until there is
 * a sprite and the child exists, so size, colour and sprite may be set in any order.
 */
#include "designsystem/Button/ImageShadowFitter.h"

#include "designsystem/Utils/Extensions.h"
#include "designsystem/Widgets/WidgetTree.h"
#include "engine/math/Quaternion.h"

namespace Mosskit::Button
{

void ImageShadowFitter::EnsureComponents()
{
    if (_root == nullptr)
        _root = gameObject()->GetOrAddComponent<Engine::RectTransform>();
    if (_image == nullptr)
    {
        Engine::GameObject* child = Widgets::Child(*_root, ImageName);
        _image = child->GetOrAddComponent<Engine::Image>();
        _image->preserveAspect = true;
        _imageRect = child->GetComponent<Engine::RectTransform>();
    }
}

void ImageShadowFitter::SetSpriteData(const MossKitResources::SpriteData* data)
{
    // The data is copied, so the caller's object need not outlive this call.
    _spriteData = data ? std::make_shared<MossKitResources::SpriteData>(*data) : nullptr;
    if (_spriteData == nullptr)
        return;
    EnsureComponents();
    _image->sprite = _spriteData->Sprite;
    _imageRect->SetAnchorMin({0.0f, 0.0f});
    _imageRect->SetAnchorMax({1.0f, 1.0f});
    _imageRect->SetPivot({0.5f, 0.5f});
    Refresh();
}

void ImageShadowFitter::SetColor(const Engine::Color& color)
{
    // Kept even without an image; Refresh applies it once there is one.
    _color = color;
    if (_image != nullptr)
        _image->color = color;
}

void ImageShadowFitter::SetSize(float width, float height)
{
    EnsureComponents();
    _root->SetSizeDelta({width, height});
    Refresh();
}

void ImageShadowFitter::Refresh()
{
    if (_spriteData == nullptr || _image == nullptr || _imageRect == nullptr || _root == nullptr ||
        !_spriteData->HasSprite())
        return;
    const Engine::Rect spriteRect = _spriteData->Sprite->rect();
    const Engine::Rect rootRect = _root->rect();
    // An empty sprite side gives scale 0 instead of a division by zero. A sprite 100 wide in a
    // rectangle 50 wide gives sx = 0.5.
    const float sx = spriteRect.width > 0.0f ? rootRect.width / spriteRect.width : 0.0f;
    const float sy = spriteRect.height > 0.0f ? rootRect.height / spriteRect.height : 0.0f;
    const auto& o = _spriteData->OffsetsTopRightLeftBottom;
    Utils::RectTransformExtensions::SetRectTransformTopRightLeftBottom(*_imageRect, sx * o[0], sy * o[1], sx * o[2],
                                                                       sy * o[3]);
    _imageRect->SetLocalRotation(Engine::Quaternion::Euler({0.0f, 0.0f, _spriteData->Rotation}));
    _image->color = _color;
}

void ImageShadowFitter::Awake()
{
    EnsureComponents();
    if (_spriteData)
    {
        // A copied component shares its source's data object until this call replaces it with a
        // copy of its own.
        auto data = _spriteData;
        SetSpriteData(data.get());
    }
}

void ImageShadowFitter::OnRectTransformDimensionsChange()
{
    EnsureComponents();
    Refresh();
}

}  // namespace Mosskit::Button
