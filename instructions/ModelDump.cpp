/*
 * Turns a loaded model into readable text, either a full JSON document or a short summary of
 * counts and building order. The JSON paths first walk the arena to give bricks, parts, bones and
 * cameras text labels, so that object references can be written as labels instead of pointers.
 * Small pieces are built as nlohmann values and passed to a streaming writer, which lays them out
 * and sends them to a stream or keeps them in memory. Steps are labelled in a separate pass that
 * has to run before anything refers to a step. Missing optional values and null pointers mostly
 * come out as JSON null.
 */
#include "instructions/ModelDump.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <ios>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "instructions/Internal/GenericParser.h"

namespace VEXO::QUIBLib
{
namespace
{
using Json = nlohmann::ordered_json;

// The shortest text that reads back as the same float, as a JSON number.
Json F(float value)
{
    // JSON has no number for these values, so they become text, and a reader of the dump can meet
    // a string where a number is usual.
    if (!std::isfinite(value))
        return std::isnan(value) ? Json("NaN") : Json(value > 0 ? "Infinity" : "-Infinity");
    // The shortest form of a float needs about 15 characters at most, as in -1.17549435e-38, so 32
    // are enough and the error code in the result is not looked at.
    char buffer[32];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    // Read back without the process's locale, which may write decimals with a comma.
    double shortest = 0.0;
    // Going through text changes which double is stored: 0.1f gives the text "0.1", which reads
    // back as the double 0.1 and prints as 0.1. Widening the float directly would print
    // 0.10000000149011612.
    std::from_chars(buffer, r.ptr, shortest);
    return Json(shortest);
}

// A double as its JSON number; one that is not finite as text, as F writes it (nlohmann would
// write null).
Json D(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? Json("NaN") : Json(value > 0 ? "Infinity" : "-Infinity");
    return Json(value);
}

Json T(const Text& text)
{
    // Absent text becomes null and empty text becomes "", so the two stay distinguishable in the
    // dump.
    return text ? Json(*text) : Json(nullptr);
}

Json V(const Vector2& v)
{
    return Json::array({F(v.X), F(v.Y)});
}
Json V(const Vector3& v)
{
    return Json::array({F(v.X), F(v.Y), F(v.Z)});
}
Json V(const Quaternion& q)
{
    return Json::array({F(q.X), F(q.Y), F(q.Z), F(q.W)});
}
Json V(const Transformation& t)
{
    // nlohmann turns a braced list into an object when every element is a two-element list
    // starting with text, as here. Where an array is wanted regardless of content, the code calls
    // Json::array instead.
    return Json{{"position", V(t.Position.Value)}, {"rotation", V(t.Rotation.Value)}};
}
Json V(const Box& b)
{
    return Json::array({V(b.Min.Value), V(b.Max.Value)});
}
Json V(const Identifier& id)
{
    return Json::array({id.Id, T(id.Revision)});
}
template <class T>
Json Opt(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}
// Separate from Opt because a plain Json(float) would widen the value and print its extra digits;
// this one goes through F and gets its shortest form and its text for non-finite values.
Json OptF(const std::optional<float>& value)
{
    return value ? F(*value) : Json(nullptr);
}
template <class E>
Json EnumName(E value)
{
    using Info = Internal::EnumInfo<E>;
    // The names are indexed by the enumerator's numeric value, so they must stand in value order
    // starting at 0. A negative value converts to a huge size_t, fails the range check and is
    // written as its number, like a value past the last name.
    const auto index = static_cast<size_t>(value);
    return index < Info::Names.size() ? Json(std::string(Info::Names[index])) : Json(static_cast<int32_t>(value));
}
template <class E>
Json OptEnum(const std::optional<E>& value)
{
    return value ? EnumName(*value) : Json(nullptr);
}
// An entry's attributes as an object in file order. operator[] searches the keys so far (an
// ordered_json object is a list): the names of one element are distinct, so each is appended,
// a repeat (none comes from a parsed file) going the old way.
Json AttributesJson(const std::vector<std::pair<std::string, std::string>>& attributes)
{
    Json out = Json::object();
    auto& object = out.get_ref<Json::object_t&>();
    // Holds views into the keys of `attributes`, not copies, so it must not outlive that list.
    std::unordered_set<std::string_view, IdHash> seen;
    for (const auto& [k, v] : attributes)
    {
        // A first occurrence is appended through the underlying vector, which skips the search. A
        // repeat overwrites the earlier value in its old place: a=1, b=2, a=3 gives {"a": "3",
        // "b": "2"}.
        if (seen.insert(k).second)
            object.Json::object_t::Container::emplace_back(k, v);
        else
            out[k] = v;
    }
    return out;
}
Json Entries(const std::vector<Meta>& list)
{
    Json out = Json::array();
    for (const auto& e : list)
        out.push_back(Json{{"name", e.Name}, {"attributes", AttributesJson(e.Attributes)}});
    return out;
}
Json Entries(const ModelList<Behavior>& list)
{
    Json out = Json::array();
    for (const auto& e : list)
        out.push_back(Json{{"name", e.Name}, {"attributes", AttributesJson(e.Attributes)}});
    return out;
}
Json Design(const ArrowVisualDesign& d)
{
    return Json{{"colorId", Opt(d.ColorId)}, {"style", Opt(d.Style)}};
}

// A label such as "b3" (built without operator+ on a literal, which g++ 12 at -O3
// wrongly reports as an overlapping copy).
std::string Label(const char* prefix, size_t number)
{
    std::string label(prefix);
    label += std::to_string(number);
    return label;
}

// Writes a JSON document piece by piece, in the layout of nlohmann's dump with an indent of one
// space, so that a large model's text never exists as one tree: containers are opened and closed
// here, and whole values inside them are laid out by nlohmann's serializer at their depth. The
// text gathers in a buffer, handed to `out` (when given) each time it passes a megabyte.
class JsonStream
{
public:
    // With a null stream nothing is ever drained and the whole text stays in the buffer for Take.
    // The serializer writes through a reference to that same buffer, so its output and the
    // brackets appended here interleave in call order. Bytes that are not valid UTF-8 are replaced
    // instead of making the dump throw.
    explicit JsonStream(std::ostream* out)
        : _out(out),
          _serializer(nlohmann::detail::output_adapter<char>(_buffer), ' ', Json::error_handler_t::replace)
    {
    }

