#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/TaskScope.h"
#include "engine/core/TypeRegistry.h"
#include "engine/scene/Object.h"
#include "platform/agents-framework/PAC/Debug/DebugRequests.h"
#include "platform/agents-framework/PAC/ControlFactory.h"
#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents-framework/PAC/IControl.h"
#include "platform/agents-framework/PAC/IPresentation.h"
#include "platform/agents-framework/PAC/IUIPresentationSortOrder.h"
#include "platform/agents-framework/PAC/TypeNames.h"
#include "platform/agents-framework/PAC/Sorting/IUISortingManager.h"

namespace ZORVPlatform::PAC
{

/// Walks `potentialSubtype` and its registered base classes (interfaces are not registered as
/// bases): a class that is an instance of a generic class is compared by its generic definition,
/// any other class by itself. False when `potentialSubtype` is null or the walk ends.
bool IsSubTypeOfGenericTypeDefinition(const Engine::TypeInfo* potentialSubtype, const TypeReference& genericType);

namespace detail
{
/// The filter of a control-addressed debug request for a control and its parent.
bool PassesControlFilter(const DebugHelper::DebugRequests::DebugRequestControl& request, const IControl& control,
                         const IMediator* parent);
/// The built-in answers shared by every control (status, active instance, view, send event).
DebugResponsePtr BuiltInDebugAnswer(DebugHelper::DebugRequests::DebugRequestControl& request, IControl& control,
                                    IPresentation* presentation);
}  // namespace detail

/// Base of every control: holds the agent's view (a scene component owned by its scene object),
/// owns its abstraction and, through its control factory, its children.
///
/// Construction has two phases. The constructor stores the three parts; `CompleteConstruction()`
/// then runs `OnConstruct()`, where a base class does what must call hooks that derived controls
/// override (C++ dispatches no virtual call to a derived class from a base constructor). Derived
/// classes put constructor work that must follow those hooks into their own `OnConstruct()` after
/// the base one. Agent factories make controls with `MakeControl<T>(...)`, which runs both phases.
///
/// Every control owns a task scope (`Scope()`), disposed first in `Dispose`: a coroutine of the
/// control takes `Engine::InScope` as its first parameter (`Load(Scope())`) or is started with
/// `Scope().Start(...)`, and then never resumes into a disposed control.
template <class TPresentation, class TAbstraction>
class Control : public virtual IControl
{
    static_assert(std::is_base_of_v<IPresentation, TPresentation>, "TPresentation must be a presentation interface");
    static_assert(std::is_base_of_v<IUIPresentationSortOrder, TPresentation>, "TPresentation must be sortable");
    static_assert(std::is_base_of_v<IAbstraction, TAbstraction>, "TAbstraction must be an abstraction interface");

public:
    using PresentationType = TPresentation;
    using AbstractionType = TAbstraction;
    using ControlBase = Control<TPresentation, TAbstraction>;

    Control(TPresentation* presentation, std::unique_ptr<TAbstraction> abstraction, IMediator* parent)
        : _presentation(presentation), _abstraction(std::move(abstraction)), _parent(parent)
    {
        RegisterType();
        if (auto* object = dynamic_cast<Engine::Object*>(presentation))
        {
            _presentationLife = Engine::Ref<Engine::Object>(object);
            _tracksPresentationLife = true;
        }
        _controlFactory = std::make_unique<ControlFactory>(this, parent);
    }
    ~Control() override = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    /// The second construction phase; runs `OnConstruct()` once.
    void CompleteConstruction()
    {
        if (_constructed)
        {
            return;
        }
        _constructed = true;
        OnConstruct();
    }

    /// Base: passes the event to the parent; without one the event ends here. While the parent
    /// handles it, this control counts as busy: disposing it then is carried out when the
    /// handling returns.
    void Notify(const EventArgumentPtr& argument) override
    {
        if (_parent == nullptr)
        {
            return;
        }
        ++_busy;
        try
        {
            _parent->Notify(argument);
        }
        catch (...)
        {
            LeaveBusy();
            throw;
        }
        LeaveBusy();
    }

    /// Disposes the task scope, runs `OnDispose`, disposes the children in creation order, forgets
    /// the factory and the parent, destroys the view and disposes the abstraction. Asked for again
    /// while that runs (from inside the disposal), it does nothing.
    void Dispose() final
    {
        if (_busy > 0)
        {
            _disposeRequested = true;
            return;
        }
        DisposeNow();
    }

