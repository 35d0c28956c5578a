/*
 * Builds the theme manager and the A/B test records for a loaded configuration and gets them back
 * out of its accessor. The Make methods wrap the concrete objects in holders behind the loading
 * side's interfaces; the Of methods cast those holders back to reach the contents. When the
 * accessor holds no such A/B holder, the records are read from its raw elements instead.
 */
#include "platform/agents-framework/Services/Configuration/PlatformConfigurationServices.h"

#include "engine/io/JsonSerializer.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform
{

// The holder may have been built around a null manager. Disposing does not reset the pointer, so
// FranchiseManagerOf still returns the same manager afterwards.
void ConfigurationFranchiseManager::Dispose()
{
    if (Manager)
        Manager->Dispose();
}

std::shared_ptr<IConfigurationFranchiseManager> PlatformConfigurationServices::MakeFranchiseManager(
    std::shared_ptr<FranchiseData> defaultTheme)
{
    return std::make_shared<ConfigurationFranchiseManager>(
        std::make_shared<Franchise::FranchiseManager>(std::move(defaultTheme)));
}

VEXO::AbTestFramework::AbTestFrameworkConfig PlatformConfigurationServices::ReadAbTests(
    const std::vector<Engine::Json>& abTests)
{
    std::vector<VEXO::AbTestFramework::AbTestConfig> tests;
    tests.reserve(abTests.size());
    // The index is kept for the warning: with three entries of which the second is null, two tests
    // are returned in their original order and entry 1 is logged.
    for (std::size_t i = 0; i < abTests.size(); ++i)
    {
        // An entry that does not read as a test (null, not an object, a member of the wrong type)
        // is left out with a warning: that test answers None like an unconfigured one, and the
        // rest of the configuration still loads.
        try
        {
            tests.push_back(Engine::JsonConvert::FromJson<VEXO::AbTestFramework::AbTestConfig>(abTests[i]));
        }
        catch (const std::exception& error)
        {
            VEXO::ModelSDK::VEXOLogger::LogWarning("VEXO.AbTestFramework",
                                                   "A/B test entry {0} of the configuration is left out: {1}",
                                                   static_cast<int>(i), std::string(error.what()));
        }
    }
    return VEXO::AbTestFramework::AbTestFrameworkConfig(std::move(tests));
}

std::shared_ptr<IConfigurationAbTests> PlatformConfigurationServices::MakeAbTests(const std::vector<Engine::Json>& abTests)
{
    return std::make_shared<ConfigurationAbTests>(ReadAbTests(abTests));
}

std::shared_ptr<Franchise::IFranchiseManager> PlatformConfigurationServices::FranchiseManagerOf(
    const ConfigurationAccessor& accessor)
{
    // The cast gives null both for an empty pointer and for another implementation of the
    // interface, so either case ends in a null manager.
    const auto* held = dynamic_cast<const ConfigurationFranchiseManager*>(accessor.FranchiseManager.get());
    return held ? held->Manager : nullptr;
}

VEXO::AbTestFramework::AbTestFrameworkConfig PlatformConfigurationServices::AbTestFrameworkConfigOf(
    const ConfigurationAccessor& accessor)
{
    if (const auto* held = dynamic_cast<const ConfigurationAbTests*>(accessor.AbTestFrameworkConfig.get()))
        return held->Config;
    // Nothing is cached on this path: each call reads the elements again and repeats the warnings
    // for entries that do not read.
    return ReadAbTests(accessor.AbTests);
}

}  // namespace ZORVPlatform