    void BeginObject() { Open('{'); }
    void BeginArray() { Open('['); }
    void End()
    {
        // Copied because pop_back destroys the element. After the pop, the number of levels is the
        // parent's depth, which is the indent the closing bracket needs.
        const Level level = _levels.back();
        _levels.pop_back();
        // A container that received nothing closes on the same line, as {} or [], which is how
        // nlohmann prints empty ones.
        if (!level.Empty)
        {
            _buffer += '\n';
            _buffer.append(_levels.size(), ' ');
        }
        _buffer += level.Close;
        // Closing the outermost container ends the document: a final newline is added and the
        // remaining text is written out however short it is. Every Begin call therefore needs its
        // End, or the tail of the text never reaches the stream.
        if (_levels.empty())
            _buffer += '\n';
        Drain(_levels.empty());
    }
    // The next member's name, inside an object.
    void Key(std::string_view key)
    {
        // Needs an open object. The flag set below makes the following Value or Open continue on
        // this line, so a key must be followed by exactly one value or container.
        Next();
        _serializer.dump(Json(key), true, false, 1, 0);
        _buffer += ": ";
        _afterKey = true;
    }
    // A whole value: an array's next element, or the value of the member just named.
    void Value(const Json& value)
    {
        if (!_afterKey)
            Next();
        _afterKey = false;
        _serializer.dump(value, true, false, 1, static_cast<unsigned>(_levels.size()));
        Drain(false);
    }
    void Member(std::string_view key, const Json& value)
    {
        Key(key);
        Value(value);
    }
    // Moves the text out, so call it last. When a stream was given, the final End has already
    // drained the buffer and the result is empty.
    std::string Take() { return std::move(_buffer); }

private:
    // One open container: the bracket that will close it, and whether it is still without
    // elements, which decides between a newline and a comma before the next one.
    struct Level
    {
        char Close;
        bool Empty;
    };

    void Open(char bracket)
    {
        // The outermost container has no parent to separate it from, and one that follows a key
        // belongs on the key's line; only an array element needs the separator. BeginObject,
        // Member("a", 1) and End together give "{", then " "a": 1" on its own line, then "}" and a
        // newline.
        if (!_afterKey && !_levels.empty())
            Next();
        _afterKey = false;
        _buffer += bracket;
        _levels.push_back({bracket == '{' ? '}' : ']', true});
    }
    // The separator and indent before an element or a member.
    void Next()
    {
        // Reads the innermost level, so at least one container must be open. Each level indents by
        // one space, so the number of open levels is also the width of the indent.
        Level& level = _levels.back();
        _buffer += level.Empty ? "\n" : ",\n";
        level.Empty = false;
        _buffer.append(_levels.size(), ' ');
    }
    void Drain(bool all)
    {
        // The limit is 1048576 bytes and is tested only after a whole value or an End, so the
        // buffer can grow past it by the size of one value. Clearing afterwards lets the same
        // string be filled again.
        if (_out && (all || _buffer.size() >= (1u << 20)))
        {
            _out->write(_buffer.data(), static_cast<std::streamsize>(_buffer.size()));
            _buffer.clear();
            // A failed write stops the dump with an exception instead of carrying on through the
            // rest of the model. Text written earlier stays in the stream, so the caller may be
            // left with a partial document.
            if (!*_out)
                throw std::ios_base::failure("cannot write the model's text");
        }
    }

