#pragma once

// The timelines of one sub-model as the experience builds them before its first screen: the
// product is loaded through the content services (composed by the caller), every building
// instruction's root sub-build is loaded, and each gets a timeline context of its own. The
// contexts are cleaned up with the object.

#include "engine/scene/GameObject.h"  // before the instruction headers (see SkuLoader.h)

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vector4.h"
#include "platform/loading/DataModels/Timeline/TimelineContext.h"

namespace Engine
{
class WebRequestTransport;
}

namespace ZORVPlatform::Tools
{

struct InstructionTimeline
{
    std::string name;  // the root sub-build's name
    std::string id;    // its persistent id
    std::shared_ptr<DataModels::ITimelineContext> context;
};

class ProductTimelines
{
public:
    // Loads and builds; std::runtime_error naming what failed (an unknown sub-model, a load, an
    // instruction without a timeline). The stage-16 cameras are for the screen's size.
    ProductTimelines(Engine::WebRequestTransport& transport, const std::string& product, const std::string& subModel,
                     Engine::Vector4 cameraPadding);
    ~ProductTimelines();
    ProductTimelines(const ProductTimelines&) = delete;
    ProductTimelines& operator=(const ProductTimelines&) = delete;

    const std::vector<InstructionTimeline>& Instructions() const { return _instructions; }

private:
    void Build(Engine::WebRequestTransport& transport, const std::string& product, const std::string& subModel,
               Engine::Vector4 cameraPadding);
    void Release();

    struct State;
    std::unique_ptr<State> _state;
    std::vector<InstructionTimeline> _instructions;
};

}  // namespace ZORVPlatform::Tools
