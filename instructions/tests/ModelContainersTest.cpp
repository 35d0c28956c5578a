// The model's list and optional text against the standard types they stand for: the same
// sequence of operations on both gives the same contents and states, in a read's arena and
// out of it (the sanitizer build checks that every heap buffer is freed once and no arena
// buffer is).
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace QuibTest
{
namespace
{
template <class T>
void ExpectSame(const ModelList<T>& list, const std::vector<T>& reference, const std::string& after)
{
    ASSERT_EQ(list.size(), reference.size()) << after;
    ASSERT_EQ(list.empty(), reference.empty()) << after;
    ASSERT_GE(list.capacity(), list.size()) << after;
    for (size_t i = 0; i < reference.size(); ++i)
        ASSERT_TRUE(list[i] == reference[i]) << after << ", element " << i;
    ASSERT_EQ(static_cast<size_t>(list.end() - list.begin()), reference.size()) << after;
    if (!reference.empty())
    {
        ASSERT_TRUE(list.front() == reference.front()) << after;
        ASSERT_TRUE(list.back() == reference.back()) << after;
        ASSERT_EQ(list.data(), &list[0]) << after;
    }
}

// Random operations on a ModelList and a std::vector side by side, each checked after it runs.
template <class T, class Make>
void RunAgainstVector(Make make, unsigned seed)
{
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return n ? static_cast<size_t>(random() % n) : 0; };
    ModelList<T> list;
    std::vector<T> reference;
    ModelList<T> other;  // for copies, moves and swaps
    std::vector<T> otherReference;
    int next = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const int op = static_cast<int>(random() % 16);
        const std::string after = "step " + std::to_string(step) + " (op " + std::to_string(op) + ")";
        switch (op)
        {
            case 0:
            case 1:
            {
                const T value = make(next++);
                list.push_back(value);
                reference.push_back(value);
                break;
            }
            case 2:
                if (!reference.empty())  // an element of the list itself, as the buffer may move
                {
                    const size_t i = pick(reference.size());
                    list.push_back(list[i]);
                    reference.push_back(reference[i]);
                }
                break;
            case 3:
            {
                const size_t at = pick(reference.size() + 1);
                const T value = make(next++);
                list.insert(list.begin() + at, value);
                reference.insert(reference.begin() + at, value);
                break;
            }
            case 4:
                if (!reference.empty())
                {
                    const size_t from = pick(reference.size());
                    const size_t to = from + pick(reference.size() - from + 1);
                    EXPECT_EQ(list.erase(list.begin() + from, list.begin() + to) - list.begin(),
                              reference.erase(reference.begin() + from, reference.begin() + to) -
                                  reference.begin());
                }
                break;
            case 5:
                if (!reference.empty())
                {
                    list.pop_back();
                    reference.pop_back();
                }
                break;
            case 6:
            {
                const size_t n = pick(6);
                list.resize(n);
                reference.resize(n);
                break;
            }
            case 7:
                list.reserve(pick(5));
                break;
            case 8:
                list.shrink_to_fit();
                break;
            case 9:
                if (random() % 4 == 0)
                {
                    list.clear();
                    reference.clear();
                }
                break;
            case 10:
                other = list;
                otherReference = reference;
                ExpectSame(other, otherReference, after + ", the copy");
                break;
            case 11:
                other = std::move(list);
                otherReference = std::move(reference);
                reference.clear();  // a moved-from list is empty and usable as it is
                ExpectSame(other, otherReference, after + ", moved out");
                ExpectSame(list, reference, after + ", the list moved from");
                for (int i = 0; i < 3; ++i)
                {
                    const T value = make(next++);
                    list.push_back(value);
                    reference.push_back(value);
                }
                break;
            case 12:
                list.swap(other);
                reference.swap(otherReference);
                ExpectSame(other, otherReference, after + ", swapped out");
                break;
            case 13:
                if (!reference.empty())  // from a range of the list itself
                {
                    const size_t from = pick(reference.size());
                    const size_t to = from + pick(reference.size() - from + 1);
                    list.assign(list.begin() + from, list.begin() + to);
                    const std::vector<T> range(reference.begin() + from, reference.begin() + to);
                    reference.assign(range.begin(), range.end());
                }
                break;
            case 14:
            {
                ModelList<T> moved(std::move(list));
                list = std::move(moved);
                break;
            }
            case 15:
                if (!reference.empty())
                {
                    const size_t at = pick(reference.size() + 1);
                    list.insert(list.begin() + at, list.begin(), list.end());
                    const std::vector<T> whole = reference;
                    reference.insert(reference.begin() + at, whole.begin(), whole.end());
                    if (reference.size() > 40)
                    {
                        list.resize(3);
                        reference.resize(3);
                    }
                }
                break;
        }
        ExpectSame(list, reference, after);
        EXPECT_TRUE((list == ModelList<T>(reference.begin(), reference.end()))) << after;
    }
}