    std::ostream* _out;
    std::string _buffer;
    // Writes straight into _buffer by reference, which ties it to this one object.
    nlohmann::detail::serializer<Json> _serializer;
    std::vector<Level> _levels;
    bool _afterKey = false;
};

// Opens an object with the members of `head`, for the caller to write the rest and close it.
void OpenObject(JsonStream& out, const Json& head)
{
    // `head` must be a JSON object, since get_ref throws for any other type. Its members come out
    // in insertion order because Json is the ordered variant, and the object stays open until the
    // caller calls End.
    out.BeginObject();
    for (const auto& [key, value] : head.get_ref<const Json::object_t&>())
        out.Member(key, value);
}

// Builds the JSON for each kind of model object and owns the labels that stand for objects in
// references. It keeps raw pointers into the arena, so the arena must outlive it and its objects
// must not move.
class Writer
{
public:
    explicit Writer(const ModelArena& arena)
    {
        // Numbers follow the arena's visiting order, and every label exists before any output
        // starts, so a brick can refer to one that is written later.
        size_t b = 0;
        arena.ForEach<Brick>([&](const Brick& brick) {
            const std::string label = Label("b", b++);
            _bricks.push_back(&brick);
            _labels[&brick] = label;
            for (size_t p = 0; p < brick.Parts.size(); ++p)
            {
                // Part labels extend the brick's label with the position in Parts: the first part
                // of brick b3 is b3.p0.
                const Part* part = brick.Parts[p];
                const std::string partLabel = label + ".p" + std::to_string(p);
                _labels[part] = partLabel;
                const auto shapes = part->StoredShapes();
                for (size_t s = 0; s < shapes.size(); ++s)
                {
                    const auto& bones = part->GetShapeSpecificBones(shapes[s]);
                    // Bones of the part's current shape get the short form, such as b3.p0.bone2.
                    // Those of another stored shape carry that shape's index, such as
                    // b3.p0.s1.bone2, so the bones of different shapes do not share a label.
                    const bool current = shapes[s] == part->Shape();
                    for (size_t i = 0; i < bones.size(); ++i)
                        _labels[bones[i]] = partLabel + (current ? "" : ".s" + std::to_string(s)) + ".bone" +
                                            std::to_string(i);
                }
            }
        });
        size_t c = 0;
        arena.ForEach<CameraInfo>([&](const CameraInfo& camera) {
            _cameras.push_back(&camera);
            _labels[&camera] = Label("c", c++);
        });
    }

    Json Ref(const ModelObject* object)
    {
        if (!object)
            return nullptr;
        // Looks up without inserting, so an object that was never labelled shows as a fixed marker
        // instead of gaining an empty label. Steps have this marker until LabelSteps has run.
        auto it = _labels.find(object);
        if (it != _labels.end())
            return it->second;
        return "(unlabelled)";
    }
    template <class List>
    Json Refs(const List& list)
    {
        Json out = Json::array();
        for (const auto* item : list)
            out.push_back(Ref(item));
        return out;
    }

    void Bricks(JsonStream& out)
    {
        out.BeginArray();
        // The bricks come in the order in which they were labelled, so element n of this array has
        // the label "b" followed by n. Each brick is built as one value and handed to the stream,
        // so only one brick's tree is held at a time.
        for (const Brick* brick : _bricks)
        {
            Json parts = Json::array();
            for (const Part* part : brick->Parts)
            {
                Json shapes = Json::array();
                for (const Identifier& shape : part->StoredShapes())
                {
                    Json bones = Json::array();
                    for (const Bone* bone : part->GetShapeSpecificBones(shape))
                        bones.push_back(Json{{"label", Ref(bone)},
                                             {"persistentId", bone->PersistentId},
                                             {"transformation", V(bone->Transformation)},
                                             {"behaviors", Entries(bone->Behaviors)}});
                    // The nested arrays are moved into their parents at each level, which avoids
                    // copying a part's whole bone tree on the way up.
                    shapes.push_back(Json{{"shape", V(shape)}, {"bones", std::move(bones)}});
                }
                Json surfaces = Json::array();
                for (const auto& s : part->Surfaces)
                    surfaces.push_back(Json::array({s.ColorId, EnumName(s.ShaderId)}));
                Json decorations = Json::array();
                for (const auto& d : part->Decorations)
                    decorations.push_back(Decoration(d));
                Json p{{"label", Ref(part)},
                       {"persistentId", part->PersistentId},
                       {"type", EnumName(part->PartType)},
                       {"design", V(part->Design)},
                       {"variant", part->Variant ? V(*part->Variant) : Json(nullptr)},
                       {"surfaces", std::move(surfaces)},
                       {"decorations", std::move(decorations)}};
                // Only parts of this type have their Sticker data read, so a part marked as a
                // sticker must carry it. Ordered JSON keeps insertion order, which puts this
                // member before "behaviors" and "shapes".
                if (part->PartType == Part::Type::Sticker)
                    p["sticker"] = Json{{"sheet", V(part->Sticker->StickerSheet)},
                                        {"decoration", Decoration(part->Sticker->Decoration)},
                                        {"anchor", V(part->Sticker->Anchor)},
                                        {"stuckTo", Ref(part->Sticker->PartStuckTo)}};
                p["behaviors"] = Entries(part->Behaviors);
                p["shapes"] = std::move(shapes);
                parts.push_back(std::move(p));
            }
            out.Value(Json{{"label", Ref(brick)},
                           {"persistentId", T(brick->PersistentId)},
                           {"design", V(brick->Design)},
                           {"decorationBrief", V(brick->DecorationBrief)},
                           {"itemNos", T(brick->ItemNos)},
                           {"originalBrick", Ref(brick->OriginalBrick)},
                           {"behaviors", Entries(brick->Behaviors)},
                           {"parts", std::move(parts)}});
        }
        out.End();
    }

