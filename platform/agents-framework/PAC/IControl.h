#pragma once

#include <memory>

#include "platform/agents-framework/PAC/Debug/DebugRequest.h"
#include "platform/agents-framework/PAC/IDisposable.h"
#include "platform/agents-framework/PAC/IMediator.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"

namespace ZORVPlatform
{
class IUISortingManager;
}

namespace ZORVPlatform::PAC
{

/// The logic side of an agent. Control interfaces of agents (`ITopPanelControl`) derive from it
/// virtually; the agent's class derives from `Control<TPresentation,TAbstraction>` and its
/// interface.
class IControl : public virtual IDisposable, public virtual IMediator, public virtual IDebugRequestHandler
{
public:
    ~IControl() override = default;
    virtual IUIPresentationSortOrder* GetUIPresentationSortOrder() = 0;
    virtual std::shared_ptr<IUISortingManager> GetSortingManager() = 0;
    virtual void SetSafeZoneSettings(std::shared_ptr<DesignSystem::SafeZoneSettings> safeZoneSettings) = 0;
    virtual bool IsShowing() = 0;
    virtual bool IsHidden() = 0;
};

/// Controls that can be shown and hidden on command.
class IShowHideControl
{
public:
    virtual ~IShowHideControl() = default;
    virtual void Show(Callback onComplete) = 0;
    virtual void ShowImmediate(Callback onComplete) = 0;
    virtual void Hide(Callback onComplete) = 0;
    virtual void HideImmediate(Callback onComplete) = 0;
};

}  // namespace ZORVPlatform::PAC
