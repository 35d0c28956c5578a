#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/agents-framework/PAC/AgentServices.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/PAC/CreateControlEventArgument.h"
#include "platform/agents-framework/PAC/DependencyContainer.h"
#include "platform/agents-framework/PAC/PresentationFactory.h"
#include "platform/agents-framework/PAC/TypeNames.h"

namespace ZORVPlatform::PAC
{

class AgentFactory;

/// Answers create requests.
class IAgentFactory
{
public:
    virtual ~IAgentFactory() = default;
    virtual void Create(CreateControlEventArgument<>& createControlEventArgument) = 0;
};

/// An ordered table of the agents a factory builds: one row per request class. A request is
/// tested against the rows in order; a row matches its own request class and every class derived
/// from it, and the first match builds. Rows are sorted by their number (the row number of the
/// factory's table), so the areas that own the agents can add them in any order:
///
///     table.Add<CreateControlEventArgument<ITopPanelControl, CreateTopPanelOptions>>(2, &BuildTopPanel);
///
/// A row builder makes the view (`factory.GetPresentationFactory().Create<View>(request.PresentationRoot,
/// request.SortOrderArgument, naturalScale)`), the abstraction and the control (`MakeControl<T>`,
/// with `request.Parent` as parent), then hands the control over with `AgentFactory::Complete`.
class AgentTable
{
public:
    template <class TRequest>
    using Builder = std::function<void(AgentFactory& factory, TRequest& request)>;

    /// Adds a row (a row for the same request class is replaced and keeps its place).
    template <class TRequest>
    AgentTable& Add(int rowNumber, Builder<TRequest> build)
    {
        static_assert(std::is_base_of_v<CreateControlEventArgument<>, TRequest>, "rows take create requests");
        if constexpr (requires { TRequest::RegisterType(); })
        {
            TRequest::RegisterType();
        }
        Row row;
        row.number = rowNumber;
        row.type = std::type_index(typeid(TRequest));
        row.tryBuild = [build = std::move(build)](AgentFactory& factory, CreateControlEventArgument<>& request)
        {
            auto* typed = dynamic_cast<TRequest*>(&request);
            if (typed == nullptr)
            {
                return false;
            }
            build(factory, *typed);
            return true;
        };
        Insert(std::move(row));
        return *this;
    }

    /// Builds the agent of the first matching row; false when no row matches.
    bool TryCreate(AgentFactory& factory, CreateControlEventArgument<>& request) const;
    template <class TRequest>
    bool Contains() const
    {
        return std::any_of(_rows.begin(), _rows.end(),
                           [](const Row& r) { return r.type == std::type_index(typeid(TRequest)); });
    }
    std::size_t Count() const { return _rows.size(); }
    std::vector<int> RowNumbers() const;
    void Clear() { _rows.clear(); }

private:
    struct Row
    {
        int number = 0;
        std::type_index type = typeid(void);
        std::function<bool(AgentFactory&, CreateControlEventArgument<>&)> tryBuild;
    };
    void Insert(Row row);

    std::vector<Row> _rows;
};

/// The platform's agent factory: builds the agents of `PlatformAgents()`. An experience extends
/// it by deriving: its `Create` tries its own table first and hands every other request to
/// `AgentFactory::Create`.
class AgentFactory : public IAgentFactory
{
public:
    /// A null `abTestFramework` is replaced by the default one (see `SetDefaultAbTestFrameworkMaker`), a
    /// null container by an empty one.
    AgentFactory(std::shared_ptr<PresentationFactory> presentationFactory,
                 std::shared_ptr<Audio::IAudioManager> audioManager,
                 std::shared_ptr<DataStorage::IPlatformAppSettingsController> platformAppSettingsController,
                 std::shared_ptr<DataStorage::DebugSettingsController> debugSettingsController,
                 std::shared_ptr<Vessk::IZorvVesskService> vesskService,
                 std::shared_ptr<Localization::ILocalizationService> localizationService,
                 std::shared_ptr<DependencyContainer> dependencyContainer,
                 std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> abTestFramework);
    ~AgentFactory() override = default;

    /// Builds the agent the request names and hands it to the request's `OnComplete`; throws
    /// `std::out_of_range` "Received unexpected create control event of type: <full type name>"
    /// for a request no row knows (nothing is made then).
    void Create(CreateControlEventArgument<>& createControlEventArgument) override;

    /// The platform's table of agents; the areas that own agents add their rows to it from their
    /// Register function.
    static AgentTable& PlatformAgents();

    /// Makes the A/B framework of a factory given none. The area that owns the A/B types installs
    /// it from its Register function (`ZORVPlatform::RegisterAgentsFramework`: a framework that
    /// answers None to every test); a factory made before that throws `std::logic_error`.
    using AbTestFrameworkMaker = std::function<std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework>()>;
    static void SetDefaultAbTestFrameworkMaker(AbTestFrameworkMaker maker);

    /// Hands a new control to the request's completion callback (a request without one cannot own
    /// it: the control is disposed and freed).
    template <class TControl, class TImpl>
    static void Complete(CreateControlEventArgument<TControl>& request, std::unique_ptr<TImpl> control)
    {
        std::unique_ptr<TControl> typed = std::move(control);
        AgentBuildRecord::MarkHandedOver();
        if (request.OnComplete)
        {
            request.OnComplete(std::move(typed));
            return;
        }
        detail::DisposeUnclaimedControl(std::move(typed));
    }

    [[noreturn]] static void ThrowUnexpected(const CreateControlEventArgument<>& request);

    PresentationFactory& GetPresentationFactory() const { return *_presentationFactory; }
    const std::shared_ptr<Audio::IAudioManager>& GetAudioManager() const { return _audioManager; }
    const std::shared_ptr<DataStorage::IPlatformAppSettingsController>& GetPlatformAppSettingsController() const
    {
        return _platformAppSettingsController;
    }
    const std::shared_ptr<DataStorage::DebugSettingsController>& GetDebugSettingsController() const
    {
        return _debugSettingsController;
    }
    const std::shared_ptr<Vessk::IZorvVesskService>& GetVesskService() const { return _vesskService; }
    const std::shared_ptr<Localization::ILocalizationService>& GetLocalizationService() const
    {
        return _localizationService;
    }
    DependencyContainer& GetDependencyContainer() const { return *_dependencyContainer; }
    const std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework>& GetAbTestFramework() const
    {
        return _abTestFramework;
    }

protected:
    std::shared_ptr<PresentationFactory> _presentationFactory;
    std::shared_ptr<Audio::IAudioManager> _audioManager;
    std::shared_ptr<DataStorage::IPlatformAppSettingsController> _platformAppSettingsController;
    std::shared_ptr<DataStorage::DebugSettingsController> _debugSettingsController;
    std::shared_ptr<Vessk::IZorvVesskService> _vesskService;
    std::shared_ptr<Localization::ILocalizationService> _localizationService;
    std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> _abTestFramework;
    std::shared_ptr<DependencyContainer> _dependencyContainer;
};

}  // namespace ZORVPlatform::PAC