int g_targets[64];

// Pointers (one kept in place of a buffer), a plain pair of ints (the same), and texts
// (elements with heap parts of their own), each in a read's arena and out of it.
TEST(ModelListTest, BehavesAsAVectorInAndOutOfARead)
{
    auto pointer = [](int i) { return &g_targets[i % 64]; };
    auto surface = [](int i) { return SurfaceDescription{i, SurfaceDescription::Shader(i % 11)}; };
    auto decoration = [](int i)
    {
        // Past the in-place texts every third one.
        const std::string text = i % 3 ? "d" + std::to_string(i) : std::string(24, char('a' + i % 26));
        return DecorationDescription{text, "top", std::nullopt, std::to_string(i)};
    };
    for (const bool inRead : {false, true})
    {
        SCOPED_TRACE(inRead ? "in a read" : "out of a read");
        ModelArena arena;
        std::optional<ModelArena::ListScope> scope;
        if (inRead)
            scope.emplace(arena);
        RunAgainstVector<int*>(pointer, 1);
        RunAgainstVector<SurfaceDescription>(surface, 2);
        RunAgainstVector<DecorationDescription>(decoration, 3);
    }
    static_assert(sizeof(ModelList<int*>) == 16);
    static_assert(sizeof(ModelList<DecorationDescription>) == 16);
}

// A list made in a read and grown, copied or moved past it keeps its elements, and what is
// taken out of it outlives the arena.
TEST(ModelListTest, ListsFromAReadOutliveItsScopeAndCopiesOutliveTheArena)
{
    ModelList<DecorationDescription> copied;
    ModelList<int*> pointers;
    {
        ModelArena arena;
        ModelList<DecorationDescription>* read = nullptr;
        ModelList<int*>* one = nullptr;
        {
            ModelArena::ListScope scope(arena);
            Part* part = arena.Make<Part>();
            read = &part->Decorations;
            for (int i = 0; i < 5; ++i)
                read->push_back(DecorationDescription{std::string(20, char('a' + i)), "s", "n", "1"});
            static ModelList<int*> held;
            one = &held;
            one->push_back(&g_targets[1]);
        }
        read->push_back(DecorationDescription{"late, on the heap and long enough", "s", "n", "2"});
        one->push_back(&g_targets[2]);
        copied = *read;
        pointers = std::move(*one);
    }
    ASSERT_EQ(copied.size(), 6u);
    EXPECT_EQ(*copied[4].ImageId, std::string(20, 'e'));
    EXPECT_EQ(*copied[5].ImageId, "late, on the heap and long enough");
    ASSERT_EQ(pointers.size(), 2u);
    EXPECT_EQ(pointers[1], &g_targets[2]);
}

