/*
 * Plays a timeline's step changes without a screen and keeps one transcript entry per press. Next,
 * Back and Jump move the timeline's cursor, then Change has the selector build a sequence from the
 * previous step to the current one. Play starts that sequence, and Pump advances the player loop
 * until it ends or the frame limit is reached. A sequence may stay unfinished between presses, in
 * which case Next continues it while Back and Jump end it first. Input is off while a sequence
 * runs.
 */
#include "platform/directing/Player/StepPlayer.h"

#include <cstdio>
#include <stdexcept>

#include "engine/core/PlayerLoop.h"
#include "platform/agents-framework/Experience/Root/ExperienceServices.h"
#include "platform/directing/DolletAnimation/DolletResources.h"
#include "platform/directing/Transitions/Base/BaseTransitionSequence.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"

namespace ZORVPlatform::Directing::Player
{

namespace
{
// Fixed to three decimals so that transcripts can be compared as text: 1.5 becomes "1.500".
std::string Number(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(value));
    return text;
}
}  // namespace

// A settled change reads like: next: 2 -> 3 "Wheel" [A, B] camera (1.000, 2.000, 3.000) bricks
// 5/6. Proceeded is tested before Finished, and neither of those forms lists transitions.
std::string TranscriptEntry::ToString() const
{
    std::string text = Action + ": ";
    if (Proceeded)
    {
        text += "proceed at " + std::to_string(ToIndex) + " \"" + ToName + "\"";
    }
    else if (Finished)
    {
        text += "finished at " + std::to_string(ToIndex) + " \"" + ToName + "\"";
    }
    else
    {
        text += std::to_string(FromIndex) + " -> " + std::to_string(ToIndex) + " \"" + ToName + "\" [";
        for (std::size_t i = 0; i < Transitions.size(); ++i)
        {
            text += (i ? ", " : "") + Transitions[i];
        }
        text += "]";
        if (Instant)
        {
            text += " instant";
        }
    }
    // The camera and brick counts are left out here, since a sequence that is still running may
    // yet change them.
    if (Waiting)
    {
        text += " waiting";
        return text;
    }
    if (Camera)
    {
        text += " camera (" + Number(Camera->position.x) + ", " + Number(Camera->position.y) + ", " +
                Number(Camera->position.z) + ")";
    }
    else
    {
        text += " camera none";
    }
    text += " bricks " + std::to_string(ShownBricks) + "/" + std::to_string(ActiveBricks);
    return text;
}

// _player is built from the member _timeline, because the parameter has already been moved from.
// This relies on _timeline being declared ahead of _player in the class.
StepPlayer::StepPlayer(std::shared_ptr<TimelineContext> timelineContext,
                       std::shared_ptr<Timeline::InstructionsTimeline> timeline, std::shared_ptr<HeadlessAgents> agents)
    : _timelineContext(std::move(timelineContext)),
      _timeline(std::move(timeline)),
      _agents(std::move(agents)),
      _bagService(std::make_shared<Timeline::TimelinePlaying::BagService>()),
      _player(_timeline)
{
    // Without a context or timeline data, both bag inputs stay null and are passed on that way.
    auto* data = _timelineContext ? _timelineContext->TimelineData.get() : nullptr;
    std::shared_ptr<const Timeline::TimelinePlaying::BagBrickMap> bags;
    std::shared_ptr<const std::vector<Timeline::TimelinePlaying::BrickInfo>> loose;
    if (data && data->BagBricksInfoMap)
    {
        // Copies the map, so the bag service does not follow later changes to the timeline data.
        // The loose bricks below are copied for the same reason.
        bags = std::make_shared<Timeline::TimelinePlaying::BagBrickMap>(*data->BagBricksInfoMap);
    }
    if (data && data->LooseBricks)
    {
        loose = std::make_shared<std::vector<Timeline::TimelinePlaying::BrickInfo>>(*data->LooseBricks);
    }
    _bagService->Init(bags, loose, _timeline, std::nullopt);
    // The input callback captures this, so the player must stay at one address while the selector
    // can call it. The UI callback captures only the log pointer and does not depend on the
    // player.
    _selector = std::make_unique<Transitions::Sequenced::TransitionSequenceBasedSelector>(
        _timelineContext, _agents->StepNavigation, _agents->StepVisualizer, _agents->BagVisualizer,
        _agents->ElementOverview, _agents->MultiBuildPreview, _bagService, _agents->RightVsWrong,
        _agents->AdvancedCallouts, _agents->AlignmentElements, _timeline, nullptr, _agents->VideoPlayer,
        _agents->ImagePlayer, _agents->Augmentations,
        [log = _agents->Log](bool show)
        { log->Add(std::string("StepView.ToggleUI(") + (show ? "true" : "false") + ")"); },
        [this](bool on) { ToggleInput(on); }, nullptr,
        // The figure celebration plays as in the step view; without a screen its sounds go nowhere.
        std::make_shared<DolletAnimation::StaticResourceProvider>(
            std::make_shared<Audio::SilentAudioManager>()));
    _timeline->StartPlaying();
}

