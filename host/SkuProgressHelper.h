#pragma once

// The single-device progress of one user by product number, without a loaded product: the launcher
// seeds or clears the stored record from the host's copy before the experience starts. Records sit
// in the key-value persistence under "SkuProgressController_" + user id + "_" + product number
// (the persistence adds its environment in front). The record is kept as the JSON the host sent;
// the experience reads and validates it when it loads the product.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/Json.h"
#include "platform/loading/DataStorage/IPersistence.h"

namespace VanillaExperience
{

class SkuProgressHelper
{
public:
    static constexpr const char* SettingsKey = "SkuProgressController";

    /// Over its own key-value persistence; `persistence` replaces it (tests).
    explicit SkuProgressHelper(std::string userId,
                               std::shared_ptr<ZORVPlatform::DataStorage::IPersistence> persistence = nullptr);

    /// The key of a product's record for this user.
    std::string Key(const std::string& skuId) const;
    /// Product numbers with a stored record, in key order, whatever user stored them.
    std::vector<std::string> GetSkusWithProgress();
    bool HasProgress(const std::string& skuId);
    /// The stored record of this user, or none.
    std::optional<Engine::Json> GetProgress(const std::string& skuId);
    /// Replaces the product's record by `settings` and stores it.
    void SetProgress(const Engine::Json& settings, const std::string& skuId);
    /// Deletes the product's record of this user, when there is one.
    void ClearProgress(const std::string& skuId);
    void ClearProgressForAll();
    void Dispose() {}

private:
    /// The product numbers of this user's own records, whole (also those holding a "_").
    std::vector<std::string> OwnSkus();

    std::string _userId;
    std::shared_ptr<ZORVPlatform::DataStorage::IPersistence> _persistence;
};

}  // namespace VanillaExperience
