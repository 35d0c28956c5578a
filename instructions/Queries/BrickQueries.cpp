/*
 * Builds the string keys that group bricks and name their resources, answers questions about
 * bricks, parts and explodes, orders identifiers and surfaces, and converts placements to engine
 * values. The brick queries start at FirstPart, which picks the deciding part and logs when there
 * is none. Sticker bricks branch off early in the key builders, because their keys come from the
 * sticker or the persistent id. The explode tests flatten the tree through GetExplodedParts and
 * then scan the flat list. No state is kept between calls.
 */
#include "instructions/Queries/BrickQueries.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <unordered_set>

#include "engine/math/ModelFrame.h"
#include "instructions/BrickExtensions.h"
#include "instructions/Log.h"

namespace VEXO::ModelSDK
{
namespace
{
// The part that decides the brick's kind; null (and a warning) for a brick without parts.
const Part* FirstPart(const Brick& brick, const char* query)
{
    // An empty list and a null first entry are treated alike, so a caller that gets a pointer back
    // can read the part without testing the list again.
    if (!brick.Parts.empty() && brick.Parts.front())
        return brick.Parts.front();
    QUIBLib::Log::Warning(std::string(query) + ": brick " + brick.PersistentId.value_or("(no id)") +
                          " has no parts");
    return nullptr;
}
}  // namespace

bool BrickExtensions::IsStickerBrick(const Brick& brick)
{
    const Part* first = FirstPart(brick, "IsStickerBrick");
    return first && first->PartType == Part::Type::Sticker;
}

bool BrickExtensions::IsFlexBrick(const Brick& brick)
{
    const Part* first = FirstPart(brick, "IsFlexBrick");
    return first && first->PartType == Part::Type::Flex;
}

bool BrickExtensions::IsVariantBrick(const Brick& brick)
{
    const Part* first = FirstPart(brick, "IsVariantBrick");
    // A variant on a later part does not count: a brick whose first part has none gives false even
    // if its second part has one.
    return first && first->Variant.has_value();
}

Identifier BrickExtensions::GetStickerSheet(const Brick& brick)
{
    const Part* first = FirstPart(brick, "GetStickerSheet");
    if (first && first->PartType == Part::Type::Sticker)
        return first->Sticker->StickerSheet;
    return Identifier();
}

DecorationDescription BrickExtensions::GetStickerDecorationDescription(const Brick& brick)
{
    const Part* first = FirstPart(brick, "GetStickerDecorationDescription");
    return first ? first->Sticker->Decoration : DecorationDescription();
}

// FirstPart is called here for its warning alone; the key itself comes from the QUIBLib function
// of the same name.
std::string BrickExtensions::GetColorIdentifier(const Brick& brick)
{
    (void)FirstPart(brick, "GetColorIdentifier");
    return QUIBLib::BrickExtensions::GetColorIdentifier(brick);
}

bool BrickExtensions::HasSimilarColorWith(const Brick& brickA, const Brick& brickB)
{
    // Sticker keys hold the persistent id, so two sticker bricks with different ids are not
    // similar, whatever their colours.
    return SimilarColorKey(brickA) == SimilarColorKey(brickB);
}

std::string BrickExtensions::UniqueEOPTag(const Brick& brick)
{
    std::string tag = std::to_string(brick.Design.Id);
    const Part* first = FirstPart(brick, "UniqueEOPTag");
    if (first && first->PartType == Part::Type::Sticker)
    {
        // Design 12 on sheet 34 with the decoration "Eye" gives "12_34_Eye". The persistent id is
        // left out, so that equal stickers share a tag; the colour key would keep them apart.
        tag += '_';
        tag += std::to_string(first->Sticker->StickerSheet.Id);
        tag += '_';
        tag += first->Sticker->Decoration.Name.value_or("");
        return tag;
    }
    // Not a sticker brick: the colour key is exactly the surface and decoration segments.
    tag += QUIBLib::BrickExtensions::GetColorIdentifier(brick);
    // The QUIBLib function is called directly, since FirstPart above has already logged a brick
    // without parts and the wrapper in this class would log it again.
    return tag;
}

std::vector<Brick*> BrickExtensions::GetUniques(const std::vector<Brick*>& bricks)
{
    std::vector<Brick*> uniques;
    std::unordered_set<std::string, VEXO::QUIBLib::IdHash> tags;
    // insert reports true for a tag not seen before, which keeps the first brick of each tag and
    // the input order. Null entries are dropped.
    for (Brick* brick : bricks)
        if (brick && tags.insert(UniqueEOPTag(*brick)).second)
            uniques.push_back(brick);
    return uniques;
}

std::string BrickExtensions::ResourceTag(const Brick& brick)
{
    const Part* first = FirstPart(brick, "ResourceTag");
    // A sticker brick is keyed by its own persistent id, so it shares no entry with a sticker
    // brick of another id. Without an id the key is empty.
    if (first && first->PartType == Part::Type::Sticker)
        return brick.PersistentId.value_or("");
    // Design 12 with variants 5, 0 and 7 and brief 9 gives "12_5_79": the zero variant and a zero
    // brief add nothing.
    std::string tag = std::to_string(brick.Design.Id);
    for (const Part* part : brick.Parts)
        if (part && part->Variant && part->Variant->Id != 0)
        {
            tag += '_';
            tag += std::to_string(part->Variant->Id);
        }
    // The brief id follows directly, without a separator: the key form the brick loaders
    // share geometry and decorations under.
    if (brick.DecorationBrief.Id != 0)
        tag += std::to_string(brick.DecorationBrief.Id);
    return tag;
}

std::string BrickExtensions::GetBrickPartInstanceID(const Brick& brick, const Part& part)
{
    const Part* first = FirstPart(brick, "GetBrickPartInstanceID");
    if (first && first->PartType == Part::Type::Sticker)
        return brick.PersistentId.value_or("");
    // Both the first part and the given part need a variant here; a plain part inside a variant
    // brick falls through to its design id.
    if (first && first->Variant && part.Variant)
        return std::to_string(part.Variant->Id);
    return std::to_string(part.Design.Id);
}

void ExplodeExtension::GetExplodedParts(const Explode& explode, std::vector<ExplodedPart*>& list)
{
    // An explode reached twice, or one that contains itself, is expanded once; without this set a
    // cycle would recurse without end. The caller's list is appended to, not cleared, and null
    // entries are copied as they are, which is why the tests below check each pointer.
    std::unordered_set<const Explode*> seen;
    std::function<void(const Explode&)> walk = [&](const Explode& e) {
        if (!seen.insert(&e).second)
            return;
        list.insert(list.end(), e.ExplodedParts.begin(), e.ExplodedParts.end());
        for (const Explode* nested : e.Explosions)
            if (nested)
                walk(*nested);
    };
    walk(explode);
}

bool ExplodeExtension::HasArrows(const Explode& explode)
{
    std::vector<ExplodedPart*> parts;
    GetExplodedParts(explode, parts);
    return std::any_of(parts.begin(), parts.end(), [](const ExplodedPart* p) { return p && !p->Arrows.empty(); });
}

bool ExplodeExtension::HasVariants(const Explode& explode)
{
    std::vector<ExplodedPart*> parts;
    GetExplodedParts(explode, parts);
    return std::any_of(parts.begin(), parts.end(), [](const ExplodedPart* p) { return p && p->Variant; });
}
}  // namespace VEXO::ModelSDK

