/*
 * Decides which tutorial may play and keeps the stored show counts in line with what was really
 * shown. Start and end events from the presentation are passed on through Notify, while an early
 * skip goes to the abstraction and lowers the count. A show is counted before playing and can be
 * taken back by a failed start, an early skip or a caller's request; EndAndRevert keeps the last
 * two from both applying to one ending. The functions at the end assemble the agent and register
 * its types and builder.
 */
#include "platform/agents/Tutorial/TutorialControl.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/TypeRegistry.h"
#include "platform/agents-framework/PAC/AgentFactory.h"
#include "platform/agents-framework/PAC/DependencyContainer.h"
#include "platform/agents/Tutorial/TutorialAbstraction.h"
#include "platform/agents/Tutorial/TutorialEventArguments.h"
#include "platform/agents/Tutorial/TutorialPresentation.h"
#include "platform/loading/DataStorage/NoPersistence.h"

namespace ZORVPlatform::Agents::Tutorial
{

TutorialControl::TutorialControl(ITutorialPresentation* presentation, std::unique_ptr<ITutorialAbstraction> abstraction,
                                 PAC::IMediator* parent)
    : Control(presentation, std::move(abstraction), parent)
{
}

void TutorialControl::OnConstruct()
{
    // The order matters, because GetPendingTutorial returns the first match. Rotate and zoom share
    // the Scene type, so rotate is offered first; once it has been shown once, the default limit,
    // zoom gets its turn.
    RegisterTutorial(TutorialCommonConstants::CreateRotateTutorialAnimation());
    RegisterTutorial(TutorialCommonConstants::CreateZoomTutorialAnimation());
    RegisterTutorial(TutorialCommonConstants::CreateEopCloseTutorialAnimation());
    RegisterTutorial(TutorialCommonConstants::CreateEopOpenTutorialAnimation());
    ITutorialPresentation* view = Presentation();
    if (view == nullptr)
        return;
    view->OnTutorialWillPlay.Remove(_willPlay);
    view->OnTutorialEnded.Remove(_ended);
    view->OnTutorialSkippedEarly.Remove(_skipped);
    // The handlers capture this, so OnDispose has to remove them before the control goes away.
    _willPlay = view->OnTutorialWillPlay.Add([this](const std::shared_ptr<TutorialAnimation>& animation)
                                             { Notify(std::make_shared<TutorialStartedEventArgument>(animation)); });
    _ended = view->OnTutorialEnded.Add([this](bool didComplete)
                                       { Notify(std::make_shared<TutorialFinishedEventArgument>(didComplete)); });
    _skipped = view->OnTutorialSkippedEarly.Add([this](const std::string& name) { OnSkippedEarly(name); });
}

void TutorialControl::OnDispose()
{
    ITutorialPresentation* view = Presentation();
    if (view == nullptr)
        return;
    view->OnTutorialWillPlay.Remove(_willPlay);
    view->OnTutorialEnded.Remove(_ended);
    // The parent hears nothing, but a tutorial ended here within its first quarter second still
    // takes its show back, as every other early end does.
    view->ForceEndCurrentTutorial();
    view->OnTutorialSkippedEarly.Remove(_skipped);
}

void TutorialControl::OnSkippedEarly(const std::string& name)
{
    Abstraction()->RevertTutorial(name);
    // Above zero, an EndAndRevert call is in progress and needs to know that this show was already
    // taken back. Otherwise nothing would read or clear the list, so the name is not kept.
    if (_ending > 0)
        _revertedEarly.push_back(name);
}

// The name is taken by value, so it stays usable after the ending even if that destroys the string
// the caller referred to.
template <class End>
void TutorialControl::EndAndRevert(End&& end, std::string name, bool revertData)
{
    // One show is taken back once: the early end's revert and the one asked for here would
    // otherwise both lower the count, and an earlier, real show would be forgotten.
    const std::size_t mark = _revertedEarly.size();
    // A counter and a mark, not a flag, because a listener may end another tutorial while this
    // ending runs. If the outer call starts at mark 0 and notes one name, a nested call starts at
    // mark 1 and cuts the list back to 1, leaving the outer call's name in place.
    ++_ending;
    try
    {
        end();
    }
    catch (...)
    {
        // Without this the counter would stay above zero, and later skips would pile up in the
        // list. The requested revert is not made when the ending throws.
        --_ending;
        _revertedEarly.resize(mark);
        throw;
    }
    --_ending;
    auto first = _revertedEarly.begin() + static_cast<std::ptrdiff_t>(mark);
    const bool reverted = std::find(first, _revertedEarly.end(), name) != _revertedEarly.end();
    _revertedEarly.resize(mark);
    // With a stored count of 2, an early skip has already left 1, and lowering it again would
    // leave none. With revertData false, the early skip's own revert still stands.
    if (revertData && !reverted)
        Abstraction()->RevertTutorial(name);
}

void TutorialControl::RegisterTutorial(std::shared_ptr<TutorialAnimation> tutorialAnimation)
{
    // A registration request whose animation was never set has nothing to add.
    if (tutorialAnimation == nullptr)
        return;
    const std::string& name = tutorialAnimation->Name;
    const bool present = std::any_of(_tutorialAnimations.begin(), _tutorialAnimations.end(),
                                     [&](const auto& entry) { return entry.first == name; });
    // Thrown before the list is touched, so the tutorial registered first stays in place.
    if (present)
        throw std::logic_error("Tutorial with key " + name + " is already present!");
    _tutorialAnimations.emplace_back(name, std::move(tutorialAnimation));
}

std::vector<std::string> TutorialControl::TutorialNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : _tutorialAnimations)
        names.push_back(entry.first);
    return names;
}