// ModelText answers as std::optional<std::string> does through every operation, the unset
// state included (kept through copies and moves, which leave the source set or unset as it was).
// A part's bone lists by shape, walked while few and looked up by hash past that: every
// shape finds its own list, one made on first use stays where it is, and replacing the current
// shape's list keeps the others findable.
TEST(PartShapesTest, ManyShapesKeepTheirLists)
{
    ModelArena arena;
    Part* part = arena.Make<Part>();
    part->Design = Identifier(1, ModelText("1"));
    std::vector<ModelList<Bone*>*> lists;
    for (int v = 0; v < 40; ++v)
    {
        ModelList<Bone*>& list = part->GetShapeSpecificBones(Identifier(v, v % 2 ? ModelText("a") : ModelText()));
        list.push_back(arena.Make<Bone>());
        lists.push_back(&list);
        for (int w = 0; w <= v; ++w)
            ASSERT_EQ(&part->GetShapeSpecificBones(Identifier(w, w % 2 ? ModelText("a") : ModelText())), lists[w])
                << v << " " << w;
    }
    EXPECT_EQ(part->StoredShapes().size(), 40u);
    EXPECT_EQ(part->FindShapeSpecificBones(Identifier(3, ModelText())), nullptr);  // 3 is stored with "a"
    EXPECT_THROW(part->AddVariantBones(Identifier(5, ModelText("a")), {}), DuplicateKeyException);
    part->AddVariantBones(Identifier(5, ModelText("b")), {});
    EXPECT_EQ(part->StoredShapes().size(), 41u);

    // The current shape (variant 2) gives its list up for variant 77.
    part->Variant = Identifier(2, ModelText());
    part->ReplaceBones({}, Identifier(77, ModelText("z")));
    EXPECT_EQ(part->FindShapeSpecificBones(Identifier(2, ModelText())), nullptr);
    ASSERT_NE(part->FindShapeSpecificBones(Identifier(77, ModelText("z"))), nullptr);
    EXPECT_EQ(&part->Bones(), part->FindShapeSpecificBones(Identifier(77, ModelText("z"))));
    for (int w = 0; w < 40; ++w)
    {
        if (w != 2)
        {
            EXPECT_EQ(part->FindShapeSpecificBones(Identifier(w, w % 2 ? ModelText("a") : ModelText())), lists[w]) << w;
        }
    }
}

TEST(ModelTextTest, BehavesAsAnOptionalText)
{
    const std::vector<std::optional<std::string>> values = {
        std::nullopt,         std::string(),        "a",
        std::string(15, 'x'), std::string(16, 'y'), "0f8e6c2a-1b2d-4c3e-8f4a-000000000001",
    };
    auto expectSame =
        [](const ModelText& text, const std::optional<std::string>& reference, const std::string& what)
    {
        ASSERT_EQ(text.has_value(), reference.has_value()) << what;
        ASSERT_EQ(static_cast<bool>(text), reference.has_value()) << what;
        ASSERT_EQ(text == std::nullopt, !reference) << what;
        ASSERT_TRUE(text == reference) << what;
        ASSERT_EQ(std::optional<std::string>(text), reference) << what;
        ASSERT_EQ(TextView(text), reference ? TextView(*reference) : std::nullopt) << what;
        ASSERT_EQ(text.value_or("-").Str(), reference.value_or("-")) << what;
        if (reference)
        {
            ASSERT_EQ(text->View(), *reference) << what;
            ASSERT_EQ(text->size(), reference->size()) << what;
            ASSERT_STREQ(text->c_str(), reference->c_str()) << what;
            ASSERT_EQ(text.value(), *reference) << what;
        }
        else
        {
            ASSERT_THROW(text.value(), std::bad_optional_access) << what;
        }
    };
    for (const bool inRead : {false, true})
    {
        ModelArena arena;
        std::optional<ModelArena::ListScope> scope;
        if (inRead)
            scope.emplace(arena);
        for (const auto& a : values)
            for (const auto& b : values)
            {
                const std::string what = std::string(inRead ? "in a read, " : "") +
                                         (a ? "'" + *a + "'" : "none") + " then " +
                                         (b ? "'" + *b + "'" : "none");
                ModelText text = a;
                expectSame(text, a, what + ": made");
                ModelText copy = text;
                expectSame(copy, a, what + ": copied");
                copy = b;
                expectSame(copy, b, what + ": assigned");
                copy = text;
                expectSame(copy, a, what + ": copy-assigned");
                ModelText moved = std::move(copy);
                expectSame(moved, a, what + ": moved");
                // Moved from: set (and empty) or unset, as it was.
                ASSERT_EQ(copy.has_value(), a.has_value()) << what;
                moved = ModelText(b);
                expectSame(moved, b, what + ": move-assigned");
                moved = moved;
                expectSame(moved, b, what + ": self-assigned");
                ASSERT_EQ(text == ModelText(b), a == b) << what;
                ASSERT_EQ(text < ModelText(b), a < b) << what;
                if (b)
                {
                    ASSERT_EQ(text == *b, a == b) << what;
                }
                text.reset();
                expectSame(text, std::nullopt, what + ": reset");
                if (b)
                {
                    text.emplace(*b);
                    expectSame(text, b, what + ": emplaced");
                }
            }
    }
    static_assert(sizeof(ModelText) == 16 && sizeof(ModelString) == 16);
}
}  // namespace
}  // namespace QuibTest
