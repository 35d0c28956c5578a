#pragma once

#include <string>

#include "engine/core/Cancellation.h"
#include "engine/core/Task.h"
#include "platform/loading/Config/ZORVPlatformLogCategories.h"

namespace ZORVPlatform::Utils
{

/// Whether the device can reach the internet now, and URLs made safe as file names.
class NetworkUtils
{
public:
    static constexpr const char* ProbePath = "/configs/zorv/zorvcomponent/";
    static constexpr const char* LogCategory = ZORVPlatformLogCategories::Loaders;

    /// The probe address: the remote configuration service's address
    /// (`Storage::BaseEndpoints::LiveConfigurationHost`) with the probe path, rebased onto the
    /// content root like every other service address, so the probe asks the host the content
    /// comes from.
    static std::string DefaultProbeAddress();

    /// A HEAD (or GET) request to `webSiteEndPoint`: true when any server answered (an HTTP error
    /// included), false when none was reached, the request timed out after `timeout` seconds of
    /// scaled frame time, or the caller cancelled. Never fails for a network reason.
    static Engine::Task<bool> HasInternetConnection(int timeout = 5,
                                                    Engine::CancellationToken cancelToken = {},
                                                    std::string webSiteEndPoint = DefaultProbeAddress(),
                                                    bool useGet = false);
    /// The same on the calling thread, blocking it for up to `timeout` seconds. Refused on the main
    /// thread (it would stall the frame loop): there it logs an error and returns false at once;
    /// main-thread code awaits `HasInternetConnection`.
    static bool HasInternetConnectionSync(int timeout = 3,
                                          std::string webSiteEndPoint = DefaultProbeAddress(),
                                          bool useGet = false);
    /// Drops everything up to the first "://", replaces '/' and NUL by '_', cuts to at most 255
    /// bytes without splitting a character.
    /// "", "." and ".." become "_" so the result is always a plain file name.
    static std::string CleanUrl(const std::string& url);
};

}  // namespace ZORVPlatform::Utils