void TutorialControl::PlayTutorial(const std::string& tutorialName)
{
    auto it = std::find_if(_tutorialAnimations.begin(), _tutorialAnimations.end(),
                           [&](const auto& entry) { return entry.first == tutorialName; });
    if (it == _tutorialAnimations.end())
        throw std::out_of_range("No tutorial with the name " + tutorialName +
                                " is registered! Please make sure that you have registered it before calling "
                                "PlayTutorial.");
    if (ITutorialPresentation* view = Presentation())
        view->PlayTutorial(it->second);
}

void TutorialControl::PlayTutorial(std::shared_ptr<TutorialAnimation> tutorial)
{
    ITutorialPresentation* view = Presentation();
    if (view == nullptr || tutorial == nullptr || view->IsTutorialPlaying())
        return;
    // Copied because the pointer is moved into the view below, while the error path still needs
    // the name.
    const std::string name = tutorial->Name;
    // Counted before it plays (the start event's listeners read the count); an animation that
    // cannot be built never becomes current, and its show is taken back.
    Abstraction()->SetHasShownTutorial(name);
    try
    {
        view->PlayTutorial(std::move(tutorial));
    }
    catch (...)
    {
        // If the view already names this tutorial as current, the failure came after it took hold,
        // so the show stays counted.
        if (view->GetCurrentTutorialName() != name)
            Abstraction()->RevertTutorial(name);
        throw;
    }
}

// Checks the step first, then its position, then the stored history. Nothing is changed here, so
// it can be asked repeatedly.
bool TutorialControl::CanPlayTutorial(const TutorialAnimation& tutorial, const DataModels::BiStep* step,
                                      int originalStepIndex)
{
    // The null test must stay in front, since the other conditions read the step. A single special
    // trait is enough to refuse a tutorial on it.
    if (step == nullptr || step->HasAdvCalloutsData() || step->HasCustomization() || step->HasAlignmentValidation ||
        step->DontShowEop() || !step->SpecialElements.empty() || !step->AlignmentConflicts.empty() ||
        !step->EndOnHighViews.empty() || step->IsAssemblyStep || step->FindParentMultiBuild() != nullptr)
        return false;
    // A negative index means that the caller has none: with -1 and a step at 5 in the current
    // timeline, 5 is used.
    if (originalStepIndex < 0)
        originalStepIndex = step->IndexInCurrentTimeline;
    const auto& settings = Abstraction()->Settings();
    // With the default settings, a step with both indices at 2 and a show count of 0 passes. An
    // index of 1, a show count of 1 or a gesture already used refuses it.
    return originalStepIndex >= 2 && step->ChronologicalIndex >= settings.MinimumStepsSeen &&
           Abstraction()->GetTutorialShowCount(tutorial.Name) < settings.RepeatShowCount &&
           !Abstraction()->HasUserUsedFeatureForTutorialKey(tutorial.Name);
}

// Only selects: the show is counted when the result is given to the PlayTutorial overload that
// takes an animation.
std::shared_ptr<TutorialAnimation> TutorialControl::GetPendingTutorial(TutorialAnimationType type,
                                                                       const DataModels::BiStep* step,
                                                                       int originalStepIndex)
{
    for (const auto& [name, tutorial] : _tutorialAnimations)
    {
        if (tutorial->Type == type && CanPlayTutorial(*tutorial, step, originalStepIndex))
            return tutorial;
    }
    return nullptr;
}

