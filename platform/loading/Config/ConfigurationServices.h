#pragma once

// The parts of a loaded configuration whose types live with the experiences, above product
// loading: the theme manager the accessor starts with its default theme, and the A/B tests as the
// A/B test framework's records. Product loading holds them through these interfaces; the agents
// framework implements them and the composition root installs the maker. Without a maker the
// accessor has neither (its raw A/B test elements stay readable).

#include <memory>
#include <vector>

#include "engine/io/Json.h"
#include "platform/loading/DataModels/FranchiseData.h"

namespace ZORVPlatform
{

/// The theme manager of a configuration, as product loading sees it.
class IConfigurationFranchiseManager
{
public:
    virtual ~IConfigurationFranchiseManager() = default;
    virtual void Dispose() = 0;
};

/// The A/B tests of a configuration, as the A/B test framework's records.
class IConfigurationAbTests
{
public:
    virtual ~IConfigurationAbTests() = default;
    virtual std::size_t Count() const = 0;
};

class IConfigurationServiceMaker
{
public:
    virtual ~IConfigurationServiceMaker() = default;
    /// A theme manager holding `defaultTheme` as its default and current theme.
    virtual std::shared_ptr<IConfigurationFranchiseManager> MakeFranchiseManager(
        std::shared_ptr<FranchiseData> defaultTheme) = 0;
    /// One record per element of the configuration's "abTests", in order. Throws for an element
    /// that is no A/B test record.
    virtual std::shared_ptr<IConfigurationAbTests> MakeAbTests(const std::vector<Engine::Json>& abTests) = 0;
};

/// The maker every configuration load uses from now on; null for none (the default).
void SetConfigurationServiceMaker(std::shared_ptr<IConfigurationServiceMaker> maker);
const std::shared_ptr<IConfigurationServiceMaker>& ConfigurationServiceMaker();

}  // namespace ZORVPlatform
