#pragma once
// The experience managers the launcher starts. Until the single-device and co-build experiences
// plug in here, a single-device launch runs the smallest whole experience: it shows the loading
// screen, loads the launch's product through the product loading manager with progress, reports
// "OnSkuLoaded" and the experience start, and stays on the loading screen until an exit request. A co-build
// launch is refused as unavailable.
//
// The factory follows the launch rules: the launch's load arguments and settings, the manager's
// events wired to the host listener and the bridge, then (from `Begin`, once the launcher holds the
// manager) the device check for the product (always on the production environments) without
// waiting; a supported product starts the manager, an
// unsupported one is reported as "OnExitZorv" with `isZorvSupported` false, and a check that fails
// is reported as a launch error.

#include <memory>
#include <optional>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/Task.h"
#include "engine/core/TaskScope.h"
#include "platform/agents-framework/Experience/Root/BaseZorvExperience.h"
#include "platform/agents-framework/Utils/Progress.h"
#include "platform/agents-framework/Experience/Manager/BaseZorvManager.h"
#include "platform/agents-framework/Services/Franchise/PlatformFranchiseManager.h"
#include "host/ZorvExperience.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace Tavro
{

/// Loads the launch's product and keeps it until the exit.
class ProductLoadExperience final : public ZORVPlatform::Experience::BaseZorvExperience
{
public:
    /// Make it with `MakeExperience`: its second phase creates the popup manager and the loading
    /// screen (as far as their agents exist).
    ProductLoadExperience(ZORVPlatform::LoadArgs args, std::shared_ptr<ZORVPlatform::BiLoadManager> biLoadManager,
                          std::shared_ptr<ZORVPlatform::DataStorage::IPlatformAppSettingsController> settingsController,
                          std::shared_ptr<ZORVPlatform::Experience::ExperienceAppSettings> appSettings,
                          std::shared_ptr<ZORVPlatform::Vessk::IZorvVesskService> zorvVesskService,
                          std::shared_ptr<VEXO::AbTestFramework::IAbTestFramework> abTestFramework);

    /// The product number, once the product has been loaded.
    Engine::Event<const std::string&> SkuLoaded;

    /// An agent's exit request and the loading screen's back button leave the experience.
    void Notify(const ZORVPlatform::PAC::EventArgumentPtr& argument) override;

    /// The step view first (it reverts the explosions and arrows of the model it shows), then the
    /// rest, which releases the product's model with the load manager.
    void Dispose() override;

    /// A start still loading when the exit begins ends without another report to the host.
    Engine::Task<void> OnExperienceExitBegin() override;

protected:
    Engine::Task<void> DoStartExperience() override;

private:
    Engine::Task<void> LoadProduct(Engine::InScope);
    /// Hides the loading screen and tells the host.
    void HideLoadingScreen();
    /// The first building instruction's path in the step view.
    /// Opens the step view on the first path; false when the product has none.
    bool OpenFirstPath();

    std::unique_ptr<Engine::Progress<float>> _progress;
    // What the loading screen's bar follows: the product load's progress and the root build's
    // preparation (not reported yet: nothing in this build prepares it).
    std::shared_ptr<ZORVPlatform::Utils::SubscribableProgress<float>> _screenProgress;
    std::shared_ptr<ZORVPlatform::Utils::SubscribableProgress<float>> _rootBuildProgress;
    ZORVPlatform::DataModels::BuildingInstructionInfoMap _buildingInstructions;
    /// The loaded configuration's theme holder; none when it was loaded without one.
    std::shared_ptr<ZORVPlatform::Franchise::IFranchiseManager> _franchiseManager;
    ZORVPlatform::PAC::IControl* _stepView = nullptr;
    /// Set once the start has shown the first path: a cancel no longer has a loading to end.
    bool _started = false;
    /// Set when the exit begins.
    bool _leaving = false;
};

class ProductLoadManager final : public ZORVPlatform::Experience::BaseZorvManager
{
public:
    using BaseZorvManager::BaseZorvManager;

    Engine::Event<const std::string&> SkuLoaded;

protected:
    Engine::Task<std::shared_ptr<ZORVPlatform::Experience::IBaseZorvExperience>> GenerateExperienceAsync() override;
    /// The host hears which product was left and the survey address of the configuration.
    Engine::Task<ZORVPlatform::Experience::ExitExperienceArguments> GenerateExitExperienceArguments() override;
};

class HostExperienceManagerFactory final : public IExperienceManagerFactory
{
public:
    /// `logLevel`: the level the launched experiences log at; none keeps the settings' default
    /// (`Error`, which drops the warnings a failed load is reported with).
    explicit HostExperienceManagerFactory(
        std::optional<VEXO::ModelSDK::VEXOLogger::LogCategory> logLevel = std::nullopt);

    std::shared_ptr<IExperienceManager> StartVanilla(const LaunchArgs::LaunchArgsVanilla& args,
                                                     const LaunchServices& services,
                                                     IVanillaExperienceEventListener& listener) override;
    /// The co-build experience is not part of this build: throws (the launcher reports it).
    std::shared_ptr<IExperienceManager> StartKonvo(const LaunchArgs::LaunchArgsKonvo& args,
                                                   LaunchArgs::ServiceBackend backend, const LaunchServices& services,
                                                   IKonvoExperienceEventListener& listener) override;

    /// The load arguments and settings of a single-device launch.
    static ZORVPlatform::LoadArgs VanillaLoadArgs(const LaunchArgs::LaunchArgsVanilla& args);
    /// Seeds the stored progress of the launch's product for `userId` from `zorvProgress` (an empty
    /// text clears it); throws `LaunchArgsException` for a text that is not a JSON object.
    static void SeedProgress(const LaunchArgs::LaunchArgsVanilla& args, const std::string& userId);
    static std::shared_ptr<ZORVPlatform::Experience::ExperienceAppSettings> VanillaSettings(
        const LaunchArgs::LaunchArgsVanilla& args, const LaunchServices& services);

private:
    std::optional<VEXO::ModelSDK::VEXOLogger::LogCategory> _logLevel;
};

}  // namespace Tavro
