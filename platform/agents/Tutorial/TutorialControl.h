#pragma once
// The tutorial agent: teaches the step view's gestures (rotate, zoom, open and close the parts
// panel) with animated hands, decides per step whether a tutorial may play, counts the shows per
// product and reports start and end to its parent.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/agents-framework/PAC/Control.h"
#include "platform/agents/Tutorial/ITutorialControl.h"

namespace ZORVPlatform::Agents::Tutorial
{

class TutorialControl : public PAC::Control<ITutorialPresentation, ITutorialAbstraction>,
                        public virtual ITutorialControl
{
public:
    TutorialControl(ITutorialPresentation* presentation, std::unique_ptr<ITutorialAbstraction> abstraction,
                    PAC::IMediator* parent);

    void RegisterTutorial(std::shared_ptr<TutorialAnimation> tutorialAnimation) override;
    void PlayTutorial(const std::string& tutorialName) override;
    void PlayTutorial(std::shared_ptr<TutorialAnimation> tutorial) override;
    std::shared_ptr<TutorialAnimation> GetPendingTutorial(TutorialAnimationType tutorialAnimationType,
                                                          const DataModels::BiStep* step,
                                                          int originalStepIndex) override;
    void StopCurrentTutorial(bool revertData) override;
    void HandleTutorialActionPerformed(const std::string& tutorialAnimationKey) override;
    void HandleTutorialAborted(const std::string& tutorialAnimationKey, bool revertData) override;
    bool IsTutorialPlaying() override;
    TutorialState GetCurrentTutorialState() override;

    /// The registered tutorials' names, in registration order.
    std::vector<std::string> TutorialNames() const;

protected:
    void OnConstruct() override;
    /// Ends a playing tutorial without telling the parent (an early end still takes its show
    /// back) and leaves the view's events.
    void OnDispose() override;

private:
    bool CanPlayTutorial(const TutorialAnimation& tutorial, const DataModels::BiStep* step, int originalStepIndex);
    /// Ends the view's tutorial through `end` and then, with `revertData`, takes back the show of
    /// `name`, unless the end took that show back already (an end within the first quarter second).
    template <class End>
    void EndAndRevert(End&& end, std::string name, bool revertData);
    void OnSkippedEarly(const std::string& name);

    std::vector<std::pair<std::string, std::shared_ptr<TutorialAnimation>>> _tutorialAnimations;
    Engine::EventHandle _willPlay = 0, _ended = 0, _skipped = 0;
    std::vector<std::string> _revertedEarly;  // shows taken back by early ends, while an end runs
    int _ending = 0;
};

void RegisterTutorialAgent();

}  // namespace ZORVPlatform::Agents::Tutorial
