#include "host/SkuProgressHelper.h"

#include "platform/loading/DataStorage/PrefboxPersistence.h"

namespace VanillaExperience
{

SkuProgressHelper::SkuProgressHelper(std::string userId,
                                     std::shared_ptr<ZORVPlatform::DataStorage::IPersistence> persistence)
    : _userId(std::move(userId)),
      _persistence(persistence ? std::move(persistence) : std::make_shared<ZORVPlatform::DataStorage::PrefboxPersistence>())
{
}

std::string SkuProgressHelper::Key(const std::string& skuId) const
{
    return std::string(SettingsKey) + "_" + _userId + "_" + skuId;
}

std::vector<std::string> SkuProgressHelper::GetSkusWithProgress()
{
    // "<environment>_SkuProgressController_<user>_<product>": the user in the middle is not looked
    // at, the product is the last part, also of a key without a user part
    // ("<environment>_SkuProgressController_<product>").
    std::vector<std::string> skus;
    const std::string prefix = _persistence->GetEnvironment() + "_" + SettingsKey + "_";
    for (const auto& key : _persistence->GetKeys())
    {
        if (key.compare(0, prefix.size(), prefix) != 0)
            continue;
        const auto last = key.rfind('_');
        if (last != std::string::npos && last + 1 < key.size())
            skus.push_back(key.substr(last + 1));
    }
    return skus;
}

std::vector<std::string> SkuProgressHelper::OwnSkus()
{
    // The listing keeps a key's last part, which is not the whole product number when that holds a
    // "_" itself: this user's own keys name the product in full after the user part.
    std::vector<std::string> skus;
    const std::string prefix = _persistence->GetEnvironment() + "_" + Key("");
    for (const auto& key : _persistence->GetKeys())
    {
        if (key.size() > prefix.size() && key.compare(0, prefix.size(), prefix) == 0)
            skus.push_back(key.substr(prefix.size()));
    }
    return skus;
}

bool SkuProgressHelper::HasProgress(const std::string& skuId)
{
    for (const auto& sku : GetSkusWithProgress())
        if (sku == skuId)
            return true;
    for (const auto& sku : OwnSkus())
        if (sku == skuId)
            return true;
    return false;
}

std::optional<Engine::Json> SkuProgressHelper::GetProgress(const std::string& skuId)
{
    if (!HasProgress(skuId))
        return std::nullopt;
    if (auto record = _persistence->Load<Engine::Json>(Key(skuId)))
        return *record;
    return std::nullopt;
}

void SkuProgressHelper::SetProgress(const Engine::Json& settings, const std::string& skuId)
{
    _persistence->Save(Key(skuId), settings);
}

void SkuProgressHelper::ClearProgress(const std::string& skuId)
{
    if (HasProgress(skuId))
        _persistence->Delete(Key(skuId));
}

void SkuProgressHelper::ClearProgressForAll()
{
    for (const auto& sku : GetSkusWithProgress())
        ClearProgress(sku);
}

}  // namespace VanillaExperience
