/*
 * Decides which auth headers a request may carry and turns names from content into file paths, URL
 * segments and resource paths. A refused input yields none rather than a repaired value, so
 * callers must handle an empty result.
 */
#include "modelsdk/Providers/ProviderSupport.h"

#include "engine/io/Path.h"
#include "engine/web/Uri.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Providers/Storage.h"

namespace VEXO::ModelSDK::Providers
{
namespace
{
constexpr const char* kCategory = ModelSDKLogCategories::Providers;

// Paths are not compared, but https against http differs even on one host. A URL that doesn't
// parse matches nothing.
bool SameOrigin(const std::string& a, const std::string& b)
{
    auto ua = Engine::Uri::TryCreate(a);
    auto ub = Engine::Uri::TryCreate(b);
    if (!ua || !ub)
        return false;
    return ua->Scheme() == ub->Scheme() && ua->Host() == ub->Host() && ua->Port() == ub->Port();
}

void LogUnsafe(std::string_view what)
{
    VEXOLogger::LogError(kCategory, "Unsafe path from content rejected: '{0}'", std::string(what));
}
}  // namespace

std::optional<OrderedStringMap> AuthHeadersFor(
    const std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService>& service, const std::string& tokenUrl,
    const std::string& requestUrl)
{
    if (!service)
        return std::nullopt;
    auto headers = service->GetAuthHeader(tokenUrl, std::nullopt, ServiceBackend::NONE);
    if (!headers)
        return std::nullopt;
    // Checked after the lookup, so the warning appears only when there were headers to withhold.
    if (!SameOrigin(tokenUrl, requestUrl))
    {
        VEXOLogger::LogWarning(kCategory, "Auth headers withheld from a request to another host");
        return std::nullopt;
    }
    return headers;
}

std::optional<std::string> ContentPath(const std::filesystem::path& base, std::initializer_list<std::string_view> names)
{
    return ContentPathWithRelative(base, names, {});
}

std::optional<std::string> ContentPathWithRelative(const std::filesystem::path& base,
                                                   std::initializer_list<std::string_view> names,
                                                   std::string_view relative)
{
    std::filesystem::path path = base;
    for (auto name : names)
    {
        // Appending an absolute path with /= would replace the base, so each name is checked
        // before it is joined.
        if (!Engine::Path::IsSafeFileName(name))
        {
            LogUnsafe(name);
            return std::nullopt;
        }
        path /= std::string(name);
    }
    if (!relative.empty())
    {
        // Unlike a name, this part may span several folders; it is joined to the path built so
        // far, not to the base.
        auto joined = Engine::Path::TrySafeJoinRelative(path, relative);
        if (!joined)
        {
            LogUnsafe(relative);
            return std::nullopt;
        }
        path = *joined;
    }
    // The finished path is tested once more against the original base, whichever parts were added.
    if (!Engine::Path::IsInside(base, path))
    {
        LogUnsafe(path.string());
        return std::nullopt;
    }
    return path.string();
}

// Escaping would leave "." and ".." unchanged, and URLs treat them as path steps, so they are
// refused. A slash is escaped: "a/b" becomes "a%2Fb".
std::optional<std::string> UrlSegment(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
    {
        LogUnsafe(name);
        return std::nullopt;
    }
    return Engine::Uri::EscapeDataString(name);
}

// Names "a" and "b" give "a/b"; an empty list gives an empty string, not none.
std::optional<std::string> ResourcePath(std::initializer_list<std::string_view> names)
{
    std::string path;
    for (auto name : names)
    {
        if (!Engine::Path::IsSafeFileName(name))
        {
            LogUnsafe(name);
            return std::nullopt;
        }
        if (!path.empty())
            path += "/";
        path += name;
    }
    return path;
}

}  // namespace VEXO::ModelSDK::Providers
