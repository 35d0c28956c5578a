// Identifier tables of one read.
#include <cstring>
#include <functional>
#include <map>
#include <unordered_set>

#include "TestSupport.h"
#include "testing/LibraryHashCollisions.h"
#include "instructions/Internal/LoadMap.h"
#include "instructions/Internal/QueuedAction.h"

namespace QuibTest
{
namespace
{
struct LoadMapTest : ::testing::Test
{
    LoadMap map{std::make_shared<ModelArena>()};
};

TEST_F(LoadMapTest, BricksByRefIdAndUuid)
{
    Brick* plain = map.AddBrick(7);
    EXPECT_EQ(map.GetBrick(7), plain);
    EXPECT_EQ(plain->PersistentId, std::nullopt);
    Brick* both = map.AddBrick(8, std::string("b1"));
    EXPECT_EQ(map.GetBrick(std::string("b1")), both);
    EXPECT_EQ(map.GetBrick(8), both);
    EXPECT_EQ(both->PersistentId, "b1");
    EXPECT_EQ(map.GetBricks(), (std::vector<Brick*>{plain, both}));

    EXPECT_EQ(ErrorOf<FormatException>([&] { map.AddBrick(9, std::string(" ")); }), "Empty UUID for brick");
    EXPECT_EQ(map.GetBrick(-1), nullptr);
    EXPECT_EQ(map.GetBrick(std::string()), nullptr);
    EXPECT_EQ(map.GetBrick(99), nullptr);
    EXPECT_THROW(map.AddBrick(7), DuplicateKeyException);
    // A uuid equal to the refID text files the brick twice under one key: a duplicate, and
    // nothing is filed.
    EXPECT_THROW(map.AddBrick(10, std::string("10")), DuplicateKeyException);
    EXPECT_EQ(map.GetBrick(10), nullptr);
    EXPECT_EQ(map.GetBricks().size(), 2u);
}

// Thousands of text keys (the table grows many times over): each finds its own object,
// long and short keys alike; a repeat is refused; near misses find nothing.
TEST_F(LoadMapTest, ManyUuidsStayFindable)
{
    std::vector<Brick*> bricks;
    auto uuid = [](int i) {
        return i % 3 == 0 ? "b" + std::to_string(i) : "0f8fad5b-d9cb-469f-a165-70867728950e-" + std::to_string(i);
    };
    for (int i = 0; i < 5000; ++i)
        bricks.push_back(map.AddBrick(std::string(uuid(i))));
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(map.GetBrick(std::string(uuid(i))), bricks[static_cast<size_t>(i)]) << uuid(i);
    EXPECT_THROW(map.AddBrick(std::string(uuid(4321))), DuplicateKeyException);
    EXPECT_EQ(map.GetBrick(std::string("b")), nullptr);
    EXPECT_EQ(map.GetBrick(std::string("b5000")), nullptr);
    EXPECT_EQ(map.GetBrick(uuid(1) + "x"), nullptr);
}

// Number keys (refIDs, and uuids that are a decimal text) that come out of order: a key far
// past the ones filed so far, then enough smaller ones that later keys are filed beside them,
// past the first. Every key keeps finding its own object, and a repeat of any is refused, by
// refID and by uuid alike.
TEST(LoadMapKeysTest, NumberKeysOutOfOrderStayFindable)
{
    for (const bool uuids : {false, true})
    {
        SCOPED_TRACE(uuids ? "uuid" : "refID");
        LoadMap map{std::make_shared<ModelArena>()};
        auto add = [&](int32_t k) { return uuids ? map.AddStep(Text(std::to_string(k))) : map.AddStep(k); };
        auto get = [&](int32_t k) { return uuids ? map.GetStep(Text(std::to_string(k))) : map.GetStep(k); };
        std::vector<int32_t> keys = {3000, 70000};
        for (int32_t k = 0; k < 1500; ++k)
            keys.push_back(k);
        keys.push_back(3001);
        for (int32_t k = 1500; k < 40000; ++k)
            if (k != 3000 && k != 3001)
                keys.push_back(k);
        keys.push_back(70001);
        std::map<int32_t, Step*> steps;
        for (int32_t k : keys)
            steps[k] = add(k);
        for (int32_t k : {3000, 3001, 70000, 70001, 0, 1499, 39999})
        {
            EXPECT_EQ(get(k), steps[k]) << k;
            EXPECT_THROW(add(k), DuplicateKeyException) << k;
        }
        EXPECT_THROW(get(40000), Engine::KeyNotFoundException);
    }
}

// The id tables' hashes cannot be steered by a file: ids whose second 8 bytes cancel the
// hash's starting state (which, without the process's seed, a file could hold) still hash
// apart on their first 8, so do ids holding a word that would make one factor of a multiply 1,
// and numbers a bucket count apart land in different buckets.
TEST(LoadMapKeysTest, CraftedIdsAndNumbersHashApart)
{
    using namespace HashDetail;
    constexpr size_t length = 116;
    const uint64_t cancel = K2 ^ HashSeed() ^ (static_cast<uint64_t>(length) * K0);
    std::unordered_set<size_t> hashes;
    for (uint64_t i = 0; i < 1000; ++i)
    {
        std::string id(length, 'a');
        std::memcpy(id.data(), &i, 8);
        std::memcpy(id.data() + 8, &cancel, 8);
        hashes.insert(HashText(id));
    }
    EXPECT_EQ(hashes.size(), 1000u);
    EXPECT_NE(DrawHashSeed(), DrawHashSeed());

    // Without the seed on the text's side of a multiply, a word that makes that factor 1 resets
    // the hash to a constant whatever came before it: at the start of the last 1 to 16 bytes
    // (K1 ^ 1, here in 29-byte ids) or of an earlier 16-byte block (K0 ^ 1, in uuid-long ids).
    struct Reset
    {
        uint64_t word;
        size_t length;
    };
    for (const Reset& reset : {Reset{K1 ^ 1, 29}, Reset{K0 ^ 1, 36}})
    {
        SCOPED_TRACE(reset.length);
        std::unordered_set<size_t> crafted;
        for (uint64_t i = 0; i < 1000; ++i)
        {
            std::string id(reset.length, 'b');
            std::memcpy(id.data(), &i, 8);
            std::memcpy(id.data() + 16, &reset.word, 8);
            crafted.insert(HashText(id));
        }
        EXPECT_EQ(crafted.size(), 1000u);
    }

    constexpr uint64_t buckets = 62233;
    std::unordered_set<uint64_t> used;
    for (uint64_t k = 1; k <= 10000; ++k)
        used.insert(HashNumber(k * buckets) % buckets);
    EXPECT_GT(used.size(), 5000u);
}

// The library's hash of a string has no seed: 16-byte ids whose second 8 bytes undo what the
// first 8 did to its state all share one value (the flow checks' tables of brick and node ids
// took 12.6 s instead of 0.1 s for 20,000 such bricks). IdHash, which those tables use, spreads
// them.
TEST(LoadMapKeysTest, IdsOfOneLibraryHashSpreadUnderIdHash)
{
    const std::vector<std::string> ids = ZorvTesting::LibraryHashCollisions(400);
    std::unordered_set<size_t> library, ours;
    for (const std::string& id : ids)
    {
        library.insert(std::hash<std::string>{}(id));
        ours.insert(IdHash{}(id));
    }
    if (library.size() != 1)
        GTEST_SKIP() << "another library's string hash";
    EXPECT_EQ(ours.size(), ids.size());
}

// Keys the index keeps in unusual places: one longer than a key block (a block of its own),
// ones that fill a block to its end, keys with a NUL inside or at the end, and keys that are
// prefixes of each other. Each finds its own object after the table has grown past them, and
// a key that differs only after a NUL is a different key.
TEST_F(LoadMapTest, KeysOfEveryLengthAndByte)
{
    using namespace std::string_literals;
    const std::vector<std::string> keys = {
        std::string(70000, 'k'),
        std::string(65530, 'm'),
        std::string(4000, 'a'),
        std::string(4000, 'a') + "b",
        "n\0one"s,
        "n\0two"s,
        "n"s,
        "tail\0"s,
        "tail"s,
    };
    std::vector<Part*> parts;
    for (const std::string& key : keys)
        parts.push_back(map.AddPart(Text(key)));
    // Enough further keys for the slots to be laid out again several times.
    for (int i = 0; i < 3000; ++i)
        map.AddPart(Text("p" + std::to_string(i)));
    for (size_t i = 0; i < keys.size(); ++i)
    {
        EXPECT_EQ(map.GetPart(Text(keys[i])), parts[i]) << i;
        EXPECT_EQ(parts[i]->PersistentId, keys[i]) << i;
    }
    EXPECT_EQ(map.GetPart(Text("n\0three"s)), nullptr);
    EXPECT_EQ(map.GetPart(Text(std::string(69999, 'k'))), nullptr);
    EXPECT_EQ(map.GetPart(Text(std::string(4000, 'a') + "c")), nullptr);
    EXPECT_THROW(map.AddPart(Text("tail\0"s)), DuplicateKeyException);
    EXPECT_EQ(map.GetPart(Text("p2999")), map.parts().Find(std::string_view("p2999")));
}

// Keys read from a document parsed in place are views of its text, each ended by the parser's
// NUL: a whole piece (or the tail of one) is filed as its place in the text, anything else (the
// start of a piece, a piece with a NUL inside, a key from elsewhere) as a copy. Both kinds find
// their own objects after the table has been laid out again many times, refuse each other's
// repeats, and a key that the text continues past, or that continues past a kept key, is a
// different key. The last piece's NUL is the text's last byte, or past the text given.
TEST(LoadMapKeysTest, KeysKeptInTheDocumentText)
{
    using namespace std::string_literals;
    const std::string text = "brick-1\0brick-10\0b\0n\0one\0\0tail-piece\0"s;
    for (const size_t given : {text.size(), text.size() - 1})
    {
        SCOPED_TRACE(given);
        LoadMap map{std::make_shared<ModelArena>()};
        map.KeepKeysIn(std::string_view(text).substr(0, given));
        auto piece = [&](size_t at, size_t size)
        { return TextView(std::string_view(text).substr(at, size)); };
        const std::vector<TextView> keys = {
            piece(0, 7),    // "brick-1"
            piece(8, 8),    // "brick-10"
            piece(17, 1),   // "b"
            piece(19, 5),   // "n\0one": copied
            piece(8, 5),    // "brick": copied
            piece(31, 5),   // "piece", the tail of the last piece
            piece(26, 10),  // "tail-piece"
        };
        std::vector<Part*> parts;
        for (TextView key : keys)
            parts.push_back(map.AddPart(key));
        for (int i = 0; i < 3000; ++i)
            map.AddPart(Text("p" + std::to_string(i)));
        for (size_t i = 0; i < keys.size(); ++i)
        {
            // Looked up through a copy elsewhere, as a reference from another element is.
            EXPECT_EQ(map.GetPart(Text(std::string(*keys[i]))), parts[i]) << *keys[i];
            EXPECT_EQ(parts[i]->PersistentId, *keys[i]);
        }
        for (const std::string& miss : {"brick-"s, "brick-1\0"s, "brick-100"s, "brick-10\0b"s, "n"s,
                                        "tail-pieces"s, "tail-piece\0"s, "piece\0"s})
            EXPECT_EQ(map.GetPart(Text(miss)), nullptr) << miss;
        EXPECT_THROW(map.AddPart(Text("brick-10"s)), DuplicateKeyException);
        EXPECT_THROW(map.AddPart(piece(8, 5)), DuplicateKeyException);
        EXPECT_THROW(map.AddPart(piece(26, 10)), DuplicateKeyException);
        EXPECT_THROW(map.AddPart(Text("p17"s)), DuplicateKeyException);
        // Another text handed over once keys are filed is not used: the kept places stay places
        // in the first text, and a key from the other one is copied.
        const std::string other = "flange1\0other\0"s;
        map.KeepKeysIn(other);
        Part* copied = map.AddPart(TextView(std::string_view(other).substr(8, 5)));
        EXPECT_EQ(map.GetPart(Text("brick-1"s)), parts[0]);
        EXPECT_EQ(map.GetPart(Text("other"s)), copied);
    }
    // A key with a NUL inside is not a kept key that the NUL would end (the hash is seeded per
    // process, so these two share a slot's bits only by chance; KeysWhoseSlotBitsMatchAreToldApart-
    // ByTheirBytes makes the lookups reach the kept key's slot).
    const std::string kept = "a\0qzYXHB\0"s;
    LoadMap map{std::make_shared<ModelArena>()};
    map.KeepKeysIn(kept);
    Part* a = map.AddPart(TextView(std::string_view(kept).substr(0, 1)));
    const std::string longer = "a\0qzYXHB"s;
    EXPECT_EQ(map.GetPart(Text(longer)), nullptr);
    Part* other = map.AddPart(Text(longer));
    EXPECT_NE(other, a);
    EXPECT_EQ(map.GetPart(Text("a"s)), a);
    EXPECT_EQ(map.GetPart(Text(longer)), other);
}

TEST_F(LoadMapTest, InvalidRefIdsAndEmptyUuids)
{
    struct Case
    {
        std::function<void()> create;
        const char* message;
    };
    const Case cases[] = {
        {[&] { map.AddCamera(-1); }, "Invalid refId for camera: -1"},
        {[&] { map.AddBrick(-1); }, "Invalid refId for brick: -1"},
        {[&] { map.AddPart(-1); }, "Invalid refId for part: -1"},
        {[&] { map.AddBone(-1); }, "Invalid refId for bone: -1"},
        {[&] { map.AddSubBuild(-1); }, "Invalid refId for subbuild: -1"},
        {[&] { map.AddStep(-1); }, "Invalid refId for step: -1"},
        {[&] { map.AddExplode(-1); }, "Invalid refId for explode: -1"},
        {[&] { map.AddCamera(Text(std::string())); }, "Empty UUID for camera"},
        {[&] { map.AddBrick(Text(std::nullopt)); }, "Empty UUID for brick"},
        {[&] { map.AddPart(Text(" ")); }, "Empty UUID for part"},
        {[&] { map.AddBone(Text("\t")); }, "Empty UUID for bone"},
        {[&] { map.AddSubBuild(Text("")); }, "Empty UUID for subbuild"},
        {[&] { map.AddStep(Text(" ")); }, "Empty UUID for step"},
        {[&] { map.AddExplode(Text(" ")); }, "Empty UUID for explode"},
        {[&] { map.AddBuildingInstruction(Text(" ")); }, "Empty UUID for building instruction"},
        {[&] { map.AddNode<GraphNode>(Text(" ")); }, "Empty UUID for BI graph node"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf<FormatException>(c.create), c.message);
    // A camera's uuid of one blank is accepted.
    EXPECT_EQ(map.AddCamera(Text(" "))->PersistentId, " ");
}

TEST_F(LoadMapTest, LookupsOfMissingKeys)
{
    map.AddStep(1);
    EXPECT_THROW(map.AddStep(1), DuplicateKeyException);
    EXPECT_THROW(map.GetStep(2), Engine::KeyNotFoundException);
    EXPECT_THROW(map.GetSubBuild(Text("x")), Engine::KeyNotFoundException);
    EXPECT_THROW(map.GetCamera(3), Engine::KeyNotFoundException);
    EXPECT_THROW(map.GetExplode(4), Engine::KeyNotFoundException);
    EXPECT_THROW(map.GetNode(Text("n")), Engine::KeyNotFoundException);
    EXPECT_THROW(map.GetBuildingInstruction(Text(" ")), Engine::KeyNotFoundException);
    EXPECT_EQ(map.GetStep(Text(" ")), nullptr);
    EXPECT_EQ(map.GetStep(-1), nullptr);
    EXPECT_EQ(map.GetPart(5), nullptr);
    EXPECT_EQ(map.GetBone(Text(" ")), nullptr);
    EXPECT_EQ(map.GetBuildingInstruction(Text("")), nullptr);

    GraphNode* node = map.AddNode<GraphNode>(Text("g"));
    EXPECT_EQ(node->PersistentId, "g");
    EXPECT_EQ(map.GetNode(Text("g")), node);
    EXPECT_THROW(map.AddNode<ChoiceNode>(Text("g")), DuplicateKeyException);
}

TEST_F(LoadMapTest, BagsAreNumberedPerCategory)
{
    std::vector<uint32_t> numbers;
    for (int i = 0; i < 5; ++i)
        numbers.push_back(
            map.AddBag(Text("u"), i % 2 ? Bag::BagCategory::colorSorted : Bag::BagCategory::numbered, Text("n"))->Number);
    EXPECT_EQ(numbers, (std::vector<uint32_t>{1, 1, 2, 2, 3}));
    EXPECT_EQ(map.AddBag(Text("x"), Bag::BagCategory::excluded, std::nullopt)->Number, 0u);
    Bag* first = map.AddBag(Text("l1"), Bag::BagCategory::loose, std::nullopt);
    Bag* second = map.AddBag(Text("l2"), Bag::BagCategory::loose, std::nullopt);
    EXPECT_NE(first, second);
    EXPECT_EQ(map.bags->Loose, second);
    EXPECT_EQ(map.bags->Numbered.size(), 3u);
}

// Queued actions, small (kept inline) and large (on the heap), keep their captures while the
// queue grows and moves, run in order, and each capture is destroyed exactly once (also those
// of actions that never ran, as when a read fails).
TEST(QueuedActionTest, ActionsKeepTheirCapturesThroughMovesAndAreDestroyedOnce)
{
    struct Counted
    {
        int* live;
        explicit Counted(int* counter) : live(counter) { ++*live; }
        Counted(const Counted& other) : live(other.live) { ++*live; }
        Counted(Counted&& other) noexcept : live(other.live) { ++*live; }
        ~Counted() { --*live; }
    };
    struct Large
    {
        char bytes[200] = {};
    };
    int live = 0;
    std::vector<int> ran;
    {
        std::vector<QueuedAction> queue;
        for (int i = 0; i < 100; ++i)
        {
            Counted counted(&live);
            std::string_view id = "0f8e6c2a-1b2d-4c3e-8f4a-000000000001";
            if (i % 3 == 0)
            {
                Large large;
                large.bytes[199] = static_cast<char>(i);
                queue.emplace_back([&ran, counted, large] { ran.push_back(large.bytes[199]); });
            }
            else
            {
                queue.emplace_back([&ran, counted, id, i] { ran.push_back(id.size() == 36 ? i : -1); });
            }
        }
        EXPECT_EQ(live, 100);
        std::vector<QueuedAction> taken;
        taken.swap(queue);
        for (size_t i = 0; i < 50; ++i)
            taken[i]();
        QueuedAction moved = std::move(taken[60]);
        moved = std::move(taken[61]);  // the first one moved in is destroyed here
        EXPECT_EQ(live, 99);
        moved();
    }
    EXPECT_EQ(live, 0);
    ASSERT_EQ(ran.size(), 51u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(ran[i], i);
    EXPECT_EQ(ran[50], 61);
}

// A refID is filed under its decimal text: a number and its text as std::to_string writes it are
// one key, found and refused as a repeat both ways, at the edges of the int32 range and of the
// digit counts. Any other text of digits (leading zeros, "-0", past the range) is a key of its
// own. A number filed apart from the dense index, which then grows up to it, is still a repeat.
TEST(LoadMapKeysTest, NumbersAndTheirDecimalTextsAreOneKey)
{
    for (const int32_t k : {0, 7, 10, 999999999, 1000000000, INT32_MAX, -5, INT32_MIN})
    {
        SCOPED_TRACE(k);
        LoadMap byNumber{std::make_shared<ModelArena>()};
        Step* step = byNumber.AddStep(k);
        EXPECT_EQ(byNumber.GetStep(k), step);
        EXPECT_EQ(byNumber.GetStep(Text(std::to_string(k))), step);
        EXPECT_THROW(byNumber.AddStep(Text(std::to_string(k))), DuplicateKeyException);
        LoadMap byText{std::make_shared<ModelArena>()};
        Step* named = byText.AddStep(Text(std::to_string(k)));
        EXPECT_EQ(byText.GetStep(k), named);
        EXPECT_THROW(byText.AddStep(k), DuplicateKeyException);
    }

    LoadMap map{std::make_shared<ModelArena>()};
    for (const int32_t k : {0, 7, INT32_MIN})
        map.AddStep(k);
    const std::vector<std::string> others = {"07", "00", "-0", "-07", "+7", "7 ", "2147483648", "4294967296", "4294967303"};
    for (const std::string& text : others)
    {
        SCOPED_TRACE(text);
        Step* step = map.AddStep(Text(text));
        EXPECT_EQ(map.GetStep(Text(text)), step);
    }
    EXPECT_EQ(map.steps().size(), 3 + others.size());

    LoadMap grown{std::make_shared<ModelArena>()};
    grown.AddStep(2000);
    for (int32_t k = 0; k < 1000; ++k)
        grown.AddStep(k);
    EXPECT_THROW(grown.AddStep(2000), DuplicateKeyException);
    EXPECT_THROW(grown.AddStep(Text("2000")), DuplicateKeyException);
}

// An id of white space alone (blanks, tabs, line ends, vertical tabs, form feeds) is blank: refused
// when filed, and a lookup of it names nothing, also where a lookup must find its key.
TEST_F(LoadMapTest, WhiteSpaceIdsAreBlank)
{
    for (const char* blank : {" ", "\t", "\n", "\r", "\v", "\f", " \r\n\t "})
    {
        SCOPED_TRACE(testing::PrintToString(std::string(blank)));
        EXPECT_EQ(ErrorOf<FormatException>([&] { map.AddStep(Text(blank)); }), "Empty UUID for step");
        EXPECT_EQ(ErrorOf<FormatException>([&] { map.AddPart(Text(blank)); }), "Empty UUID for part");
        EXPECT_EQ(map.GetStep(Text(blank)), nullptr);
        EXPECT_EQ(map.GetCamera(Text(blank)), nullptr);
    }
    EXPECT_NE(map.AddStep(Text("\nx")), nullptr);
}

// A brick whose refID is taken is refused before anything is filed: its uuid stays free.
TEST_F(LoadMapTest, BrickOfARepeatedRefIdFilesNothing)
{
    Brick* first = map.AddBrick(7);
    EXPECT_THROW(map.AddBrick(7, Text("u7")), DuplicateKeyException);
    EXPECT_EQ(map.GetBrick(Text("u7")), nullptr);
    EXPECT_EQ(map.GetBricks(), std::vector<Brick*>{first});
}

// A kept key and a looked-up text whose hashes share the bits a slot keeps are told apart by
// their bytes alone: the lookup is given the kept key's own hash, so that the probe reaches its
// slot and compares. Lengths on each side of the compare's words (8 bytes, the overlapping last
// word, 64 bytes and the library past it), a difference at the first and last byte and across
// the first word, a NUL inside the looked-up text (a kept key ends at the NUL after it in the
// document), one a prefix of the other; keys kept in the text and keys copied.
TEST(LoadMapKeysTest, KeysWhoseSlotBitsMatchAreToldApartByTheirBytes)
{
    auto digits = [](size_t n)
    {
        std::string out;
        for (size_t i = 0; i < n; ++i)
            out += static_cast<char>('a' + i % 26);
        return out;
    };
    auto flip = [](std::string text, size_t at)
    {
        text[at] = text[at] == 'z' ? 'y' : 'z';
        return text;
    };
    for (const size_t n : {1, 3, 7, 8, 9, 15, 16, 17, 36, 63, 64, 65, 100})
        for (const bool inText : {true, false})
        {
            SCOPED_TRACE(testing::Message() << n << (inText ? " kept in the text" : " copied"));
            const std::string key = digits(n);
            // The document text: the key and its NUL, then a short and a long piece, each ending
            // at a NUL: a looked-up text with a NUL inside that runs on to one of those NULs is
            // the text's bytes up to a NUL, as a kept key is, and still not the key.
            const std::string text = key + '\0' + "xy" + '\0' + digits(80) + '\0';
            TextIndex<int> index;
            index.KeepKeysIn(text);
            int value = 1;
            ASSERT_TRUE(index.TryAdd(inText ? std::string_view(text).substr(0, n) : std::string_view(key), &value));
            const uint64_t hash = HashText(key);
            EXPECT_EQ(index.Find(key, hash), &value);
            std::vector<std::string> others{flip(key, 0), flip(key, n - 1), key + 'a', key.substr(0, n - 1),
                                            key + '\0', key + '\0' + 'x', key + '\0' + "xy",
                                            text.substr(0, text.size() - 1), text};
            if (n > 8)
                others.push_back(flip(key, 7));
            if (n > 1)
                others.push_back(key.substr(0, n - 1) + '\0');
            for (const std::string& other : others)
                EXPECT_EQ(index.Find(other, hash), nullptr) << testing::PrintToString(other);
        }
}
}  // namespace
}  // namespace QuibTest