    IUIPresentationSortOrder* GetUIPresentationSortOrder() final { return Presentation(); }

    std::shared_ptr<IUISortingManager> GetSortingManager() final
    {
        TPresentation* view = Presentation();
        return view != nullptr ? view->GetSortingManager() : nullptr;
    }

    void SetSafeZoneSettings(std::shared_ptr<DesignSystem::SafeZoneSettings> safeZoneSettings) final
    {
        if (TPresentation* view = Presentation())
        {
            view->SetSafeZoneSettings(std::move(safeZoneSettings));
        }
    }

    bool IsShowing() override
    {
        TPresentation* view = Presentation();
        return view != nullptr && view->IsShowing();
    }
    bool IsHidden() override
    {
        TPresentation* view = Presentation();
        return view != nullptr && view->IsHidden();
    }

    /// Depth first: the own hook, the built-in answers when addressed, the view, then each child.
    DebugResponsePtr HandleDebugRequest(DebugRequest& request) final
    {
        using namespace DebugHelper::DebugRequests;
        if (DebugResponsePtr own = OnHandleDebugRequest(request))
        {
            return own;
        }
        if (auto* addressed = dynamic_cast<DebugRequestControl*>(&request);
            addressed != nullptr && detail::PassesControlFilter(*addressed, *this, _parent))
        {
            DebugResponsePtr answer;
            if (auto* setState = dynamic_cast<DebugRequestControlSetState*>(addressed))
            {
                answer = HandleDebugRequestControlSetState(*setState);
            }
            else
            {
                answer = detail::BuiltInDebugAnswer(*addressed, *this, Presentation());
            }
            if (answer != nullptr)
            {
                return answer;
            }
        }
        if (TPresentation* view = Presentation())
        {
            if (DebugResponsePtr answer = view->HandleDebugRequest(request))
            {
                return answer;
            }
        }
        for (IControl* child : GetChildren())
        {
            if (DebugResponsePtr answer = child->HandleDebugRequest(request))
            {
                return answer;
            }
        }
        return nullptr;
    }

    static bool IsSubTypeOfGenericTypeDefinition(const Engine::TypeInfo* potentialSubtype,
                                                 const TypeReference& genericType)
    {
        return PAC::IsSubTypeOfGenericTypeDefinition(potentialSubtype, genericType);
    }

    bool IsDisposed() const { return _disposed; }

    static const Engine::TypeInfo& RegisterType()
    {
        static const Engine::TypeInfo& info =
            RegisterGenericType<Control<TPresentation, TAbstraction>, void, TPresentation, TAbstraction>(
                "ZORVPlatform.PAC.Control`2");
        return info;
    }

protected:
    /// Second-phase hook (see the class comment); empty in the base.
    virtual void OnConstruct() {}
    /// Runs first in `Dispose`; empty in the base.
    virtual void OnDispose() {}
    /// The control's own answers to debug requests; null in the base.
    virtual DebugResponsePtr OnHandleDebugRequest(DebugRequest& /*request*/) { return nullptr; }
    /// Shows or hides a control that can be shown and hidden on command; null otherwise.
    virtual DebugResponsePtr HandleDebugRequestControlSetState(
        DebugHelper::DebugRequests::DebugRequestControlSetState& request)
    {
        auto* showHide = dynamic_cast<IShowHideControl*>(this);
        if (showHide == nullptr)
        {
            return nullptr;
        }
        if (request.Enable)
        {
            request.Immediate ? showHide->ShowImmediate(nullptr) : showHide->Show(nullptr);
        }
        else
        {
            request.Immediate ? showHide->HideImmediate(nullptr) : showHide->Hide(nullptr);
        }
        return std::make_shared<DebugRequestResponse<>>();
    }

    /// The view, or null once the engine destroyed it.
    TPresentation* Presentation() const
    {
        if (_tracksPresentationLife && !_presentationLife)
        {
            return nullptr;
        }
        return _presentation;
    }
    TAbstraction* Abstraction() const { return _abstraction.get(); }
    IMediator* Parent() const { return _parent; }
    /// The scope of the control's tasks; disposed when the control is.
    Engine::TaskScope& Scope() { return _scope; }
    ControlFactory* GetControlFactory() const { return _controlFactory.get(); }
    std::vector<IControl*> GetChildren() const
    {
        return _controlFactory != nullptr ? _controlFactory->GetChildren() : std::vector<IControl*>{};
    }

