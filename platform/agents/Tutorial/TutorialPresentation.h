#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/tween/Tween.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents/Tutorial/ITutorialControl.h"
#include "platform/agents/Tutorial/TutorialHand.h"

namespace ZORVPlatform::Agents::Tutorial
{

/// Plays one tutorial at a time as one tween sequence: each hand's slices become its own sequence
/// (the hand shows itself before its first motion and hides after its last), the two run side by
/// side. Every update of the sequence marks the view's 2D content changed.
class TutorialPresentation : public PAC::Presentation, public virtual ITutorialPresentation
{
public:
    static constexpr const char* TemplatePath = "Presentations/TutorialPresentation";
    /// The pictures of the open and the pressing hand (160 × 200 units at two pixels a unit, the
    /// finger tip at the hand's pivot).
    static constexpr const char* DefaultHandSprite = "MossKit/Tutorial/HandDefault";
    static constexpr const char* PressedHandSprite = "MossKit/Tutorial/HandPressed";

    TutorialPresentation() = default;
    TutorialPresentation(const TutorialPresentation& other);
    /// Ends a tutorial still playing: a view whose object never became active is freed without
    /// `OnDestroy`, and its endless hand loop would go on stepping the freed view and hands.
    ~TutorialPresentation() override;
    std::string GetTypeName() const override { return "TutorialPresentation"; }

    // set in the template
    TutorialHand* _firstHand = nullptr;
    TutorialHand* _secondHand = nullptr;

    void PlayTutorial(std::shared_ptr<TutorialAnimation> tutorial) override;
    void ForceEndCurrentTutorial() override;
    bool IsTutorialPlaying() override;
    void ForceEndTutorial(const std::string& tutorialAnimationKey) override;
    std::string GetCurrentTutorialName() override;

    /// The tween sequence of an animation: throws `std::logic_error` "EndLoop found without a
    /// matching BeginLoop!" for an unbalanced slice list.
    std::shared_ptr<Engine::Sequence> CreateTutorialSequence(TutorialAnimation& animation);

protected:
    void InternalOnDestroy() override;
    void OnCloned(const Engine::CloneMap& map) override;

private:
    std::shared_ptr<Engine::Sequence> GenerateSequenceForHand(TutorialHand* hand,
                                                              const std::vector<TutorialAnimationSlice>& slices);
    std::shared_ptr<Engine::Sequence> GenerateShowHand(TutorialHand* hand, float duration, Engine::Vector2 position);
    std::shared_ptr<Engine::Sequence> GenerateHideHand(TutorialHand* hand, float duration);
    void OnTutorialComplete(bool didFinish);
    void DeactivateHands();
    Engine::Vector2 ViewSize();
    /// Kills the current tutorial's sequence without its end events and forgets the tutorial.
    void DropCurrentTutorial();

    std::shared_ptr<TutorialAnimation> _currentTutorial;
    bool _markedForDeletion = false;
};

void RegisterTutorialTemplates();

}  // namespace ZORVPlatform::Agents::Tutorial