    Json Cameras()
    {
        Json out = Json::array();
        for (const CameraInfo* c : _cameras)
            out.push_back(Json{{"label", Ref(c)},
                               {"persistentId", c->PersistentId},
                               {"name", T(c->Name)},
                               {"horizontalFieldOfView", F(c->HorizontalFieldOfView)},
                               {"distance", F(c->Distance)},
                               {"transformation", V(c->Transformation)},
                               {"orthographic", c->Orthographic},
                               {"orthographicSize", F(c->OrthographicSize)},
                               {"scaleFactor", OptF(c->ScaleFactor)}});
        return out;
    }

    static Json Decoration(const DecorationDescription& d)
    {
        return Json{{"imageId", T(d.ImageId)}, {"surfaceName", T(d.SurfaceName)}, {"name", T(d.Name)},
                    {"revision", T(d.Revision)}};
    }

    Json Configurations(const std::optional<std::vector<Configuration*>>& configurations)
    {
        // No list at all gives null, while a list without entries gives an empty array.
        if (!configurations)
            return nullptr;
        Json out = Json::array();
        for (const Configuration* c : *configurations)
        {
            Json builds = Json::array();
            for (const Build* b : c->Builds)
                builds.push_back(BuildJson(*b));
            out.push_back(Json{{"type", EnumName(c->Type)}, {"builds", std::move(builds)}});
        }
        return out;
    }

    Json BuildJson(const Build& b)
    {
        // Recurses through NestedBuilds with no check for repeats, so the builds must form a tree;
        // a cycle would never end.
        Json nested = Json::array();
        for (const Build* n : b.NestedBuilds)
            nested.push_back(BuildJson(*n));
        return Json{{"uuid", T(b.UUID)},         {"name", T(b.Name)},
                    {"mainCategory", T(b.MainCategory)}, {"subCategory", T(b.SubCategory)},
                    {"bricks", Refs(b.Bricks)}, {"nestedBuilds", std::move(nested)}};
    }

    Json Bags(const BagStructure* bags)
    {
        if (!bags)
            return nullptr;
        // Shared by the three lists of bags. The loose bag is a single pointer and goes directly
        // to BagJson, which writes null when there is none.
        auto list = [&](const std::vector<Bag*>& items) {
            Json out = Json::array();
            for (const Bag* bag : items)
                out.push_back(BagJson(bag));
            return out;
        };
        return Json{{"numbered", list(bags->Numbered)},
                    {"colorSorted", list(bags->ColorSorted)},
                    {"excluded", list(bags->Excluded)},
                    {"loose", BagJson(bags->Loose)}};
    }

    Json BagJson(const Bag* bag)
    {
        if (!bag)
            return nullptr;
        return Json{{"uuid", T(bag->UUID)},
                    {"category", EnumName(bag->Category)},
                    {"number", bag->Number},
                    {"name", T(bag->Name)},
                    {"bricks", Refs(bag->Bricks)}};
    }

    Json BICameraJson(const Internal::BICamera* k)
    {
        if (!k)
            return nullptr;
        return Json{{"customCamera", Ref(k->CustomCamera)},
                    {"type", EnumName(k->CameraType)},
                    {"focusPoint", V(k->FocusPoint)},
                    {"distance", F(k->CameraDistance)},
                    {"scaleFactor", OptF(k->ScaleFactor)}};
    }

    static Json OrientationJson(const BIOrientation* o)
    {
        if (!o)
            return nullptr;
        return Json{{"pivot", V(o->Pivot)}, {"rotation", V(o->Rotation)}, {"translation", V(o->Translation)}};
    }

    Json ReferenceJson(const BIOrientationReference* r)
    {
        if (!r)
            return nullptr;
        return Json{{"bone", Ref(r->ReferenceBone)}, {"inherit", r->Inherit}};
    }

    Json ExplodeJson(const Explode* e)
    {
        Json parts = Json::array();
        for (const ExplodedPart* p : e->ExplodedParts)
        {
            Json arrows = Json::array();
            for (const Arrow* a : p->Arrows)
            {
                // The head and the tail of an arrow have the same fields, so one helper writes
                // both ends.
                auto point = [](const Arrow::Point& pt) {
                    return Json{{"tangent", V(pt.Tangent.Value)},
                                {"offset", F(pt.Offset)},
                                {"tip", pt.Tip == Arrow::TipStyle::Pointed ? "Pointed" : "Flat"}};
                };
                arrows.push_back(Json{{"bone", Ref(a->Bone)},
                                      {"position", V(a->Position.Value)},
                                      {"head", point(a->Head)},
                                      {"tail", point(a->Tail)},
                                      {"colorId", a->ColorId()},
                                      {"style", a->Style()}});
            }
            Json deformation = nullptr;
            // The cast gives null for a missing deformation and also for one of another kind, so a
            // null "deformation" means only that there is no skeletal one.
            if (const auto* s = dynamic_cast<const SkeletalDeformation*>(p->PartDeformation))
            {
                Json bones = Json::array();
                for (const auto& [bone, t] : s->DeformedBones)
                    bones.push_back(Json{{"bone", Ref(bone)}, {"transformation", V(t)}});
                deformation = Json{{"part", Ref(s->Part)}, {"deformedBones", std::move(bones)}};
            }
            parts.push_back(Json{{"part", Ref(p->Part)},
                                 {"variant", p->Variant ? V(*p->Variant) : Json(nullptr)},
                                 {"deformation", std::move(deformation)},
                                 {"arrows", std::move(arrows)}});
        }
        // The walk goes downwards only, through Explosions. Parent is reduced to a yes or no,
        // since following it here could lead back to an explosion that is already being written.
        Json nested = Json::array();
        for (const Explode* n : e->Explosions)
            nested.push_back(ExplodeJson(n));
        return Json{{"name", T(e->Name)},
                    {"persistentId", e->PersistentId},
                    {"hasParent", e->Parent != nullptr},
                    {"rig", V(e->RigTransformation)},
                    {"exploded", V(e->ExplodedTransformation)},
                    {"parts", std::move(parts)},
                    {"explosions", std::move(nested)}};
    }

