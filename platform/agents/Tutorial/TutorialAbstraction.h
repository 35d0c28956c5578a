#pragma once
// Per product, how often each tutorial was started and whether the user has used the taught
// gesture, stored on the device as the "TutorialState" record (at most three products, oldest
// first; the current product always has an entry).

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/JsonFields.h"
#include "platform/agents-framework/Services/DataStorage/SettingsController.h"
#include "platform/agents/Tutorial/ITutorialControl.h"

namespace ZORVPlatform::Agents::Tutorial
{

struct CreateTutorialOptions
{
    std::string SkuId;
};

struct TutorialSkuState
{
    std::string SkuId;
    std::map<std::string, int> TutorialShowCount;
    std::map<std::string, bool> UserUsedFeature;
    bool operator==(const TutorialSkuState&) const = default;
};
ZORV_JSON_FIELDS(TutorialSkuState, SkuId, TutorialShowCount, UserUsedFeature)

class TutorialAbstraction : public PAC::Abstraction, public virtual ITutorialAbstraction
{
public:
    /// The stored record.
    struct TutorialState
    {
        std::vector<TutorialSkuState> State;
        bool operator==(const TutorialState&) const = default;
    };
    static constexpr std::size_t MaxStoredProducts = 3;

    class TutorialPersistenceController final : public DataStorage::SettingsController<TutorialState>
    {
    public:
        explicit TutorialPersistenceController(std::shared_ptr<DataStorage::IPersistence> persistence)
            : SettingsController(std::move(persistence), [] { return std::make_shared<TutorialState>(); })
        {
        }
        std::string PersistenceKey() const override { return "TutorialState"; }
    };

    /// Loads the record (a missing one, or one that cannot be read, gives the default) and makes
    /// sure `skuId` has an entry.
    TutorialAbstraction(std::string skuId, std::shared_ptr<DataStorage::IPersistence> persistence);

    void SetCurrentSku(std::string skuId);

    int GetTutorialShowCount(const std::string& tutorialKey) override;
    void SetHasShownTutorial(const std::string& tutorialKey) override;
    bool HasUserUsedFeatureForTutorialKey(const std::string& tutorialKey) override;
    void SetUserUsedFeatureForTutorialKey(const std::string& tutorialKey) override;
    void RevertTutorial(const std::string& tutorialAnimationName) override;
    const TutorialSettings& Settings() const override { return _settings; }

    const TutorialState& Record() const { return *_persistence.GetCurrentSettings(); }

private:
    void EnsureEntry();
    /// The current product's entry; throws `std::logic_error` "SKU not set!" without one.
    TutorialSkuState& Current();

    TutorialSettings _settings;
    std::string _skuId;
    TutorialPersistenceController _persistence;
};

ZORV_JSON_FIELDS(TutorialAbstraction::TutorialState, State)

}  // namespace ZORVPlatform::Agents::Tutorial
