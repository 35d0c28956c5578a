// Value types, cameras, bricks with their shapes and copies, the brick map, views, the arena.
#include <algorithm>
#include <set>
#include <unordered_set>
#include <vector>

#include "TestSupport.h"
#include "engine/core/LargeBlocks.h"
#include "instructions/BrickExtensions.h"

namespace QuibTest
{
namespace
{
void ExpectNear3(const Vector3& v, float x, float y, float z, float eps = 1e-5f)
{
    EXPECT_NEAR(v.X, x, eps);
    EXPECT_NEAR(v.Y, y, eps);
    EXPECT_NEAR(v.Z, z, eps);
}

TEST(ValueTypesTest, PluvoValuesMirrorAcrossX)
{
    EXPECT_EQ(Position3D(1, 2, 3).PluvoValue(), (Vector3{-1, 2, 3}));
    EXPECT_EQ(Rotation3D(0.1f, 0.2f, 0.3f, 0.9f).PluvoValue(), (Quaternion{0.1f, -0.2f, -0.3f, 0.9f}));
}

TEST(ValueTypesTest, TransformationFromMatrixTakesTranslationRowAndRotation)
{
    Matrix4x4 m = Matrix4x4::Identity();
    m.SetTranslation({4, 5, 6});
    Transformation t(m);
    EXPECT_EQ(t.Position.Value, (Vector3{4, 5, 6}));
    EXPECT_EQ(t.Rotation.Value, (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(Transformation().Rotation.Value, (Quaternion{0, 0, 0, 0}));
}

TEST(ValueTypesTest, BoxIsZeroUsesStrictBound)
{
    EXPECT_TRUE(Box(0.00005f, 0, 0, 0, 0, 0).IsZero());
    EXPECT_FALSE(Box(0.0001f, 0, 0, 0, 0, 0).IsZero());
    EXPECT_FALSE(Box(0, 0, 0, 1, 1, 1).IsZero());
    EXPECT_TRUE(Box().IsZero());
}

TEST(ValueTypesTest, IdentifierTextEqualityAndHash)
{
    EXPECT_EQ(Identifier(3001, "1").ToString(), "Identifier, Id:3001, Revision:1");
    EXPECT_EQ(Identifier(3001, std::nullopt).ToString(), "Identifier, Id:3001, Revision:");
    std::unordered_set<Identifier> keys{Identifier(3001, "1"), Identifier(3001, "1 "), Identifier(3001, std::nullopt),
                                        Identifier(3001, std::nullopt)};
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_NE(Identifier(3001, std::string()), Identifier(3001, std::nullopt));
}

TEST(CameraTest, VerticalFieldOfView)
{
    EXPECT_NEAR(CameraInfo::GetVerticalFieldOfView(25.36f, 1), 25.36f, 1e-4f);
    EXPECT_NEAR(CameraInfo::GetVerticalFieldOfView(90, 2), 53.13f, 0.01f);
    for (float h : {0.0f, 180.0f, -10.0f})
        EXPECT_EQ(CameraInfo::GetVerticalFieldOfView(h, 1), 0.0f) << h;
}

TEST(CameraTest, ToTransformOfFixedTypes)
{
    BICamera k;
    k.CameraType = BICamera::Type::Standard;
    k.CameraDistance = 10;
    k.FocusPoint = {1, 2, 3};
    Transformation t = k.ToTransform();
    ExpectNear3(t.Position.Value, -3.68782f, 7.76304f, 9.69415f);
    EXPECT_EQ(t.Rotation.Value, (Quaternion{-0.2883015f, -0.2866609f, -0.090909414f, 0.90908927f}));

    k.CameraType = BICamera::Type::OrthographicFront;
    k.CameraDistance = 5;
    k.FocusPoint = {0, 0, 0};
    EXPECT_EQ(k.ToTransform().Position.Value, (Vector3{0, 0, 5}));
    EXPECT_EQ(k.ToTransform().Rotation.Value, (Quaternion{0, 0, 0, 1}));

    k.CameraType = BICamera::Type::Inherited;
    EXPECT_EQ(k.ToTransform(), Transformation());
}

TEST(CameraTest, FittingRangeConstructionAndEquality)
{
    EXPECT_EQ(CameraFittingRange("a", {3, 3}).Range, (std::pair<int32_t, int32_t>{3, 3}));
    struct Case
    {
        std::vector<int32_t> values;
        const char* message;
    };
    for (const Case& c : {Case{{4, 3}, "Beginning of range must not be after the end"},
                          Case{{3}, "Must have two integers for the range"},
                          Case{{1, 2, 3}, "Must have two integers for the range"}})
        EXPECT_EQ(ErrorOf<Engine::ArgumentException>([&] { CameraFittingRange("a", c.values); }), c.message);

    CameraFittingRange a("A", {1, 4}), a2("A", {1, 4}), b("B", {1, 4}), a5("A", {1, 5});
    EXPECT_TRUE(CameraFittingRange::Equals(&a, &a2));
    EXPECT_EQ(a.Hash(), a2.Hash());
    EXPECT_FALSE(CameraFittingRange::Equals(&a, &b));
    EXPECT_FALSE(CameraFittingRange::Equals(&a, &a5));
    EXPECT_FALSE(CameraFittingRange::Equals(&a, nullptr));
    EXPECT_TRUE(CameraFittingRange::Equals(nullptr, nullptr));
}

TEST(BrickTest, ShapesKeepOneBoneListEach)
{
    ModelArena arena;
    Part part;
    part.Design = Identifier(3001, "1");
    EXPECT_EQ(part.Shape(), Identifier(3001, "1"));
    part.Bones().push_back(arena.Make<Bone>());
    part.Variant = Identifier(3002, "1");
    EXPECT_EQ(part.Shape(), Identifier(3002, "1"));
    EXPECT_TRUE(part.Bones().empty());
    EXPECT_EQ(part.GetShapeSpecificBones(Identifier(3001, "1")).size(), 1u);
    // Asking stored an empty list for the variant; adding one for it now fails.
    EXPECT_THROW(part.AddVariantBones(Identifier(3002, "1"), {}), DuplicateKeyException);

    Bone* replacement = arena.Make<Bone>();
    part.ReplaceBones({replacement}, Identifier(3003, "1"));
    EXPECT_EQ(part.Shape(), Identifier(3003, "1"));
    ASSERT_EQ(part.Bones().size(), 1u);
    EXPECT_EQ(part.Bones()[0], replacement);
    EXPECT_EQ(part.StoredShapes().size(), 2u);  // design and the new variant; the old variant dropped
}

TEST(BrickTest, CloneCopiesPartsAndCurrentBones)
{
    ModelArena arena;
    Brick* source = arena.Make<Brick>();
    source->PersistentId = "b";
    Part* stuckTo = arena.Make<Part>();
    for (int p = 0; p < 2; ++p)
    {
        Part* part = arena.Make<Part>();
        part->Parent = source;
        part->PersistentId = "p" + std::to_string(p);
        part->PartType = p == 0 ? Part::Type::Sticker : Part::Type::Flex;
        part->Sticker.Edit().PartStuckTo = stuckTo;
        for (int b = 0; b < 3; ++b)
        {
            Bone* bone = arena.Make<Bone>();
            bone->Parent = part;
            bone->PersistentId = "bone" + std::to_string(b);
            bone->Behaviors.push_back(Behavior{{"tag", {{"k", "v"}}}});
            part->Bones().push_back(bone);
        }
        source->Parts.push_back(part);
    }
    Brick* copy = source->Clone(arena);
    EXPECT_EQ(copy->OriginalBrick, source);
    EXPECT_EQ(copy->PersistentId, source->PersistentId);
    ASSERT_EQ(copy->Parts.size(), 2u);
    for (size_t p = 0; p < 2; ++p)
    {
        Part* part = copy->Parts[p];
        EXPECT_NE(part, source->Parts[p]);
        EXPECT_EQ(part->Parent, copy);
        EXPECT_EQ(part->Sticker->PartStuckTo, stuckTo);
        EXPECT_NE(&*part->Sticker, &*source->Parts[p]->Sticker);  // the copy has data of its own
        ASSERT_EQ(part->Bones().size(), 3u);
        for (size_t b = 0; b < 3; ++b)
        {
            EXPECT_NE(part->Bones()[b], source->Parts[p]->Bones()[b]);
            EXPECT_EQ(part->Bones()[b]->Parent, part);
            EXPECT_EQ(part->Bones()[b]->Behaviors, source->Parts[p]->Bones()[b]->Behaviors);
        }
        EXPECT_EQ(source->Parts[p]->Parent, source);
    }
}

TEST(BrickTest, PartsWithoutStickerDataReadAnEmptyDescription)
{
    Part plain;
    EXPECT_EQ(*plain.Sticker, StickerDescription());
    Part other;
    EXPECT_EQ(&*plain.Sticker, &*other.Sticker);  // one shared empty description, nothing made
    plain.Sticker.Edit().Anchor = Vector2(1, 2);
    EXPECT_EQ(plain.Sticker->Anchor, Vector2(1, 2));
    EXPECT_EQ(other.Sticker->Anchor, Vector2(0, 0));
}

TEST(BrickMapTest, MapsBricksPartsAndBonesByPersistentId)
{
    ModelArena arena;
    Brick* brick = arena.Make<Brick>();
    brick->PersistentId = "b1";
    Part* part = arena.Make<Part>();
    part->PersistentId = "";
    Bone* bone = arena.Make<Bone>();
    bone->PersistentId = "bone1";
    part->Bones().push_back(bone);
    brick->Parts.push_back(part);

    BrickMap map;
    map.AddFullBrickMapping(brick);
    EXPECT_EQ(map.GetBrick("b1"), brick);
    EXPECT_EQ(map.GetPart(""), nullptr);
    EXPECT_EQ(map.GetPart(std::nullopt), nullptr);
    EXPECT_EQ(map.GetBone("bone1"), bone);
    EXPECT_EQ(map.GetBone("unknown"), nullptr);

    Brick* copy = brick->Clone(arena);
    EXPECT_THROW(map.AddFullBrickMapping(copy), DuplicateKeyException);
    EXPECT_EQ(map.GetBone("bone1"), bone);  // the copy's parts were not added

    Bone* other = arena.Make<Bone>();
    other->PersistentId = "bone2";
    map.ReplaceBones(part, std::vector<Bone*>{other});
    EXPECT_EQ(map.GetBone("bone1"), nullptr);
    EXPECT_EQ(map.GetBone("bone2"), other);

    // Ids hashed once by the caller: every mapped brick is found, ids never mapped are not
    // (200 of them, so that most share a bit of the map's filter with a mapped id).
    std::vector<Brick*> bricks;
    for (int i = 0; i < 100; ++i)
    {
        bricks.push_back(arena.Make<Brick>());
        bricks.back()->PersistentId = "brick-" + std::to_string(i);
        map.AddFullBrickMapping(bricks.back());
    }
    EXPECT_EQ(map.GetBrick(HashedText("b1")), brick);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(map.GetBrick(HashedText("brick-" + std::to_string(i))), bricks[static_cast<size_t>(i)]) << i;
    for (int i = 100; i < 300; ++i)
        EXPECT_EQ(map.GetBrick(HashedText("brick-" + std::to_string(i))), nullptr) << i;
    EXPECT_EQ(map.GetBrick(HashedText("brick-1 ")), nullptr);
}

// Bone lists replaced one part after another in a map of many bones: every bone still mapped is
// found wherever its slot moved when others were taken out, and no replaced bone is.
TEST(BrickMapTest, ReplacedBonesLeaveEveryOtherBoneFindable)
{
    ModelArena arena;
    BrickMap map;
    std::vector<Part*> parts;
    for (int b = 0; b < 40; ++b)
    {
        Brick* brick = arena.Make<Brick>();
        brick->PersistentId = "brick-" + std::to_string(b);
        Part* part = arena.Make<Part>();
        part->PersistentId = "part-" + std::to_string(b);
        part->Parent = brick;
        for (int k = 0; k < 1 + b % 5; ++k)
        {
            Bone* bone = arena.Make<Bone>();
            bone->PersistentId = "bone-" + std::to_string(b) + "-" + std::to_string(k);
            part->Bones().push_back(bone);
        }
        brick->Parts.push_back(part);
        map.AddFullBrickMapping(brick);
        parts.push_back(part);
    }
    std::set<std::string> replaced;
    for (size_t b = 0; b < parts.size(); b += 3)
    {
        for (const Bone* bone : parts[b]->Bones())
            replaced.insert(bone->PersistentId);
        Bone* fresh = arena.Make<Bone>();
        fresh->PersistentId = "fresh-" + std::to_string(b);
        ModelList<Bone*> bones{fresh};
        map.ReplaceBones(parts[b], bones);
        parts[b]->ReplaceBones(std::move(bones), Identifier(9000 + static_cast<int32_t>(b), "1"));
    }
    for (Part* part : parts)
    {
        EXPECT_EQ(map.GetPart(part->PersistentId), part);
        for (Bone* bone : part->Bones())
            EXPECT_EQ(map.GetBone(bone->PersistentId), bone) << bone->PersistentId;
    }
    for (const std::string& id : replaced)
        EXPECT_EQ(map.GetBone(id), nullptr) << id;
    Bone* twin = arena.Make<Bone>();
    twin->PersistentId = "fresh-3";
    EXPECT_THROW(map.ReplaceBones(parts[1], std::vector<Bone*>{twin}), DuplicateKeyException);
}

TEST(ViewTest, DefaultsAndComputedMembers)
{
    ModelArena arena;
    Step step;
    View view(&step, &step, arena);
    EXPECT_TRUE(view.CameraRangeFitting().IsZero());
    ASSERT_NE(view.LocalOrientationReference, nullptr);
    EXPECT_TRUE(view.LocalOrientationReference->Inherit);

    Arrow arrow;
    arrow.LocalDesign.ColorId = 4;
    EXPECT_EQ(arrow.ColorId(), 4);
    EXPECT_EQ(arrow.Style(), 1);

    ArrowVisualDesign design;
    design.Style = 3;
    ArrowVisualDesign defaults{2, std::nullopt};
    design.ApplyDefaults(&defaults);
    EXPECT_EQ(design.ColorId, 2);
    EXPECT_EQ(design.Style, 3);
    ArrowVisualDesign five{5, std::nullopt};
    design.ApplyDefaults(&five);
    EXPECT_EQ(design.ColorId, 2);
    EXPECT_EQ(design.ToString(), "VisualDesign, ColorId:2, Style:3");

    Part part;
    part.Variant = Identifier(3002, "1");
    ExplodedPart exploded;
    exploded.Part = &part;
    EXPECT_EQ(exploded.Shape(), Identifier(3002, "1"));

    StraightFunctionArrow straight;
    EXPECT_EQ(straight.ColorId(), 1);
}

TEST(BuildingTreeTest, ConstructorsAndComputedMembers)
{
    ModelArena arena;
    BagStructure bags(arena);
    EXPECT_TRUE(bags.Numbered.empty() && bags.ColorSorted.empty() && bags.Excluded.empty());
    ASSERT_NE(bags.Loose, nullptr);
    EXPECT_EQ(bags.Loose->Number, 0u);
    EXPECT_EQ(bags.Loose->UUID, std::string());
    EXPECT_EQ(bags.Loose->Category, Bag::BagCategory::loose);

    Step step;
    step.Behaviors = {Behavior{{"rightVsWrong", {}}}, Behavior{{"rightVsWrong", {}}}};
    EXPECT_TRUE(step.RightVsWrong());
    step.Behaviors = {Behavior{{"RightVsWrong", {}}}};
    EXPECT_FALSE(step.RightVsWrong());

    SubBuild s(arena);
    EXPECT_EQ(s.Multiplier(), 1);
    MultiBuild m1, m2;
    s.MultiBuilds = {&m1, &m2};
    EXPECT_EQ(s.Multiplier(), 3);
    EXPECT_FALSE(s.OrientationReference->Inherit);
}

namespace
{
// An object of 200 bytes that records the order in which objects are destroyed.
class Recorded final : public ModelObject
{
public:
    Recorded(int id, std::vector<int>& destroyed) : Id(id), Destroyed(&destroyed)
    {
        std::fill(std::begin(Payload), std::end(Payload), static_cast<unsigned char>(id));
    }
    ~Recorded() override { Destroyed->push_back(Id); }
    int Id;
    std::vector<int>* Destroyed;
    alignas(16) unsigned char Payload[176];
};
}  // namespace

TEST(ModelArenaTest, ObjectsPastTheLargeBlocksKeepTheirBytesAndAreDestroyedInReverse)
{
    // 100,000 objects of 200 bytes: 20 MB, past the 8 MiB of small blocks into several 2 MiB ones.
    constexpr int count = 100000;
    std::vector<int> destroyed;
    const size_t mappedBefore = Engine::LargeBlocks::BytesInUse();
    {
        ModelArena arena;
        std::vector<Recorded*> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(arena.Make<Recorded>(i, destroyed));
        EXPECT_GT(Engine::LargeBlocks::BytesInUse(), mappedBefore);
        EXPECT_EQ(arena.Count(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const Recorded* object = objects[static_cast<size_t>(i)];
            ASSERT_EQ(reinterpret_cast<uintptr_t>(object) % alignof(Recorded), 0u);
            ASSERT_EQ(object->Id, i);
            ASSERT_TRUE(std::all_of(std::begin(object->Payload), std::end(object->Payload),
                                    [&](unsigned char c) { return c == static_cast<unsigned char>(i); }));
        }
    }
    ASSERT_EQ(destroyed.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(destroyed[static_cast<size_t>(i)], count - 1 - i);
    EXPECT_EQ(Engine::LargeBlocks::BytesInUse(), mappedBefore);
}

// Where an arena's blocks go large: after 8 MiB of small blocks, or after 2 MiB for an arena told
// to expect a model past 8 MiB (a hint for less changes nothing). The objects stay whole either way.
TEST(ModelArenaTest, AnArenaExpectingALargeModelGoesLargeEarly)
{
    struct Case
    {
        size_t expected;  // 0: no hint
        bool largeAt3MiB;
        bool largeAt9MiB;
    };
    const Case cases[] = {
        {0, false, true}, {(size_t{8} << 20) - 1, false, true}, {size_t{8} << 20, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.expected);
        std::vector<int> destroyed;
        const size_t mappedBefore = Engine::LargeBlocks::BytesInUse();
        ModelArena arena;
        arena.Make<Recorded>(0, destroyed);
        if (c.expected)
            arena.Expect(c.expected);
        auto fillTo = [&](size_t bytes)
        {
            while (arena.Count() * sizeof(Recorded) < bytes)
                arena.Make<Recorded>(static_cast<int>(arena.Count()), destroyed);
        };
        fillTo(size_t{3} << 20);
        EXPECT_EQ(Engine::LargeBlocks::BytesInUse() > mappedBefore, c.largeAt3MiB);
        fillTo(size_t{9} << 20);
        EXPECT_EQ(Engine::LargeBlocks::BytesInUse() > mappedBefore, c.largeAt9MiB);
    }
}

// A released arena's small blocks wait for the next arena (up to 2 MiB), which fills them anew.
TEST(ModelArenaTest, ReleasedSmallBlocksAreTakenByTheNextArena)
{
    std::vector<int> destroyed;
    auto fill = [&](ModelArena& arena, int count, int first)
    {
        std::vector<Recorded*> objects;
        for (int i = 0; i < count; ++i)
            objects.push_back(arena.Make<Recorded>(first + i, destroyed));
        return objects;
    };
    {
        ModelArena arena;
        fill(arena, 2000, 0);  // 400 kB: several small blocks
    }
    const size_t cached = ModelArena::CachedBlockBytes();
    EXPECT_GE(cached, size_t{256} << 10);
    EXPECT_LE(cached, size_t{2} << 20);
    {
        ModelArena arena;
        const auto objects = fill(arena, 2000, 5000);
        EXPECT_LT(ModelArena::CachedBlockBytes(), cached);
        for (size_t i = 0; i < objects.size(); ++i)
        {
            ASSERT_EQ(objects[i]->Id, 5000 + static_cast<int>(i));
            ASSERT_TRUE(std::all_of(std::begin(objects[i]->Payload), std::end(objects[i]->Payload),
                                    [&](unsigned char c)
                                    { return c == static_cast<unsigned char>(5000 + i); }));
        }
    }
    EXPECT_EQ(destroyed.size(), 4000u);
    // Many released arenas at once: the cache stays at its bound, the rest goes back to the heap.
    {
        std::vector<std::unique_ptr<ModelArena>> arenas;
        for (int a = 0; a < 20; ++a)
        {
            arenas.push_back(std::make_unique<ModelArena>());
            fill(*arenas.back(), 1000, 0);
        }
    }
    EXPECT_LE(ModelArena::CachedBlockBytes(), size_t{2} << 20);
}

// Walks over the objects of one type, for final types (which read only the objects that carry
// the type's mark) and for base types (a cast of every object): each finds exactly its objects,
// in the order they were made, whatever the types made around them.
TEST(ModelArenaTest, TypedWalksFindEveryObjectOfTheirTypeInOrder)
{
    std::vector<int> destroyed;
    size_t recordedCount = 0;
    {
        ModelArena arena;
        std::vector<const ModelObject*> bricks, cameras, recorded, arrows, all;
        for (int i = 0; i < 3000; ++i)
        {
            ModelObject* object = nullptr;
            switch ((i * 3 + i / 5) % 7)
            {
                case 0:
                {
                    auto* brick = arena.Make<Brick>();
                    brick->PersistentId = "a brick id long enough for the heap " + std::to_string(i);
                    bricks.push_back(object = brick);
                    break;
                }
                case 1:
                    cameras.push_back(object = arena.Make<CameraInfo>());
                    break;
                case 2:
                    recorded.push_back(object = arena.Make<Recorded>(i, destroyed));
                    break;
                case 3:
                    arrows.push_back(object = arena.Make<StraightFunctionArrow>());
                    break;
                case 4:
                    arrows.push_back(object = arena.Make<ArcFunctionArrow>());
                    break;
                case 5:
                    object = arena.Make<Part>();
                    break;
                default:
                    object = arena.Make<InBrick>();
                    break;
            }
            all.push_back(object);
        }
        auto walk = [&]<class T>(std::type_identity<T>)
        {
            std::vector<const ModelObject*> found;
            arena.ForEach<T>([&](const T& object) { found.push_back(&object); });
            return found;
        };
        EXPECT_EQ(walk(std::type_identity<Brick>{}), bricks);
        EXPECT_EQ(walk(std::type_identity<CameraInfo>{}), cameras);
        EXPECT_EQ(walk(std::type_identity<Recorded>{}), recorded);
        EXPECT_EQ(walk(std::type_identity<FunctionArrow>{}), arrows);
        EXPECT_EQ(walk(std::type_identity<ModelObject>{}), all);
        EXPECT_EQ(arena.Count(), all.size());
        recordedCount = recorded.size();
    }
    EXPECT_EQ(destroyed.size(), recordedCount);
}

// Lists made while a reader's scope is open take small buffers from its arena; grown, moved or
// copied past it they go to the heap. Every mix below must keep its elements and give back
// each heap buffer exactly once (the sanitizer build checks the frees and leaks).
TEST(ModelListTest, BuffersFromTheArenaAndTheHeapMixWithoutLossAndAreFreedOnce)
{
    std::vector<Part*> heapCopy;
    ModelList<Part*> movedOut;
    {
        ModelArena arena;
        std::vector<Brick*> bricks;
        {
            ModelArena::ListScope scope(arena);
            for (int i = 0; i < 300; ++i)
            {
                Brick* brick = arena.Make<Brick>();
                // 1 to 300 parts: small buffers from the arena, the longer lists on the heap.
                for (int j = 0; j <= i; ++j)
                    brick->Parts.push_back(arena.Make<Part>());
                bricks.push_back(brick);
            }
            {
                // A nested scope over another arena, closed (and that arena gone) before the
                // outer scope makes more lists: those must come from the outer arena again.
                ModelArena inner;
                ModelArena::ListScope innerScope(inner);
                inner.Make<Brick>()->Parts.push_back(nullptr);
            }
            for (Brick* brick : bricks)
                brick->Parts.shrink_to_fit();
        }
        // Past the scope: grown lists move to the heap, keeping their elements.
        for (size_t i = 0; i < bricks.size(); ++i)
        {
            Brick* brick = bricks[i];
            ASSERT_EQ(brick->Parts.size(), i + 1);
            Part* first = brick->Parts.front();
            brick->Parts.push_back(nullptr);
            ASSERT_EQ(brick->Parts.front(), first);
            ASSERT_EQ(brick->Parts.size(), i + 2);
        }
        // A list built in the scope, moved to an object made past it, and the other way round.
        Brick* late = arena.Make<Brick>();
        late->Parts = std::move(bricks[5]->Parts);
        bricks[5]->Parts = ModelList<Part*>{late->Parts.front()};
        EXPECT_EQ(late->Parts.size(), 7u);
        EXPECT_EQ(bricks[5]->Parts.size(), 1u);
        heapCopy.assign(bricks[200]->Parts.begin(), bricks[200]->Parts.end());
        movedOut = ModelList<Part*>(bricks[3]->Parts);  // a copy, on the heap: outlives the arena
    }
    EXPECT_EQ(heapCopy.size(), 202u);
    EXPECT_EQ(heapCopy.back(), nullptr);
    EXPECT_EQ(movedOut.size(), 5u);
    movedOut.push_back(nullptr);
    EXPECT_EQ(movedOut.size(), 6u);
}

// A part's bone lists stay where they are while other shapes are added and one is replaced.
TEST(ModelListTest, BoneListsOfAPartKeepTheirPlace)
{
    ModelArena arena;
    ModelArena::ListScope scope(arena);
    Part* part = arena.Make<Part>();
    part->Design = Identifier(3001, "1");
    Bone* a = arena.Make<Bone>();
    ModelList<Bone*>& design = part->Bones();
    design.push_back(a);
    for (int shape = 0; shape < 20; ++shape)
        part->GetShapeSpecificBones(Identifier(4000 + shape, "1")).push_back(a);
    EXPECT_EQ(&part->Bones(), &design);
    EXPECT_EQ(part->FindShapeSpecificBones(Identifier(4005, "1"))->size(), 1u);
    EXPECT_EQ(part->FindShapeSpecificBones(Identifier(5000, "1")), nullptr);
    ModelList<Bone*>& kept = part->GetShapeSpecificBones(Identifier(4019, "1"));
    part->ReplaceBones({a, a}, Identifier(6000, "1"));
    EXPECT_EQ(part->Bones().size(), 2u);
    EXPECT_EQ(&part->GetShapeSpecificBones(Identifier(4019, "1")), &kept);
    EXPECT_EQ(part->StoredShapes().size(), 21u);  // the design's list gave way to the new variant
}

// Ids set during a read (inline up to 15 bytes, longer ones in the arena) keep their text
// through copies and moves, and what a caller copies out outlives the arena; the sanitizer
// build checks that every arena text is left to the arena and every heap text freed once.
TEST(ModelStringTest, IdsFromAReadAndCopiesPastItKeepTheirText)
{
    auto idOf = [](size_t length)
    {
        std::string id;
        for (size_t i = 0; i < length; ++i)
            id += static_cast<char>('a' + (i * 7 + length) % 26);
        return id;
    };
    constexpr size_t MaxLength = 40;  // past the inline buffer and a uuid's 36 characters
    std::vector<std::string> copiedOut;
    ModelString movedOut;
    {
        ModelArena arena;
        std::vector<Brick*> bricks;
        std::vector<Part*> parts;
        {
            ModelArena::ListScope scope(arena);
            for (size_t n = 0; n <= MaxLength; ++n)
            {
                Brick* brick = arena.Make<Brick>();
                brick->PersistentId = std::string_view(idOf(n));
                Part* part = arena.Make<Part>();
                part->PersistentId = idOf(n);
                bricks.push_back(brick);
                parts.push_back(part);
            }
            // A copy made in the scope (as an override copies a brick) is an arena text too.
            Brick* copy = arena.Make<Brick>();
            copy->PersistentId = bricks[36]->PersistentId;
            EXPECT_EQ(copy->PersistentId, bricks[36]->PersistentId);
        }
        for (size_t n = 0; n <= MaxLength; ++n)
        {
            ASSERT_TRUE(bricks[n]->PersistentId.has_value());
            EXPECT_EQ(*bricks[n]->PersistentId, idOf(n));
            EXPECT_EQ(parts[n]->PersistentId.size(), n);
            EXPECT_EQ(std::string(parts[n]->PersistentId.c_str()), idOf(n));
        }
        // Past the scope: an id changed or copied into an object lands on the heap.
        bricks[20]->PersistentId = idOf(30);
        Part* late = arena.Make<Part>();
        late->PersistentId = parts[38]->PersistentId;
        parts[38]->PersistentId = std::move(parts[39]->PersistentId);
        EXPECT_EQ(late->PersistentId, idOf(38));
        EXPECT_EQ(parts[38]->PersistentId, idOf(39));
        for (size_t n : {0u, 15u, 16u, 36u, 40u})
            copiedOut.push_back(*bricks[n]->PersistentId);
        movedOut = parts[36]->PersistentId;  // a copy made outside any read
    }
    ASSERT_EQ(copiedOut.size(), 5u);
    EXPECT_EQ(copiedOut[3], idOf(36));
    EXPECT_EQ(movedOut, idOf(36));
    movedOut = idOf(40);
    EXPECT_EQ(movedOut, idOf(40));
}

// An id compares, orders and hashes as its text, against std::string, views and literals alike.
TEST(ModelStringTest, ComparesOrdersAndHashesAsItsText)
{
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"", ""},
        {"", "a"},
        {"b", "a"},
        {"step-1", "step-10"},
        {"0f8e6c2a-1b2d-4c3e-8f4a-000000000001", "0f8e6c2a-1b2d-4c3e-8f4a-000000000002"},
        {"0f8e6c2a-1b2d-4c3e-8f4a-000000000001", "0f8e6c2a-1b2d-4c3e-8f4a-000000000001"},
    };
    for (const auto& [a, b] : pairs)
    {
        SCOPED_TRACE(a + " / " + b);
        const ModelString ma = a;
        const ModelString mb = std::string_view(b);
        EXPECT_EQ(ma == mb, a == b);
        EXPECT_EQ(ma == b, a == b);
        EXPECT_EQ(b == ma, a == b);
        EXPECT_EQ(ma == std::string_view(b), a == b);
        EXPECT_EQ(ma == b.c_str(), a == b);
        EXPECT_EQ(ma < mb, a < b);
        EXPECT_EQ(ma < b, a < b);
        EXPECT_EQ(b < ma, b < a);
        EXPECT_EQ(std::hash<ModelString>()(ma) == std::hash<ModelString>()(mb), a == b);
        EXPECT_EQ(std::hash<ModelString>()(ma), std::hash<std::string_view>()(a));
        EXPECT_EQ("<" + ma + ">", "<" + a + ">");
        const ModelText ta = ma;
        const Text tb = b;
        EXPECT_EQ(ta == tb, a == b);
    }
    const ModelText none;
    EXPECT_FALSE(none == Text("x"));
    EXPECT_EQ(TextView(none), std::nullopt);
}

TEST(BrickExtensionsTest, ColorKeyAndStickerSheet)
{
    ModelArena arena;
    auto makeBrick = [&](Part::Type type) {
        Brick* brick = arena.Make<Brick>();
        brick->PersistentId = "sticker-7";
        Part* part = arena.Make<Part>();
        part->PartType = type;
        part->Surfaces = {{21, SurfaceDescription::Shader::ShinyPlastic}, {194, SurfaceDescription::Shader::Metallic}};
        part->Decorations = {DecorationDescription{"print;2", "top", "print", "2"}};
        part->Sticker.Edit().StickerSheet = Identifier(4711, "3");
        brick->Parts.push_back(part);
        return brick;
    };
    Brick* plain = makeBrick(Part::Type::Rigid);
    EXPECT_EQ(BrickExtensions::GetColorIdentifier(*plain), "_21:ShinyPlastic_194:Metallic_print:top");
    EXPECT_EQ(BrickExtensions::GetColorIdentifier(*plain), BrickExtensions::GetColorIdentifier(*makeBrick(Part::Type::Flex)));
    EXPECT_EQ(BrickExtensions::GetStickerSheet(*plain), Identifier(0, std::nullopt));

    Brick* sticker = makeBrick(Part::Type::Sticker);
    EXPECT_EQ(BrickExtensions::GetColorIdentifier(*sticker), "_sticker-7");
    EXPECT_EQ(BrickExtensions::GetStickerSheet(*sticker), Identifier(4711, "3"));
}
}  // namespace
}  // namespace QuibTest
