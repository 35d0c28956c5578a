// The popup manager's templates: the layer, the three popup views and the popup button.
#include "designsystem/Button/ButtonOptions.h"
#include "designsystem/Button/ConfigurableButton.h"
#include "designsystem/UIElements/ButtonVariants.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Layout.h"
#include "platform/agents/PopupManager/PopupManagerPresentation.h"

namespace ZORVPlatform::Agents::PopupManager
{

namespace
{

Engine::RectTransform* Rect(Engine::GameObject& go)
{
    return go.GetOrAddComponent<Engine::RectTransform>();
}

Engine::RectTransform* Stretch(Engine::GameObject& go)
{
    auto* rect = Rect(go);
    rect->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    return rect;
}

Engine::GameObject* Child(Engine::GameObject& parent, const std::string& name)
{
    Engine::GameObject* go = Engine::GameObject::CreateUI(name, parent.transform());
    return go;
}

Engine::RectTransform* Sized(Engine::GameObject& go, float width, float height)
{
    auto* rect = Rect(go);
    rect->SetRaw({0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {width, height}, {0.5f, 0.5f});
    return rect;
}

Engine::Text* AddText(Engine::GameObject& parent, const std::string& name, float fontSize)
{
    Engine::GameObject* go = Child(parent, name);
    Sized(*go, 0, 40);
    auto* text = go->AddComponent<Engine::Text>();
    text->font = "DejaVuSans";
    text->fontSize = fontSize;
    text->color = Engine::Color::black();
    go->AddComponent<Engine::LayoutElement>();
    go->AddComponent<ComputeTextHeight>();
    return text;
}

// One popup view: a panel with the close button, a scroll area (picture, custom content, title,
// description), the clear-queue toggle and the buttons. Landscape puts the picture on the left and
// the texts in a right-hand column.
void BuildPopup(Engine::GameObject& root, float panelWidth, float panelHeight, bool portrait)
{
    Stretch(root);
    auto* popup = root.AddComponent<Popup>();
    auto* controller = root.AddComponent<PopUpLayoutContentController>();
    controller->portrait = portrait;
    popup->layoutController = controller;

    // The panel fills a frame of the popup's size; the entry slides it by its offsets. The panel
    // draws its background under its own first child, so its layout lives on an inner "Layout"
    // child that fills it: a layout group on the panel would place the background like a row.
    Engine::GameObject* frame = Child(root, "Frame");
    popup->frame = Sized(*frame, panelWidth, panelHeight);
    popup->frameSize = {panelWidth, panelHeight};
    Engine::GameObject* panel = Child(*frame, "Panel");
    popup->popupPanel = Stretch(*panel);
    popup->backgroundPanel = panel->AddComponent<Mosskit::Effects::StylizedPanel>();
    controller->outerParent = popup->popupPanel;  // the popup's texts and picture fit in its panel
    Engine::GameObject* inner = Child(*panel, "Layout");
    Stretch(*inner);

    Engine::GameObject* column = inner;
    Engine::GameObject* pictureHolder = inner;
    if (!portrait)
    {
        auto* row = inner->AddComponent<Engine::HorizontalLayoutGroup>();
        row->padding = {24, 24, 24, 24};
        row->spacing = 24;
        pictureHolder = Child(*inner, "PictureColumn");
        Sized(*pictureHolder, panelWidth * 0.45f, panelHeight - 48);
        column = Child(*inner, "RightSide");
        controller->rightSideRectTransform = Sized(*column, panelWidth * 0.55f - 72, panelHeight - 48);
    }
    // In portrait the close button takes the top of the column's width (down to 76 from the top,
    // with a tablet's larger button): the texts begin below it, so a long title line does not run
    // under the cross.
    auto* layout = column->AddComponent<Engine::VerticalLayoutGroup>();
    layout->padding = portrait ? Engine::RectOffset{24, 24, 80, 24} : Engine::RectOffset{0, 0, 0, 0};
    layout->spacing = 16;
    layout->childForceExpandHeight = false;
    layout->childControlHeight = false;
    controller->parentLayoutGroup = Rect(*column);

    // The design system's close button (the cross icon, no label), in an options object of its own:
    // the popup sets the button's colour style from its background.
    auto closeOptions = std::make_shared<Mosskit::Button::ButtonOptions>(
        *ZORVPlatform::UIElements::ButtonVariants::CloseButton());
    popup->closeButton = Mosskit::Button::ConfigurableButton::GenerateButton(closeOptions, "CloseButton",
                                                                             Rect(*panel), nullptr)
                             ->GetComponent<Mosskit::Button::ConfigurableButton>();
    Rect(*popup->closeButton->gameObject())->SetRaw({1, 1}, {1, 1}, {-40, -40}, {56, 56}, {0.5f, 0.5f});
    popup->closeButton->gameObject()->AddComponent<Engine::LayoutElement>()->SetIgnoreLayout(true);

    Engine::GameObject* picture = Child(*pictureHolder, "Image");
    Sized(*picture, portrait ? panelWidth - 48 : panelWidth * 0.45f, 200);
    popup->image = picture->AddComponent<Engine::Image>();
    picture->AddComponent<Engine::LayoutElement>();
    picture->AddComponent<ComputePopUpVisualContentHeight>();

    // The scroll view clips its content; the layout controller gives it the content's height up to
    // the room left in the panel. The content hangs from the scroll view's top and is as high as
    // its picture and texts.
    const float columnWidth = portrait ? panelWidth - 48 : panelWidth * 0.55f - 72;
    Engine::GameObject* scroll = Child(*column, "ScrollView");
    controller->rectTransform = Sized(*scroll, columnWidth, 300);
    scroll->AddComponent<Engine::RectMask2D>();
    Engine::GameObject* content = Child(*scroll, "Content");
    controller->contentRectTransform = Rect(*content);
    controller->contentRectTransform->SetRaw({0.5f, 1}, {0.5f, 1}, {0, 0}, {columnWidth, 0}, {0.5f, 1});
    auto* contentLayout = content->AddComponent<Engine::VerticalLayoutGroup>();
    contentLayout->spacing = 12;
    contentLayout->childControlHeight = false;
    contentLayout->childForceExpandHeight = false;
    content->AddComponent<Engine::ContentSizeFitter>()->verticalFit =
        Engine::ContentSizeFitter::FitMode::PreferredSize;
    auto* scrolling = scroll->AddComponent<Engine::ScrollRect>();
    scrolling->content = controller->contentRectTransform;
    scrolling->viewport = controller->rectTransform;
    scrolling->horizontal = false;
    scrolling->movementType = Engine::ScrollRect::MovementType::Clamped;
    if (portrait)
        picture->transform()->SetParent(content->transform(), false);

    Engine::GameObject* contentParent = Child(*content, "ContentParent");
    Sized(*contentParent, portrait ? panelWidth - 48 : panelWidth * 0.55f - 72, 0);
    contentParent->AddComponent<Engine::LayoutElement>();
    contentParent->AddComponent<ComputePopUpVisualContentHeight>();
    contentParent->SetActive(false);
    popup->contentParent = contentParent;

    popup->title = AddText(*content, "Title", 40);
    popup->description = AddText(*content, "Description", 28);

    // The clear-queue toggle: a box with its check mark (shown while on) and a label; the box and
    // the label take the tap.
    Engine::GameObject* toggle = Child(*column, "ClearQueueToggle");
    Sized(*toggle, 48, 48);
    popup->clearMessageQueueToggle = toggle->AddComponent<Engine::Toggle>();
    Engine::GameObject* box = Child(*toggle, "Box");
    Rect(*box)->SetRaw({0, 0.5f}, {0, 0.5f}, {20, 0}, {40, 40}, {0.5f, 0.5f});
    auto* boxImage = box->AddComponent<Engine::Image>();
    boxImage->color = Engine::Color(0.85f, 0.85f, 0.85f, 1.0f);
    popup->clearMessageQueueToggle->targetGraphic = boxImage;
    Engine::GameObject* check = Child(*box, "Checkmark");
    Sized(*check, 24, 24);
    auto* checkImage = check->AddComponent<Engine::Image>();
    checkImage->color = Engine::Color(0.15f, 0.15f, 0.15f, 1.0f);
    checkImage->raycastTarget = false;
    popup->clearMessageQueueToggle->graphic = checkImage;
    Engine::GameObject* label = Child(*toggle, "Label");
    Rect(*label)->SetRaw({0, 0}, {1, 1}, {28, 0}, {-56, 0}, {0.5f, 0.5f});
    auto* labelText = label->AddComponent<Engine::Text>();
    labelText->font = "DejaVuSans";
    labelText->fontSize = 24;
    labelText->color = Engine::Color(0.3f, 0.3f, 0.3f, 1.0f);
    labelText->alignment = Engine::TextAlignment::Left;
    labelText->SetText("Clear the queued messages");
    toggle->SetActive(false);

    Engine::GameObject* buttons = Child(*column, "Buttons");
    Sized(*buttons, portrait ? panelWidth - 48 : panelWidth * 0.55f - 72, 72);
    auto* row = buttons->AddComponent<Engine::HorizontalLayoutGroup>();
    row->spacing = 16;
    popup->buttonParent = buttons->transform();
    popup->popupButtonTemplet = Engine::Resources::LoadTemplate("Popups/PopupButton");
}

void BuildPopupButton(Engine::GameObject& root)
{
    Sized(root, 240, 64);
    auto* button = root.AddComponent<PopupButton>();
    auto* configurable = root.AddComponent<Mosskit::Button::ConfigurableButton>();
    configurable->SetOptions(std::make_shared<Mosskit::Button::ButtonOptions>());
    button->button = configurable;
    root.AddComponent<Engine::LayoutElement>()->SetPreferredWidth(240);
}

void BuildLayer(Engine::GameObject& root)
{
    Stretch(root);
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<PopupManagerPresentation>();
    view->canvasGroup = root.AddComponent<Engine::CanvasGroup>();
    view->canvasGroup->alpha = 0.0f;
    Engine::GameObject* background = Child(root, "Background");
    Stretch(*background);
    view->backgroundImage = background->AddComponent<Engine::Image>();
    view->backgroundImage->color = view->startColor;
    view->backgroundImage->raycastTarget = false;
    Engine::GameObject* parent = Child(root, "PopupParent");
    view->popupParent = Stretch(*parent);
    view->naturalScalingPopups.PortraitPopup = Engine::Resources::LoadTemplate("Popups/PortraitPopup");
    view->naturalScalingPopups.PortraitPopupTablet = Engine::Resources::LoadTemplate("Popups/PortraitPopupTablet");
    view->naturalScalingPopups.LandscapePopup = Engine::Resources::LoadTemplate("Popups/LandscapePopup");
}

}  // namespace

void RegisterPopupTemplates()
{
    Engine::Resources::RegisterTemplate("Popups/PopupButton", &BuildPopupButton);
    Engine::Resources::RegisterTemplate("Popups/PortraitPopup",
                                        [](Engine::GameObject& root) { BuildPopup(root, 640, 900, true); });
    Engine::Resources::RegisterTemplate("Popups/PortraitPopupTablet",
                                        [](Engine::GameObject& root) { BuildPopup(root, 840, 960, true); });
    Engine::Resources::RegisterTemplate("Popups/LandscapePopup",
                                        [](Engine::GameObject& root) { BuildPopup(root, 1100, 620, false); });
    Engine::Resources::RegisterTemplate(PopupManagerPresentation::TemplatePath, &BuildLayer);
}

}  // namespace ZORVPlatform::Agents::PopupManager
