#pragma once

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Selectable.h"

namespace ZORVPlatform
{

/// For scrollable lists in view templates: vertical scrolling only while the content is taller
/// than the visible area. The three references are set by the template.
class ScrollViewHandler : public Engine::Component
{
public:
    Engine::ScrollRect* scrollRect = nullptr;
    /// The visible area; its height is the y of its size delta.
    Engine::RectTransform* scrollRectTransform = nullptr;
    /// The scrolled content; its height is that of its rectangle.
    Engine::RectTransform* content = nullptr;

protected:
    void Update() override;
    void OnCloned(const Engine::CloneMap& map) override;
};

}  // namespace ZORVPlatform
