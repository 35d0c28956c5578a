#include "platform/agents-framework/PAC/PresentationFactory.h"

#include "engine/core/TypeRegistry.h"
#include "engine/scene/Resources.h"

namespace ZORVPlatform::PAC
{

namespace
{
PresentationFactory::OrientationManagerMaker& DefaultMaker()
{
    static PresentationFactory::OrientationManagerMaker maker;
    return maker;
}
}  // namespace

void PresentationFactory::SetDefaultOrientationManagerMaker(OrientationManagerMaker maker)
{
    DefaultMaker() = std::move(maker);
}

const PresentationFactory::OrientationManagerMaker& PresentationFactory::DefaultOrientationManagerMaker()
{
    return DefaultMaker();
}

PresentationFactory::PresentationFactory(Engine::Transform* defaultParent,
                                         std::shared_ptr<UISortingManager> uiSortingManager,
                                         std::shared_ptr<HighRefreshRateManager> highRefreshRateManager,
                                         std::shared_ptr<Localization::ILocalizationService> localizationService,
                                         std::shared_ptr<DesignSystem::IOrientationManager> orientationManager)
    : _uiSortingManager(std::move(uiSortingManager)),
      _highRefreshRateManager(std::move(highRefreshRateManager)),
      _localizationService(std::move(localizationService)),
      _orientationManager(std::move(orientationManager)),
      _defaultParent(defaultParent)
{
    if (_orientationManager == nullptr && DefaultMaker())
    {
        const std::vector<Engine::ScreenOrientation> phone{Engine::ScreenOrientation::LandscapeLeft,
                                                           Engine::ScreenOrientation::LandscapeRight};
        _orientationManager = DefaultMaker()(phone, phone);
    }
    _presentations = LoadSet(DefaultPresentationDirectory);
    _naturalScalePresentations = LoadSet(NaturalScalePresentationDirectory);
}

std::vector<Engine::Ref<Presentation>> PresentationFactory::LoadSet(const std::string& folder)
{
    std::vector<Engine::Ref<Presentation>> set;
    for (Presentation* p : Engine::Resources::LoadAll<Presentation>(folder))
    {
        set.emplace_back(p);
    }
    return set;
}

Presentation* PresentationFactory::Find(const std::type_info& type, bool naturalScale,
                                        const std::function<bool(Presentation*)>& isA) const
{
    const auto& set = naturalScale ? _naturalScalePresentations : _presentations;
    if (const Engine::TypeInfo* wanted = Engine::TypeRegistry::Find(type))
    {
        for (const auto& t : set)
        {
            Presentation* p = t.Get();
            if (p == nullptr)
            {
                continue;
            }
            const Engine::TypeInfo* actual = Engine::TypeRegistry::OfObject(*p);
            if (actual != nullptr && actual->fullName == wanted->fullName)
            {
                return p;
            }
        }
    }
    for (const auto& t : set)
    {
        if (Presentation* p = t.Get(); p != nullptr && isA(p))
        {
            return p;
        }
    }
    throw TemplateNotFoundException("Sequence contains no matching element");
}

void PresentationFactory::Wire(Presentation& view, const SortOrderArgument* sortOrderArgument)
{
    if (_uiSortingManager != nullptr)
    {
        _uiSortingManager->Process(&view, sortOrderArgument);
    }
    view.SetSortingManager(_uiSortingManager);
    view.SetHighRefreshRateManager(_highRefreshRateManager);
    view.SetLocalizationService(_localizationService);
}

}  // namespace ZORVPlatform::PAC
