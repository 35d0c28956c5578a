/*
 * Keeps the per-product tutorial record in memory and writes it back at the end of each method
 * that changes it. Show counts are read and changed through the current product's entry, while the
 * question whether a gesture was used looks through all stored products. The constructor and
 * SetCurrentSku both call EnsureEntry, and Current depends on that, since it throws when the entry
 * is missing.
 */
#include "platform/agents/Tutorial/TutorialAbstraction.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

#include "engine/io/JsonSerializer.h"
#include "platform/loading/DataStorage/IPersistence.h"

namespace ZORVPlatform::Agents::Tutorial
{

TutorialAbstraction::TutorialAbstraction(std::string skuId, std::shared_ptr<DataStorage::IPersistence> persistence)
    : _skuId(std::move(skuId)), _persistence(std::move(persistence))
{
    // Loading comes first so that the search in EnsureEntry runs over the stored products.
    _persistence.Load();
    EnsureEntry();
}

void TutorialAbstraction::SetCurrentSku(std::string skuId)
{
    _skuId = std::move(skuId);
    EnsureEntry();
}

void TutorialAbstraction::EnsureEntry()
{
    auto& entries = _persistence.GetCurrentSettings()->State;
    const bool known = std::any_of(entries.begin(), entries.end(),
                                   [this](const TutorialSkuState& e) { return e.SkuId == _skuId; });
    if (known)
        return;
    TutorialSkuState entry;
    entry.SkuId = _skuId;
    entries.push_back(std::move(entry));
    // With A, B and C stored, adding D makes four entries and drops A. The new entry sits at the
    // back, so the current product is not the one removed. A known product returns earlier without
    // being moved, so the order is that of first use, not latest.
    if (entries.size() > MaxStoredProducts)
        entries.erase(entries.begin());
    _persistence.Save();
}

// The reference points into the vector, so it must not be held across EnsureEntry, which may add
// or erase entries.
TutorialSkuState& TutorialAbstraction::Current()
{
    auto& entries = _persistence.GetCurrentSettings()->State;
    auto it = std::find_if(entries.begin(), entries.end(), [this](const TutorialSkuState& e) { return e.SkuId == _skuId; });
    if (it == entries.end())
        throw std::logic_error("SKU not set!");
    return *it;
}

int TutorialAbstraction::GetTutorialShowCount(const std::string& tutorialKey)
{
    // Uses find rather than the index operator, so asking about an unknown tutorial does not add a
    // zero to the record.
    const auto& counts = Current().TutorialShowCount;
    auto it = counts.find(tutorialKey);
    return it != counts.end() ? it->second : 0;
}

void TutorialAbstraction::SetHasShownTutorial(const std::string& tutorialKey)
{
    // The stored count may be anything the record held: the largest one stays as it is.
    int& count = Current().TutorialShowCount[tutorialKey];
    if (count < std::numeric_limits<int>::max())
        ++count;
    _persistence.Save();
}

void TutorialAbstraction::RevertTutorial(const std::string& tutorialAnimationName)
{
    auto& counts = Current().TutorialShowCount;
    // One fewer than 2 is below 1; compared before it is lowered, the smallest stored count is
    // removed too instead of wrapping round to the largest.
    int& count = counts[tutorialAnimationName];
    // A count of 3 becomes 2, and a count of 1 removes the key. A name without a count is inserted
    // as 0 by the lookup above and erased again here.
    if (count < 2)
        counts.erase(tutorialAnimationName);
    else
        --count;
    _persistence.Save();
}

void TutorialAbstraction::SetUserUsedFeatureForTutorialKey(const std::string& tutorialKey)
{
    Current().UserUsedFeature[tutorialKey] = true;
    _persistence.Save();
}

// A gesture learned with one product counts for all of them, as long as that product's entry is
// still stored.
bool TutorialAbstraction::HasUserUsedFeatureForTutorialKey(const std::string& tutorialKey)
{
    for (const TutorialSkuState& entry : _persistence.GetCurrentSettings()->State)
    {
        auto it = entry.UserUsedFeature.find(tutorialKey);
        if (it != entry.UserUsedFeature.end() && it->second)
            return true;
    }
    return false;
}

}  // namespace ZORVPlatform::Agents::Tutorial
