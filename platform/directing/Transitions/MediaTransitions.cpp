#include "platform/directing/Transitions/MediaTransitions.h"

#include "platform/directing/Transitions/Agents/MediaAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

MediaTransition::MediaTransition(Base::ContextPtr context,
                                 std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl)
    : BaseTransitionSequence(std::move(context)), _augmentationsControl(std::move(augmentationsControl))
{
    ToMediaStep = _context ? std::dynamic_pointer_cast<DataModels::MediaStep>(_context->ToStep) : nullptr;
}
Engine::Task<void> MediaTransition::PlaySequence() { return Engine::Tasks::CompletedTask(); }

ImageTransition::ImageTransition(Base::ContextPtr context, std::shared_ptr<Agents::ImagePlayer::IImagePlayerControl> imagePlayer,
                                 std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl)
    : MediaTransition(std::move(context), std::move(augmentationsControl)), _imagePlayer(std::move(imagePlayer))
{
}
Engine::Task<void> ImageTransition::PlaySequence() { return Engine::Tasks::CompletedTask(); }

VideoTransition::VideoTransition(Base::ContextPtr context,
                                 std::shared_ptr<Agents::VideoPlayer::IVideoPlayerControl> videoPlayerControl,
                                 std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl)
    : _videoPlayerControl(std::move(videoPlayerControl)),
      _context(std::move(context)),
      _augmentationsControl(std::move(augmentationsControl))
{
    _toMediaStep = _context ? std::dynamic_pointer_cast<DataModels::MediaStep>(_context->ToStep) : nullptr;
    _videoStoryItem = _toMediaStep ? std::dynamic_pointer_cast<Enrichment::VideoMediaData>(_toMediaStep->StoryItem) : nullptr;
}
VideoTransition::~VideoTransition() = default;
Engine::Task<void> VideoTransition::Execute() { return Engine::Tasks::CompletedTask(); }
void VideoTransition::Complete() {}
void VideoTransition::Kill() {}
void VideoTransition::Cleanup() {}
Agents::VideoPlayer::VideoPlayerConfiguration VideoTransition::MakeConfiguration(const Enrichment::VideoMediaData&) { return {}; }
namespace
{
std::vector<std::string>& Hosts()
{
    static std::vector<std::string> hosts;
    return hosts;
}
}  // namespace
void VideoTransition::SetContentHosts(std::vector<std::string> hosts) { Hosts() = std::move(hosts); }
const std::vector<std::string>& VideoTransition::ContentHosts() { return Hosts(); }
bool VideoTransition::IsAllowedVideoUrl(const std::string&) { return false; }

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
