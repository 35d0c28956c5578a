/*
 * Matches a create request to the builder that makes its agent. Create walks one static table in
 * row order, stops at the first row that accepts the request and throws when none does. Builders
 * receive the factory itself, so they can draw on the services its constructor stored. Setup has
 * an order: the default A/B framework maker must be installed before a factory is made without a
 * framework, and a row must be added before its request arrives.
 */
#include "platform/agents-framework/PAC/AgentFactory.h"

namespace ZORVPlatform::PAC
{

namespace
{
// Built on first use, so installing the maker does not depend on the order in which static objects
// elsewhere are initialised.
AgentFactory::AbTestFrameworkMaker& DefaultAbTestFrameworkMaker()
{
    static AgentFactory::AbTestFrameworkMaker maker;
    return maker;
}

std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> DefaultAbTestFramework()
{
    const AgentFactory::AbTestFrameworkMaker& maker = DefaultAbTestFrameworkMaker();
    if (!maker)
    {
        throw std::logic_error("An agent factory was made without an A/B framework before the default one was "
                               "installed: call ZORVPlatform::RegisterAgentsFramework() at start-up");
    }
    return maker();
}
}  // namespace

void AgentTable::Insert(Row row)
{
    auto same = std::find_if(_rows.begin(), _rows.end(), [&](const Row& r) { return r.type == row.type; });
    if (same != _rows.end())
    {
        *same = std::move(row);
        return;
    }
    // The new row goes behind rows of equal number, so those keep their order of insertion: with
    // 1, 3, 3 a new 3 lands last and a new 2 lands after the 1.
    auto at = std::upper_bound(_rows.begin(), _rows.end(), row.number,
                               [](int number, const Row& r) { return number < r.number; });
    _rows.insert(at, std::move(row));
}

bool AgentTable::TryCreate(AgentFactory& factory, CreateControlEventArgument<>& request) const
{
    // Order decides between related request classes: when row 2 takes a base request and row 5 one
    // derived from it, the derived request is built by row 2.
    for (const Row& row : _rows)
    {
        AgentBuildRecord build;
        bool built = false;
        try
        {
            built = row.tryBuild(factory, request);
        }
        catch (...)
        {
            // Fail has to run before the exception leaves this scope, while the record of the
            // attempt still exists.
            build.Fail();
            throw;
        }
        if (built)
        {
            return true;
        }
    }
    return false;
}

std::vector<int> AgentTable::RowNumbers() const
{
    std::vector<int> numbers;
    for (const Row& r : _rows)
    {
        numbers.push_back(r.number);
    }
    return numbers;
}

AgentFactory::AgentFactory(std::shared_ptr<PresentationFactory> presentationFactory,
                           std::shared_ptr<Audio::IAudioManager> audioManager,
                           std::shared_ptr<DataStorage::IPlatformAppSettingsController> platformAppSettingsController,
                           std::shared_ptr<DataStorage::DebugSettingsController> debugSettingsController,
                           std::shared_ptr<Vessk::IZorvVesskService> vesskService,
                           std::shared_ptr<Localization::ILocalizationService> localizationService,
                           std::shared_ptr<DependencyContainer> dependencyContainer,
                           std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> abTestFramework)
    : _presentationFactory(std::move(presentationFactory)),
      _audioManager(std::move(audioManager)),
      _platformAppSettingsController(std::move(platformAppSettingsController)),
      _debugSettingsController(std::move(debugSettingsController)),
      _vesskService(std::move(vesskService)),
      _localizationService(std::move(localizationService)),
      _abTestFramework(abTestFramework != nullptr ? std::move(abTestFramework) : DefaultAbTestFramework()),
      _dependencyContainer(dependencyContainer != nullptr ? std::move(dependencyContainer)
                                                          : std::make_shared<DependencyContainer>())
{
}

void AgentFactory::SetDefaultAbTestFrameworkMaker(AbTestFrameworkMaker maker)
{
    DefaultAbTestFrameworkMaker() = std::move(maker);
}

AgentTable& AgentFactory::PlatformAgents()
{
    static AgentTable table;
    return table;
}

void AgentFactory::ThrowUnexpected(const CreateControlEventArgument<>& request)
{
    throw std::out_of_range("Received unexpected create control event of type: " + FullTypeNameOf(request));
}

void AgentFactory::Create(CreateControlEventArgument<>& createControlEventArgument)
{
    // A false result means no builder ran, since a row returns false only when its type test
    // fails.
    if (!PlatformAgents().TryCreate(*this, createControlEventArgument))
    {
        ThrowUnexpected(createControlEventArgument);
    }
}

}  // namespace ZORVPlatform::PAC