void TutorialControl::StopCurrentTutorial(bool revertData)
{
    ITutorialPresentation* view = Presentation();
    if (view == nullptr)
        return;
    // Read before the ending, as the view gives an empty name once nothing plays. The same empty
    // name makes a stop with nothing playing leave the counts alone, even when revertData is set.
    const std::string name = view->GetCurrentTutorialName();
    if (name.empty())
        return;
    EndAndRevert([view] { view->ForceEndCurrentTutorial(); }, name, revertData);
}

void TutorialControl::HandleTutorialActionPerformed(const std::string& key)
{
    // Stored before the stop, so listeners to the ending already find the gesture marked as used
    // and GetPendingTutorial no longer offers this tutorial. The stop applies to whichever
    // tutorial is playing, not just the one named by the key.
    Abstraction()->SetUserUsedFeatureForTutorialKey(key);
    StopCurrentTutorial(false);
}

void TutorialControl::HandleTutorialAborted(const std::string& key, bool revertData)
{
    ITutorialPresentation* view = Presentation();
    // Works by key and not by what is playing, so a requested revert is made even without a view.
    EndAndRevert(
        [view, &key]
        {
            if (view != nullptr)
                view->ForceEndTutorial(key);
        },
        key, revertData);
}

bool TutorialControl::IsTutorialPlaying()
{
    ITutorialPresentation* view = Presentation();
    return view != nullptr && view->IsTutorialPlaying();
}

TutorialState TutorialControl::GetCurrentTutorialState()
{
    if (!IsTutorialPlaying())
        return {};
    // The presentation can be used unchecked here, because IsTutorialPlaying returns false without
    // one.
    const std::string name = Presentation()->GetCurrentTutorialName();
    return {name, Abstraction()->GetTutorialShowCount(name)};
}

// ---- registration ----

namespace
{
using Request = PAC::CreateControlEventArgument<ITutorialControl, CreateTutorialOptions>;

void BuildTutorial(PAC::AgentFactory& factory, Request& request)
{
    auto* view = factory.GetPresentationFactory().Create<TutorialPresentation>(request.PresentationRoot,
                                                                              request.SortOrderArgument, false);
    auto persistence = factory.GetDependencyContainer().TryGet<DataStorage::IPersistence>();
    // The abstraction gets a store object even when the container offers none, so building the
    // agent does not depend on one being registered.
    if (persistence == nullptr)
        persistence = std::make_shared<DataStorage::NoPersistence>();
    // The control becomes the sole owner of the abstraction, while the view is handed over as a
    // plain pointer.
    auto control = PAC::MakeControl<TutorialControl>(
        view, std::make_unique<TutorialAbstraction>(request.Options.SkuId, persistence), request.Parent);
    PAC::AgentFactory::Complete(request, std::move(control));
}
}  // namespace

void RegisterTutorialAgent()
{
    using Engine::TypeRegistry;
    const std::string ns = "ZORVPlatform.Agents.Tutorial.";
    TypeRegistry::Register<ITutorialControl>(ns + "ITutorialControl");
    TypeRegistry::Register<ITutorialPresentation>(ns + "ITutorialPresentation");
    TypeRegistry::Register<ITutorialAbstraction>(ns + "ITutorialAbstraction");
    TypeRegistry::Register<CreateTutorialOptions>(ns + "CreateTutorialOptions");
    TypeRegistry::Register<TutorialControl, TutorialControl::ControlBase>(ns + "TutorialControl");
    TypeRegistry::Register<TutorialPresentation, PAC::Presentation>(ns + "TutorialPresentation");
    TypeRegistry::Register<TutorialAbstraction, PAC::Abstraction>(ns + "TutorialAbstraction");
    TypeRegistry::Register<TutorialHand>(ns + "TutorialHand");
    TypeRegistry::Register<TutorialStartedEventArgument, PAC::EventArgument>(ns + "TutorialStartedEventArgument");
    TypeRegistry::Register<TutorialFinishedEventArgument, PAC::EventArgument>(ns + "TutorialFinishedEventArgument");
    TypeRegistry::Register<PlayTutorialEventArgument, PAC::EventArgument>(ns + "PlayTutorialEventArgument");
    TypeRegistry::Register<RegisterTutorialEventArgument, PAC::EventArgument>(ns + "RegisterTutorialEventArgument");
    RegisterTutorialTemplates();
    // Ties the request type to BuildTutorial, so this function has to run before a tutorial
    // control is requested from the factory.
    PAC::AgentFactory::PlatformAgents().Add<Request>(145, &BuildTutorial);
}

}  // namespace ZORVPlatform::Agents::Tutorial
