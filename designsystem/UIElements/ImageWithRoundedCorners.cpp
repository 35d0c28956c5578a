/*
 * Finds or makes a rounded-corner material for the graphic when it wakes, then writes the
 * rectangle's size and radius into it on each refresh. Whether the material was made here decides
 * if it is destroyed at the end.
 */
#include "designsystem/UIElements/ImageWithRoundedCorners.h"

#include "designsystem/Effects/Shaders.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Graphic.h"

namespace VEXO::ZORV::UI
{

ImageWithRoundedCorners::~ImageWithRoundedCorners() = default;

void ImageWithRoundedCorners::Awake()
{
    if (material == nullptr)
    {
        auto* graphic = gameObject()->GetComponent<Engine::Graphic>();
        if (graphic == nullptr)
            return;
        auto existing = std::dynamic_pointer_cast<Engine::Material>(graphic->material);
        // A copy's graphic still holds the original's material. It has the right shader too, so
        // without this check the branch below would adopt it.
        const bool originals = existing && existing == _originalsMaterial.lock();
        _originalsMaterial.reset();
        if (existing && !originals && existing->shader() && existing->shader()->name == ShaderName)
        {
            material = existing;
            // An adopted material belongs to someone else, so OnDestroy only lets go of it.
            _destroyMaterial = false;
        }
        else
        {
            material = Mosskit::Effects::Shaders::NewMaterial(ShaderName, "RoundedCornersMaterial");
            graphic->material = material;
            graphic->SetMaterialDirty();
            _destroyMaterial = true;
        }
    }
    Refresh();
}

void ImageWithRoundedCorners::Refresh()
{
    if (material == nullptr)
        return;
    const Engine::Rect area = rectTransform()->rect();
    material->SetVector("_WidthHeightRadius", {area.width, area.height, Radius, 0.0f});
}

void ImageWithRoundedCorners::OnDestroy()
{
    if (_destroyMaterial && material)
    {
        // The graphic is cleared first so it does not keep a destroyed material, but a material
        // assigned since then is left in place.
        if (auto* graphic = gameObject()->GetComponent<Engine::Graphic>(); graphic && graphic->material == material)
            graphic->material = nullptr;
        Engine::DestroyImmediate(material.get());
    }
    material.reset();
}

}  // namespace VEXO::ZORV::UI
