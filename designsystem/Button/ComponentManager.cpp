/*
 * Builds the object tree under a button's root from the top down, since each part needs its
 * parent's transform, and keeps pointers to the parts for the state controllers, which share one
 * manager. The owning button runs this again on option and state changes, so each step looks for
 * the existing object or component before making one. The alpha setters work on the roots found
 * here.
 */
#include "designsystem/Button/ComponentManager.h"

#include "designsystem/Utils/Extensions.h"
#include "designsystem/Widgets/WidgetTree.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Layout.h"

namespace Mosskit::Button
{

namespace
{

// Anchors at opposite corners with no size delta make the child as large as its parent: 160 by 40
// inside 160 by 40. The anchored position is left as it stands.
Engine::RectTransform* StretchedChild(Engine::RectTransform& parent, const char* name)
{
    Engine::RectTransform* rect = Widgets::Child(parent, name)->GetComponent<Engine::RectTransform>();
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetSizeDelta({0.0f, 0.0f});
    return rect;
}

/// A child that starts inactive when it is made.
Engine::RectTransform* HiddenChild(Engine::RectTransform& parent, const char* name)
{
    Engine::GameObject* go = Utils::RectTransformExtensions::SearchOrCreateScenode(parent, name);
    // The parent differs only before the first attachment, so a rerun doesn't hide an icon or
    // spinner shown since.
    if (go->parent() != parent.gameObject())
    {
        go->SetParent(parent.gameObject(), false);
        go->SetActive(false);
    }
    Engine::RectTransform* rect = go->GetOrAddComponent<Engine::RectTransform>();
    rect->SetAnchorMin({0.0f, 0.0f});
    rect->SetAnchorMax({1.0f, 1.0f});
    rect->SetSizeDelta({0.0f, 0.0f});
    return rect;
}

// Removal is immediate so that the image is gone before the caller adds a panel to the same
// object.
void RemovePlainImage(Engine::GameObject& go)
{
    if (auto* image = go.GetComponent<Engine::Image>())
        Engine::DestroyImmediate(image);
}

Engine::CanvasGroup& GroupOn(Engine::RectTransform& rect)
{
    return *rect.gameObject()->GetOrAddComponent<Engine::CanvasGroup>();
}

}  // namespace

void ComponentManager::CreateReferences()
{
    // Without a root the part pointers keep their values, null on a new manager.
    if (ButtonRoot == nullptr)
        return;
    StateRoot = StretchedChild(*ButtonRoot, "State");

    Engine::GameObject* background = Widgets::Child(*StateRoot, "Background");
    RemovePlainImage(*background);
    BackgroundStylizedPanel = background->GetOrAddComponent<Effects::StylizedPanel>();
    Engine::RectTransform* backgroundRect = background->GetComponent<Engine::RectTransform>();
    Utils::RectTransformExtensions::SetRectTransformTopRightLeftBottom(*backgroundRect, 0.0f, 0.0f, 0.0f, 0.0f);

    Engine::GameObject* mask = Widgets::Child(*backgroundRect, "BackgroundProgressMask");
    auto* maskImage = mask->GetOrAddComponent<Engine::Image>();
    maskImage->sprite = nullptr;
    mask->GetOrAddComponent<Engine::Mask>()->showMaskGraphic = false;
    ProgressMaskRectTransform = mask->GetComponent<Engine::RectTransform>();
    // Anchored and pivoted at the left middle, the mask grows rightwards as its width is set.
    ProgressMaskRectTransform->SetAnchorMin({0.0f, 0.5f});
    ProgressMaskRectTransform->SetAnchorMax({0.0f, 0.5f});
    ProgressMaskRectTransform->SetPivot({0.0f, 0.5f});
    // A snapshot: a later resize doesn't reach this value until the next call.
    ProgressMaskRectTransformMaxWidth = StateRoot->rect().width;

    Engine::GameObject* progress = Widgets::Child(*ProgressMaskRectTransform, "BackgroundProgressImage");
    RemovePlainImage(*progress);
    BackgroundProgressStylizedPanel = progress->GetOrAddComponent<Effects::StylizedPanel>();
    Engine::RectTransform* progressRect = progress->GetComponent<Engine::RectTransform>();
    progressRect->SetAnchorMin({0.0f, 0.5f});
    progressRect->SetAnchorMax({0.0f, 0.5f});
    progressRect->SetPivot({0.0f, 0.5f});
    // Sized from the background, not the mask, so a narrow mask crops the fill instead of
    // squeezing it: 50 of 200 shows the left quarter.
    progressRect->SetSizeDelta({backgroundRect->rect().width, backgroundRect->rect().height});
    progressRect->SetAnchoredPosition({0.0f, 0.0f});

    ContentRoot = StretchedChild(*StateRoot, "Content");
    auto* row = ContentRoot->gameObject()->GetOrAddComponent<Engine::HorizontalLayoutGroup>();
    row->childForceExpandWidth = false;
    row->childForceExpandHeight = false;
    // The row only places its children; their sizes are set elsewhere.
    row->childControlWidth = false;
    row->childControlHeight = false;
    row->childAlignment = Engine::TextAnchor::MiddleCenter;
    row->padding = {};

    Engine::RectTransform* textRect = StretchedChild(*ContentRoot, "Text");
    Text = textRect->gameObject()->GetOrAddComponent<Engine::Text>();
    if (Resources && !Resources->DefaultFont.empty())
        Text->font = Resources->DefaultFont;
    Text->alignment = Engine::TextAlignment::Center;
    // A long label shrinks on one line, down to size 6 at the least.
    Text->enableAutoSizing = true;
    Text->fontSizeMin = 6.0f;
    Text->fontSizeMax = 18.0f;
    Text->enableWordWrapping = false;
    TextStyle = textRect->gameObject()->GetOrAddComponent<MossKitTextStyle>();

    Icon = HiddenChild(*ContentRoot, "Icon")->gameObject()->GetOrAddComponent<ImageShadowFitter>();
    Spinner = HiddenChild(*ContentRoot, "Spinner")->gameObject()->GetOrAddComponent<Engine::Image>();
    Spinner->preserveAspect = true;
}

void ComponentManager::SetContentGlobalAlpha(float alpha)
{
    if (ContentRoot != nullptr)
        GroupOn(*ContentRoot).alpha = alpha;
}

// Covers background and content, and multiplies with the content's alpha: 0.5 on both shows the
// label at 0.25.
void ComponentManager::SetRootStateGlobalAlpha(float alpha)
{
    if (StateRoot != nullptr)
        GroupOn(*StateRoot).alpha = alpha;
}

}  // namespace Mosskit::Button
