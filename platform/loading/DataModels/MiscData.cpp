/*
 * Turns misc-data text of two layouts into one in-memory model, finds entries in it by id, and
 * deals out animation clips in shuffled order. Read works on the parsed JSON tree first: it picks
 * the layout from the version, applies the rules for explicit nulls, and only then fills the typed
 * structs. The previous layout is read into its own type and wrapped as a single building
 * instruction. The lookups share FirstWithId and return shared pointers to the model's own
 * entries. AnimationCollection is independent of the documents.
 */
#include "platform/loading/DataModels/MiscData.h"

#include <utility>

#include "engine/core/Debug.h"
#include "engine/io/Random.h"
#include "engine/io/TextCulture.h"
#include "engine/scene/animation/Animator.h"

namespace ZORVPlatform
{

AdvCalloutsVisibilityConfig AdvCalloutsVisibilityConfig::New()
{
    AdvCalloutsVisibilityConfig c;
    c.bricks.emplace();
    return c;
}

AdvCalloutsFocusConfig AdvCalloutsFocusConfig::New()
{
    AdvCalloutsFocusConfig c;
    c.focusAreaRadius = 64;
    c.focusArea.emplace();
    return c;
}

AdvCalloutsStep AdvCalloutsStep::New()
{
    AdvCalloutsStep s;
    // ReplaceNulls repeats these plain values as literals, so a change here needs the same change
    // there.
    s.widgetPositionInWorldSpace = true;
    s.widgetPivot = {0.0f, 1.0f};
    s.isWindowLinkedToButton = true;
    s.mainView = AdvCalloutsVisibilityConfig::New();
    s.mainViewFocusAreas = AdvCalloutsFocusConfig::New();
    s.widgetView = AdvCalloutsVisibilityConfig::New();
    s.widgetViewFocusAreas = AdvCalloutsFocusConfig::New();
    return s;
}

AdvCalloutsStep AdvCalloutsStep::Clone() const
{
    // Only members listed in JsonFields survive the round trip; a field added to the struct but
    // not there would come back with its default.
    return Engine::JsonUtility::FromJson<AdvCalloutsStep>(Engine::JsonUtility::ToJson(*this));
}

LineModel LineModel::New()
{
    LineModel l;
    // Opaque green, where a default-constructed model has Color::clear(). ReplaceNulls repeats
    // this value too.
    l.color = {0.0f, 1.0f, 0.0f, 1.0f};
    return l;
}

namespace
{

// Returns the first entry with exactly this id, or null. Null entries and entries without an id
// are passed over, and a later duplicate is not reached.
template <class List>
auto FirstWithId(const std::optional<List>& list, const std::string& id) -> typename List::value_type
{
    if (!list)
    {
        return nullptr;
    }
    for (const auto& entry : *list)
    {
        if (entry && entry->id && *entry->id == id)
        {
            return entry;
        }
    }
    return nullptr;
}

// An explicit null keeps the value the authoring tools give a new entry; other nulls are dropped so
// that the member reads as absent.
void ReplaceNulls(Engine::Json& j)
{
    // Null elements stay in the array, so its length and positions do not change; only members of
    // objects are replaced or dropped.
    if (j.is_array())
    {
        for (auto& item : j)
        {
            ReplaceNulls(item);
        }
        return;
    }
    if (!j.is_object())
    {
        return;
    }
    // Names are gathered here and erased after the loop, because erasing inside it would
    // invalidate the iterator.
    std::vector<std::string> drop;
    for (auto it = j.begin(); it != j.end(); ++it)
    {
        Engine::Json& value = it.value();
        if (!value.is_null())
        {
            ReplaceNulls(value);
            continue;
        }
        // Members are matched without regard to case, so a null under another spelling of a
        // name follows that name's rule.
        const std::string key = Engine::Text::ToLowerInvariant(it.key());
        // The rule goes by name alone, at any depth and under any parent. With {"mainView": null,
        // "info": null}, mainView gets a full config and info is erased.
        if (key == "widgetpositioninworldspace" || key == "iswindowlinkedtobutton")
        {
            value = true;
        }
        else if (key == "widgetpivot")
        {
            value = Engine::Json{{"x", 0.0f}, {"y", 1.0f}};
        }
        else if (key == "mainview" || key == "widgetview")
        {
            value = Engine::JsonConvert::ToJson(AdvCalloutsVisibilityConfig::New());
        }
        else if (key == "mainviewfocusareas" || key == "widgetviewfocusareas")
        {
            value = Engine::JsonConvert::ToJson(AdvCalloutsFocusConfig::New());
        }
        else if (key == "focusarearadius")
        {
            value = 64;
        }
        else if (key == "color")
        {
            value = Engine::Json{{"r", 0.0f}, {"g", 1.0f}, {"b", 0.0f}, {"a", 1.0f}};
        }
        else if (key == "distance")
        {
            value = DefaultBrickAnimationDistance;
        }
        else if (key == "bricks" || key == "focusarea")
        {
            value = Engine::Json::array();
        }
        else if (it.key() != "version")
        {
            // A null "version" is not listed, since Read erases that member itself.
            drop.push_back(it.key());
        }
    }
    for (const auto& key : drop)
    {
        j.erase(key);
    }
}

}  // namespace

std::shared_ptr<MiscDataStep> MiscDataPath::GetMiscDataForStep(const std::string& stepId) const
{
    return FirstWithId(steps, stepId);
}

std::shared_ptr<MiscDataPath> MiscDataSubmodel_Old::GetMiscDataForPath(const std::string& pathName) const
{
    return FirstWithId(paths, pathName);
}

// The path pointers are copied, not the paths, so old and new share the same objects. version
// keeps its initializer "2", which marks the converted result as the current layout.
MiscDataSubmodel::MiscDataSubmodel(const MiscDataSubmodel_Old& old, const std::string& buildingInstructionId)
    : id(old.id), biLastModifiedDate(old.biLastModifiedDate), shouldAnimateBricks(old.shouldAnimateBricks)
{
    auto bi = std::make_shared<MiscDataBuildingInstruction>();
    bi->id = buildingInstructionId;
    bi->paths = old.paths;
    buildingInstructions.emplace();
    buildingInstructions->push_back(std::move(bi));
}

std::shared_ptr<MiscDataBuildingInstruction> MiscDataSubmodel::GetMiscDataForBuildingInstruction(
    const std::string& biId) const
{
    return FirstWithId(buildingInstructions, biId);
}

std::string MiscDataSubmodel::ToString() const
{
    Engine::JsonSettings settings;
    settings.omitNulls = true;
    return Engine::JsonConvert::SerializeObject(*this, settings);
}

std::optional<std::string> MiscDataVersionText(const Engine::Json& document)
{
    if (!document.is_object())
    {
        return std::nullopt;
    }
    const auto versionIt = document.find("version");
    if (versionIt == document.end())
    {
        return std::nullopt;
    }
    if (versionIt->is_string())
    {
        return versionIt->get<std::string>();
    }
    if (versionIt->is_number())
    {
        return versionIt->dump();
    }
    return std::nullopt;
}

MiscDataSubmodel MiscDataSubmodel::Read(std::string_view json, const std::string& firstBuildingInstructionId)
{
    Engine::Json document = Engine::ParseJson(json);
    if (!document.is_object())
    {
        throw Engine::JsonException("The misc data is not a JSON object.");
    }
    const auto version = MiscDataVersionText(document);
    // Version "2" or 2 selects the current layout; "", null, true or no version selects the
    // previous one.
    const bool current = version && !version->empty();
    ReplaceNulls(document);
    if (current)
    {
        // A version given as a number is kept as its text.
        document["version"] = *version;
        MiscDataSubmodel result;
        result.version.reset();
        Engine::JsonConvert::Populate(document, result);
        return result;
    }
    document.erase("version");
    const auto old = Engine::JsonConvert::FromJson<MiscDataSubmodel_Old>(document);
    return MiscDataSubmodel(old, firstBuildingInstructionId);
}

AnimationCollection::AnimationCollection(std::vector<std::shared_ptr<Engine::AnimationClip>> clips)
    : _clips(std::move(clips))
{
}

void AnimationCollection::SetAnimationClips(std::vector<std::shared_ptr<Engine::AnimationClip>> clips)
{
    _clips = std::move(clips);
    // Queued positions index the old list; a leftover 4 would read past the end of a new list of
    // two clips.
    _queue.clear();
}

std::shared_ptr<Engine::AnimationClip> AnimationCollection::GetRandomClip()
{
    if (_clips.empty())
    {
        Engine::Debug::LogWarning("AnimationCollection is empty, returning null.");
        return nullptr;
    }
    if (_queue.empty())
    {
        std::vector<size_t> order(_clips.size());
        for (size_t i = 0; i < order.size(); ++i)
        {
            order[i] = i;
        }
        // With one clip i starts at 0 and the loop is skipped. An empty list, for which size() - 1
        // would wrap, has already returned above.
        for (size_t i = order.size() - 1; i >= 1; --i)
        {
            const auto j = static_cast<size_t>(Engine::Random::Range(0, static_cast<int32_t>(i) + 1));
            std::swap(order[i], order[j]);
        }
        _queue.assign(order.begin(), order.end());
    }
    const size_t position = _queue.front();
    // With three clips and the order 2, 0, 1, three calls use up the queue and the fourth shuffles
    // anew, so the last clip of one round may also open the next.
    _queue.pop_front();
    return _clips[position];
}

}  // namespace ZORVPlatform
