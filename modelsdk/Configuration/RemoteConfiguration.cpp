/*
 * Turns the text of a configuration document into records and puts the service and endpoint URLs
 * they name on a BaseEndpoints table. ApplyServicesAndEndpoints passes each URL through
 * AcceptedUrl before it registers anything, so a refused entry costs only itself and the loop goes
 * on. The custom values stay as text in the record and are converted on each call, falling back to
 * false or 0 instead of failing. No state is kept between calls.
 */
#include "modelsdk/Configuration/RemoteConfiguration.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "engine/io/JsonSerializer.h"
#include "engine/web/Uri.h"
#include "modelsdk/Providers/Storage.h"

namespace VEXO::ModelSDK
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::Providers;

bool AcceptedUrl(const std::string& url, bool allowFileUrls)
{
    auto uri = Engine::Uri::TryCreate(url);
    if (!uri)
        return false;
    return uri->Scheme() == "https" || (allowFileUrls && uri->IsFile());
}
}  // namespace

bool CustomValues::EnableNps() const
{
    std::string lower = enablenps;
    // The lambda takes unsigned char because std::tolower is undefined for a negative value other
    // than EOF, which a plain char can hold for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower == "true";
}

std::int32_t CustomValues::NpsCompletionCondition() const
{
    std::int32_t value = 0;
    const char* begin = npscompletioncondition.data();
    const char* end = begin + npscompletioncondition.size();
    // std::from_chars takes a minus but no plus, so one plus is stepped over by hand. Without the
    // check after it, "+-4" would be read as -4.
    if (begin != end && *begin == '+')
    {
        ++begin;
        if (begin != end && *begin == '-')
            return 0;  // a second sign
    }
    auto [ptr, ec] = std::from_chars(begin, end, value);
    // The whole text must be used up: "2.5" stops at the dot and gives 0, and 99999999999 sets ec
    // because it does not fit 32 bits.
    if (ec != std::errc() || ptr != end || begin == end)
        return 0;
    return value;
}

std::string ConfigurationContainer::ToString() const
{
    return Engine::JsonConvert::SerializeObject(*this);
}

ConfigurationContainer ConfigurationContainer::Parse(std::string_view json)
{
    return Engine::JsonConvert::DeserializeObject<ConfigurationContainer>(json);
}

int ApplyServicesAndEndpoints(const Configuration& configuration, Storage::BaseEndpoints& endpoints,
                              bool allowFileUrls)
{
    int skipped = 0;
    if (configuration.zorvservices)
    {
        for (const auto& service : *configuration.zorvservices)
        {
            // The environment is checked before the URL, so an entry with both wrong is logged and
            // counted once.
            auto backend = ParseServiceBackend(service.environment);
            if (!backend)
            {
                VEXOLogger::LogError(kCategory, "Unknown service environment '{0}'", service.environment);
                ++skipped;
                continue;
            }
            if (!AcceptedUrl(service.url, allowFileUrls))
            {
                VEXOLogger::LogError(kCategory, "Service URL for '{0}' rejected: only https is accepted",
                                     service.environment);
                ++skipped;
                continue;
            }
            endpoints.AddService(*backend, service.url);
        }
    }
    if (configuration.assets)
    {
        for (const auto& asset : *configuration.assets)
        {
            if (!AcceptedUrl(asset.url, allowFileUrls))
            {
                VEXOLogger::LogError(kCategory, "Endpoint URL for '{0}' rejected: only https is accepted",
                                     asset.name);
                ++skipped;
                continue;
            }
            endpoints.AddEndpoint(asset.name, asset.url);
        }
    }
    return skipped;
}

std::vector<Engine::Json> AbTestElements(const Configuration& configuration)
{
    std::vector<Engine::Json> tests;
    // Any JSON value may stand here, so one that is not an array yields no tests.
    if (configuration.abTests && configuration.abTests->is_array())
    {
        for (const auto& element : *configuration.abTests)
            tests.push_back(element);
    }
    return tests;
}

}  // namespace VEXO::ModelSDK
