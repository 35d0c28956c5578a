#pragma once
// The popup manager: one queue of named popups, ordered by priority (higher first, equal ones in
// arrival order); the head is the popup on screen.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents-framework/Services/Providers/Providers.h"
#include "platform/agents/PopupManager/IPopupManagerPresentation.h"

namespace ZORVPlatform::Agents::PopupManager
{

class PopupManagerControl : public PAC::Control<IPopupManagerPresentation, IPopupManagerAbstraction>,
                            public virtual IPopupManagerControl,
                            public virtual IBackButtonPopupHandler,
                            public virtual Providers::IDebugPopupPresenter
{
public:
    static constexpr std::size_t DebugTitleLimit = 200;

    PopupManagerControl(IPopupManagerPresentation* presentation, std::unique_ptr<IPopupManagerAbstraction> abstraction,
                        PAC::IMediator* parent, std::shared_ptr<Audio::IAudioManager> audioManager,
                        std::optional<PopupTemplets> overridePopupTemplets = std::nullopt);

    // IPopupManagerControl
    void ShowPopup(const PopupArguments& popupArguments) override;
    void ShowDebugPopup(const std::string& message, const std::string& primaryText,
                        const std::optional<std::string>& secondaryText, std::function<void()> onClose,
                        std::function<void()> onPrimaryButtonClicked,
                        std::function<void()> onSecondaryButtonClicked) override;
    bool HasActivePopup() override { return !_popupQueue.empty(); }
    std::string GetActivePopupDescription() override;
    void ClosePopup() override;
    void PrimaryAction() override { OnPrimaryButton(); }
    void SecondaryAction() override { OnSecondaryButton(); }
    void ToggleClearQueue() override { SetClearQueueToggleValue(!_shouldClearQueue); }
    const PopupArgumentsAndData* CurrentPopUp() const override
    {
        return _popupQueue.empty() ? nullptr : &_popupQueue.front();
    }
    std::optional<PopupArgumentsAndData> GetFirstPopupArgumentsAndData() override;
    std::optional<PopupData> GetPopupData(const std::string& popupName) override;
    // IBackButtonPopupHandler
    void DismissActivePopup() override;

    /// A queue entry with the number that identifies it while it is queued (callbacks may add and
    /// remove entries around it, so a close finds its own entry by this number, not by position).
    struct QueuedPopup : PopupArgumentsAndData
    {
        std::uint64_t Serial = 0;
        bool Closing = false;  // while its close callbacks run
    };

    void SetClearQueueToggleValue(bool value);
    bool ShouldClearQueue() const { return _shouldClearQueue; }
    const std::list<QueuedPopup>& Queue() const { return _popupQueue; }

protected:
    void OnConstruct() override;
    void OnDispose() override;

private:
    using ButtonType = PopupArguments::ButtonType;
    void OnPrimaryButton();
    void OnSecondaryButton();
    void OnCloseButton();
    void OnButton(ButtonType type);
    void CallOnCloseRemoveAndShowNext(std::uint64_t serial, ButtonType buttonType);
    void RemoveFromQueue(std::uint64_t serial);
    /// Closes every queued entry (or every debug popup), except the entry numbered `keep`.
    void ClearQueue(bool onlyDebug, std::uint64_t keep = 0);
    void ShowNext();
    void ShowView(const QueuedPopup& entry);
    void CloseView(std::function<void()> onComplete);
    bool Insert(std::size_t index, QueuedPopup entry);
    std::list<QueuedPopup>::iterator Find(std::uint64_t serial);
    std::uint64_t HeadSerial() const { return _popupQueue.empty() ? 0 : _popupQueue.front().Serial; }

    std::list<QueuedPopup> _popupQueue;
    std::uint64_t _nextSerial = 1;
    std::uint64_t _shownSerial = 0;  // the entry whose view is on screen; 0 for none
    bool _shouldClearQueue = false;
    std::shared_ptr<Audio::IAudioManager> _audioManager;
    std::optional<PopupTemplets> _overridePopupTemplets;
    std::vector<Engine::EventHandle> _presentationHandles;
    std::shared_ptr<const char> _life = std::make_shared<const char>('\0');  // gone with the manager
};

}  // namespace ZORVPlatform::Agents::PopupManager

namespace ZORVPlatform::Agents::PopupManager
{
/// The popup manager's types, templates and agent-table row.
void RegisterPopupManagerAgent();
}  // namespace ZORVPlatform::Agents::PopupManager
