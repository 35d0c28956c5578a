/*
 * Cuts the launch and the host settings into the option records the loaders take, and compares
 * such records. BiLoadManagerOptions is filled from both; the configuration and global-data
 * options are then copied from it or filled straight from launch and settings, and
 * SkuLoaderOptions is filled from it or from single values. The SameRequest methods compare what
 * decides the request and leave SaveToDisk out. LoadArgs::ToString writes a launch as text.
 */
#include "platform/loading/Config/LoadArgs.h"

#include <sstream>
#include <stdexcept>

namespace ZORVPlatform
{

std::optional<std::string> LanguageOfLocale(const std::optional<std::string>& locale)
{
    if (!locale)
    {
        return std::nullopt;
    }
    // An empty string is not none: it throws too, and so do the constructors that derive a
    // language from it. Exactly two characters are returned whole.
    if (locale->size() < 2)
    {
        throw std::invalid_argument("The locale '" + *locale + "' has no language");
    }
    return locale->substr(0, 2);
}

bool EqualsIgnoreCase(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    // None equals only none; none and an empty string differ.
    if (!a || !b)
    {
        return !a && !b;
    }
    if (a->size() != b->size())
    {
        return false;
    }
    for (size_t i = 0; i < a->size(); ++i)
    {
        // Folds 'A' to 'Z' by arithmetic, so the process locale has no influence: 'E' is 69 - 65 +
        // 97 = 101, 'e'. Other bytes, such as those of UTF-8 letters, must match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower((*a)[i]) != lower((*b)[i]))
        {
            return false;
        }
    }
    return true;
}

namespace
{

// A load method by its name, like the environments beside it; a value outside the enumeration by
// its number.
std::string MethodText(LoadMethod method)
{
    // The name can be null, and a std::string must not be built from a null pointer.
    const char* name = VEXO::ModelSDK::LoadMethodName(method);
    return name != nullptr ? std::string(name) : std::to_string(static_cast<int>(method));
}

// An environment by its name; a value outside its enumeration by its number, since the name
// lookup calls every such value NONE and the launch asks for no NONE then.
template <class Backend>
std::string EnvironmentText(Backend environment, int last)
{
    // Names are used from 0 to last, so last has to be the highest enumerator: with last 3, a
    // value 7 is written as "7". An enumerator added above it would show as a number until the
    // callers pass the new one.
    const int value = static_cast<int>(environment);
    return value >= 0 && value <= last ? std::string(VEXO::ModelSDK::ToString(environment))
                                       : std::to_string(value);
}

}  // namespace

std::string LoadArgs::ToString() const
{
    std::ostringstream out;
    // Every line ends in a newline, the last one included; values are written as they are, without
    // escaping.
    auto line = [&out](const char* name, const std::string& value) { out << name << " : " << value << "\n"; };
    auto flag = [](bool b) { return std::string(b ? "True" : "False"); };
    line("SkuId", SkuId);
    line("SubmodelVXID", SubmodelVXID);
    line("Revision", Revision);
    line("FranchiseOverride", FranchiseOverride);
    line("VexoUserGuid", VexoUserGuid);
    line("Continue", flag(Continue));
    line("IgnoreProgress", flag(IgnoreProgress));
    line("NoGlimr", flag(NoGlimr));
    line("ConfigLoadMethod", MethodText(ConfigLoadMethod));
    line("ModelLoadMethod", MethodText(ModelLoadMethod));
    line("ResourcesLoadMethod", MethodText(ResourcesLoadMethod));
    line("ServiceEnvironment", EnvironmentText(ServiceEnvironment, static_cast<int>(ServiceBackend::DEV)));
    line("WebEnvironment", EnvironmentText(WebEnvironment, static_cast<int>(WebBackend::LIVE)));
    // A launch without a locale and one with an empty locale look the same in this text.
    line("Locale", Locale.value_or(""));
    line("ScreenshotController", ScreenshotController ? "set" : "");
    line("ZorvVesskService", ZorvVesskService ? "set" : "");
    return out.str();
}

// SaveToDisk is not set here because a launch has no such field; constructors that read the
// settings set it themselves. The fields are listed one by one, so a new launch field in the base
// needs a line here.
void LoaderOptionsBase::CopyLaunch(const LoadArgs& args)
{
    ServiceEnvironment = args.ServiceEnvironment;
    ConfigLoadMethod = args.ConfigLoadMethod;
    ModelLoadMethod = args.ModelLoadMethod;
    ResourcesLoadMethod = args.ResourcesLoadMethod;
    WebEnvironment = args.WebEnvironment;
}

BiLoadManagerOptions::BiLoadManagerOptions(const LoadArgs& args, const ZorvAppSettings& settings)
{
    CopyLaunch(args);
    Locale = args.Locale;
    // Throws for a locale under two characters, so no options object comes into being then.
    Language = LanguageOfLocale(args.Locale);
    UseBrickRevisioning = settings.UseBrickRevisioning;
    ConfigsFromResources = settings.ConfigsFromResources;
    EnableConflictingElements = settings.EnableConflictingElements;
    DisableBags = settings.DisableBags;
    EnableNPS = settings.EnableNPS;
    BixInfoEnabled = settings.BixInfoEnabled;
    StylingUrl = settings.StylingUrl;
    AnimationsLoadingOverride = settings.AnimationsLoadingOverride;
    SaveToDisk = settings.CachePreferences.SaveToCache;
}

// A null source is allowed and leaves the defaults: NONE for environments and load methods, no
// locale, false for the flags.
ConfigurationLoaderOptions::ConfigurationLoaderOptions(const BiLoadManagerOptions* options)
{
    if (options == nullptr)
    {
        return;
    }
    // Assigns the base part as a whole, SaveToDisk included, so a field added to the base is
    // carried along without a change here.
    static_cast<LoaderOptionsBase&>(*this) = static_cast<const LoaderOptionsBase&>(*options);
    Locale = options->Locale;
    UseBrickRevisioning = options->UseBrickRevisioning;
    ConfigsFromResources = options->ConfigsFromResources;
}

ConfigurationLoaderOptions::ConfigurationLoaderOptions(const LoadArgs* args, const ZorvAppSettings* settings)
{
    // One null is enough to leave everything at its default, even what the other argument could
    // have filled.
    if (args == nullptr || settings == nullptr)
    {
        return;
    }
    CopyLaunch(*args);
    // No language is derived here, so a one-character locale that makes the global-data options
    // throw is accepted.
    Locale = args->Locale;
    UseBrickRevisioning = settings->UseBrickRevisioning;
    ConfigsFromResources = settings->ConfigsFromResources;
    SaveToDisk = settings->CachePreferences.SaveToCache;
}

// SaveToDisk and LoadEnrichmentFromResources are left out: options that differ only there count as
// the same request. "en-US" and "en-us" match. A new field that changes what is loaded has to be
// added by hand.
bool ConfigurationLoaderOptions::SameRequest(const ConfigurationLoaderOptions& other) const
{
    return ServiceEnvironment == other.ServiceEnvironment && ConfigLoadMethod == other.ConfigLoadMethod &&
           ModelLoadMethod == other.ModelLoadMethod && ResourcesLoadMethod == other.ResourcesLoadMethod &&
           WebEnvironment == other.WebEnvironment && EqualsIgnoreCase(Locale, other.Locale) &&
           UseBrickRevisioning == other.UseBrickRevisioning &&
           ConfigsFromResources == other.ConfigsFromResources;
}

GlobalDataAccessorCacheOptions::GlobalDataAccessorCacheOptions(const BiLoadManagerOptions* options)
{
    if (options == nullptr)
    {
        return;
    }
    static_cast<LoaderOptionsBase&>(*this) = static_cast<const LoaderOptionsBase&>(*options);
    Locale = options->Locale;
    // Copied, not derived again, so a language changed in the source options is kept.
    Language = options->Language;
    EnableConflictingElements = options->EnableConflictingElements;
    EnableNPS = options->EnableNPS;
}

GlobalDataAccessorCacheOptions::GlobalDataAccessorCacheOptions(const LoadArgs* args, const ZorvAppSettings* settings)
{
    if (args == nullptr || settings == nullptr)
    {
        return;
    }
    CopyLaunch(*args);
    Locale = args->Locale;
    // Derived from the launch's locale, and throws if that is too short.
    Language = LanguageOfLocale(args->Locale);
    EnableConflictingElements = settings->EnableConflictingElements;
    EnableNPS = settings->EnableNPS;
    SaveToDisk = settings->CachePreferences.SaveToCache;
}

// Language is compared besides the locale because both are public fields and can be set apart from
// each other.
bool GlobalDataAccessorCacheOptions::SameRequest(const GlobalDataAccessorCacheOptions& other) const
{
    return ServiceEnvironment == other.ServiceEnvironment && ConfigLoadMethod == other.ConfigLoadMethod &&
           ModelLoadMethod == other.ModelLoadMethod && ResourcesLoadMethod == other.ResourcesLoadMethod &&
           WebEnvironment == other.WebEnvironment && EqualsIgnoreCase(Locale, other.Locale) &&
           EqualsIgnoreCase(Language, other.Language) && EnableConflictingElements == other.EnableConflictingElements &&
           EnableNPS == other.EnableNPS;
}

// SubModelsFilter stays empty on this way in, and neither environments, load methods nor the
// language are carried over.
SkuLoaderOptions::SkuLoaderOptions(const BiLoadManagerOptions& options, std::string skuId, std::string submodelVXID,
                                   std::string revision)
    : SkuId(std::move(skuId)),
      SubmodelVXID(std::move(submodelVXID)),
      Revision(std::move(revision)),
      Locale(options.Locale),
      EnableConflictingElements(options.EnableConflictingElements),
      DisableBags(options.DisableBags),
      StylingUrl(options.StylingUrl),
      AnimationsLoadingOverride(options.AnimationsLoadingOverride)
{
}

// StylingUrl stays none and AnimationsLoadingOverride stays NONE here; the constructor above
// always gives StylingUrl a value, possibly an empty string.
SkuLoaderOptions::SkuLoaderOptions(std::string skuId, std::string submodelVXID, std::string revision,
                                   std::optional<std::string> locale, bool enableConflictingElements,
                                   std::optional<bool> disableBags,
                                   std::vector<std::pair<std::string, std::string>> subModelsFilter)
    : SkuId(std::move(skuId)),
      SubmodelVXID(std::move(submodelVXID)),
      Revision(std::move(revision)),
      SubModelsFilter(std::move(subModelsFilter)),
      Locale(std::move(locale)),
      EnableConflictingElements(enableConflictingElements),
      DisableBags(disableBags)
{
}

}  // namespace ZORVPlatform
