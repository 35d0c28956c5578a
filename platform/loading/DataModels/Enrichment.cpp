/*
 * Reads and writes the enrichment document, whose story items and augmentations are polymorphic
 * and chosen by a "Type" text. Parse and ToString first register the type names, then let the JSON
 * layer walk the fields; the two list converters are called from there and share ReadList and
 * WriteList. The rest derives values from data already read, such as tracking ids and step UUIDs.
 */
#include "platform/loading/DataModels/Enrichment.h"

#include <mutex>
#include <stdexcept>

#include "engine/web/Uri.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace ZORVPlatform::Enrichment
{

namespace
{

// Runs its registrations once per process, also with several threads, and is cheap to call again.
// The converters do not call it themselves, so an entry point that reaches them must do so first.
// A new item or augmentation class needs a line here, or reading its type name fails.
void RegisterTypes()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       Engine::JsonSubtypes<StoryItemData>::Register<VideoMediaData>("Video");
                       Engine::JsonSubtypes<StoryItemData>::Register<ImageMediaData>("Image");
                       Engine::JsonSubtypes<StoryItemData>::Register<BagOpeningData>("BagOpening");
                       // The names are those of the document and not always of the class:
                       // "StepRange" is singular here, and "Popups" below is plural.
                       Engine::JsonSubtypes<StoryItemData>::Register<StepRangesData>("StepRange");
                       Engine::JsonSubtypes<StoryItemAugmentationData>::Register<StoryItemAugmentationHeadline>(
                           "Headline");
                       Engine::JsonSubtypes<StoryItemAugmentationData>::Register<
                           StoryItemAugmentationNavigationButtons>("NavigationButtons");
                       Engine::JsonSubtypes<StoryItemAugmentationData>::Register<StoryItemAugmentationPopup>("Popups");
                   });
}

// Works in two steps: the "Type" text finds the registered entry, then that entry creates the
// object and fills it from the same JSON. A missing "Type", one that is not a string and an
// unregistered name all end in the same logged exception.
template <class Base>
std::shared_ptr<Base> ReadByType(const Engine::Json& j, const Engine::JsonContext& ctx, const char* unknownMessage)
{
    if (!j.is_object())
    {
        Engine::Detail::ThrowConvert(j, "object");
    }
    const Engine::Json* type = Engine::FindMember(j, "Type");
    std::optional<typename Engine::JsonSubtypes<Base>::Entry> entry;
    if (type != nullptr && type->is_string())
    {
        entry = Engine::JsonSubtypes<Base>::ByName(type->get_ref<const std::string&>());
    }
    if (!entry)
    {
        VEXO::ModelSDK::VEXOLogger::LogError(LogCategory, unknownMessage);
        throw Engine::JsonException(unknownMessage);
    }
    auto value = entry->create();
    entry->read(j, *value, ctx);
    return value;
}

template <class Base>
Engine::Json WriteList(const std::vector<std::shared_ptr<Base>>& list, const Engine::JsonContext& ctx)
{
    Engine::Json out = Engine::Json::array();
    for (const auto& item : list)
    {
        if (!item)
        {
            // Null items are written as null to keep the positions of the others.
            out.push_back(nullptr);
            continue;
        }
        // typeid on the dereferenced item gives its dynamic class, so the lookup does not depend
        // on the item's Type text. A class that was not registered is written as null.
        auto entry = Engine::JsonSubtypes<Base>::ByType(std::type_index(typeid(*item)));
        out.push_back(entry ? entry->write(*item, ctx) : Engine::Json(nullptr));
    }
    return out;
}

// The list is emptied first, so JSON null gives an empty list and nothing is left from before.
// Null elements stay as null pointers.
template <class Base, class Keep>
void ReadList(const Engine::Json& j, std::vector<std::shared_ptr<Base>>& list, const Engine::JsonContext& ctx,
              const char* unknownMessage, Keep keep)
{
    list.clear();
    if (j.is_null())
    {
        return;
    }
    if (!j.is_array())
    {
        Engine::Detail::ThrowConvert(j, "list");
    }
    for (size_t i = 0; i < j.size(); ++i)
    {
        if (j[i].is_null())
        {
            list.push_back(nullptr);
            continue;
        }
        try
        {
            auto item = ReadByType<Base>(j[i], ctx, unknownMessage);
            // A rejected item leaves a null pointer, so positions still match the document: of
            // three items with an empty second, the list has size 3 and a null at index 1.
            list.push_back(keep(*item) ? item : nullptr);
        }
        catch (const Engine::JsonException& e)
        {
            // Adds the index to the error's path on the way out; a failure in the third item
            // contributes "[2]".
            throw e.WithOuterSegment("[" + std::to_string(i) + "]");
        }
    }
}

