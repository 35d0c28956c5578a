#pragma once

// The experiences' side of a loaded configuration: the theme manager and the A/B test records
// product loading keeps in its `ConfigurationAccessor` (the composition root installs the maker).

#include <memory>
#include <vector>

#include "platform/agents-framework/Services/AbTests/AbTestFramework.h"
#include "platform/agents-framework/Services/Franchise/PlatformFranchiseManager.h"
#include "platform/loading/Config/ConfigurationLoading.h"
#include "platform/loading/Config/ConfigurationServices.h"

namespace ZORVPlatform
{

class ConfigurationFranchiseManager final : public IConfigurationFranchiseManager
{
public:
    explicit ConfigurationFranchiseManager(std::shared_ptr<Franchise::IFranchiseManager> manager)
        : Manager(std::move(manager))
    {
    }
    void Dispose() override;

    std::shared_ptr<Franchise::IFranchiseManager> Manager;
};

class ConfigurationAbTests final : public IConfigurationAbTests
{
public:
    explicit ConfigurationAbTests(VEXO::AbTestFramework::AbTestFrameworkConfig config) : Config(std::move(config)) {}
    std::size_t Count() const override { return Config.AbTests ? Config.AbTests->size() : 0; }

    VEXO::AbTestFramework::AbTestFrameworkConfig Config;
};

class PlatformConfigurationServices final : public IConfigurationServiceMaker
{
public:
    std::shared_ptr<IConfigurationFranchiseManager> MakeFranchiseManager(std::shared_ptr<FranchiseData> defaultTheme) override;
    std::shared_ptr<IConfigurationAbTests> MakeAbTests(const std::vector<Engine::Json>& abTests) override;

    /// The A/B test records of the configuration's elements, in order.
    static VEXO::AbTestFramework::AbTestFrameworkConfig ReadAbTests(const std::vector<Engine::Json>& abTests);
    /// The theme manager of an accessor; none when it was loaded without the maker.
    static std::shared_ptr<Franchise::IFranchiseManager> FranchiseManagerOf(const ConfigurationAccessor& accessor);
    /// The accessor's A/B test records; read from its elements when it was loaded without the maker.
    static VEXO::AbTestFramework::AbTestFrameworkConfig AbTestFrameworkConfigOf(const ConfigurationAccessor& accessor);
};

}  // namespace ZORVPlatform
