// The loading screen's template: backgrounds, logo, path picture, the brick bar and the top bar
// with its back button.
#include "designsystem/Button/ButtonOptions.h"
#include "designsystem/Layout/SafeZones.h"
#include "designsystem/UIElements/ButtonVariants.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/media/AudioSource.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "platform/agents/LoadingScreen/LoadingScreenPresentation.h"

namespace ZORVPlatform::Agents::LoadingScreen
{

namespace
{
constexpr int Bricks = 8;
// Height fraction of the point the brick bar is placed below (see BuildLoadingScreen).
constexpr float BarAreaAnchor = 0.3f;

Engine::RectTransform* Place(Engine::GameObject& go, Engine::Vector2 anchorMin, Engine::Vector2 anchorMax,
                             Engine::Vector2 position, Engine::Vector2 size)
{
    auto* rect = go.GetOrAddComponent<Engine::RectTransform>();
    rect->SetRaw(anchorMin, anchorMax, position, size, {0.5f, 0.5f});
    return rect;
}

void BuildLoadingScreen(Engine::GameObject& root)
{
    Place(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<LoadingScreenPresentation>();

    Engine::GameObject* starting = Engine::GameObject::CreateUI("StartingBackground", root.transform());
    Place(*starting, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    view->startingBackground = starting->AddComponent<Engine::Image>();
    view->startingBackground->color = Engine::Color(0.98f, 0.8f, 0.1f, 1.0f);
    starting->SetActive(false);

    Engine::GameObject* loading = Engine::GameObject::CreateUI("LoadingBackground", root.transform());
    Place(*loading, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    view->loadingBackground = loading->AddComponent<Engine::RawImage>();
    view->loadingBackground->color = Engine::Color(0.98f, 0.8f, 0.1f, 1.0f);

    Engine::GameObject* logo = Engine::GameObject::CreateUI("Logo", root.transform());
    Place(*logo, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 80}, {320, 320});
    view->logo = logo->AddComponent<Engine::Image>();
    view->logo->preserveAspect = true;
    // No logo picture ships with the template: the image draws once a product picture is set.
    view->logo->SetEnabled(false);

    Engine::GameObject* path = Engine::GameObject::CreateUI("LoadPathObject", root.transform());
    Place(*path, {0, 0}, {0, 0}, {0, 0}, {200, 200});
    view->loadPathObject = path->AddComponent<Engine::Image>();
    path->SetActive(false);

    // The bar sits at its anchored y below a point that is the screen's centre at 1080 points of
    // height and moves down on a lower screen: anchored to the centre, the bar fell below the
    // bottom of a phone held sideways (some 390 points high) and the load showed no progress.
    Engine::GameObject* barArea = Engine::GameObject::CreateUI("ProgressSliderArea", root.transform());
    Place(*barArea, {0.5f, BarAreaAnchor}, {0.5f, BarAreaAnchor}, {0, (0.5f - BarAreaAnchor) * 1080.0f},
          {Bricks * 56.0f, 0});
    Engine::GameObject* slider = Engine::GameObject::CreateUI("ProgressSlider", barArea->transform());
    Place(*slider, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, view->_loadingProgressBarPosWithProductImage}, {Bricks * 56.0f, 48});
    view->progressSlider = slider;
    Engine::GameObject* bar = Engine::GameObject::CreateUI("LoadingProgress", slider->transform());
    Place(*bar, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    view->loadingProgress = bar;
    for (int i = 0; i < Bricks; ++i)
    {
        const Engine::Vector2 at{-Bricks * 28.0f + 28.0f + 56.0f * i, 0};
        Engine::GameObject* empty = Engine::GameObject::CreateUI("EmptyBrick" + std::to_string(i), bar->transform());
        Place(*empty, {0.5f, 0.5f}, {0.5f, 0.5f}, at, {48, 32});
        view->emptyLoadingBricks.push_back(empty->AddComponent<Engine::Image>());
        view->emptyLoadingBricks.back()->color = view->emptyColor;
        Engine::GameObject* full = Engine::GameObject::CreateUI("Brick" + std::to_string(i), bar->transform());
        Place(*full, {0.5f, 0.5f}, {0.5f, 0.5f}, at, {48, 32});
        view->loadingBricks.push_back(full->AddComponent<Engine::Image>());
        view->loadingBricks.back()->color = Engine::Color(1, 1, 1, 0);
    }

    // The stand-in top bar: one back button aligned left. It stays clear of a notch or a rounded
    // corner at the screen's sides (the device's left and right safe-area insets) as the step
    // view's top panel does; without insets it keeps its place.
    Engine::GameObject* safeZone = Engine::GameObject::CreateUI("SafeZone", root.transform());
    Place(*safeZone, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* zones = safeZone->AddComponent<Mosskit::SafeZonesSimpleComponent>();
    zones->ApplyTop = false;
    zones->ApplyBottom = false;
    Engine::GameObject* top = Engine::GameObject::CreateUI("TopBar", safeZone->transform());
    auto* topRect = Place(*top, {0, 1}, {1, 1}, {0, -60}, {0, 120});
    // The design system's back button (its left arrow), a copy of the shared options.
    auto options = std::make_shared<Mosskit::Button::ButtonOptions>(*UIElements::ButtonVariants::BackButton());
    Engine::GameObject* back =
        Mosskit::Button::ConfigurableButton::GenerateButton(options, "BackButtonNaturalScale", topRect, nullptr);
    Place(*back, {0, 0.5f}, {0, 0.5f}, {72, 0}, {88, 88});
    view->backButton = back->GetComponent<Mosskit::Button::ConfigurableButton>();
    view->backButtonClickAudioClip = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/BackClick");
    root.SetActive(false);
}
}  // namespace

void RegisterLoadingScreenTemplate()
{
    Engine::Resources::RegisterTemplate(LoadingScreenPresentation::TemplatePath, &BuildLoadingScreen);
}

}  // namespace ZORVPlatform::Agents::LoadingScreen
