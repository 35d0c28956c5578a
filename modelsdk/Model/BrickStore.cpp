#include "modelsdk/Model/BrickStore.h"

#include <unordered_map>

#include "instructions/Model/Values.h"
#include "instructions/Queries/BrickQueries.h"
#include "modelsdk/Logging/VEXOLogger.h"
#include "modelsdk/Model/BrickDraft.h"

namespace VEXO::ModelSDK::Storage
{

namespace
{
// Sticker bricks are stored under their persistent id, a free text of the model file: hashed
// with the process's seed, so a file cannot make its ids share one bucket.
using DraftMap = std::unordered_map<std::string, std::shared_ptr<Model::BrickDraft>, QUIBLib::IdHash>;

DraftMap& Store()
{
    static DraftMap store;
    return store;
}
}  // namespace

void BrickStore::AddBrickDraft(const std::string& nos, std::shared_ptr<Model::BrickDraft> draft)
{
    if (!draft)
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::Storage, "No brick draft to add to the brickstore for '{0}'",
                               nos);
        return;
    }
    auto [it, added] = Store().try_emplace(nos, std::move(draft));
    (void)it;
    if (!added)
    {
        VEXOLogger::LogWarning(ModelSDKLogCategories::Storage,
                               "Attempting to add an already existing nos to the brickstore");
    }
}

bool BrickStore::GetBrickDraft(const std::string& nos, std::shared_ptr<Model::BrickDraft>& outDraft)
{
    auto it = Store().find(nos);
    if (it == Store().end())
    {
        outDraft = nullptr;
        return false;
    }
    outDraft = it->second;
    return true;
}

void BrickStore::ClearStore()
{
    Store().clear();
}

std::size_t BrickStore::Count()
{
    return Store().size();
}

std::string BrickStore::DraftKey(const QUIBLib::Brick& brick)
{
    if (!brick.Parts.empty() && brick.Parts.front() != nullptr &&
        brick.Parts.front()->PartType == QUIBLib::Part::Type::Sticker)
        return "sticker:" + ModelSDK::BrickExtensions::ResourceTag(brick);
    // The geometries the draft lists come from the parts, not from the brick's design: a brick of
    // the same design with other parts (or none) needs another draft.
    std::string key = std::to_string(brick.Design.Id);
    for (const auto& [id, revision] : Model::BrickDraft::GeometryDescriptions(brick))
        key += "/" + id;
    if (brick.DecorationBrief.Id != 0)
        key += "#" + std::to_string(brick.DecorationBrief.Id);
    return key;
}

}  // namespace VEXO::ModelSDK::Storage