// A UUID that is present and not empty wins without a look at the position. Otherwise positions
// count from 1: with four steps, 4 reads index 3, while 0, 5 and the default -1 throw.
std::string Lookup(const std::optional<std::string>& uuid, int position, const std::vector<StepData>& steps)
{
    if (uuid && !uuid->empty())
    {
        return *uuid;
    }
    if (position < 1 || static_cast<size_t>(position) > steps.size())
    {
        throw std::out_of_range("The step position " + std::to_string(position) + " is outside the step range");
    }
    return steps[static_cast<size_t>(position) - 1].Uuid;
}

}  // namespace

// The choice goes by presence, not by content: an image address that is present but empty still
// wins over the sub-model's image, and likewise for the identifier.
Choice::Choice(const std::optional<std::string>& imageUrl, const std::optional<std::string>& subModelImageUrl,
               const std::optional<std::string>& biNodeUuid, const std::optional<std::string>& subModelName)
    : Identifier(biNodeUuid ? *biNodeUuid : subModelName.value_or("")),
      ImageUrl(imageUrl ? *imageUrl : subModelImageUrl.value_or(""))
{
}

Engine::Json StoryItemAugmentationConverter::Write(const std::vector<std::shared_ptr<StoryItemAugmentationData>>& list,
                                                   const Engine::JsonContext& ctx) const
{
    return WriteList(list, ctx);
}

void StoryItemAugmentationConverter::Read(const Engine::Json& j,
                                          std::vector<std::shared_ptr<StoryItemAugmentationData>>& list,
                                          const Engine::JsonContext& ctx) const
{
    ReadList(j, list, ctx, "Story item augmentation type not recognized",
             [](const StoryItemAugmentationData& a) { return !a.IsEmpty(); });
}

Engine::Json StoryItemConverter::Write(const std::vector<std::shared_ptr<StoryItemData>>& list,
                                       const Engine::JsonContext& ctx) const
{
    return WriteList(list, ctx);
}

void StoryItemConverter::Read(const Engine::Json& j, std::vector<std::shared_ptr<StoryItemData>>& list,
                              const Engine::JsonContext& ctx) const
{
    // Unlike for augmentations, nothing is filtered out; an item is kept however little it holds.
    ReadList(j, list, ctx, "Story item type not recognized", [](const StoryItemData&) { return true; });
}

std::string StoryItemData::ToString() const
{
    // An item can be built in code and printed before any document was parsed, so the types may
    // not be registered yet.
    RegisterTypes();
    auto entry = Engine::JsonSubtypes<StoryItemData>::ByType(std::type_index(typeid(*this)));
    if (!entry)
    {
        return "{}";
    }
    return Engine::WriteJson(entry->write(*this, Engine::JsonUtility::Context()), false);
}

std::optional<std::string> ImageMediaData::GetTrackingId()
{
    if (!TrackingName.empty())
    {
        return "Image-" + TrackingName;
    }
    // Once computed the id is kept, so a later change of Cover has no effect, whereas a
    // TrackingName set later still takes precedence above.
    if (!_trackingId && !Cover.empty())
    {
        if (auto uri = Engine::Uri::TryCreate(Cover))
        {
            // Segments keep their trailing "/"; the first is the root "/".
            const std::string& path = uri->AbsolutePath();
            std::vector<std::string> segments;
            size_t start = 0;
            while (start < path.size())
            {
                const size_t slash = path.find('/', start);
                const size_t end = slash == std::string::npos ? path.size() : slash + 1;
                segments.push_back(path.substr(start, end - start));
                start = end;
            }
            std::string id;
            // For the path "/a/b/c/d/e.png" the segments are "/", "a/", "b/", "c/", "d/" and
            // "e.png", and indexes 2 to 4 give "b/c/d/". A shorter path gives fewer segments, down
            // to an empty id that is cached too.
            for (size_t i = 2; i < segments.size() && i < 5; ++i)
            {
                id += segments[i];
            }
            _trackingId = id;
        }
    }
    return _trackingId;
}

std::string StepRangesData::GetStartStepUuid() const
{
    return Lookup(StartStepUuid, StartStep, Steps);
}

std::string StepRangesData::GetEndStepUuid() const
{
    return Lookup(EndStepUuid, EndStep, Steps);
}

EnrichmentDataModel EnrichmentDataModel::Parse(std::string_view json)
{
    // Must come before the deserialization, which meets the first "Type" while reading the paths.
    RegisterTypes();
    return Engine::JsonConvert::DeserializeObject<EnrichmentDataModel>(json);
}

std::string EnrichmentDataModel::ToString() const
{
    RegisterTypes();
    Engine::JsonSettings settings;
    settings.omitNulls = true;
    return Engine::JsonConvert::SerializeObject(*this, settings);
}

}  // namespace ZORVPlatform::Enrichment
