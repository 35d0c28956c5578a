// The top bar's templates (normal and natural scale) and the control templates the screens name
// under "TopPanelButtons/".
#include "designsystem/Layout/SafeZones.h"
#include "designsystem/UIElements/ButtonMeshEffect.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/media/AudioSource.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Layout.h"
#include "engine/scene/ui/Selectable.h"
#include "platform/agents-framework/PAC/ShowHide/ShowHideAnimator.h"
#include "platform/agents/TopPanel/TopPanelPresentation.h"
#include "platform/agents/TopPanel/TopPanelToggleButton.h"

namespace ZORVPlatform::Agents::TopPanel
{

namespace
{
constexpr float BarHeight = 120.0f;
constexpr float ButtonSize = 88.0f;

Engine::RectTransform* Group(Engine::GameObject& root, const char* name, bool left)
{
    Engine::GameObject* go = Engine::GameObject::CreateUI(name, root.transform());
    auto* rect = go->GetComponent<Engine::RectTransform>();
    // Flush with the bar's end: the safe zone above keeps the margin from the screen's edge.
    const float x = left ? 0.0f : 1.0f;
    rect->SetRaw({x, 0.0f}, {x, 1.0f}, {0.0f, 0.0f}, {600.0f, 0.0f}, {x, 0.5f});
    auto* layout = go->AddComponent<Engine::HorizontalLayoutGroup>();
    layout->spacing = 16.0f;
    layout->childAlignment = left ? Engine::TextAnchor::MiddleLeft : Engine::TextAnchor::MiddleRight;
    layout->childForceExpandWidth = false;
    layout->childForceExpandHeight = false;
    return rect;
}

void BuildBar(Engine::GameObject& root, float height)
{
    // The view's canvas fills the screen; the bar is its top strip.
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    root.AddComponent<PAC::ShowHideAnimator>();
    auto* view = root.AddComponent<TopPanelPresentation>();
    // Both ends keep the natural-scale margin from the screen's sides, and stay clear of a notch
    // or a rounded corner there (the device's left and right safe-area insets), as the step bar
    // at the bottom does. The bar's height and place at the top are its own.
    Engine::GameObject* safeZone = Engine::GameObject::CreateUI("SafeZone", root.transform());
    safeZone->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    auto* zones = safeZone->AddComponent<Mosskit::SafeZonesFromSettingsComponent>();
    zones->SettingsObject = Engine::Resources::LoadDataAsset<DesignSystem::SafeZoneSettings>(
        TopPanelPresentation::SafeZoneSettingsResource);
    zones->ApplyTop = false;
    zones->ApplyBottom = false;
    Engine::GameObject* bar = Engine::GameObject::CreateUI("Bar", safeZone->transform());
    bar->GetComponent<Engine::RectTransform>()->SetRaw({0, 1}, {1, 1}, {0, -height * 0.5f}, {0, height},
                                                       {0.5f, 0.5f});
    view->leftGroup = Group(*bar, "LeftGroup", true);
    view->rightGroup = Group(*bar, "RightGroup", false);
    view->buttonSound = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/BackClick");
}

Engine::Text& FaceText(Engine::GameObject& root, const char* name, const std::string& content)
{
    Engine::GameObject* child = Engine::GameObject::CreateUI(name, root.transform());
    child->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    auto* text = child->AddComponent<Engine::Text>();
    text->SetText(content);
    text->fontSize = 48;
    text->alignment = Engine::TextAlignment::Center;
    text->color = Engine::Color(0.1f, 0.1f, 0.1f, 1);
    return *text;
}

/// A light face with a themed mesh effect, the label a caller's record may give (empty here; the
/// first text of the face, which the view sets) and the control's glyph (its icon, which no record
/// text replaces).
Engine::GameObject& Face(Engine::GameObject& root, const std::string& glyph)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0},
                                                            {ButtonSize, ButtonSize}, {0.5f, 0.5f});
    auto* background = root.AddComponent<Engine::Image>();
    // Light grey: the face stands out from the white background of the step view.
    background->color = Engine::Color(0.9f, 0.9f, 0.92f, 1);
    auto* element = root.AddComponent<Engine::LayoutElement>();
    element->SetPreferredWidth(ButtonSize);
    element->SetPreferredHeight(ButtonSize);
    root.AddComponent<VEXO::ZORV::UI::ButtonMeshEffect>();
    FaceText(root, "Label", "");
    if (!glyph.empty())
        FaceText(root, "Glyph", glyph);
    return root;
}

void BuildCrossButton(Engine::GameObject& root)
{
    Face(root, "X").AddComponent<Engine::Button>();
}

void BuildSoundToggle(Engine::GameObject& root)
{
    Face(root, "S").AddComponent<TopPanelToggleButton>();
}

std::shared_ptr<Engine::Sprite> Plain(const std::string& name, float shade)
{
    auto texture = std::make_shared<Engine::Texture2D>(8, 8);
    texture->SetPixels(std::vector<Engine::Color>(64, Engine::Color(shade, shade, shade, 1)));
    texture->Apply();
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 8, 8), {0.5f, 0.5f});
    sprite->name = name;
    return sprite;
}

void BuildMosskitSoundToggle(Engine::GameObject& root)
{
    Face(root, "");
    Engine::GameObject* icon = Engine::GameObject::CreateUI("Icon", root.transform());
    icon->GetComponent<Engine::RectTransform>()->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {48, 48}, {0.5f, 0.5f});
    auto* toggle = root.AddComponent<TopPanelMosskitToggleButton>();
    toggle->icon = icon->AddComponent<Engine::Image>();
    toggle->onSprite = Plain("SoundOn", 0.2f);
    toggle->offSprite = Plain("SoundOff", 0.7f);
}
}  // namespace

void RegisterTopPanelTemplates()
{
    Engine::Resources::RegisterTemplate(TopPanelPresentation::TemplatePath,
                                        [](Engine::GameObject& root) { BuildBar(root, BarHeight); });
    Engine::Resources::RegisterTemplate(TopPanelPresentation::NaturalScaleTemplatePath,
                                        [](Engine::GameObject& root) { BuildBar(root, BarHeight * 0.75f); });
    const std::string folder = ITopPanelAbstraction::ButtonsFolder;
    Engine::Resources::RegisterTemplate(folder + "CrossButton", &BuildCrossButton);
    Engine::Resources::RegisterTemplate(folder + "SoundToggle", &BuildSoundToggle);
    Engine::Resources::RegisterTemplate(folder + "MosskitSoundToggle", &BuildMosskitSoundToggle);
}

}  // namespace ZORVPlatform::Agents::TopPanel
