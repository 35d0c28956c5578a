/*
 * Keeps one process-wide maker in a function-local static, null until the setter runs; the getter
 * returns a reference, so it shows later replacements.
 */
#include "platform/loading/Config/ConfigurationServices.h"

namespace ZORVPlatform
{

namespace
{
std::shared_ptr<IConfigurationServiceMaker>& TheMaker()
{
    static std::shared_ptr<IConfigurationServiceMaker> maker;
    return maker;
}
}  // namespace

void SetConfigurationServiceMaker(std::shared_ptr<IConfigurationServiceMaker> maker)
{
    TheMaker() = std::move(maker);
}

const std::shared_ptr<IConfigurationServiceMaker>& ConfigurationServiceMaker()
{
    return TheMaker();
}

}  // namespace ZORVPlatform
