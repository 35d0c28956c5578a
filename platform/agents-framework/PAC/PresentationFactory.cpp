/*
 * Loads two sets of view templates, picks one for a requested class, and connects each copy to the
 * draw order, the refresh rate and the localization service. Alongside this runs a static list of
 * open build records: every view wired here is noted in the innermost one. When a record closes,
 * it either destroys its views or passes them to the record around it.
 */
#include "platform/agents-framework/PAC/PresentationFactory.h"

#include <algorithm>
#include <iterator>

#include "engine/core/TypeRegistry.h"
#include "engine/scene/Resources.h"

namespace ZORVPlatform::PAC
{

namespace
{
// Innermost build last. The pointers are not owned: each record adds itself when constructed and
// takes itself out when destroyed.
std::vector<AgentBuildRecord*>& OpenBuilds()
{
    static std::vector<AgentBuildRecord*> builds;
    return builds;
}

PresentationFactory::OrientationManagerMaker& DefaultMaker()
{
    static PresentationFactory::OrientationManagerMaker maker;
    return maker;
}
}  // namespace

AgentBuildRecord::AgentBuildRecord()
{
    OpenBuilds().push_back(this);
}

AgentBuildRecord::~AgentBuildRecord()
{
    auto& builds = OpenBuilds();
    const auto self = std::find(builds.rbegin(), builds.rend(), this);
    if (self != builds.rend())
    {
        // `erase` needs a forward iterator, and `base()` points one element past the reverse one,
        // hence the `next`. With three records and this one last, the result is index 2. Removing
        // it first also makes `back()` below the enclosing build.
        builds.erase(std::next(self).base());
    }
    // A record that failed after its control was handed over does not destroy its views, since
    // they belong to that control.
    if (_failed && !_handedOver)
    {
        for (const auto& view : _views)
        {
            if (Presentation* alive = view.Get())
            {
                try
                {
                    alive->Destroy();
                }
                catch (...)
                {
                    // Closing while the build's failure unwinds: a second failure has nowhere to go.
                }
            }
        }
        return;
    }
    // If an inner build closes normally with two views, they join the outer record, and a failure
    // there destroys them as well. The outermost record just forgets its views.
    if (!builds.empty())
    {
        auto& enclosing = builds.back()->_views;
        enclosing.insert(enclosing.end(), _views.begin(), _views.end());
    }
}

void AgentBuildRecord::MarkHandedOver()
{
    if (!OpenBuilds().empty())
    {
        OpenBuilds().back()->_handedOver = true;
    }
}

void AgentBuildRecord::Record(Presentation& view)
{
    if (!OpenBuilds().empty())
    {
        OpenBuilds().back()->_views.emplace_back(&view);
    }
}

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
    // The member is tested because the parameter has been moved from. With no maker installed it
    // stays null, so `GetOrientationManager` can return null.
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

// The exact class is tried before any subclass. If a set holds a derived template ahead of the
// base one, a request for the base skips the derived template in the first pass; a cast alone
// would have returned it. A class that is not registered goes straight to the cast.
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
    // Throws instead of returning null, because `Create` dereferences the result at once.
    throw TemplateNotFoundException("Sequence contains no matching element");
}

void PresentationFactory::Wire(Presentation& view, const SortOrderArgument* sortOrderArgument)
{
    // Recorded first, so that if a later step throws, a failed build still knows this view and can
    // destroy it.
    AgentBuildRecord::Record(view);
    if (_uiSortingManager != nullptr)
    {
        _uiSortingManager->Process(&view, sortOrderArgument);
    }
    view.SetSortingManager(_uiSortingManager);
    view.SetHighRefreshRateManager(_highRefreshRateManager);
    // Comes last because it makes the view refresh its texts, which then happens with both
    // managers already set.
    view.SetLocalizationService(_localizationService);
}

}  // namespace ZORVPlatform::PAC
