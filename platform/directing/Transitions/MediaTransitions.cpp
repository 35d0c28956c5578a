/*
 * Presents a media step's story item as overlays with an image or a video. The overlay and image
 * transitions do their work inside the call and hand back a finished task, while the video
 * transition runs in its own task scope and waits for playback to begin or for cancellation.
 * Before a video is shown, its address is checked against a host list shared by all video
 * transitions and against the content root's host. The list has to be set before the configuration
 * is made, otherwise only the content root's host can match.
 */
#include "platform/directing/Transitions/MediaTransitions.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Debug.h"
#include "platform/directing/Transitions/Agents/MediaAgents.h"
#include "platform/directing/Transitions/Agents/StepViewAgents.h"
#include "platform/directing/Transitions/InstructionsTransitionContext.h"
#include "platform/loading/Config/ContentRoot.h"
#include "platform/loading/DataModels/Timeline/TimelineSteps.h"

namespace ZORVPlatform::Directing::Transitions::Sequenced
{

// ---------------------------------------------------------------------------------------------
// Media and image

MediaTransition::MediaTransition(Base::ContextPtr context,
                                 std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl)
    : BaseTransitionSequence(std::move(context)), _augmentationsControl(std::move(augmentationsControl))
{
    // Stays null when the target is another kind of step; the play methods then show nothing.
    ToMediaStep = _context ? std::dynamic_pointer_cast<DataModels::MediaStep>(_context->ToStep) : nullptr;
}

Engine::Task<void> MediaTransition::PlaySequence()
{
    if (_augmentationsControl && ToMediaStep && ToMediaStep->StoryItem && !ToMediaStep->StoryItem->Augmentations.empty())
    {
        _augmentationsControl->Show(ToMediaStep->StoryItem->Augmentations);
    }
    return Engine::Tasks::CompletedTask();
}

ImageTransition::ImageTransition(Base::ContextPtr context, std::shared_ptr<Agents::ImagePlayer::IImagePlayerControl> imagePlayer,
                                 std::shared_ptr<Agents::Augmentations::IAugmentationsControl> augmentationsControl)
    : MediaTransition(std::move(context), std::move(augmentationsControl)), _imagePlayer(std::move(imagePlayer))
{
}

Engine::Task<void> ImageTransition::PlaySequence()
{
    // The base call comes first, so the overlays are requested before the image. Its task is
    // already complete, which is why it can be returned after the image is shown.
    auto overlays = MediaTransition::PlaySequence();
    // A story item of another type gives null here and leaves just the overlays.
    auto image = ToMediaStep ? std::dynamic_pointer_cast<Enrichment::ImageMediaData>(ToMediaStep->StoryItem) : nullptr;
    if (_imagePlayer && image)
    {
        Agents::ImagePlayer::ImagePlayerConfiguration configuration;
        configuration.ContentName = image->GetTrackingId().value_or("");
        configuration.ContentPath = image->Cover;
        configuration.ShowName = false;
        _imagePlayer->Show(configuration);
    }
    return overlays;
}

// ---------------------------------------------------------------------------------------------
// Video

namespace
{
std::vector<std::string>& Hosts()
{
    // Built on first use, so the list exists even if another source file's static initialisation
    // sets the hosts.
    static std::vector<std::string> hosts;
    return hosts;
}

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

/// The host of an "https://" address (lower case), or empty when it is not one: no other scheme,
/// no user information, no empty host.
std::string HttpsHost(const std::string& url)
{
    static const std::string scheme = "https://";
    if (url.size() <= scheme.size() || Lower(url.substr(0, scheme.size())) != scheme)
    {
        return {};
    }
    const std::string rest = url.substr(scheme.size());
    // The backslash ends the authority too, since browsers treat it like a slash in https
    // addresses. Without it, the text behind it would be taken as part of the host.
    const auto end = rest.find_first_of("/?#\\");
    const std::string authority = rest.substr(0, end);
    if (authority.empty() || authority.find('@') != std::string::npos)
    {
        return {};
    }
    std::string host = authority;
    // For "a.b:443" the port is "443" and the host becomes "a.b"; "a.b:" is refused for its empty
    // port. The port is dropped here and plays no part in the host comparison.
    const auto colon = host.rfind(':');
    if (colon != std::string::npos)
    {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
        {
            return {};
        }
        host = host.substr(0, colon);
    }
    // Only ASCII-style host names get through in the default locale: brackets of an IPv6 literal,
    // a second colon or a percent escape give an empty result.
    if (host.empty() ||
        !std::all_of(host.begin(), host.end(), [](unsigned char c) { return std::isalnum(c) || c == '.' || c == '-'; }))
    {
        return {};
    }
    return Lower(host);
}

// Expects host in lower case already, as HttpsHost returns it; only the allowed entry is lowered
// here.
bool HostMatches(const std::string& host, std::string allowed)
{
    allowed = Lower(allowed);
    // An empty entry would otherwise pass the suffix test for a longer host that ends in a dot.
    if (allowed.empty())
    {
        return false;
    }
    if (host == allowed)
    {
        return true;
    }
    // With "b.c" allowed, "a.b.c" matches because the character at index 5 - 3 - 1 = 1 is a dot.
    // "axb.c" has the same ending but an x at that place, so it does not.
    return host.size() > allowed.size() + 1 && host.compare(host.size() - allowed.size(), allowed.size(), allowed) == 0 &&
           host[host.size() - allowed.size() - 1] == '.';
}
}  // namespace

void VideoTransition::SetContentHosts(std::vector<std::string> hosts)
{
    Hosts() = std::move(hosts);
}

const std::vector<std::string>& VideoTransition::ContentHosts()
{
    return Hosts();
}

bool VideoTransition::IsAllowedVideoUrl(const std::string& url)
{
    const std::string host = HttpsHost(url);
    if (host.empty())
    {
        return false;
    }
    for (const auto& allowed : Hosts())
    {
        if (HostMatches(host, allowed))
        {
            return true;
        }
    }
    // The content root's host must match exactly, without sub-domains, and counts only if the root
    // is itself an https address. It is read on each call, so a changed root takes effect at once.
    const std::string rootHost = HttpsHost(CurrentContentRoot());
    return !rootHost.empty() && host == rootHost;
}

Agents::VideoPlayer::VideoPlayerConfiguration VideoTransition::MakeConfiguration(const Enrichment::VideoMediaData& item)
{
    Agents::VideoPlayer::VideoPlayerConfiguration configuration;
    configuration.AutoPlay = true;
    configuration.AnimateIn = false;
    configuration.Loop = item.ShouldLoop;
    // The empty path is the signal by which Execute recognises a refused address and leaves the
    // player closed.
    configuration.ContentPath = IsAllowedVideoUrl(item.Url) ? item.Url : std::string();
    configuration.ContentName = const_cast<Enrichment::VideoMediaData&>(item).GetTrackingId().value_or("");
    configuration.CoverUrl = item.Cover;
    // Options the item leaves unset default to off for the buttons and pausing, but to on for
    // AspectFill further down.
    configuration.ShowCloseButton = item.ShowCloseButton.value_or(false);
    configuration.VideoCanBePaused = item.VideoCanBePaused.value_or(false);
    configuration.ShowMuteButton = item.ShowMuteButton.value_or(false);
    configuration.ShowSubtitleButton = item.ShowSubtitleButton.value_or(false);
    configuration.InStep = true;
    configuration.MediaPathType = Agents::VideoPlayer::VideoMediaPathType::AbsolutePathOrURL;
    configuration.AspectFill = item.AspectFill.value_or(true);
    return configuration;
}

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

VideoTransition::~VideoTransition()
{
    // _scope is the first member and would be destroyed last. Disposing it in the body happens
    // while the player, context and cancellation source used by the running lambda still exist.
    _scope.Dispose();
}

Engine::Task<void> VideoTransition::Execute()
{
    return _scope.Run(
        [this](Engine::InScope) -> Engine::Task<void>
        {
            // Navigation and overlays are handled before the checks on the video, so they are
            // updated even when no video can be shown.
            auto navigation = _context ? _context->StepNavigation : nullptr;
            if (navigation)
            {
                navigation->SetSliderVisibility(false);
            }
            if (_augmentationsControl && _videoStoryItem && !_videoStoryItem->Augmentations.empty())
            {
                _augmentationsControl->Show(_videoStoryItem->Augmentations);
            }
            if (navigation && _context->ToStep)
            {
                // Index 0 is the first step of the timeline, with nothing before it to go back to.
                navigation->SetPreviousButtonEnabled(_context->ToStep->IndexInCurrentTimeline != 0);
            }
            if (!_videoStoryItem || !_videoPlayerControl)
            {
                co_return;
            }
            const auto configuration = MakeConfiguration(*_videoStoryItem);
            if (configuration.ContentPath.empty())
            {
                Engine::Debug::LogWarning("Video of step " + (_toMediaStep ? _toMediaStep->Name : std::string()) +
                                          " not shown: its address is not https on a content host");
                co_return;
            }
            _videoPlayerControl->Show(configuration, nullptr);
            // The polling predicate holds its own reference to the player instead of reaching it
            // through this object.
            auto player = _videoPlayerControl;
            bool ended = false;
            try
            {
                // Cancelling the token ends the wait with an exception that is caught below, so
                // Execute finishes normally and the sequence does not see a failure.
                auto playing = Engine::Tasks::WaitUntil([player]() { return player->IsPlaying(); }, _cts.Token());
                co_await playing;
            }
            catch (const Engine::OperationCanceledException&)
            {
                ended = true;
            }
            // Completed or killed: the wait is over, the video goes on in its step.
            static_cast<void>(ended);
        });
}

// Cancelling is lasting: _cts is not renewed, so the object is meant for a single Execute.
void VideoTransition::Complete()
{
    Engine::Debug::Log("Completing transition of type VideoTransition");
    _cts.Cancel();
}

void VideoTransition::Kill()
{
    Engine::Debug::Log("Killing transition of type VideoTransition");
    _cts.Cancel();
}

// Reached through LeaveStep when the sequence player leaves the step. Stop is called even if
// Execute returned before showing anything.
void VideoTransition::Cleanup()
{
    if (_videoPlayerControl)
    {
        _videoPlayerControl->Stop();
    }
}

}  // namespace ZORVPlatform::Directing::Transitions::Sequenced
