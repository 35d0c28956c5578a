/*
 * Runs the loading screen: it merges the reports of one or more progress sources into a single
 * mean for the bar, passes show, hide and styling requests to the view, and tells the parent when
 * back is pressed. Reports flow from the sources through the abstraction, which tags each with its
 * index, to the control and on to the view. Each load starts by replacing the subscriptions and
 * clearing the stored values. The control copes with having no view: requests are then dropped,
 * and waiting callers are completed at once.
 */
#include "platform/agents/LoadingScreen/LoadingScreenControl.h"

#include <cmath>

#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/Experience/Root/ExperienceEventArguments.h"
#include "platform/agents-framework/PAC/AgentFactory.h"

namespace ZORVPlatform::Agents::LoadingScreen
{

// The two lists run in parallel, so handle i belongs to source i; null sources are skipped.
// Dropping the token at the end also silences listeners that a report in progress can still reach.
void LoadingScreenAbstraction::Unsubscribe()
{
    for (std::size_t i = 0; i < _handles.size() && i < _progresses.size(); ++i)
        if (_progresses[i])
            _progresses[i]->RemoveOnReport(_handles[i]);
    _handles.clear();
    _progresses.clear();
    _subscription.reset();
}

void LoadingScreenAbstraction::SetProgressObjects(const std::vector<ProgressObject>& subscribableProgresses)
{
    // Must come before the new list is assigned, because the old handles can only be removed from
    // the old sources.
    Unsubscribe();
    _progresses = subscribableProgresses;
    _progressObjectAmount = static_cast<int>(_progresses.size());
    // A report that is under way when its listener is removed still reaches it (a listener before
    // it may have shown the next load, or let this screen go): only the current subscription
    // passes reports on.
    _subscription = std::make_shared<const char>('\0');
    // The listeners hold the token weakly. A strong copy in them would keep it alive, and an
    // outdated listener would never notice that it had been replaced.
    const std::weak_ptr<const char> current = _subscription;
    for (std::size_t i = 0; i < _progresses.size(); ++i)
    {
        const int index = static_cast<int>(i);
        // A null source still takes a slot, with handle 0, so that later sources keep the index
        // they have in the caller's list.
        _handles.push_back(_progresses[i] ? _progresses[i]->AddOnReport(
                                                [this, index, current](float v)
                                                {
                                                    // The token is tested before any member is used,
                                                    // because the abstraction itself may be gone by now;
                                                    // the token goes with it.
                                                    if (!current.expired())
                                                        OnProgressReported.Invoke(v, index);
                                                })
                                          : 0);
    }
}

LoadingScreenControl::LoadingScreenControl(ILoadingScreenPresentation* presentation,
                                           std::unique_ptr<ILoadingScreenAbstraction> abstraction,
                                           PAC::IMediator* parent,
                                           std::shared_ptr<ZORVPlatform::Audio::IAudioManager> audioManager)
    : Control(presentation, std::move(abstraction), parent), _audioManager(std::move(audioManager))
{
}

// Only the view's click event needs a stored handle for OnDispose. A back press through that event
// asks for an animated return, whereas the handler set by AddTopBackButton carries the choice made
// for the current load.
void LoadingScreenControl::OnConstruct()
{
    Abstraction()->OnProgressReported.Add([this](float v, int i) { OnProgressReported(v, i); });
    if (auto* view = Presentation())
        _backHandle = view->BackButtonClicked.Add([this] { OnBackButtonClicked(true); });
}

void LoadingScreenControl::OnDispose()
{
    // The view is destroyed at the end of the frame: its back button and the back key do nothing
    // until then.
    if (auto* view = Presentation())
    {
        view->BackButtonClicked.Remove(_backHandle);
        view->SetBackButton(nullptr);
    }
    _backHandle = 0;
}

// Gives each source one slot, null ones included, to match the indexes the abstraction sends. The
// stored mean and the slots are reset together because later updates only add differences to them.
void LoadingScreenControl::InitProgress(const std::vector<ProgressObject>& objects)
{
    Abstraction()->SetProgressObjects(objects);
    _progress = 0.0f;
    _progresses.assign(objects.size(), 0.0f);
}

// Keeps _progress equal to the mean of the slots by adding this source's change divided by the
// number of sources. With two sources at 0.5 and 0 the mean is 0.25; when the second reports 0.5,
// the delta is 0.25 and the mean becomes 0.5. A source that falls back lowers the bar.
void LoadingScreenControl::OnProgressReported(float value, int index)
{
    // Also protects the division below: with no sources, any index is rejected here.
    if (index < 0 || static_cast<std::size_t>(index) >= _progresses.size())
        return;
    if (!std::isfinite(value))
        return;  // one bad report would stay in the running mean for the rest of the load
    // Needs the previous value, so it has to be computed before the slot is overwritten.
    const float delta = (value - _progresses[static_cast<std::size_t>(index)]) / static_cast<float>(_progresses.size());
    _progresses[static_cast<std::size_t>(index)] = value;
    _progress += delta;
    if (auto* view = Presentation())
        view->SetProgress(_progress);
}

void LoadingScreenControl::AddTopBackButton(bool animateOnBack)
{
    if (auto* view = Presentation())
        view->SetBackButton([this, animateOnBack] { OnBackButtonClicked(animateOnBack); });
}

void LoadingScreenControl::OnBackButtonClicked(bool animateOnBack)
{
    // The sound is optional: without an audio manager, a view or a clip, the parent is still
    // notified.
    if (_audioManager)
    {
        if (auto* view = Presentation())
            if (auto clip = view->GetBackButtonAudioClip())
                _audioManager->PlaySfx(clip, 0.0f, false);
    }
    Notify(std::make_shared<Experience::LoadingScreenBackButtonClickedEventArgument>(animateOnBack));
}

// The back handler and the cleared progress are in place before the view is shown. Without a view
// the callback runs immediately, so a caller waiting for it does not hang.
void LoadingScreenControl::ShowLoading(const std::vector<ProgressObject>& subscribableProgresses,
                                       std::function<void()> onComplete)
{
    AddTopBackButton(false);
    InitProgress(subscribableProgresses);
    if (auto* view = Presentation())
        view->Show(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

void LoadingScreenControl::ShowLoading(const ProgressObject& subscribableProgress, std::function<void()> onComplete)
{
    // Naming the vector type selects the list overload; passing the single object on would call
    // this method again.
    ShowLoading(std::vector<ProgressObject>{subscribableProgress}, std::move(onComplete));
}

void LoadingScreenControl::Hide()
{
    if (auto* view = Presentation())
        view->Hide(nullptr);
}

void LoadingScreenControl::HideAnimated(std::function<void()> onComplete)
{
    if (auto* view = Presentation())
        view->HideAfterFinished(std::move(onComplete));
    else if (onComplete)
        onComplete();
}

Engine::Task<void> LoadingScreenControl::HideAnimatedTask()
{
    Engine::CompletionSource<void> done;
    // The callback holds its own copy of the completion source, which shares its state with the
    // local one and so can finish the task after this method has returned. Without a view,
    // HideAnimated calls it at once and the returned task is already complete.
    HideAnimated([done] { done.TrySetResult(); });
    return done.Task();
}

Engine::Task<void> LoadingScreenControl::CancelAnimatedLoad(Engine::Vector3 targetPosition)
{
    Engine::CompletionSource<void> done;
    if (auto* view = Presentation())
        view->CancelAnimatedLoad(targetPosition, [done] { done.TrySetResult(); });
    else
        done.TrySetResult();
    return done.Task();
}

void LoadingScreenControl::SetPadding(float padding)
{
    if (auto* view = Presentation())
        view->SetPadding(padding);
}

void LoadingScreenControl::SetLoadingBarColors(const Engine::Color& full, const Engine::Color& empty)
{
    if (auto* view = Presentation())
        view->SetLoadingBarColors(full, empty);
}

void LoadingScreenControl::SetBackgroundColor(const Engine::Color& color)
{
    if (auto* view = Presentation())
        view->SetBackgroundColor(color);
}

void LoadingScreenControl::SetProductImage(std::shared_ptr<Engine::Sprite> image, float width, float height)
{
    if (auto* view = Presentation())
        view->SetProductImage(std::move(image), width, height);
}

void LoadingScreenControl::SetBackgroundImage(Engine::Texture2D* texture)
{
    if (auto* view = Presentation())
        view->SetBackgroundImage(texture);
}

// Shows a single source's progress with an animated image. The task completes when the view calls
// the first callback and ends as canceled when it calls the second; the last function lets the
// view ask whether cancellation was requested.
Engine::Task<void> LoadingScreenControl::ShowAnimatedLoadingScreen(ProgressObject subscribableProgress,
                                                                   std::shared_ptr<Engine::Sprite> pathSprite,
                                                                   Engine::Vector2 imageSize,
                                                                   Engine::Vector3 startPosition,
                                                                   Engine::CancellationToken cancellationToken)
{
    _cancellationToken = cancellationToken;
    AddTopBackButton(true);
    InitProgress({std::move(subscribableProgress)});
    Engine::CompletionSource<void> done;
    auto* view = Presentation();
    if (view == nullptr)
    {
        // Without a view there is nothing to wait for, so the task counts as completed, even if
        // the token is already canceled.
        done.TrySetResult();
        return done.Task();
    }
    // Stays 1 when the view is not an engine component, in which case the image size is passed on
    // unchanged.
    float canvasScale = 1.0f;
    if (auto* object = dynamic_cast<Engine::Component*>(view))
        canvasScale = CanvasScale(*object);
    // Only the size is converted to canvas units: a width of 300 at a canvas scale of 3 is passed
    // as 100. The start position goes through as given.
    view->Show(
        std::move(pathSprite), Engine::Vector2{imageSize.x / canvasScale, imageSize.y / canvasScale}, startPosition,
        [done] { done.TrySetResult(); }, [done, cancellationToken] { done.TrySetCanceled(cancellationToken); },
        [cancellationToken] { return cancellationToken.IsCancellationRequested(); });
    return done.Task();
}

// ---- registration ----

namespace
{
using Request = PAC::CreateControlEventArgument<Experience::ILoadingScreenControl>;

// Answers a creation request: the view is made first because the control is built around it, and
// the finished control is then handed over through the request.
void BuildLoadingScreen(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<LoadingScreenPresentation>(
        request.PresentationRoot, request.SortOrderArgument, true);
    auto control = PAC::MakeControl<LoadingScreenControl>(view, std::make_unique<LoadingScreenAbstraction>(),
                                                          request.Parent, factory.GetAudioManager());
    PAC::AgentFactory::Complete(request, std::move(control));
}
}  // namespace

// Has to run before the first loading screen is requested, since it registers the view's template
// and the builder that answers such requests, along with the type names.
void RegisterLoadingScreenAgent()
{
    using Engine::TypeRegistry;
    TypeRegistry::Register<ILoadingScreenPresentation>("ZORVPlatform.Agents.LoadingScreen.ILoadingScreenPresentation");
    TypeRegistry::Register<ILoadingScreenAbstraction>("ZORVPlatform.Agents.LoadingScreen.ILoadingScreenAbstraction");
    TypeRegistry::Register<LoadingScreenControl, LoadingScreenControl::ControlBase>(
        "ZORVPlatform.Agents.LoadingScreen.LoadingScreenControl");
    TypeRegistry::Register<LoadingScreenPresentation, PAC::Presentation>(
        "ZORVPlatform.Agents.LoadingScreen.LoadingScreenPresentation");
    TypeRegistry::Register<LoadingScreenAbstraction, PAC::Abstraction>(
        "ZORVPlatform.Agents.LoadingScreen.LoadingScreenAbstraction");
    RegisterLoadingScreenTemplate();
    PAC::AgentFactory::PlatformAgents().Add<Request>(103, &BuildLoadingScreen);
}

}  // namespace ZORVPlatform::Agents::LoadingScreen