    Json ViewJson(const View* v)
    {
        if (!v)
            return nullptr;
        Json explosions = Json::array();
        for (const Explode* e : v->Explosions)
            explosions.push_back(ExplodeJson(e));
        // These three lists hold wrapper objects, so the label comes from the brick inside each.
        // Ghosted bricks also have an opacity and are written as objects, not bare labels.
        Json added = Json::array(), removed = Json::array(), ghosted = Json::array();
        for (const auto* b : v->AddedBricks)
            added.push_back(Ref(b->Brick));
        for (const auto* b : v->RemovedBricks)
            removed.push_back(Ref(b->Brick));
        for (const auto* b : v->GhostedBricks)
            ghosted.push_back(Json{{"brick", Ref(b->Brick)}, {"opacity", F(b->Opacity)}});
        // Writes the fields shared by the three kinds of function arrow. Each loop below then
        // appends its own measurements, which come last because insertion order is kept.
        auto common = [](const FunctionArrow& a) {
            return Json{{"transformation", V(a.Transformation)},
                        {"widthScale", F(a.WidthScale)},
                        {"headTip", a.HeadTip == FunctionArrow::TipStyle::Pointed ? "Pointed" : "Flat"},
                        {"tailTip", a.TailTip == FunctionArrow::TipStyle::Pointed ? "Pointed" : "Flat"},
                        {"colorId", a.ColorId()}};
        };
        Json straight = Json::array(), arc = Json::array(), barrel = Json::array();
        for (const auto* a : v->StraightFunctionArrows)
        {
            Json j = common(*a);
            j["length"] = D(a->Length);
            straight.push_back(std::move(j));
        }
        for (const auto* a : v->ArcFunctionArrows)
        {
            // Radius and angle go through D, not F, so they are printed as doubles without first
            // being narrowed to float.
            Json j = common(*a);
            j["radius"] = D(a->Radius);
            j["sweepAngle"] = D(a->SweepAngle);
            arc.push_back(std::move(j));
        }
        for (const auto* a : v->BarrelFunctionArrows)
        {
            Json j = common(*a);
            j["radius"] = D(a->Radius);
            j["sweepAngle"] = D(a->SweepAngle);
            barrel.push_back(std::move(j));
        }
        return Json{{"persistentId", T(v->PersistentId)},
                    {"step", Ref(v->Step)},
                    {"camera", Ref(v->Camera)},
                    {"biCamera", BICameraJson(v->BICamera)},
                    {"orientation", OrientationJson(v->Orientation)},
                    {"localOrientation", OrientationJson(v->LocalOrientation)},
                    {"orientationReference", ReferenceJson(v->OrientationReference)},
                    {"localOrientationReference", ReferenceJson(v->LocalOrientationReference)},
                    {"modelTransformation", V(v->ModelTransformation)},
                    {"inBricksFitting", V(v->InBricksCameraFitting)},
                    {"visibleFitting", V(v->VisibleElementsCameraFitting)},
                    {"subBuildFitting", V(v->SubBuildElementsCameraFitting)},
                    {"rangeFitting", v->InternalCameraRangeFitting ? V(*v->InternalCameraRangeFitting) : Json(nullptr)},
                    {"preferredFitting", V(v->PreferredFitting)},
                    {"explosions", std::move(explosions)},
                    {"added", std::move(added)},
                    {"removed", std::move(removed)},
                    {"ghosted", std::move(ghosted)},
                    {"straightArrows", std::move(straight)},
                    {"arcArrows", std::move(arc)},
                    {"barrelArrows", std::move(barrel)}};
    }

    // Works for any list of pointers to objects with Name, Behaviors and View, which is how start
    // images, extra views, real-size views and end-on-high views share one layout.
    template <class List>
    Json Holders(const List& holders)
    {
        Json out = Json::array();
        for (const auto* h : holders)
            out.push_back(Json{{"name", T(h->Name)}, {"behaviors", Entries(h->Behaviors)}, {"view", ViewJson(h->View)}});
        return out;
    }