namespace VEXO::QUIBLib
{
bool PartExtensions::HasTransformation(const Part& part)
{
    // Looked up, not Bones(): that stores an empty list for a shape without one, and a query
    // leaves the model as it is.
    const ModelList<Bone*>* bones = part.FindShapeSpecificBones(part.Shape());
    if (!bones || bones->empty() || !bones->front())
    {
        Log::Warning("HasTransformation: part " + part.PersistentId + " has no bone in its current shape");
        return false;
    }
    const Transformation& t = bones->front()->Transformation;
    const Engine::Vector3 euler = Engine::ModelFrame::ToQuaternion(t.Rotation.PluvoValue()).eulerAngles();
    // The limits apply to squared lengths, which spares the square roots: 0.01 stands for a length
    // of 0.1, and 0.000001 for a distance of 0.001. A move of 0.002 along X gives 0.000004 and
    // counts; a move of 0.0005 gives 0.00000025 and does not.
    const bool rotated = euler.x * euler.x + euler.y * euler.y + euler.z * euler.z > 0.01f;
    const Vector3& p = t.Position.Value;
    const float squared = p.X * p.X + p.Y * p.Y + p.Z * p.Z;
    return rotated || squared > 0.000001f;
}

int IdentifierExtension::CompareTo(const Identifier& a, const Identifier& b)
{
    if (a.Id != b.Id)
        return a.Id < b.Id ? -1 : 1;
    // At least one revision is missing here, so the two are equal just when both are missing.
    if (!a.Revision || !b.Revision)
        return a.Revision == b.Revision ? 0 : (a.Revision ? 1 : -1);
    const std::string& x = *a.Revision;
    const std::string& y = *b.Revision;
    const size_t n = std::min(x.size(), y.size());
    for (size_t i = 0; i < n; ++i)
    {
        // tolower is undefined for negative values, so a plain char has to pass through unsigned
        // char first.
        const int cx = std::tolower(static_cast<unsigned char>(x[i]));
        const int cy = std::tolower(static_cast<unsigned char>(y[i]));
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    // Length is settled before case: "a" comes before "Ab", though its letter is the same apart
    // from case.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    // The texts now have equal length and differ in case at most, so the first unequal pair
    // decides: "aB" comes before "Ab".
    for (size_t i = 0; i < n; ++i)
        if (x[i] != y[i])
            return std::islower(static_cast<unsigned char>(x[i])) ? -1 : 1;
    return 0;
}

int SurfaceDescriptionExtension::CompareTo(const SurfaceDescription& surface1, const SurfaceDescription& surface2)
{
    // Surfaces with the same colour id tie even if their other fields differ, so a result of 0
    // does not mean that they are equal.
    if (surface1.ColorId == surface2.ColorId)
        return 0;
    return surface1.ColorId > surface2.ColorId ? 1 : -1;
}

Engine::Vector3 QUIBExtensions::ToPluvoVector3(const Vector3& v)
{
    return Engine::ModelFrame::ToVector3(v);
}

Engine::Quaternion QUIBExtensions::ToPluvoQuaternion(const Quaternion& q)
{
    return Engine::ModelFrame::ToQuaternion(q);
}

Engine::Matrix4x4 QUIBExtensions::ToTRSMatrix4x4(const Transformation& t)
{
    return Engine::Matrix4x4::TRS(Engine::ModelFrame::ToVector3(t.Position.PluvoValue()),
                                  Engine::ModelFrame::ToQuaternion(t.Rotation.PluvoValue()),
                                  Engine::Vector3{1.0f, 1.0f, 1.0f});
}
}  // namespace VEXO::QUIBLib
