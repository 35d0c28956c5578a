#pragma once

#include <functional>
#include <memory>

#include "platform/agents-framework/PAC/Debug/DebugRequest.h"
#include "platform/agents-framework/PAC/Refresh/IRefreshable.h"

namespace Engine
{
class RectTransform;
}

namespace ZORVPlatform::DesignSystem
{
class SafeZoneSettings;
}

namespace ZORVPlatform::PAC
{

/// A callback without arguments; may be empty.
using Callback = std::function<void()>;

/// The view side of an agent. Interfaces of agents' views derive from it virtually.
class IPresentation : public virtual IDebugRequestHandler, public virtual IRefreshable
{
public:
    ~IPresentation() override = default;
    virtual void EnableInput() = 0;
    virtual void DisableInput() = 0;
    virtual void Show(Callback onComplete) = 0;
    virtual void ShowImmediate() = 0;
    virtual void Hide(Callback onComplete) = 0;
    virtual void HideImmediate() = 0;
    virtual bool IsShowing() = 0;
    virtual bool IsHidden() = 0;
    virtual void Destroy() = 0;
    virtual Engine::RectTransform* GetRectTransform() = 0;
    virtual void SetSafeZoneSettings(std::shared_ptr<DesignSystem::SafeZoneSettings> safeZoneSettings) = 0;
};

}  // namespace ZORVPlatform::PAC
