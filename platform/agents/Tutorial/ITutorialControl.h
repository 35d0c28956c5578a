#pragma once
// The tutorial agent's interfaces.

#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents/Tutorial/TutorialAnimation.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Agents::Tutorial
{

/// The playing tutorial's name and show count; the default value has no name and count 0.
struct TutorialState
{
    std::string TutorialName;
    int RepeatedShow = 0;
};

class ITutorialControl : public virtual PAC::IControl
{
public:
    /// Throws `std::logic_error` "Tutorial with key <name> is already present!" for a known name.
    virtual void RegisterTutorial(std::shared_ptr<TutorialAnimation> tutorialAnimation) = 0;
    /// Plays the registered tutorial at once (no playing check, no count); an unknown name throws
    /// `std::out_of_range`.
    virtual void PlayTutorial(const std::string& tutorialName) = 0;
    /// Plays the tutorial unless one plays, counting it as shown first.
    virtual void PlayTutorial(std::shared_ptr<TutorialAnimation> tutorial) = 0;
    virtual std::shared_ptr<TutorialAnimation> GetPendingTutorial(TutorialAnimationType tutorialAnimationType,
                                                                  const DataModels::BiStep* step,
                                                                  int originalStepIndex) = 0;
    virtual void StopCurrentTutorial(bool revertData) = 0;
    virtual void HandleTutorialActionPerformed(const std::string& tutorialAnimationKey) = 0;
    virtual void HandleTutorialAborted(const std::string& tutorialAnimationKey, bool revertData) = 0;
    virtual bool IsTutorialPlaying() = 0;
    virtual TutorialState GetCurrentTutorialState() = 0;
};

class ITutorialPresentation : public virtual PAC::IPresentation, public virtual PAC::IUIPresentationSortOrder
{
public:
    Engine::Event<const std::shared_ptr<TutorialAnimation>&> OnTutorialWillPlay;
    Engine::Event<bool> OnTutorialEnded;
    Engine::Event<const std::string&> OnTutorialSkippedEarly;

    virtual void PlayTutorial(std::shared_ptr<TutorialAnimation> tutorial) = 0;
    virtual void ForceEndCurrentTutorial() = 0;
    virtual bool IsTutorialPlaying() = 0;
    virtual void ForceEndTutorial(const std::string& tutorialAnimationKey) = 0;
    /// Empty when none plays.
    virtual std::string GetCurrentTutorialName() = 0;
};

class ITutorialAbstraction : public virtual PAC::IAbstraction
{
public:
    struct TutorialSettings
    {
        int MinimumStepsSeen = 2;
        int RepeatShowCount = 1;
    };
    virtual int GetTutorialShowCount(const std::string& tutorialKey) = 0;
    virtual void SetHasShownTutorial(const std::string& tutorialKey) = 0;
    virtual bool HasUserUsedFeatureForTutorialKey(const std::string& tutorialKey) = 0;
    virtual void SetUserUsedFeatureForTutorialKey(const std::string& tutorialKey) = 0;
    virtual void RevertTutorial(const std::string& tutorialAnimationName) = 0;
    virtual const TutorialSettings& Settings() const = 0;
};

}  // namespace ZORVPlatform::Agents::Tutorial
