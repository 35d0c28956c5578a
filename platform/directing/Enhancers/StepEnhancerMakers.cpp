/*
 * Gives the timeline's step enhancer factory three functions, each building a shared manager
 * around the root transform it is handed, and takes them away again by passing empty functions
 * instead.
 */
#include "engine/scene/GameObject.h"

#include "platform/directing/Enhancers/StepEnhancerMakers.h"

#include "platform/directing/Enhancers/ExplosionsManager.h"
#include "platform/directing/Enhancers/FunctionArrowsManager.h"
#include "platform/directing/Enhancers/Lines.h"

namespace ZORVPlatform::StepEnhancers
{

void InstallStepEnhancers()
{
    Directing::Timeline::StepEnhancerFactory::SetMakers(
        [](Engine::Transform* root, const std::set<VEXO::ModelSDK::Model::ScenePart*>& parts, const ExplosionRoots& roots,
           const std::vector<VEXO::QUIBLib::Explode*>& arrowExplodes)
        { return std::make_shared<ExplosionsManager>(root, parts, roots, arrowExplodes); },
        [](Engine::Transform* root) { return std::make_shared<FunctionArrowsManager>(root); },
        [](Engine::Transform* root) { return std::make_shared<AlignmentLinesManager>(root); });
}

void UninstallStepEnhancers()
{
    // All three makers are replaced in one call, so the factory never keeps part of the installed
    // set.
    Directing::Timeline::StepEnhancerFactory::SetMakers({}, {}, {});
}

}  // namespace ZORVPlatform::StepEnhancers