    template <class TControl>
    void CreateChild(std::function<void(TControl&)> onComplete, SortOrderArgumentPtr sortOrderArgument)
    {
        CreateChild<TControl>(std::move(onComplete), std::move(sortOrderArgument), OwnRectTransform());
    }
    template <class TControl>
    void CreateChild(std::function<void(TControl&)> onComplete, SortOrderArgumentPtr sortOrderArgument,
                     Engine::RectTransform* presentationRoot)
    {
        if (_controlFactory != nullptr)
        {
            _controlFactory->Create<TControl>(std::move(onComplete), std::move(sortOrderArgument), presentationRoot);
        }
    }
    template <class TControl, class TOptions>
    void CreateChild(std::function<void(TControl&)> onComplete, TOptions options,
                     SortOrderArgumentPtr sortOrderArgument)
    {
        CreateChild<TControl, TOptions>(std::move(onComplete), std::move(options), std::move(sortOrderArgument),
                                        OwnRectTransform());
    }
    template <class TControl, class TOptions>
    void CreateChild(std::function<void(TControl&)> onComplete, TOptions options,
                     SortOrderArgumentPtr sortOrderArgument, Engine::RectTransform* presentationRoot)
    {
        if (_controlFactory != nullptr)
        {
            _controlFactory->Create<TControl, TOptions>(std::move(onComplete), std::move(options),
                                                        std::move(sortOrderArgument), presentationRoot);
        }
    }

    /// Takes a child out of the list without disposing it; true when it was there.
    bool RemoveChild(IControl* control)
    {
        return _controlFactory != nullptr && _controlFactory->RemoveChild(control);
    }

private:
    Engine::RectTransform* OwnRectTransform() const
    {
        TPresentation* view = Presentation();
        return view != nullptr ? view->GetRectTransform() : nullptr;
    }

    void LeaveBusy()
    {
        if (--_busy == 0 && _disposeRequested)
        {
            DisposeNow();
        }
    }

    void DisposeNow()
    {
        _disposeRequested = false;
        if (_disposing)
        {
            // Asked again from inside its own disposal (a child's OnDispose closing its parent): the
            // disposal under way carries on; a second one would free the factory it is walking.
            return;
        }
        _disposing = true;
        _disposed = true;
        // A step that fails stops none of the later ones (a control left half disposed would keep
        // its children and its view for good): every step runs, then the first failure is passed on.
        std::exception_ptr failure;
        const auto step = [&failure](auto&& run)
        {
            try
            {
                run();
            }
            catch (...)
            {
                if (failure == nullptr)
                {
                    failure = std::current_exception();
                }
            }
        };
        step([this] { _scope.Dispose(); });
        step([this] { OnDispose(); });
        if (_controlFactory != nullptr)
        {
            step([this] { _controlFactory->Dispose(); });
            _controlFactory.reset();
        }
        _parent = nullptr;
        if (TPresentation* view = Presentation())
        {
            step([view] { view->Destroy(); });
        }
        if (_abstraction != nullptr)
        {
            step([this] { _abstraction->Dispose(); });
        }
        _disposing = false;
        if (failure != nullptr)
        {
            std::rethrow_exception(failure);
        }
    }

    TPresentation* _presentation = nullptr;
    Engine::Ref<Engine::Object> _presentationLife;
    bool _tracksPresentationLife = false;
    std::unique_ptr<TAbstraction> _abstraction;
    IMediator* _parent = nullptr;
    std::unique_ptr<ControlFactory> _controlFactory;
    int _busy = 0;
    bool _disposeRequested = false;
    bool _disposed = false;
    bool _disposing = false;
    bool _constructed = false;
    Engine::TaskScope _scope;
};

/// Makes a control and runs its second construction phase.
template <class T, class... Args>
std::unique_ptr<T> MakeControl(Args&&... args)
{
    auto control = std::make_unique<T>(std::forward<Args>(args)...);
    control->CompleteConstruction();
    return control;
}

}  // namespace ZORVPlatform::PAC