StepPlayer::~StepPlayer()
{
    // The running sequence is cleaned up before the selector that built it. Both calls happen in
    // the destructor body, while the agents and the timeline still exist.
    _sequencePlayer.Cleanup();
    _selector->Cleanup();
}

void StepPlayer::ToggleInput(bool on)
{
    if (on)
    {
        _agents->StepVisualizer->EnableInput();
        _agents->StepNavigation->EnableInput();
    }
    else
    {
        _agents->StepVisualizer->DisableInput();
        _agents->StepNavigation->DisableInput();
    }
}

// Plays the first step with the same step as source and target, without moving the cursor. With no
// current step it returns false and adds nothing to the transcript.
bool StepPlayer::Start()
{
    const auto step = _timeline->GetCurrentStep();
    if (!step)
    {
        return false;
    }
    TranscriptEntry entry;
    entry.Action = "start";
    entry.FromIndex = _timeline->Cursor();
    entry.ToIndex = _timeline->Cursor();
    Play(std::move(entry), _selector->BuildSequence(step, step, false));
    return true;
}

void StepPlayer::Next()
{
    // A press during a running sequence moves that sequence on, not the cursor, so both indices
    // are equal: a bag waiting at index 4 gives "proceed at 4".
    if (_sequencePlayer.IsPlaying())
    {
        TranscriptEntry entry;
        entry.Action = "next";
        entry.Proceeded = true;
        entry.FromIndex = entry.ToIndex = _timeline->Cursor();
        const auto step = _timeline->GetCurrentStep();
        entry.ToName = step ? step->Name : std::string();
        _sequencePlayer.Proceed();
        Pump(entry);
        _transcript.push_back(std::move(entry));
        return;
    }
    if (_timeline->IsFinished())
    {
        // The step view gives this press to its completed handler; the list stays where it is and
        // the last step's transitions are not played again.
        TranscriptEntry entry;
        entry.Action = "next";
        entry.Finished = true;
        entry.FromIndex = entry.ToIndex = _timeline->Cursor();
        entry.ToName = CurrentStepName();
        // Nothing was started, so there is nothing to pump; the entry just captures the present
        // view.
        Observe(entry);
        _transcript.push_back(std::move(entry));
        return;
    }
    // No Settle is needed, as the check above has already ruled out a running sequence.
    _player.OnNextStep();
    Change("next", false);
}

void StepPlayer::Back()
{
    // Ends the running change before the cursor moves, so its ending still sees the step being
    // left. Jump uses the opposite order.
    Settle();
    _player.OnPreviousStep();
    // The step view goes back with an instant change, as the slider does.
    Change("back", true);
}

void StepPlayer::Jump(int index)
{
    // As the step view's slider does: the step changes first, then a change still playing ends,
    // so what it does on ending sees the step the slider asked for.
    _player.OnStepRequest(index);
    Settle();
    // The step slider asks for an instant change.
    Change("slider:" + std::to_string(index), true);
}

void StepPlayer::Settle()
{
    // A change still playing (a bag waiting for the user) ends in its final state first.
    if (_sequencePlayer.IsPlaying())
    {
        _sequencePlayer.CancelPlayback();
        // Cancelling may need further frames to take effect. The frame limit keeps a sequence that
        // does not end from blocking here forever.
        Engine::PlayerLoop::Instance().AdvanceUntil([this] { return !_sequencePlayer.IsPlaying(); }, MaxFramesPerChange);
    }
}

// Call this after the cursor has moved, because both ends of the change are read from the
// timeline: a move from 2 to 3 is recorded as "2 -> 3".
void StepPlayer::Change(const std::string& action, bool instant)
{
    TranscriptEntry entry;
    entry.Action = action;
    entry.FromIndex = _timeline->PreviousCursor();
    entry.ToIndex = _timeline->Cursor();
    Play(std::move(entry), _selector->BuildSequence(_timeline->GetPreviousStep(), _timeline->GetCurrentStep(), instant));
}

