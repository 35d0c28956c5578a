#pragma once
// Finds or builds a button's object tree and holds its parts:
//   button root / "State" / "Background" (panel) / "BackgroundProgressMask" / "BackgroundProgressImage"
//                         / "Content" (row) / "Text", "Icon", "Spinner".

#include <memory>

#include "designsystem/Button/ImageShadowFitter.h"
#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/Layout/MossKitTextStyle.h"
#include "designsystem/Resources/MossKitResources.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Graphic.h"

namespace Mosskit::Button
{

class ComponentManager
{
public:
    ComponentManager(Engine::RectTransform* buttonRoot, std::shared_ptr<MossKitResources> resources)
        : ButtonRoot(buttonRoot), Resources(std::move(resources))
    {
    }

    Engine::RectTransform* ButtonRoot = nullptr;
    Engine::RectTransform* StateRoot = nullptr;
    Engine::RectTransform* ContentRoot = nullptr;
    Effects::StylizedPanel* BackgroundStylizedPanel = nullptr;
    Effects::StylizedPanel* BackgroundProgressStylizedPanel = nullptr;
    Engine::RectTransform* ProgressMaskRectTransform = nullptr;
    Engine::Text* Text = nullptr;
    ImageShadowFitter* Icon = nullptr;
    Engine::Image* Spinner = nullptr;
    float ProgressMaskRectTransformMaxWidth = 0.0f;
    std::shared_ptr<MossKitResources> Resources;
    MossKitTextStyle* TextStyle = nullptr;

    /// Finds or creates every part and re-applies its set-up.
    void CreateReferences();
    /// Alpha of the canvas group on "Content" (added when missing).
    void SetContentGlobalAlpha(float alpha);
    /// Alpha of the canvas group on "State" (added when missing).
    void SetRootStateGlobalAlpha(float alpha);
};

}  // namespace Mosskit::Button
