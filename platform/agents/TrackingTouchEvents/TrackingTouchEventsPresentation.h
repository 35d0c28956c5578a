#pragma once

#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsControl.h"

namespace ZORVPlatform::Agents::TrackingTouchEvents
{

/// The transparent surface's view: passes every pointer sample of its surface on.
class TrackingTouchEventsPresentation : public PAC::Presentation, public virtual ITrackingTouchEventsPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/TrackingTouchEventsPresentation";

    TrackingTouchEventsPresentation() = default;
    TrackingTouchEventsPresentation(const TrackingTouchEventsPresentation& other);
    std::string GetTypeName() const override { return "TrackingTouchEventsPresentation"; }

    Gesture::GestureInputField* _panelInputField = nullptr;

    void Show() override;
    void Hide() override;
    void ReparentPanelInputField(Engine::RectTransform* parent) override;
    void OverrideGestureInputField(Gesture::GestureInputField* gestureInputField) override;

protected:
    void Awake() override;
    void OnCloned(const Engine::CloneMap& map) override;
    /// Takes the handler off the surface it listens to, which may be another agent's and outlive
    /// this view; its own surface, moved under another parent, is destroyed with it.
    void InternalOnDestroy() override;

private:
    void Listen(Gesture::GestureInputField* field);
    /// The surface in use, or null when it was destroyed.
    Gesture::GestureInputField* Surface() const;
    Engine::Ref<Gesture::GestureInputField> _listened;
    bool _listenedSet = false;
    Engine::EventHandle _touchHandle = 0;
    bool _ownSurface = true;
};

void RegisterTrackingTouchEventsTemplates();

}  // namespace ZORVPlatform::Agents::TrackingTouchEvents
