/*
 * Turns a JSON settings text into authorization headers kept per environment, and gives them out
 * on request. FromSettingsJson parses the text and puts one Entry per known environment into
 * _entries through Set; the lookups afterwards only read that map. GetAuthHeader reduces both the
 * asked address and the configured one with OriginOf and compares the results, so paths play no
 * part in the match.
 */
#include "platform/loading/Config/SettingsVesskService.h"

#include "engine/io/Json.h"
#include "engine/web/Uri.h"

namespace ZORVPlatform::Vessk
{

namespace
{

std::optional<std::string> OriginOf(const std::string& url)
{
    auto uri = Engine::Uri::TryCreate(url);
    if (!uri || uri->Host().empty())
    {
        return std::nullopt;
    }
    return uri->Scheme() + "://" + uri->Host() + ":" + std::to_string(uri->Port());
}

}  // namespace

SettingsVesskService SettingsVesskService::FromSettingsJson(const std::string& json)
{
    const Engine::Json document = Engine::ParseJson(json);
    if (!document.is_object())
    {
        throw Engine::JsonException("The access-token settings are not an object.");
    }
    SettingsVesskService service;
    for (auto it = document.begin(); it != document.end(); ++it)
    {
        const auto environment = VEXO::ModelSDK::ParseServiceBackend(it.key());
        // An unknown name or a value that is not an object is skipped, so one odd member does not
        // cost the others their headers.
        if (!environment || !it.value().is_object())
        {
            continue;
        }
        Entry entry;
        if (const Engine::Json* origin = Engine::FindMember(it.value(), "origin"); origin && origin->is_string())
        {
            entry.origin = origin->get<std::string>();
        }
        if (const Engine::Json* headers = Engine::FindMember(it.value(), "headers"); headers && headers->is_object())
        {
            for (auto h = headers->begin(); h != headers->end(); ++h)
            {
                if (h.value().is_string())
                {
                    entry.headers.Set(h.key(), h.value().get<std::string>());
                }
            }
        }
        service.Set(*environment, std::move(entry));
    }
    return service;
}

void SettingsVesskService::Set(VEXO::ModelSDK::ServiceBackend environment, Entry entry)
{
    // Replaces the whole entry: a second Set for an environment drops the earlier origin and
    // headers instead of merging them.
    _entries[environment] = std::move(entry);
}

bool SettingsVesskService::HasKeychain(VEXO::ModelSDK::ServiceBackend environment) const
{
    return _entries.contains(environment);
}

std::optional<VEXO::ModelSDK::OrderedStringMap> SettingsVesskService::GetAuthHeader(
    const std::string& host, const std::optional<VEXO::ModelSDK::OrderedStringMap>&,
    VEXO::ModelSDK::ServiceBackend environment)
{
    const auto asked = OriginOf(host);
    if (!asked)
    {
        return std::nullopt;
    }
    const auto onAskedOrigin = [&asked](const Entry& entry)
    {
        const auto configured = OriginOf(entry.origin);
        return configured && *configured == *asked;
    };
    // A named environment whose origin differs from the asked one ends with none; the search over
    // the other entries is for NONE alone.
    if (const auto it = _entries.find(environment); it != _entries.end() && onAskedOrigin(it->second))
    {
        return it->second.headers;
    }
    // The content providers ask with NONE for every request: the address then tells the
    // environment, and only an entry configured for that origin answers.
    if (environment == VEXO::ModelSDK::ServiceBackend::NONE)
    {
        // Goes in the order of the enum values, so when two environments share an origin the lower
        // value answers.
        for (const auto& [configuredEnvironment, entry] : _entries)
        {
            if (onAskedOrigin(entry))
            {
                return entry.headers;
            }
        }
    }
    return std::nullopt;
}

std::optional<std::map<std::string, std::string>> SettingsVesskService::GetLoadedKeychainForEnvironment(
    VEXO::ModelSDK::ServiceBackend environment)
{
    const auto it = _entries.find(environment);
    // None means the environment has no entry, while an entry without headers gives an empty map.
    if (it == _entries.end())
    {
        return std::nullopt;
    }
    std::map<std::string, std::string> keychain;
    for (const auto& [name, value] : it->second.headers)
    {
        keychain[name] = value;
    }
    return keychain;
}

}  // namespace ZORVPlatform::Vessk