    // A sub-build's steps, and a step's sub-builds, are written one at a time.
    void SubBuildJson(JsonStream& out, const SubBuild* s)
    {
        Json ranges = Json::array();
        for (const CameraFittingRange* r : s->CameraFittingRanges)
            ranges.push_back(Json{{"name", T(r->Name)}, {"range", Json::array({r->Range.first, r->Range.second})}});
        Json multi = Json::array();
        for (const MultiBuild* m : s->MultiBuilds)
            multi.push_back(Ref(m->Parent));
        // Everything except the steps is gathered first, because the steps are streamed and must
        // come after the members of `head`.
        Json head{{"name", T(s->Name)},
                  {"persistentId", T(s->PersistentId)},
                  {"multiplier", s->Multiplier()},
                  {"multiBuildSteps", std::move(multi)},
                  {"biCamera", BICameraJson(s->BICamera)},
                  {"orientation", OrientationJson(s->Orientation)},
                  {"orientationReference", ReferenceJson(s->OrientationReference)},
                  {"arrowDesign", Design(s->ArrowDesign)},
                  {"functionArrowColorId", Opt(s->FunctionArrowColorId)},
                  {"preferredFitting", OptEnum(s->InternalPreferredFitting)},
                  {"visibleFitting", V(s->VisibleElementsCameraFitting)},
                  {"behaviors", Entries(s->Behaviors)},
                  {"cameraFittingRanges", std::move(ranges)},
                  {"chronologicalSteps", Refs(s->ChronologicalSteps)},
                  {"startImageViews", Holders(s->StartImageViews)}};
        // From here the object is open in the stream. StepJson and this method call each other
        // down the tree, so what stays in memory is the heads along the current path, not the text
        // of all the steps.
        OpenObject(out, head);
        out.Key("steps");
        out.BeginArray();
        for (const Step* t : s->Steps)
            StepJson(out, t);
        // The first End closes the "steps" array and the second closes the object that OpenObject
        // left open. Dropping either would shift the brackets and indent of everything after it.
        out.End();
        out.End();
    }

    void StepJson(JsonStream& out, const Step* t)
    {
        Json in = Json::array();
        for (const InBrick* b : t->InBricks)
            in.push_back(
                Json{{"name", T(b->Name)}, {"brick", Ref(b->Brick)}, {"behaviors", Entries(b->Behaviors)}});
        Json multi = Json::array();
        for (const MultiBuild* m : t->MultiBuilds)
        {
            // The map is written as an array of [actual, original] label pairs, because its keys
            // are objects and JSON member names can only be text.
            Json map = Json::array();
            for (const auto& [actual, original] : m->BrickMap)
                map.push_back(Json::array({Ref(actual), Ref(original)}));
            multi.push_back(Json{{"name", T(m->Name)},
                                 {"master", m->Master ? T(m->Master->Name) : Json(nullptr)},
                                 {"bricks", Refs(m->Bricks)},
                                 {"brickMap", std::move(map)}});
        }
        // Same scheme as in SubBuildJson: the head first, then the nested sub-builds streamed one
        // by one. The label is the one given by LabelSteps, so that other parts of the dump can
        // point at this step.
        Json head{{"label", Ref(t)},
                  {"name", T(t->Name)},
                  {"localIndex", t->LocalIndex},
                  {"chronologicalIndex", t->ChronologicalIndex},
                  {"arrowDesign", Design(t->ArrowDesign)},
                  {"functionArrowColorId", Opt(t->FunctionArrowColorId)},
                  {"preferredFitting", OptEnum(t->InternalPreferredFitting)},
                  {"behaviors", Entries(t->Behaviors)},
                  {"flags", Json{{"dontShootInEye", t->DontShootInEye()},
                                 {"rightVsWrong", t->RightVsWrong()},
                                 {"customization", t->Customization()}}},
                  {"inBricks", std::move(in)},
                  {"view", ViewJson(t->View)},
                  {"extraViews", Holders(t->ExtraViews)},
                  {"realSizeViews", Holders(t->RealSizeViews)},
                  {"endOnHighViews", Holders(t->EndOnHighViews)},
                  {"multiBuilds", std::move(multi)}};
        OpenObject(out, head);
        out.Key("subBuilds");
        out.BeginArray();
        for (const SubBuild* s : t->SubBuilds)
            SubBuildJson(out, s);
        out.End();
        out.End();
    }

    // Steps are named "i<instruction>.s<chronological index>"; every instruction's steps are named
    // before any is written, since ranges and masters may name a step of a later instruction.
    void LabelSteps(const std::vector<BuildingInstruction*>& instructions)
    {
        for (size_t index = 0; index < instructions.size(); ++index)
        {
            // The fourth entry in the second instruction's list becomes i1.s3. The number is the
            // position in ChronologicalSteps, not the step's own ChronologicalIndex field, and a
            // step absent from the list gets no label.
            std::string prefix = Label("i", index);
            prefix += ".s";
            const BuildingInstruction* bi = instructions[index];
            for (size_t i = 0; i < bi->ChronologicalSteps.size(); ++i)
                _labels[bi->ChronologicalSteps[i]] = prefix + std::to_string(i);
        }
    }

