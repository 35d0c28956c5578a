/*
 * Calls the registration function of each feature agent in a fixed sequence, guarded so that the
 * sequence completes once per process. Ten of the functions come from the agents' headers, and
 * three are declared here in their own namespaces. A new agent needs its call added to the list,
 * or its types, templates and table row are never registered from here.
 */
#include "platform/agents/AreaRegistration.h"

#include <mutex>

#include "platform/agents/AttentionPanel/AttentionPanelControl.h"
#include "platform/agents/Audio/AudioManager.h"
#include "platform/agents/CameraActions/CameraActionsControl.h"
#include "platform/agents/LoadingScreen/LoadingScreenControl.h"
#include "platform/agents/PopupManager/PopupManagerControl.h"
#include "platform/agents/RightVsWrong/RightVsWrongControl.h"
#include "platform/agents/SettingsPanel/SettingsPanelControl.h"
#include "platform/agents/TopPanel/TopPanelControl.h"
#include "platform/agents/TrackingTouchEvents/TrackingTouchEventsControl.h"
#include "platform/agents/Tutorial/TutorialControl.h"

namespace ZORVPlatform
{

namespace Agents::StepVisualizer
{
// This declaration and the two below must match their definitions in name and namespace; a
// mismatch shows up only when linking.
void RegisterStepVisualizer();
}
namespace Agents::StepView
{
void RegisterStepViewStandIns();
}
namespace Agents::StepNavigation
{
void RegisterStepNavigation();
}

void RegisterPlatformAgents()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait until it has finished. If a registration
    // throws, the flag stays unset and the next call starts again from the top of the list. None
    // of these functions may call RegisterPlatformAgents itself, since re-entering call_once on
    // the same flag can deadlock.
    std::call_once(once,
                   []
                   {
                       // One line per agent folder: its types, templates and agent-table row.
                       Agents::PopupManager::RegisterPopupManagerAgent();
                       Audio::RegisterAudioAgent();
                       Agents::LoadingScreen::RegisterLoadingScreenAgent();
                       Agents::SettingsPanel::RegisterSettingsPanelAgent();
                       Agents::StepVisualizer::RegisterStepVisualizer();
                       Agents::StepView::RegisterStepViewStandIns();
                       Agents::StepNavigation::RegisterStepNavigation();
                       Agents::TopPanel::RegisterTopPanelAgent();
                       Agents::CameraActions::RegisterCameraActionsAgent();
                       Agents::AttentionPanel::RegisterAttentionPanelAgent();
                       Agents::TrackingTouchEvents::RegisterTrackingTouchEventsAgent();
                       Agents::RightVsWrong::RegisterRightVsWrongAgent();
                       Agents::Tutorial::RegisterTutorialAgent();
                   });
}

}  // namespace ZORVPlatform
