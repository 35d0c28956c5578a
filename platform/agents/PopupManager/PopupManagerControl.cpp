#include "platform/agents/PopupManager/PopupManagerControl.h"

#include <algorithm>
#include <exception>

#include "engine/core/Debug.h"
#include "platform/agents-framework/PAC/Sorting/IUISortingManager.h"

namespace ZORVPlatform::Agents::PopupManager
{

namespace
{

// A requester's callback: a failure is logged and the queue step that called it goes on.
template <class F, class... Args>
void Guarded(const char* what, const std::string& popupName, const F& callback, Args&&... args)
{
    if (!callback)
        return;
    try
    {
        callback(std::forward<Args>(args)...);
    }
    catch (const std::exception& e)
    {
        Engine::Debug::LogError(std::string("Popup ") + popupName + ": " + what + " failed: " + e.what());
    }
    catch (...)
    {
        Engine::Debug::LogError(std::string("Popup ") + popupName + ": " + what + " failed");
    }
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true)
    {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

// Characters (code points) of UTF-8 text: every byte that does not continue a sequence.
std::size_t CodePoints(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

PopupManagerControl::PopupManagerControl(IPopupManagerPresentation* presentation,
                                         std::unique_ptr<IPopupManagerAbstraction> abstraction, PAC::IMediator* parent,
                                         std::shared_ptr<Audio::IAudioManager> audioManager,
                                         std::optional<PopupTemplets> overridePopupTemplets)
    : Control(presentation, std::move(abstraction), parent),
      _audioManager(std::move(audioManager)),
      _overridePopupTemplets(std::move(overridePopupTemplets))
{
}

void PopupManagerControl::OnConstruct()
{
    IPopupManagerPresentation* view = Presentation();
    if (view == nullptr)
        return;
    if (_overridePopupTemplets)
        view->SetDefaultPopupManagerTemplet(*_overridePopupTemplets);
    _presentationHandles.push_back(view->OnPrimaryAction.Add([this] { OnPrimaryButton(); }));
    _presentationHandles.push_back(view->OnSecondaryAction.Add([this] { OnSecondaryButton(); }));
    _presentationHandles.push_back(view->OnCloseButtonPressed.Add([this] { OnCloseButton(); }));
    _presentationHandles.push_back(view->OnClearQueueToggleChanged.Add([this](bool on) { _shouldClearQueue = on; }));
}

void PopupManagerControl::OnDispose()
{
    ClearQueue(false);
    // Disposed again (a parent disposing a child it disposed earlier), the handlers are off already.
    IPopupManagerPresentation* view = Presentation();
    if (view != nullptr && _presentationHandles.size() == 4)
    {
        view->OnPrimaryAction.Remove(_presentationHandles[0]);
        view->OnSecondaryAction.Remove(_presentationHandles[1]);
        view->OnCloseButtonPressed.Remove(_presentationHandles[2]);
        view->OnClearQueueToggleChanged.Remove(_presentationHandles[3]);
    }
    _presentationHandles.clear();
}

void PopupManagerControl::ShowPopup(const PopupArguments& popupArguments)
{
    if (IsDisposed())
    {
        // A request that reaches the manager while or after it is disposed (from a close callback
        // of its disposal, say) is closed as the disposal closes the queued ones, and shows nothing.
        Guarded("OnCloseWithButtonType", popupArguments.PopupName, popupArguments.OnCloseWithButtonType,
                ButtonType::Close);
        Guarded("OnClose", popupArguments.PopupName, popupArguments.OnClose);
        return;
    }
    IPopupManagerPresentation* view = Presentation();
    if (view != nullptr)
    {
        if (auto sorting = view->GetSortingManager())
            sorting->MoveToFront(view);
    }
    OnPopupShown.Invoke();

    std::shared_ptr<PopupData> asset = Abstraction()->GetPopupData(popupArguments.PopupName);
    if (!asset)
    {
        // Nothing to show: the requester still hears that its popup is over.
        Engine::Debug::LogError("No popup data for \"" + popupArguments.PopupName + "\"; the request is dropped");
        Guarded("OnClose", popupArguments.PopupName, popupArguments.OnClose);
        return;
    }
    PopupData data = *asset;  // the request's own copy; the shared asset stays as authored
    data.OnPopUpSpawned = nullptr;
    data.GetActivePopup = nullptr;
    if (!data.OverrideBackgroundColorStyle)
        data.BackgroundColorStyle = Abstraction()->DefaultBackgroundColorStyle();
    data.OnPopUpSpawned = popupArguments.OnPopUpSpawned;
    data.GetActivePopup = popupArguments.GetActivePopup;
    if (popupArguments.Templet != nullptr)
        data.Templet = popupArguments.Templet;
    if (popupArguments.ContentImageTemplet != nullptr)
        data.ContentImageTemplet = popupArguments.ContentImageTemplet;
    if (popupArguments.CustomPopupData)
    {
        data.DescriptionCustomText = popupArguments.CustomPopupData->Description;
        data.TitleCustomText = popupArguments.CustomPopupData->Title;
        data.PrimaryButtonCustomText = popupArguments.CustomPopupData->PrimaryText;
        data.SecondaryButtonCustomText = popupArguments.CustomPopupData->SecondaryText;
    }
    QueuedPopup entry{{popupArguments, std::move(data)}, _nextSerial++};

    if (_popupQueue.empty())
    {
        // Queued before the layer and its view show: what runs meanwhile (the close report of the
        // fade-out this show ends, the new view's spawn callback) finds it queued, so a popup asked
        // for there queues by priority around it, and the head is the popup on screen.
        _popupQueue.push_back(std::move(entry));
        if (view != nullptr)
            view->Show(nullptr);
        ShowNext();
        return;
    }

    const int priority = entry.Data.Priority;
    std::size_t index = 0;
    for (auto it = _popupQueue.begin(); it != _popupQueue.end() && it->Data.Priority >= priority; ++it)
        ++index;
    if (index == 0 && !_popupQueue.empty())
    {
        // It outranks the popup on screen: that one's view goes (no callbacks) and it waits at 1.
        if (Insert(0, std::move(entry)))
            CloseView([this] { ShowNext(); });
        return;
    }
    Insert(index, std::move(entry));
}

bool PopupManagerControl::Insert(std::size_t index, QueuedPopup entry)
{
    if (entry.Arguments.PopupName != DebugPopupName)
    {
        for (const auto& queued : _popupQueue)
        {
            // An entry whose close callbacks run has been closed and leaves the queue after them
            // (an exit popup excepted): a request of its name from there is no duplicate.
            if (queued.Closing && !queued.Arguments.ExitApp)
                continue;
            if (queued.Arguments.PopupName == entry.Arguments.PopupName)
                return false;  // a duplicate is dropped silently
        }
    }
    _popupQueue.insert(std::next(_popupQueue.begin(), static_cast<std::ptrdiff_t>(index)), std::move(entry));
    return true;
}

std::list<PopupManagerControl::QueuedPopup>::iterator PopupManagerControl::Find(std::uint64_t serial)
{
    return std::find_if(_popupQueue.begin(), _popupQueue.end(),
                        [serial](const QueuedPopup& entry) { return entry.Serial == serial; });
}

void PopupManagerControl::ShowView(const QueuedPopup& entry)
{
    _shownSerial = entry.Serial;
    if (IPopupManagerPresentation* view = Presentation())
        view->ShowPopup(entry.Data, false);
}

void PopupManagerControl::CloseView(std::function<void()> onComplete)
{
    auto closed = [this, onComplete = std::move(onComplete)]
    {
        _shownSerial = 0;
        if (onComplete)
            onComplete();
    };
    if (IPopupManagerPresentation* view = Presentation())
        view->CloseCurrentPopup(closed, false);
    else
        closed();
}

void PopupManagerControl::OnPrimaryButton()
{
    OnButton(ButtonType::Primary);
}
void PopupManagerControl::OnSecondaryButton()
{
    OnButton(ButtonType::Secondary);
}
void PopupManagerControl::OnCloseButton()
{
    OnButton(ButtonType::Close);
}

void PopupManagerControl::OnButton(ButtonType type)
{
    if (IsDisposed())
        return;  // an answer after the disposal, which closed every popup: nothing is left to close
    const std::uint64_t serial = HeadSerial();
    if (serial != 0)
    {
        // Copies: a callback may change the queue.
        const PopupArguments arguments = _popupQueue.front().Arguments;
        const PopupData& data = _popupQueue.front().Data;
        std::shared_ptr<Engine::AudioClip> click = type == ButtonType::Primary     ? data.PrimaryButtonClick
                                                   : type == ButtonType::Secondary ? data.SecondaryButtonClick
                                                                                   : data.CloseButtonClick;
        if (_audioManager && click)
            _audioManager->PlaySfx(click, 0.0f, false);
        const bool close = type == ButtonType::Primary     ? arguments.CloseOnPrimaryButtonClicked
                           : type == ButtonType::Secondary ? arguments.CloseOnSecondaryButtonClicked
                                                           : arguments.CloseOnCloseButtonClicked;
        const auto& clicked = type == ButtonType::Primary     ? arguments.OnPrimaryButtonClicked
                              : type == ButtonType::Secondary ? arguments.OnSecondaryButtonClicked
                                                              : arguments.OnCloseButtonClicked;
        Guarded("click callback", arguments.PopupName, clicked);
        if (!close || Find(serial) == _popupQueue.end())
            return;  // the popup stays, or the click's callback has closed it already
        if (_shownSerial != serial)
        {
            // The click asked for a popup that outranks this one and is on screen now: the clicked
            // popup closes in the queue and the new one stays.
            CallOnCloseRemoveAndShowNext(serial, type);
            return;
        }
    }
    CloseView([this, serial, type] { CallOnCloseRemoveAndShowNext(serial, type); });
}

void PopupManagerControl::CallOnCloseRemoveAndShowNext(std::uint64_t serial, ButtonType buttonType)
{
    // The entry that was closed, wherever callbacks have moved it since; a popup they ask for is
    // queued as usual, and the closed entry is the one removed.
    if (auto closed = Find(serial); closed != _popupQueue.end())
    {
        // A close asked for by the entry's own close callbacks finds it closing: that close is
        // this one.
        if (closed->Closing)
            return;
        closed->Closing = true;
        const PopupArguments arguments = closed->Arguments;
        Guarded("OnCloseWithButtonType", arguments.PopupName, arguments.OnCloseWithButtonType, buttonType);
        Guarded("OnClose", arguments.PopupName, arguments.OnClose);
        if (auto again = Find(serial); again != _popupQueue.end())
            again->Closing = false;  // an exit popup stays queued and closes again next time
    }
    RemoveFromQueue(serial);
    ShowNext();
}

void PopupManagerControl::RemoveFromQueue(std::uint64_t serial)
{
    auto entry = Find(serial);
    if (entry != _popupQueue.end() && entry->Arguments.ExitApp)
        return;
    if (entry != _popupQueue.end())
    {
        if (_shownSerial == serial)
            _shownSerial = 0;
        _popupQueue.erase(entry);
    }
    // The popup on screen is not a queued one: it stays (a close or click callback of the closed
    // popup may have asked for a debug popup that outranks it and shows now).
    if (_shouldClearQueue)
        ClearQueue(true, _shownSerial);
}

void PopupManagerControl::ClearQueue(bool onlyDebug, std::uint64_t keep)
{
    std::list<QueuedPopup> cleared;
    for (auto it = _popupQueue.begin(); it != _popupQueue.end();)
    {
        if ((!onlyDebug || it->Arguments.PopupName == DebugPopupName) && (keep == 0 || it->Serial != keep))
        {
            auto next = std::next(it);
            cleared.splice(cleared.end(), _popupQueue, it);
            it = next;
        }
        else
        {
            ++it;
        }
    }
    for (const auto& entry : cleared)
    {
        // An entry whose close callbacks are running (one of them disposed the manager, say) is
        // closed by that close, which goes on with its callbacks: they do not run a second time.
        if (entry.Closing)
            continue;
        Guarded("OnCloseWithButtonType", entry.Arguments.PopupName, entry.Arguments.OnCloseWithButtonType,
                ButtonType::Close);
        Guarded("OnClose", entry.Arguments.PopupName, entry.Arguments.OnClose);
    }
}

void PopupManagerControl::ShowNext()
{
    IPopupManagerPresentation* view = Presentation();
    if (_popupQueue.empty())
    {
        // The report goes to the handlers subscribed once the layer has faded out: one removed
        // meanwhile (its owner gone) is not called, nor is anyone when the manager itself is gone.
        auto closed = [this, life = std::weak_ptr<const char>(_life)]
        {
            if (life.expired())
                return;
            // The handlers as the event holds them (not copies), so what one keeps in its captures
            // stays from one close to the next.
            OnPopupClosed.ForEachHandler([](const auto& handler) { Guarded("OnPopupClosed", "", handler); });
        };
        if (view != nullptr)
            view->Hide(closed);
        else
            closed();
        return;
    }
    const QueuedPopup& head = _popupQueue.front();
    if (head.Serial == _shownSerial)
        return;  // already on screen (asked for by a close callback)
    // A popup whose close callbacks run has been closed: a popup they asked for and closed again
    // leaves it at the head, but it does not come back. Its close goes on to remove it (an exit
    // popup excepted) and then shows the next one.
    if (head.Closing)
        return;
    const std::uint64_t serial = head.Serial;
    const bool clearQueue = head.Data.ClearQueueToggle;
    ShowView(head);
    // The view's spawn callback may have closed this popup, asked for one that outranks it or
    // disposed the manager: then the queue has moved on (the next head set the flag, or the queue
    // is empty) and this popup's flag is not the one on screen.
    if (_shownSerial == serial && Find(serial) != _popupQueue.end())
        SetClearQueueToggleValue(clearQueue);
}

void PopupManagerControl::ClosePopup()
{
    if (IsDisposed())
        return;  // as OnButton
    const std::uint64_t serial = HeadSerial();
    CloseView([this, serial] { CallOnCloseRemoveAndShowNext(serial, ButtonType::Close); });
}

void PopupManagerControl::DismissActivePopup()
{
    if (IsDisposed())
        return;  // as OnButton
    const std::uint64_t serial = HeadSerial();
    CloseView(nullptr);
    RemoveFromQueue(serial);
    // The next popup shows (or the layer hides), so a dismissed popup never leaves an empty layer.
    ShowNext();
}

void PopupManagerControl::SetClearQueueToggleValue(bool value)
{
    _shouldClearQueue = value;
    if (IPopupManagerPresentation* view = Presentation())
        view->SetClearQueueToggleValue(value);
}

void PopupManagerControl::ShowDebugPopup(const std::string& message, const std::string& primaryText,
                                         const std::optional<std::string>& secondaryText, std::function<void()> onClose,
                                         std::function<void()> onPrimaryButtonClicked,
                                         std::function<void()> onSecondaryButtonClicked)
{
    const std::vector<std::string> lines = SplitLines(message);
    PopupArguments arguments;
    arguments.PopupName = DebugPopupName;
    CustomPopupData texts;
    if (lines.size() < 2 || CodePoints(lines.front()) >= DebugTitleLimit)
    {
        texts.Description = message;
        texts.PrimaryText = primaryText;
        arguments.OnClose = std::move(onClose);
    }
    else
    {
        texts.Title = lines.front();
        std::string description;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i)
        {
            if (i > 1)
                description += '\n';
            description += lines[i];
        }
        texts.Description = description;
        texts.PrimaryText = primaryText;
        texts.SecondaryText = secondaryText.value_or(std::string());
        arguments.OnClose = std::move(onClose);
        arguments.OnPrimaryButtonClicked = std::move(onPrimaryButtonClicked);
        arguments.OnSecondaryButtonClicked = std::move(onSecondaryButtonClicked);
    }
    arguments.CustomPopupData = std::move(texts);
    ShowPopup(arguments);
}

std::string PopupManagerControl::GetActivePopupDescription()
{
    if (_popupQueue.empty())
        return {};
    const PopupData& data = _popupQueue.front().Data;
    return !data.DescriptionCustomText.empty() ? data.DescriptionCustomText : data.DescriptionTerm;
}

std::optional<PopupArgumentsAndData> PopupManagerControl::GetFirstPopupArgumentsAndData()
{
    for (const auto& entry : _popupQueue)
    {
        if (entry.Arguments.PopupName != DebugPopupName)
            return static_cast<const PopupArgumentsAndData&>(entry);
    }
    return std::nullopt;
}

std::optional<PopupData> PopupManagerControl::GetPopupData(const std::string& popupName)
{
    std::shared_ptr<PopupData> data = Abstraction()->GetPopupData(popupName);
    if (!data)
        return std::nullopt;
    return *data;
}

}  // namespace ZORVPlatform::Agents::PopupManager