    void Instruction(JsonStream& out, const BuildingInstruction* bi)
    {
        Json ranges = Json::array();
        for (const VisibilityRange* r : bi->VisibilityRanges)
            ranges.push_back(Json{{"name", T(r->Name)},
                                  {"state", EnumName(r->State)},
                                  {"startStep", Ref(r->StartStep)},
                                  {"endStep", Ref(r->EndStep)},
                                  {"bricks", Refs(r->Bricks)}});
        // Lists only the names, in building order; the sub-builds themselves follow under
        // "rootSubBuild", nested as they are in the model.
        Json order = Json::array();
        for (const SubBuild* s : ModelDump::ChronologicalSubBuilds(*bi))
            order.push_back(T(s->Name));
        Json head{{"name", T(bi->Name)},
                  {"persistentId", bi->PersistentId},
                  {"metas", Entries(bi->Metas)},
                  {"behaviors", Entries(bi->Behaviors)},
                  {"chronologicalSubBuilds", std::move(order)},
                  {"visibilityRanges", std::move(ranges)}};
        OpenObject(out, head);
        out.Key("rootSubBuild");
        // The key is already written, so something must follow it: without the explicit null the
        // object would close after a name that has no value.
        if (bi->RootSubBuild)
            SubBuildJson(out, bi->RootSubBuild);
        else
            out.Value(nullptr);
        out.End();
    }

