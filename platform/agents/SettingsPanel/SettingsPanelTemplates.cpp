// The settings panel's two templates.
#include <memory>
#include <utility>

#include "designsystem/Button/ButtonOptions.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/graphics/Texture2D.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Layout.h"
#include "platform/agents/SettingsPanel/SettingsPanelPresentation.h"

namespace ZORVPlatform::Agents::SettingsPanel
{

namespace
{
// Both anchors and the pivot sit at the middle, so position is the offset of the object's centre
// from its parent's centre, and size is its full width and height, whatever size the parent has.
Engine::RectTransform* Place(Engine::GameObject& go, Engine::Vector2 position, Engine::Vector2 size)
{
    auto* rect = go.GetOrAddComponent<Engine::RectTransform>();
    rect->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, position, size, {0.5f, 0.5f});
    return rect;
}

// The parent must already have a RectTransform, since the new button is attached through it. Place
// runs last so that the position and size given here replace those the generated button came with.
Mosskit::Button::ConfigurableButton* Button(Engine::GameObject& parent, const std::string& name,
                                            Engine::Vector2 position, Engine::Vector2 size)
{
    auto* go = Mosskit::Button::ConfigurableButton::GenerateButton(std::make_shared<Mosskit::Button::ButtonOptions>(),
                                                                   name, parent.GetComponent<Engine::RectTransform>(),
                                                                   nullptr);
    Place(*go, position, size);
    return go->GetComponent<Mosskit::Button::ConfigurableButton>();
}

// The switch is a child of its own row object, so a whole feature can be hidden by deactivating
// the switch's parent. With "Sound" the objects are "SoundRow" and "SoundToggle". At y 80 and -80
// with a height of 120, the two rows span 20 to 140 and -140 to -20, inside the panel's 210 units
// either way.
SettingsPanelToggleButton* Row(Engine::GameObject& panel, const std::string& name, float y)
{
    Engine::GameObject* row = Engine::GameObject::CreateUI(name + "Row", panel.transform());
    Place(*row, {0, y}, {600, 120});
    auto* button = Button(*row, name + "Toggle", {180, 0}, {160, 80});
    button->gameObject()->AddComponent<Engine::Animator>();
    return button->gameObject()->AddComponent<SettingsPanelToggleButton>();
}

// The panel's animations: each ends with "OnHideOrShowAnimationEnded", which closes the view's
// frame-rate request and, after a hide, takes the panel off the screen.
std::shared_ptr<Engine::AnimatorController> PanelAnimations()
{
    // The end event sits at the clip's own length, so it fires as the clip finishes: at 0.25 s for
    // the animated forms, and at time 0 for the zero-length immediate show. The function name must
    // match the one the view's OnAnimationEvent handles.
    auto clip = [](const char* name, float length)
    {
        auto c = std::make_shared<Engine::AnimationClip>();
        c->name = name;
        c->length = length;
        Engine::AnimationEvent ended;
        ended.time = length;
        ended.functionName = "OnHideOrShowAnimationEnded";
        c->AddEvent(ended);
        return c;
    };
    auto controller = std::make_shared<Engine::AnimatorController>();
    controller->name = "SettingsPanel";
    controller->AddState("Idle", nullptr);
    controller->AddState("Shown", clip("ShowSettings", 0.25f));
    controller->AddState("ShownImmediate", clip("ShowSettingsImmediate", 0.0f));
    controller->AddState("Hidden", clip("HideSettings", 0.25f));
    // Each trigger has the name of the clip it starts. There is no clip for an immediate hide: the
    // view sets "HideSettings" for both kinds of hide, and in the immediate case the panel is
    // already gone while the clip runs out.
    for (const auto& [trigger, state] :
         {std::pair{"ShowSettings", "Shown"}, std::pair{"ShowSettingsImmediate", "ShownImmediate"},
          std::pair{"HideSettings", "Hidden"}})
    {
        controller->AddParameter(trigger, Engine::AnimatorControllerParameterType::Trigger);
        Engine::AnimatorTransition transition;
        transition.toState = state;
        transition.trigger = trigger;
        controller->AddTransition(transition);
    }
    return controller;
}

// The view and its animator sit on the root, while everything visible hangs under Content.
// Switching Content off therefore hides the panel and stops its taps without stopping the
// animator, whose end event still has to reach the view.
void BuildClassic(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<SettingsPanelPresentation>();
    view->animator = root.AddComponent<Engine::Animator>();
    view->animator->runtimeAnimatorController = PanelAnimations();
    Engine::GameObject* content = Engine::GameObject::CreateUI("Content", root.transform());
    content->GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    view->content = content;
    Engine::GameObject* panel = Engine::GameObject::CreateUI("Panel", content->transform());
    Place(*panel, {0, 0}, {700, 420});
    view->soundButton = Row(*panel, "Sound", 80);
    view->musicButton = Row(*panel, "Music", -80);
    // The stand-in top bar: the cross on the right.
    Engine::GameObject* top = Engine::GameObject::CreateUI("TopBar", content->transform());
    // Stretched along the parent's upper edge, 120 units high with its centre 60 below that edge,
    // so the bar fills exactly the top 120 units.
    top->GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 1}, {1, 1}, {0, -60}, {0, 120}, {0.5f, 0.5f});
    view->crossButton = Button(*top, "CrossButton", {0, 0}, {88, 88});
    // Replaces the centred placement from Button with one tied to the bar's right edge. The centre
    // is 72 units in and half the width is 44, which leaves a 28 unit margin at any screen width.
    view->crossButton->GetComponent<Engine::RectTransform>()->SetRaw({1, 0.5f}, {1, 0.5f}, {-72, 0}, {88, 88},
                                                                     {0.5f, 0.5f});
    view->toggleOnSoundClip = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/ToggleOn");
    view->toggleOffSoundClip = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/ToggleOff");
}

