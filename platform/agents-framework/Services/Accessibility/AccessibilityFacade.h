#pragma once

#include <memory>

#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace ZORVPlatform
{

/// The device's screen-reader support. On this platform it does nothing visible.
class IAccessibility
{
public:
    virtual ~IAccessibility() = default;
    virtual void NotifyAccessibilityUpdate() = 0;
};

class DefaultAccessibility final : public IAccessibility
{
public:
    void NotifyAccessibilityUpdate() override {}
};

class IOSAccessibility final : public IAccessibility
{
public:
    void NotifyAccessibilityUpdate() override {}

private:
    [[maybe_unused]] bool _changePosted = false;
};

/// The process-wide accessibility hook.
class AccessibilityFacade
{
public:
    static void NotifyAccessibilityUpdate() { Accessibility().NotifyAccessibilityUpdate(); }
    static void NotifyInteractionTriggered() { InteractionTriggered.Invoke(); }
    /// Subscription is safe from any thread.
    static inline Engine::Event<> InteractionTriggered;

private:
    static IAccessibility& Accessibility()
    {
        static const std::unique_ptr<IAccessibility> _accessibility =
            std::make_unique<DefaultAccessibility>();
        return *_accessibility;
    }
};

/// Placed on buttons; keeps an enabled flag that nothing reads on this platform.
class AccessibilityButton final : public Engine::Component
{
public:
    std::string GetTypeName() const override { return "AccessibilityButton"; }
    void SetEnabled(bool shouldBeEnabled) { _enabled = shouldBeEnabled; }
    void UpdateEnabled(bool enable) { _enabled = enable; }

private:
    bool _enabled = true;
};

}  // namespace ZORVPlatform