    Json Groups(const std::vector<BrickGroupSystem*>& systems)
    {
        Json out = Json::array();
        for (const BrickGroupSystem* s : systems)
        {
            Json groups = Json::array();
            for (const BrickGroup* g : s->Groups)
                groups.push_back(Json{{"name", T(g->Name)}, {"behaviors", Entries(g->Behaviors)}, {"bricks", Refs(g->Bricks)}});
            out.push_back(Json{{"name", T(s->Name)}, {"groups", std::move(groups)}});
        }
        return out;
    }

private:
    std::vector<const Brick*> _bricks;
    std::vector<const CameraInfo*> _cameras;
    // Keyed by address, so two objects with equal content still get different labels. Filled by
    // the constructor and LabelSteps, and only read while writing.
    std::unordered_map<const ModelObject*, std::string> _labels;
};

void CountSubBuild(const SubBuild& s, ModelDump::Counts& counts)
{
    // Counts this sub-build and then recurses through its steps, so one call on the root covers
    // the whole instruction.
    ++counts.SubBuilds;
    counts.Views += s.StartImageViews.size();
    for (const Step* t : s.Steps)
    {
        ++counts.Steps;
        // The 1 is the step's own View. A step with two extra views and one real-size view adds 1
        // + 2 + 1 = 4.
        counts.Views += 1 + t->ExtraViews.size() + t->RealSizeViews.size() + t->EndOnHighViews.size();
        for (const SubBuild* inner : t->SubBuilds)
            CountSubBuild(*inner, counts);
    }
}

// Appends sub-builds in the order in which they are built. What is nested in the first step has to
// be finished before this sub-build can begin, so it goes in front; what is nested in later steps
// goes behind. If the first step holds A and the second holds B, the result is A, this one, B.
void CollectSubBuilds(const SubBuild& s, std::vector<const SubBuild*>& out)
{
    // The loop adds this sub-build only after its first step, so without steps it has to be added
    // here or it would be missing from the order.
    if (s.Steps.empty())
    {
        out.push_back(&s);
        return;
    }
    for (size_t i = 0; i < s.Steps.size(); ++i)
    {
        for (const SubBuild* inner : s.Steps[i]->SubBuilds)
            CollectSubBuilds(*inner, out);
        // Tested after the first step's nested sub-builds are collected, and true once, so each
        // call adds its own sub-build exactly once.
        if (i == 0)
            out.push_back(&s);
    }
}

// The experience as JSON: into `stream` as it is made, or returned when there is none.
std::string WriteExperience(std::ostream* stream, const BuildingExperience& experience,
                            std::pair<int32_t, int32_t> version)
{
    // The order matters: the constructor labels bricks, parts, bones and cameras, and LabelSteps
    // then labels the steps. Views, ranges and sub-builds refer to both kinds, so nothing may be
    // written before these two calls.
    Writer w(experience.Arena());
    w.LabelSteps(experience.BuildingInstructions);
    const ModelDump::Counts c = ModelDump::Count(experience);
    JsonStream out(stream);
    out.BeginObject();
    out.Member("version", std::to_string(version.first) + "." + std::to_string(version.second));
    out.Member("counts", Json{{"bricks", c.Bricks},
                              {"parts", c.Parts},
                              {"buildingInstructions", c.BuildingInstructions},
                              {"subBuilds", c.SubBuilds},
                              {"steps", c.Steps},
                              {"views", c.Views},
                              {"bags", c.Bags}});
    out.Member("name", T(experience.Name));
    out.Member("metas", Entries(experience.Metas));
    out.Member("cameras", w.Cameras());
    // Bricks, like the instructions further down, write directly to the stream after their key,
    // because they can be large; the other sections are built as whole values first.
    out.Key("bricks");
    w.Bricks(out);
    out.Member("configurations", w.Configurations(experience.Configurations));
    out.Member("bags", w.Bags(experience.Bags));
    out.Member("brickGroupSystems", w.Groups(experience.BrickGroupsSystems));
    // Only the presence of a graph is recorded, not its contents.
    out.Member("graph", experience.Graph ? Json("present") : Json(nullptr));
    out.Key("buildingInstructions");
    out.BeginArray();
    for (const BuildingInstruction* bi : experience.BuildingInstructions)
        w.Instruction(out, bi);
    out.End();
    out.End();
    // Empty when a stream was given, since closing the outer object has already written everything
    // to it.
    return out.Take();
}
}  // namespace

ModelDump::Counts ModelDump::Count(const BuildingExperience& experience)
{
    Counts counts;
    experience.Arena().ForEach<Brick>([&](const Brick& brick) {
        // Copies are left out of the brick and part totals, although the "bricks" array still
        // lists them. With 10 bricks in the arena of which 2 are copies, the count says 8 and the
        // array has 10 elements.
        if (brick.OriginalBrick)
            return;  // a per-instruction copy, not a brick of its own
        ++counts.Bricks;
        counts.Parts += brick.Parts.size();
    });
    counts.BuildingInstructions = experience.BuildingInstructions.size();
    for (const BuildingInstruction* bi : experience.BuildingInstructions)
        CountSubBuild(*bi->RootSubBuild, counts);
    // The total covers the three lists only and leaves out the loose bag: 3 numbered, 2
    // colour-sorted and 1 excluded give 6, with or without a loose one.
    if (experience.Bags)
        counts.Bags = experience.Bags->Numbered.size() + experience.Bags->ColorSorted.size() +
                      experience.Bags->Excluded.size();
    return counts;
}

std::vector<const SubBuild*> ModelDump::ChronologicalSubBuilds(const BuildingInstruction& instruction)
{
    // An instruction without a root sub-build gives an empty list. The pointers refer into the
    // model and are valid only as long as it is.
    std::vector<const SubBuild*> out;
    if (instruction.RootSubBuild)
        CollectSubBuilds(*instruction.RootSubBuild, out);
    return out;
}

std::string ModelDump::Summary(const BuildingExperience& experience, std::pair<int32_t, int32_t> version)
{
    const Counts c = Count(experience);
    std::string out = "version " + std::to_string(version.first) + "." + std::to_string(version.second) + "\n";
    out += "bricks " + std::to_string(c.Bricks) + "\n";
    out += "parts " + std::to_string(c.Parts) + "\n";
    out += "building instructions " + std::to_string(c.BuildingInstructions) + "\n";
    out += "sub-builds " + std::to_string(c.SubBuilds) + "\n";
    out += "steps " + std::to_string(c.Steps) + "\n";
    out += "views " + std::to_string(c.Views) + "\n";
    out += "bags " + std::to_string(c.Bags) + "\n";
    for (size_t i = 0; i < experience.BuildingInstructions.size(); ++i)
    {
        const BuildingInstruction& bi = *experience.BuildingInstructions[i];
        // An instruction without a name shows as "", the same as one whose name is empty.
        out += "instruction " + std::to_string(i) + " \"" + bi.Name.value_or("") + "\" sub-builds in building order:\n";
        for (const SubBuild* s : ChronologicalSubBuilds(bi))
        {
            // Names are quoted and a missing one is written as (unnamed) without quotes, so it
            // cannot be mistaken for an empty name or for a real name with that wording.
            out += "  " + (s->Name ? "\"" + *s->Name + "\"" : std::string("(unnamed)"));
            // The range runs from the first to the last entry of the list, giving a line such as
            // "Frame" steps 4-9, or 4-4 for a single step. The guard keeps front and back from
            // being called on an empty list.
            if (!s->ChronologicalSteps.empty())
                out += " steps " + std::to_string(s->ChronologicalSteps.front()->ChronologicalIndex) + "-" +
                       std::to_string(s->ChronologicalSteps.back()->ChronologicalIndex);
            out += "\n";
        }
    }
    return out;
}

void ModelDump::WriteJson(std::ostream& stream, const BuildingExperience& experience,
                          std::pair<int32_t, int32_t> version)
{
    // The returned string is ignored because the text has already gone to the stream. A failed
    // write reaches the caller as std::ios_base::failure.
    WriteExperience(&stream, experience, version);
}

std::string ModelDump::ToJson(const BuildingExperience& experience, std::pair<int32_t, int32_t> version)
{
    // Without a stream the whole document is collected in memory, so WriteJson is the better
    // choice for a large model.
    return WriteExperience(nullptr, experience, version);
}

std::string ModelDump::ToJson(const Model& model)
{
    // LabelSteps is not called here because nothing written below refers to a step; bricks, builds
    // and bags need only the labels made by the constructor.
    Writer w(model.Arena());
    JsonStream out(nullptr);
    out.BeginObject();
    out.Member("name", T(model.Name));
    out.Member("metas", Entries(model.Metas));
    out.Key("bricks");
    // Writes every brick found in the arena with its full content, while "modelBricks" below gives
    // only the labels of those listed in the model's own Bricks.
    w.Bricks(out);
    out.Member("modelBricks", w.Refs(model.Bricks));
    out.Member("configurations", w.Configurations(model.Configurations));
    out.Member("bags", w.Bags(model.Bags));
    out.End();
    return out.Take();
}
}  // namespace VEXO::QUIBLib
