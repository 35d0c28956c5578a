#pragma once
// What a screen hands the top bar: element-data records (plain buttons, design-system buttons and
// the two toggle kinds), the placement options of a custom element, and the contract of a custom
// element.

#include <functional>
#include <memory>
#include <string>

#include "designsystem/Button/ButtonOptions.h"
#include "platform/loading/DataModels/FranchiseData.h"

namespace Engine
{
class RectTransform;
}

namespace ZORVPlatform::Agents::TopPanel
{

/// One control of the bar. `Id` is made on its first read from `ButtonName` and a new GUID
/// ("{ButtonName}-{GUID}") when none was set, and stays the same afterwards.
class TopPanelElementData
{
public:
    virtual ~TopPanelElementData() = default;

    std::string ButtonName;
    bool AlignLeft = false;
    bool Visible = true;
    std::shared_ptr<ZORVPlatform::FranchiseData> Customization;
    bool SortLast = true;
    std::string Text;

    const std::string& Id() const;
    void SetId(std::string id) { _id = std::move(id); }

private:
    mutable std::string _id;
};

class TopPanelButtonData : public TopPanelElementData
{
public:
    std::function<void()> OnClick;
};

class TopPanelConfigurableButtonData : public TopPanelElementData
{
public:
    std::function<void()> OnClick;
    std::shared_ptr<Mosskit::Button::ButtonOptions> Options;
};

class TopPanelMosskitButtonToggle : public TopPanelElementData
{
public:
    std::function<void(bool)> OnToggle;
    bool IsOn = false;
};

class TopPanelToggleData : public TopPanelElementData
{
public:
    std::function<void(bool)> OnToggle;
    bool IsOn = false;
};

/// Where a custom element goes: its group, and its index counted from the group's left end
/// (`InsertFromLeft`) or from its right end.
struct TopPanelElementOptions
{
    bool AlignLeft = false;
    bool InsertFromLeft = false;
    int ChildIndex = 0;
    bool WorldPositionStays = false;
};

/// A screen's own element placed into one of the bar's groups.
class ITopPanelElement
{
public:
    virtual ~ITopPanelElement() = default;
    /// The bar keeps its handler here while the element is placed.
    std::function<void(ITopPanelElement&)> Destroyed;
    virtual Engine::RectTransform* RectTransform() = 0;
    /// The bar itself is being disposed.
    virtual void OnTopPanelDispose() = 0;
    /// The element goes away: tells whoever listens to `Destroyed`.
    virtual void Dispose()
    {
        if (Destroyed)
        {
            auto destroyed = Destroyed;
            destroyed(*this);
        }
    }
};

}  // namespace ZORVPlatform::Agents::TopPanel