std::shared_ptr<Engine::Sprite> Plain(const std::string& name, float shade)
{
    auto texture = std::make_shared<Engine::Texture2D>(8, 8);
    // The pixel count must equal width times height, here 8 x 8 = 64.
    texture->SetPixels(std::vector<Engine::Color>(64, Engine::Color(shade, shade, shade, 1)));
    texture->Apply();
    auto sprite = Engine::Sprite::Create(texture, Engine::Rect(0, 0, 8, 8), {0.5f, 0.5f});
    sprite->name = name;
    return sprite;
}

void BuildNew(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<SettingsPanelNewPresentation>();
    Engine::GameObject* container = Engine::GameObject::CreateUI("Container", root.transform());
    container->GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    view->container = container;
    view->closeButton = Button(*container, "CloseButton", {0, 300}, {88, 88});
    Engine::GameObject* buttons = Engine::GameObject::CreateUI("Buttons", container->transform());
    // The phone size is only the starting value; on a tablet display the view replaces it once
    // frames run, and it sets the layout group's spacing then too.
    view->buttonsContainer = Place(*buttons, {0, 0}, SettingsPanelNewPresentation::ButtonsContainerSizePhone);
    buttons->AddComponent<Engine::HorizontalLayoutGroup>();
    view->soundsToggle = Button(*buttons, "SoundsToggle", {-200, 0}, {250, 250});
    view->musicToggle = Button(*buttons, "MusicToggle", {200, 0}, {250, 250});
    for (auto* toggle : {view->soundsToggle, view->musicToggle})
    {
        // The view finds its icons by the object name "Icon", so renaming this object would leave
        // the toggle without a changing picture. The image gets no sprite here, because the view
        // assigns the on or off sprite with the feature's state.
        Engine::GameObject* icon = Engine::GameObject::CreateUI("Icon", toggle->transform());
        Place(*icon, {0, 0}, {96, 96});
        icon->AddComponent<Engine::Image>();
    }
    view->sfxOnSprite = Plain("SfxOn", 1.0f);
    view->sfxOffSprite = Plain("SfxOff", 0.4f);
    view->musicOnSprite = Plain("MusicOn", 1.0f);
    view->musicOffSprite = Plain("MusicOff", 0.4f);
}
}  // namespace

void RegisterSettingsPanelTemplates()
{
    Engine::Resources::RegisterTemplate(SettingsPanelPresentation::TemplatePath, &BuildClassic);
    Engine::Resources::RegisterTemplate(SettingsPanelNewPresentation::TemplatePath, &BuildNew);
}

}  // namespace ZORVPlatform::Agents::SettingsPanel