void StepPlayer::Play(TranscriptEntry entry, const std::shared_ptr<Transitions::Sequenced::ITransitionSequence>& sequence)
{
    entry.ToName = CurrentStepName();
    for (const auto& transition : sequence->GetTransitions())
    {
        entry.Transitions.push_back(transition ? transition->GetTypeName() : std::string("none"));
    }
    const auto& context = sequence->Context();
    // Taken from the sequence's own context, not from the requested flag; a sequence without a
    // context counts as not instant.
    entry.Instant = context && context->IsInstant;
    ToggleInput(false);
    auto task = _sequencePlayer.PlaySequence(sequence);
    // A waiting sequence outlasts this call, so its task is held until a later Pump finds it
    // completed.
    _plays.push_back(std::move(task));
    Pump(entry);
    _transcript.push_back(std::move(entry));
}

void StepPlayer::Pump(TranscriptEntry& entry)
{
    Engine::PlayerLoop::Instance().AdvanceUntil([this] { return !_sequencePlayer.IsPlaying(); }, MaxFramesPerChange);
    std::erase_if(_plays, [](const Engine::Task<void>& task) { return task.IsCompleted(); });
    // Reaching the frame limit also counts as waiting, whatever the sequence is held up by. Input
    // then stays off until a later Pump sees the end.
    entry.Waiting = _sequencePlayer.IsPlaying();
    if (!entry.Waiting)
    {
        ToggleInput(true);
    }
    Observe(entry);
}

std::string StepPlayer::CurrentStepName() const
{
    const auto step = _timeline->GetCurrentStep();
    if (!step)
    {
        return std::string();
    }
    // Keeps nameless steps recognisable in the transcript; the empty string is left to mean that
    // there is no current step.
    if (step->Name.empty())
    {
        return dynamic_cast<const DataModels::CustomBiStep*>(step.get()) ? "closing step" : "unnamed step";
    }
    return step->Name;
}

void StepPlayer::Observe(TranscriptEntry& entry) const
{
    entry.Camera = _agents->StepVisualizer->CameraData();
    entry.ShownBricks = _agents->StepVisualizer->ShownBricks().size();
    const auto target = std::dynamic_pointer_cast<DataModels::BiStep>(_timeline->GetCurrentStep());
    // A step that is not a BiStep, or has no current view, counts zero active bricks, so the entry
    // may read "5/0".
    entry.ActiveBricks = target && target->CurrentView ? target->CurrentView->ActiveBricks().size() : 0;
}

void StepPlayer::RunScript(const std::string& script)
{
    // The whole script is read first: a bad command plays nothing.
    struct Command
    {
        char kind;  // 'n'ext, 'b'ack, 's'lider
        int index;
    };
    std::vector<Command> commands;
    std::size_t start = 0;
    // The comparison includes the end, so an empty script or a trailing comma yields one last
    // empty command, which is skipped. "next,,slider:12" gives two commands: next and a jump to
    // 12. Spaces are not trimmed, so " next" is rejected.
    while (start <= script.size())
    {
        const auto comma = script.find(',', start);
        const std::string command = script.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (command == "next")
        {
            commands.push_back({'n', 0});
        }
        else if (command == "back")
        {
            commands.push_back({'b', 0});
        }
        else if (command.rfind("slider:", 0) == 0)
        {
            const std::string digits = command.substr(7);
            // Digits only and at most six of them, so the value is no more than 999999 and
            // std::stoi cannot overflow or fail. Whether the timeline has such a step is not
            // checked here.
            if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos)
            {
                throw std::invalid_argument("slider needs a step number: \"" + command + "\"");
            }
            commands.push_back({'s', std::stoi(digits)});
        }
        else if (!command.empty())
        {
            throw std::invalid_argument("unknown command \"" + command + "\" (next, back, slider:<n>)");
        }
        if (comma == std::string::npos)
        {
            break;
        }
        start = comma + 1;
    }
    // Start is not called from here; the caller does that first if the opening step should be
    // played.
    for (const auto& command : commands)
    {
        if (command.kind == 'n')
        {
            Next();
        }
        else if (command.kind == 'b')
        {
            Back();
        }
        else
        {
            Jump(command.index);
        }
    }
}

std::string StepPlayer::TranscriptText() const
{
    std::string text;
    for (const auto& entry : _transcript)
    {
        text += entry.ToString() + "\n";
    }
    return text;
}

}  // namespace ZORVPlatform::Directing::Player
