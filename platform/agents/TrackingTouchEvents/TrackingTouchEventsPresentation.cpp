#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsPresentation.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Resources.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/EventSystem.h"
#include "engine/scene/ui/Graphic.h"

namespace ZORVPlatform::Agents::TrackingTouchEvents
{

TrackingTouchEventsPresentation::TrackingTouchEventsPresentation(const TrackingTouchEventsPresentation& other)
    : Presentation(other), _panelInputField(other._panelInputField)
{
}

void TrackingTouchEventsPresentation::OnCloned(const Engine::CloneMap& map)
{
    Presentation::OnCloned(map);
    map.Remap(_panelInputField);
}

void TrackingTouchEventsPresentation::Awake()
{
    if (!_listened)
        Listen(_panelInputField);
}

Gesture::GestureInputField* TrackingTouchEventsPresentation::Surface() const
{
    // Once listened to, the surface is followed through a reference: it may be another agent's, or
    // sit under another parent, and go without this view.
    return _listenedSet ? _listened.Get() : _panelInputField;
}

void TrackingTouchEventsPresentation::Listen(Gesture::GestureInputField* field)
{
    if (Gesture::GestureInputField* old = _listened.Get())
        old->TouchEvent.Remove(_touchHandle);
    _listened = Engine::Ref<Gesture::GestureInputField>(field);
    _listenedSet = true;
    if (field != nullptr)
        _touchHandle = field->TouchEvent.Add([this](const ::GestureInputData& data) { PanelTouchEvent.Invoke(data); });
}

void TrackingTouchEventsPresentation::InternalOnDestroy()
{
    // The view's own surface, moved under another parent, would stay there and go on catching the
    // touches meant for what lies behind it: it goes with the view. A surface handed over belongs
    // to its own agent and stays.
    Gesture::GestureInputField* own = _ownSurface ? Surface() : nullptr;
    Listen(nullptr);
    if (own != nullptr && !own->transform()->IsChildOf(transform()))
        Engine::Destroy(own->gameObject());
}

void TrackingTouchEventsPresentation::Show()
{
    if (Gesture::GestureInputField* surface = Surface())
        surface->gameObject()->SetActive(true);
}

void TrackingTouchEventsPresentation::Hide()
{
    if (Gesture::GestureInputField* surface = Surface())
        surface->gameObject()->SetActive(false);
}

void TrackingTouchEventsPresentation::ReparentPanelInputField(Engine::RectTransform* parent)
{
    Gesture::GestureInputField* surface = Surface();
    if (surface == nullptr)
        return;
    auto* rect = surface->GetComponent<Engine::RectTransform>();
    rect->SetParent(parent, false);
    rect->SetAsFirstSibling();
    rect->SetOffsetMin({0, 0});
    rect->SetOffsetMax({0, 0});
}

void TrackingTouchEventsPresentation::OverrideGestureInputField(Gesture::GestureInputField* gestureInputField)
{
    if (Gesture::GestureInputField* own = _ownSurface ? Surface() : nullptr)
        Engine::Destroy(own->gameObject());
    _ownSurface = false;
    _panelInputField = gestureInputField;
    Listen(gestureInputField);
}

namespace
{
void Build(Engine::GameObject& root)
{
    root.GetOrAddComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    root.AddComponent<Engine::Canvas>();
    root.AddComponent<Engine::GraphicRaycaster>();
    auto* view = root.AddComponent<TrackingTouchEventsPresentation>();
    Engine::GameObject* surface = Engine::GameObject::CreateUI("PanelInputField", root.transform());
    surface->GetComponent<Engine::RectTransform>()->SetRaw({0, 0}, {1, 1}, {0, 0}, {0, 0}, {0.5f, 0.5f});
    // Transparent but hit by rays, so touches that nothing else takes land here.
    surface->AddComponent<Engine::Image>()->color = Engine::Color(0, 0, 0, 0);
    view->_panelInputField = surface->AddComponent<Gesture::GestureInputField>();
}
}  // namespace

void RegisterTrackingTouchEventsTemplates()
{
    Engine::Resources::RegisterTemplate(TrackingTouchEventsPresentation::TemplatePath, &Build);
}

}  // namespace ZORVPlatform::Agents::TrackingTouchEvents
