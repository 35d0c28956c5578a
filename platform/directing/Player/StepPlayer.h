#pragma once

// A step view without a screen: it opens a play list, plays the initial transition and then the
// step changes a script asks for (next, back, a jump of the step slider), through the selector,
// the sequence player and headless agents, on the frame loop. Every change adds a transcript
// entry: the transitions selected, whether the change landed at once, the camera the 3D view ends
// at and the bricks it shows. As the step view does, a Next while a sequence plays is handed to
// that sequence (a waiting bag opening goes on) instead of moving on, and a Next on the last step
// plays nothing (the step view hands it to its completed handler).

#include <memory>
#include <string>
#include <vector>

#include "platform/directing/Player/HeadlessAgents.h"
#include "platform/directing/PlayLists/BagService.h"
#include "platform/directing/PlayLists/InstructionsTimeline.h"
#include "platform/directing/Selection/TransitionSequenceBasedSelector.h"
#include "platform/directing/Transitions/TransitionSequence.h"

namespace ZORVPlatform::Directing::Player
{

struct TranscriptEntry
{
    std::string Action;  // "start", "next", "back", "slider:<n>"
    int FromIndex = -1;
    int ToIndex = -1;
    std::string ToName;
    std::vector<std::string> Transitions;
    bool Instant = false;
    bool Proceeded = false;  // the press went to the playing sequence
    bool Waiting = false;    // the sequence still waits for the user
    bool Finished = false;   // a Next at the end of the list: nothing played, the step stays
    std::shared_ptr<Timeline::StepCameraData> Camera;
    std::size_t ShownBricks = 0;
    std::size_t ActiveBricks = 0;

    std::string ToString() const;
};

class StepPlayer
{
public:
    using TimelineContext = Loaders::SubBuildLoader::TimelineBuilding::TimelineContext;

    StepPlayer(std::shared_ptr<TimelineContext> timelineContext, std::shared_ptr<Timeline::InstructionsTimeline> timeline,
               std::shared_ptr<HeadlessAgents> agents = std::make_shared<HeadlessAgents>());
    ~StepPlayer();
    StepPlayer(const StepPlayer&) = delete;
    StepPlayer& operator=(const StepPlayer&) = delete;

    /// The initial transition onto the first step. False for an empty play list (the step view
    /// reports a load failure).
    bool Start();
    void Next();
    /// One step back, an instant change as in the step view.
    void Back();
    /// The step slider: a jump to the position (clamped into the list).
    void Jump(int index);
    /// Runs "next", "back" and "slider:<n>" separated by commas; std::invalid_argument names an
    /// unknown command.
    void RunScript(const std::string& script);

    const std::vector<TranscriptEntry>& Transcript() const { return _transcript; }
    std::string TranscriptText() const;
    const std::shared_ptr<HeadlessAgents>& Agents() const { return _agents; }
    const std::shared_ptr<Timeline::TimelinePlaying::BagService>& Bags() const { return _bagService; }
    Transitions::Sequenced::TransitionSequenceBasedSelector& Selector() { return *_selector; }
    Timeline::InstructionsTimeline& PlayList() { return *_timeline; }
    bool IsPlaying() const { return _sequencePlayer.IsPlaying(); }
    /// Frames one change may take before the player leaves it waiting for the user.
    int MaxFramesPerChange = 600;

private:
    void Settle();
    void Change(const std::string& action, bool instant);
    void Play(TranscriptEntry entry, const std::shared_ptr<Transitions::Sequenced::ITransitionSequence>& sequence);
    void Pump(TranscriptEntry& entry);
    void Observe(TranscriptEntry& entry) const;
    std::string CurrentStepName() const;
    void ToggleInput(bool on);

    std::shared_ptr<TimelineContext> _timelineContext;
    std::shared_ptr<Timeline::InstructionsTimeline> _timeline;
    std::shared_ptr<HeadlessAgents> _agents;
    std::shared_ptr<Timeline::TimelinePlaying::BagService> _bagService;
    Timeline::TimelinePlaying::TimelinePlayer _player;
    std::unique_ptr<Transitions::Sequenced::TransitionSequenceBasedSelector> _selector;
    Transitions::Sequenced::TransitionSequencePlayer _sequencePlayer;
    std::vector<TranscriptEntry> _transcript;
    std::vector<Engine::Task<void>> _plays;
};

}  // namespace ZORVPlatform::Directing::Player
