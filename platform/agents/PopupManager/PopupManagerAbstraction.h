/*
 * Holds the popup manager's creation options by value and looks up popup data by name under a
 * fixed resource folder.
 */
#pragma once

#include "platform/agents-framework/PAC/IAbstraction.h"
#include "platform/agents/PopupManager/IPopupManagerPresentation.h"

namespace ZORVPlatform::Agents::PopupManager
{

class PopupManagerAbstraction : public PAC::Abstraction, public virtual IPopupManagerAbstraction
{
public:
    // Joined directly to the popup name, so the trailing slash must stay.
    static constexpr const char* Root = "PopupData/";

    explicit PopupManagerAbstraction(CreatePopupManagerOptions options) : _options(std::move(options)) {}

    ColorStyle DefaultBackgroundColorStyle() const override { return _options.DefaultBackgroundColorStyle; }
    // Null for a refused name, so callers test the result.
    std::shared_ptr<PopupData> GetPopupData(const std::string& popupName) override;
    const CreatePopupManagerOptions& Options() const { return _options; }

private:
    CreatePopupManagerOptions _options;
};

}  // namespace ZORVPlatform::Agents::PopupManager
