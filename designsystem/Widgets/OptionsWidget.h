#pragma once
// What the design system's widgets share: options kept as a shared object (none given means the
// defaults), the canvas group, the resource asset and the root rectangle they build under, and
// a rebuild when they start and once more in the first frame (or after a size change they did
// not make themselves).

#include <memory>

#include "designsystem/Resources/MossKitResources.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Canvas.h"

namespace Mosskit::Widgets
{

template <class TOptions>
class OptionsWidget : public Engine::Component
{
public:
    /// Stores the options (none means the defaults) and rebuilds the look.
    void SetOptions(std::shared_ptr<TOptions> options)
    {
        EnsureReferences();
        _options = options ? std::move(options) : std::make_shared<TOptions>();
        Refresh();
    }
    void SetOptions(const TOptions& options) { SetOptions(std::make_shared<TOptions>(options)); }
    const std::shared_ptr<TOptions>& GetOptions() const { return _options; }
    /// The shared resource asset, fetched on first use.
    const std::shared_ptr<MossKitResources>& GetResources()
    {
        if (_resources == nullptr)
            _resources = MossKitResources::Instance();
        return _resources;
    }

protected:
    OptionsWidget() = default;
    /// A copy has its own copy of the options; it finds its parts again by name.
    OptionsWidget(const OptionsWidget& other) : Component(other), _options(std::make_shared<TOptions>(*other._options))
    {
    }

    /// Rebuilds the look from the options.
    virtual void Refresh() = 0;

    void EnsureReferences()
    {
        if (_canvasGroup == nullptr)
            _canvasGroup = gameObject()->template GetOrAddComponent<Engine::CanvasGroup>();
        GetResources();
        if (_root == nullptr)
            _root = rectTransform();
    }
    void Start() override { SetOptions(_options); }
    void Update() override
    {
        if (!_dirty || _rectTransformDimesionsMutex)
            return;
        _dirty = false;
        SetOptions(_options);
    }
    void OnRectTransformDimensionsChange() override
    {
        if (!_rectTransformDimesionsMutex)
            _dirty = true;
    }

    std::shared_ptr<TOptions> _options = std::make_shared<TOptions>();
    Engine::CanvasGroup* _canvasGroup = nullptr;
    std::shared_ptr<MossKitResources> _resources;
    Engine::RectTransform* _root = nullptr;
    /// Set while the widget sizes its own root.
    bool _rectTransformDimesionsMutex = false;
    bool _dirty = true;
};

}  // namespace Mosskit::Widgets
