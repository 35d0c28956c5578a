#pragma once
// Which bones each part's current shape holds, for the questions a read and its derived data
// ask of many explodes: made once a part and kept, so that a part with many bones in many
// explodes or views is looked at once. A part whose shape or bone count changed since is
// looked at again.
#include <algorithm>
#include <cstddef>
#include <unordered_map>
#include <unordered_set>

#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib::Internal
{
class CurrentBones
{
public:
    // Whether the part's current shape holds the bone (a shape without a list holds none).
    bool Holds(const Part& part, const Bone* bone)
    {
        const auto* bones = part.FindShapeSpecificBones(part.Shape());
        if (!bones)
            return false;
        if (bones->size() <= Walked)
            return std::find(bones->begin(), bones->end(), bone) != bones->end();
        Entry& entry = _byPart[&part];
        if (entry.count != bones->size() || !(entry.shape == part.Shape()))
        {
            entry.shape = part.Shape();
            entry.count = bones->size();
            entry.bones.clear();
            entry.bones.insert(bones->begin(), bones->end());
        }
        return entry.bones.count(bone) > 0;
    }
    // The part whose bone list a reader put the bone in, for bones the reader leaves without a
    // Parent (the refid readers); null when none was noted.
    void NoteHolder(const Bone* bone, const Part* part) { _holders.emplace(bone, part); }
    const Part* HolderOf(const Bone* bone) const
    {
        auto it = _holders.find(bone);
        return it == _holders.end() ? nullptr : it->second;
    }
    void Clear()
    {
        _byPart.clear();
        _holders.clear();
    }

private:
    static constexpr size_t Walked = 64;
    struct Entry
    {
        Identifier shape;
        size_t count = 0;
        std::unordered_set<const Bone*> bones;
    };
    std::unordered_map<const Part*, Entry> _byPart;
    std::unordered_map<const Bone*, const Part*> _holders;
};
}  // namespace VEXO::QUIBLib::Internal
