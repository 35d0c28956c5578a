// The step navigation's view template: a bar along the bottom of the safe zone with the previous
// button on the left, the next and complete buttons on the right, the step slider stretched
// between them and the two progress bars above it.

#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/Effects/StylizedPanel.h"
#include "designsystem/Layout/SafeZones.h"
#include "designsystem/Resources/MossKitResources.h"
#include "designsystem/Widgets/ProgressBar.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/media/AudioSource.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "platform/agents/StepNavigation/ElementShowHideTween.h"
#include "platform/agents/StepNavigation/SliderControl.h"
#include "platform/agents/StepNavigation/SliderHandler.h"
#include "platform/agents/StepNavigation/StepNavigationPresentation.h"

namespace ZORVPlatform
{

namespace
{
using Engine::GameObject;
using Engine::Vector2;
using Runtime::Agents::ProgressSlider::SliderCustom;
using Runtime::Agents::ProgressSlider::SliderHandler;
using Runtime::Agents::ProgressSlider::SliderUIBagIcon;

// The buttons, the bar's height, the slider's vertical centre and the progress bars' side inset
// all derive from this value, so a change here keeps them aligned.
constexpr float ButtonSize = 88.0f;
constexpr float BarHeight = ButtonSize;

// Where the two anchors coincide, `size` is the element's real size. Where they differ, it is
// added to the stretch between them, so {0, 0} fills the parent and a negative width insets it.
// The rect is fetched or added because some callers pass an object that already has one.
Engine::RectTransform* Place(GameObject& go, Vector2 anchorMin, Vector2 anchorMax, Vector2 position, Vector2 size,
                             Vector2 pivot = {0.5f, 0.5f})
{
    auto* rect = go.GetOrAddComponent<Engine::RectTransform>();
    rect->SetRaw(anchorMin, anchorMax, position, size, pivot);
    return rect;
}

GameObject* Child(const std::string& name, GameObject& parent) { return GameObject::CreateUI(name, parent.transform()); }

Engine::Image* Fill(GameObject& go, Engine::Color color)
{
    auto* image = go.AddComponent<Engine::Image>();
    image->color = color;
    return image;
}

// Both colours get the same value, so the panel shows one flat colour.
void Panel(GameObject& go, Engine::Color color, Mosskit::Foundation::BorderRadius rounding, bool shadow)
{
    auto* panel = go.AddComponent<Mosskit::Effects::StylizedPanel>();
    Mosskit::Effects::StylizedPanelMossKitOptions style;
    style.PrimaryColor = color;
    style.SecondaryColor = color;
    style.Rounding = rounding;
    style.ShadowEnabled = shadow;
    panel->SetOptions(style);
}

// `anchor` is used for both anchor corners, so the button keeps its fixed size when the bar's
// width changes. `x` runs from that anchor to the button's centre, because Place's default pivot
// is the middle.
Mosskit::Button::ConfigurableButton* MakeButton(GameObject& bar, const std::string& name, Mosskit::Foundation::Types::Icon icon,
                                                Vector2 anchor, float x)
{
    auto options = std::make_shared<Mosskit::Button::ButtonOptions>();
    options->icon = icon;
    options->size = Mosskit::Foundation::Types::Size::Large;
    options->fitMinWidth = false;
    // GenerateButton returns the button's object, not its component, which is why the component is
    // looked up again at the end.
    GameObject* go = Mosskit::Button::ConfigurableButton::GenerateButton(
        options, name, bar.transform()->rectTransform(), nullptr);
    Place(*go, anchor, anchor, {x, 0.0f}, {ButtonSize, ButtonSize});
    // The show/hide tween fades through this group, so the group has to exist first and be handed
    // over.
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    auto* tween = go->AddComponent<Agents::StepNavigation::ElementShowHideTween>();
    tween->_canvasGroup = group;
    return go->GetComponent<Mosskit::Button::ConfigurableButton>();
}

// Makes the two patterns for bag markers, an icon with a text and a small dot. The handler gets
// pointers to them, and both are switched off so that the patterns themselves don't appear on the
// slider.
void BuildBagIconTemplate(GameObject& slider, SliderHandler& handler)
{
    GameObject* icon = Child("BagIconTemplet", slider);
    Place(*icon, {0, 0.5f}, {0, 0.5f}, {0, 0}, {40, 40});
    auto* bag = icon->AddComponent<SliderUIBagIcon>();
    GameObject* image = Child("BagImage", *icon);
    Place(*image, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    bag->BagImage = Fill(*image, Engine::Color(1.0f, 0.8f, 0.1f, 1.0f));
    GameObject* text = Child("BagText", *icon);
    Place(*text, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    bag->BagText = text->AddComponent<Engine::Text>();
    bag->BagText->font = "DejaVuSans";
    bag->BagText->fontSize = 16;
    bag->BagText->color = Engine::Color(0.1f, 0.1f, 0.1f, 1.0f);
    bag->BagText->alignment = Engine::TextAlignment::Center;
    icon->SetActive(false);
    handler.bagIconTemplet = icon;

    GameObject* dot = Child("BagDotTemplet", slider);
    Place(*dot, {0, 0.5f}, {0, 0.5f}, {0, 0}, {8, 8});
    Fill(*dot, Engine::Color(1.0f, 0.8f, 0.1f, 1.0f));
    dot->SetActive(false);
    handler.bagDotTemplet = dot;
}

// `left` and `right` are the rects the slider is fitted between, so both buttons must be built
// before it. The handler, the slider and the control all sit on the same object and are linked by
// pointers.
SliderControl* BuildSlider(GameObject& bar, Engine::RectTransform* left, Engine::RectTransform* right)
{
    GameObject* go = Child("StepSlider", bar);
    // The anchor is the bar's bottom edge, so 88 * 0.5 = 44 puts the slider's centre at the same
    // height as the buttons' centres. The width of 400 is only a start value, as FitBetween
    // stretches the slider between the buttons.
    Place(*go, {0.5f, 0}, {0.5f, 0}, {0, ButtonSize * 0.5f}, {400, 32});
    auto* group = go->AddComponent<Engine::CanvasGroup>();
    auto* tween = go->AddComponent<Agents::StepNavigation::ElementShowHideTween>();
    tween->_canvasGroup = group;
    auto* fit = go->AddComponent<Agents::StepNavigation::FitBetween>();
    fit->_leftSidedElement = left;
    fit->_rightSidedElement = right;
    fit->_spacing = Mosskit::Foundation::SpaceSize::Md;

    auto* handler = go->AddComponent<SliderHandler>();
    // Outline behind the track.
    GameObject* outline = Child("SliderOutlineBackground", *go);
    // The outline is 8 wider than the slider and the track 8 narrower: for a slider 400 wide they
    // measure 408 and 392, leaving a rim of 8 at each end.
    Place(*outline, {0, 0.5f}, {1, 0.5f}, {0, 0}, {8, SliderHandler::_sliderBackgroundNormalSize});
    auto* outlinePanel = outline->AddComponent<Mosskit::Effects::StylizedPanel>();
    Mosskit::Effects::StylizedPanelOptions outlineStyle;
    outlineStyle.PrimaryColor = Engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    outlinePanel->SetOptions(outlineStyle);
    outlinePanel->SetRounding(Mosskit::Foundation::BorderRadius::Sm);
    handler->sliderOutlineBackground = outline;
    // The track.
    GameObject* track = Child("Track", *go);
    Place(*track, {0, 0.5f}, {1, 0.5f}, {0, 0}, {-8, 16});
    Panel(*track, Engine::Color(0.86f, 0.87f, 0.9f, 1.0f), Mosskit::Foundation::BorderRadius::Sm, false);
    // The fill area with the original fill and the two bars.
    GameObject* fillArea = Child("FillArea", *go);
    // Same rect as the track, so the fills cover exactly the track's length and height.
    auto* fillAreaRect = Place(*fillArea, {0, 0.5f}, {1, 0.5f}, {0, 0}, {-8, 16});
    handler->sliderFillAreaContainer = fillAreaRect;
    GameObject* originalFill = Child("Fill", *fillArea);
    // Zero wide at the area's left edge with the pivot on that edge, so the fill grows to the
    // right only. The click and drag bars below start from the same geometry.
    auto* originalFillRect = Place(*originalFill, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f});
    Fill(*originalFill, Engine::Color(1.0f, 0.8f, 0.1f, 1.0f));
    handler->sliderOriginalFill = originalFillRect;
    GameObject* click = Child("SliderClickBackground", *fillArea);
    handler->sliderClickBackground = Place(*click, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f});
    Fill(*click, Engine::Color(1.0f, 0.8f, 0.1f, 1.0f));
    GameObject* drag = Child("SliderDragBackground", *fillArea);
    handler->sliderDragBackground = Place(*drag, {0, 0}, {0, 1}, {0, 0}, {0, 0}, {0, 0.5f});
    Fill(*drag, Engine::Color(1.0f, 0.92f, 0.55f, 1.0f));
    // Bag containers.
    for (const char* name : {"BagsGroupedContainer", "BagDotsContainer", "BagContainer"})
    {
        GameObject* container = Child(name, *go);
        Place(*container, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        // Compares the text, not the pointers. A name added to the list without its own branch
        // would land in the last one and replace `bagContainer`.
        if (std::string(name) == "BagsGroupedContainer")
            handler->bagsGroupedContainer = container;
        else if (std::string(name) == "BagDotsContainer")
            handler->bagDotsContainer = container;
        else
            handler->bagContainer = container;
    }
    BuildBagIconTemplate(*go, *handler);
    // The handle slides over the track.
    GameObject* slideArea = Child("HandleSlideArea", *go);
    // The area is 28 narrower than the slider, so the handle's centre stays 14 inside each end.
    // Half of its 36 width then reaches 4 past the end, level with the outline's edge.
    Place(*slideArea, {0, 0}, {1, 1}, {0, 0}, {-28, 0});
    GameObject* handle = Child("Handle", *slideArea);
    // The height adds 4 to the stretched 32 of the slider, which makes the handle a 36 by 36
    // square.
    auto* handleRect = Place(*handle, {0, 0}, {0, 1}, {0, 0}, {36, 4});
    auto* handleImage = Fill(*handle, Engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    const auto resources = Mosskit::MossKitResources::Instance();
    // A knob may be missing from the resources. Its sprite in the handler is then left as it was,
    // and the handle below takes over whatever the handler holds.
    if (const auto* knob = resources->GetKnob(Mosskit::Foundation::Types::Knob::Default))
        handler->handleVexoSprite = knob->Sprite;
    if (const auto* complete = resources->GetKnob(Mosskit::Foundation::Types::Knob::Complete))
        handler->handleCheckmarkSprite = complete->Sprite;
    handleImage->sprite = handler->handleVexoSprite;
    handler->sliderHandler = handle;

    auto* slider = go->AddComponent<SliderCustom>();
    slider->handleRect = handleRect;
    slider->fillRect = originalFillRect;
    // Steps are whole indices, so the slider must not rest between two of them.
    slider->wholeNumbers = true;
    slider->handler = handler;
    // The handler and the slider point at each other, so this link can only be made once both
    // exist.
    handler->slider = slider;
    handler->updateSliderValue = true;

    auto* control = go->AddComponent<SliderControl>();
    control->sliderHandler = handler;
    return control;
}

// Builds one flash bar with its sparkles on the same object.
Mosskit::ProgressBar* BuildProgressBar(GameObject& bar, const std::string& name, SparkleType sparkleType)
{
    GameObject* go = Child(name, bar);
    // Hangs on the bar's top edge with its centre 12 above it. The width is cut by 2 * (88 + 32) =
    // 240, so each side stays 120 in, which is a button plus a gap of 32.
    Place(*go, {0, 1}, {1, 1}, {0, 12}, {-2 * (ButtonSize + 32), 16});
    // Starts transparent, since the bar is seen only while a flash fades it in.
    go->AddComponent<Engine::CanvasGroup>()->alpha = 0.0f;
    auto* progress = go->AddComponent<Mosskit::ProgressBar>();
    auto* sparkle = go->AddComponent<SparkleAnimationController>();
    sparkle->AnimationType = sparkleType;
    GameObject* particles = Child("Particles", *go);
    // A container without size at the bar's centre, so the sparkles' positions are offsets from
    // that one point.
    Place(*particles, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {0, 0});
    for (int i = 0; i < 6; ++i)
    {
        GameObject* particle = Child("Sparkle" + std::to_string(i), *particles);
        Place(*particle, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {6, 6});
        Fill(*particle, Engine::Color(1.0f, 0.95f, 0.6f, 1.0f));
    }
    // Switching off the container hides all six sparkles at once while no burst runs.
    particles->SetActive(false);
    sparkle->_particleContainer = particles->transform();
    return progress;
}
}  // namespace

// Builds from the outside in: canvas, safe zone, bar, then the bar's elements. The view sits on
// the root and receives pointers to what is built below it.
void BuildStepNavigationPresentation(GameObject& root)
{
    Place(root, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    // The bar keeps the natural-scale safe zone's margins from the screen's edges.
    GameObject* safeZone = Child("SafeZone", root);
    Place(*safeZone, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    auto* zones = safeZone->AddComponent<Mosskit::SafeZonesFromSettingsComponent>();
    zones->SettingsObject = Engine::Resources::LoadDataAsset<DesignSystem::SafeZoneSettings>(
        StepNavigationPresentation::SafeZoneSettingsResource);
    GameObject* bar = Child("Bar", *safeZone);
    // The pivot lies on the bottom edge, so the bar's 88 height extends upwards from the safe
    // zone's lower border.
    Place(*bar, {0, 0}, {1, 0}, {0, 0}, {0, BarHeight}, {0.5f, 0.0f});

    auto* view = root.AddComponent<StepNavigationPresentation>();
    using Mosskit::Foundation::Types::Icon;
    // Half a button inwards from the anchor puts the button's outer edge flush with the bar's end.
    // The right-hand buttons use the negative offset for the same reason.
    view->_previousButton = MakeButton(*bar, "PreviousButton", Icon::ArrowLeft, {0, 0.5f}, ButtonSize * 0.5f);
    view->_nextButton = MakeButton(*bar, "NextButton", Icon::ArrowRight, {1, 0.5f}, -ButtonSize * 0.5f);
    // Takes exactly the next button's place, as the view uses one of the two at a time. The slider
    // can therefore be fitted against the next button alone.
    view->_completedButton = MakeButton(*bar, "CompleteButton", Icon::Checkmark, {1, 0.5f}, -ButtonSize * 0.5f);
    view->_sliderControl = BuildSlider(*bar, view->_previousButton->transform()->rectTransform(),
                                       view->_nextButton->transform()->rectTransform());
    // Both bars share one place and differ only in name and sparkle type: a burst for going
    // forward, falling sparkles for going back.
    view->_progressBarNext = BuildProgressBar(*bar, "ProgressBarNext", SparkleType::Explosion);
    view->_progressBarPrevious = BuildProgressBar(*bar, "ProgressBarPrevious", SparkleType::Fall);
    view->nextButtonSound = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/PopupPrimaryClick");
    view->backButtonSound = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/BackClick");
    view->timelineSound = Engine::Resources::LoadObject<Engine::AudioClip>("Audio/ToggleOn");
}

}  // namespace ZORVPlatform
