#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/device/Screen.h"
#include "platform/agents-framework/PAC/DesignSystem/SafeZoneSettings.h"
#include "platform/agents-framework/PAC/AgentServices.h"
#include "platform/agents-framework/PAC/Presentation.h"
#include "platform/agents-framework/PAC/TypeNames.h"
#include "platform/agents-framework/PAC/Refresh/HighRefreshRateManager.h"
#include "platform/agents-framework/PAC/Sorting/UISortingManager.h"

namespace ZORVPlatform::PAC
{

/// Thrown when no template of a set fits the requested view class.
class TemplateNotFoundException : public std::runtime_error
{
public:
    explicit TemplateNotFoundException(const std::string& what) : std::runtime_error(what) {}
};

/// The views made while one agent is built, so that a build that fails before its control was
/// handed over destroys them (nobody else would: they would stay in the scene and in the
/// managers). Builds nest, as a control may make its children while it is constructed: the views
/// of a nested build that handed its control over belong to the enclosing build from then on.
/// Agent tables open one around each row they try; the presentation factory records every view
/// it makes in the innermost open build, and `AgentFactory::Complete` marks it handed over.
class AgentBuildRecord
{
public:
    AgentBuildRecord();
    ~AgentBuildRecord();
    AgentBuildRecord(const AgentBuildRecord&) = delete;
    AgentBuildRecord& operator=(const AgentBuildRecord&) = delete;

    /// The build failed: its views are destroyed when it closes, unless its control was handed over.
    void Fail() { _failed = true; }
    /// The innermost open build handed its control over.
    static void MarkHandedOver();
    /// A view made for the innermost open build (nothing when no build is open).
    static void Record(Presentation& view);

private:
    std::vector<Engine::Ref<Presentation>> _views;
    bool _failed = false;
    bool _handedOver = false;
};

/// Finds a view template by type name and instantiates it into the draw order. Templates are
/// the engine templates registered under "Presentations/<Name>" (default set) and
/// "Presentations/NaturalScale/<Name>" (natural-scale set) whose root carries a `Presentation`;
/// both sets are loaded once, here, in the resource loader's (ordinal) order.
class PresentationFactory
{
public:
    static constexpr const char* DefaultPresentationDirectory = "Presentations";
    static constexpr const char* NaturalScalePresentationDirectory = "Presentations/NaturalScale";

    using OrientationManagerMaker = std::function<std::shared_ptr<DesignSystem::IOrientationManager>(
        const std::vector<Engine::ScreenOrientation>& phoneOrientations,
        const std::vector<Engine::ScreenOrientation>& tabletOrientations)>;

    /// A null `orientationManager` is replaced by the default maker's manager for landscape left
    /// and right on phones (tablets: the phone list), when a maker is installed.
    PresentationFactory(Engine::Transform* defaultParent, std::shared_ptr<UISortingManager> uiSortingManager,
                        std::shared_ptr<HighRefreshRateManager> highRefreshRateManager,
                        std::shared_ptr<Localization::ILocalizationService> localizationService,
                        std::shared_ptr<DesignSystem::IOrientationManager> orientationManager);

    /// With the default parent.
    template <class T>
    T* Create(SortOrderArgumentPtr sortOrderArgument, bool useNaturalScale)
    {
        return Create<T>(_defaultParent, std::move(sortOrderArgument), useNaturalScale);
    }

    /// The first template of the chosen set whose runtime class has T's registered full name,
    /// else the first that is a T; a copy of it under `parent` (the default parent when null),
    /// placed in the draw order and given the managers and the localization service.
    template <class T>
    T* Create(Engine::Transform* parent, SortOrderArgumentPtr sortOrderArgument, bool useNaturalScale)
    {
        static_assert(std::is_base_of_v<Presentation, T>, "T must be a view class");
        Presentation* found = Find(typeid(T), useNaturalScale,
                                   [](Presentation* p) { return dynamic_cast<T*>(p) != nullptr; });
        Engine::GameObject* copy = Engine::Instantiate(found->gameObject(), parent != nullptr ? parent : _defaultParent);
        T* view = copy->GetComponent<T>();
        Wire(*view, sortOrderArgument.get());
        return view;
    }

    const std::vector<Engine::Ref<Presentation>>& Templates(bool naturalScale) const
    {
        return naturalScale ? _naturalScalePresentations : _presentations;
    }
    std::shared_ptr<UISortingManager> GetUISortingManager() const { return _uiSortingManager; }
    std::shared_ptr<HighRefreshRateManager> GetHighRefreshRateManager() const { return _highRefreshRateManager; }
    std::shared_ptr<DesignSystem::IOrientationManager> GetOrientationManager() const { return _orientationManager; }

    /// Makes the default orientation manager: the design system's, installed by the composition root.
    static void SetDefaultOrientationManagerMaker(OrientationManagerMaker maker);
    static const OrientationManagerMaker& DefaultOrientationManagerMaker();

private:
    Presentation* Find(const std::type_info& type, bool naturalScale, const std::function<bool(Presentation*)>& isA) const;
    void Wire(Presentation& view, const SortOrderArgument* sortOrderArgument);
    static std::vector<Engine::Ref<Presentation>> LoadSet(const std::string& folder);

    std::shared_ptr<UISortingManager> _uiSortingManager;
    std::shared_ptr<HighRefreshRateManager> _highRefreshRateManager;
    std::shared_ptr<Localization::ILocalizationService> _localizationService;
    std::shared_ptr<DesignSystem::IOrientationManager> _orientationManager;
    Engine::Transform* _defaultParent = nullptr;
    std::vector<Engine::Ref<Presentation>> _presentations;
    std::vector<Engine::Ref<Presentation>> _naturalScalePresentations;
};

}  // namespace ZORVPlatform::PAC
