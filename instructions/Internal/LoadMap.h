#pragma once
// Identifier tables of one read: the objects created so far, by refID text or
// persistent id, and the per-file lists that become parts of the model.
#include <algorithm>
#include <climits>
#include <cstring>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/LargeBlocks.h"
#include "instructions/Exceptions.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib::Internal
{
// Objects by text key: open addressing over one array of 16-byte slots (the object, 32 bits of
// the key's hash and where the key's bytes are kept), so a lookup is one hash of the looked-up
// text and, as a rule, one slot compared (hash bits first, then the text). A key's first slot
// comes from the same 32 bits (the tag), so the table grows without reading its keys. A key that is a
// whole NUL-terminated piece of the document text the index was given (an id attribute's
// value) is kept as its place in that text, which outlives the index; any other key is copied,
// after its length, into blocks the index owns (no allocation per key). Nothing is ever
// removed. The table stays at most three quarters full (the tags keep a probe past another
// key's slot cheap).
template <class T>
class TextIndex
{
public:
    T* Find(std::string_view key) const { return Find(key, Hash(key)); }
    // The same with the key's HashText already at hand.
    T* Find(std::string_view key, uint64_t hash) const
    {
        if (_slots.empty())
            return nullptr;
        const uint32_t tag = Tag(hash);
        for (size_t i = tag & _mask;; i = (i + 1) & _mask)
        {
            const Slot& slot = _slots[i];
            if (!slot.value)
                return nullptr;
            if (slot.tag == tag && KeyIs(slot.key, key))
                return slot.value;
        }
    }

    // Asks the processor for the first slot of the key with this HashText, for a lookup soon
    // after (the tables of a large model do not fit its caches).
    void Prefetch(uint64_t hash) const
    {
        if (_slots.empty())
            return;
        // GCC at -O2 and up drops a prefetch whose address comes out of a loop that has no other
        // effect (the hash's): the empty statement makes the hash a value it must produce.
        asm volatile("" : "+r"(hash));
        __builtin_prefetch(&_slots[Tag(hash) & _mask]);
    }

    // Asks the processor for the bytes of the kept key that a lookup of the key with this hash
    // would compare, found from its slots (asked for before by Prefetch, so that they are at
    // hand): the lookup's compare then finds the kept key in the cache (a key kept in the
    // document's text lies where the object was read, far from where it is named).
    void PrefetchKey(uint64_t hash) const
    {
        if (_slots.empty())
            return;
        const uint32_t tag = Tag(hash);
        // A few slots at most: a key far from its first slot is rare, and this is a hint.
        for (size_t i = tag & _mask, n = 0; n < 4; i = (i + 1) & _mask, ++n)
        {
            const Slot& slot = _slots[i];
            if (!slot.value)
                return;
            if (slot.tag == tag)
            {
                // As in Prefetch: the empty statement keeps the loop that finds the place.
                const char* place = KeyPlace(slot.key);
                asm volatile("" : "+r"(place));
                __builtin_prefetch(place);
                return;
            }
        }
    }

    // Adds the key; false (nothing replaced) when it is already present. `value` is not null.
    bool TryAdd(std::string_view key, T* value)
    {
        if ((_count + 1) * 4 > _slots.size() * 3)
            Grow(std::max<size_t>(16, _slots.size() * 2));
        const uint64_t hash = Hash(key);
        const uint32_t tag = Tag(hash);
        for (size_t i = tag & _mask;; i = (i + 1) & _mask)
        {
            Slot& slot = _slots[i];
            if (!slot.value)
            {
                slot.key = Keep(key);
                slot.tag = tag;
                slot.value = value;
                ++_count;
                return true;
            }
            if (slot.tag == tag && KeyIs(slot.key, key))
                return false;
        }
    }

    // Keys that lie in `text` are kept as their place in it (see above). `text` must outlive the
    // index and not change. Only before the first key (a later call changes nothing), so that
    // every kept place is one of the same text.
    void KeepKeysIn(std::string_view text)
    {
        if (_count != 0 || _text)
            return;
        // Places take 31 bits; a larger text is used up to there.
        _text = text.data();
        _textSize = std::min<size_t>(text.size(), InText);
    }

    void Reserve(size_t count)
    {
        size_t size = 16;
        while (size * 3 < count * 4)
            size *= 2;
        if (size > _slots.size())
            Grow(size);
    }

private:
    // All zeros is a free slot (the slot array is zero-filled).
    struct Slot
    {
        T* value;      // null: a free slot
        uint32_t tag;  // the hash's upper half
        // InText | the key's offset in the document text, or block number << BlockBits | offset
        // of the key's length in it
        uint32_t key;
    };
    static_assert(sizeof(Slot) == 16 || sizeof(void*) != 8);

    static constexpr unsigned BlockBits = 16;
    static constexpr size_t KeyBlockSize = size_t{1} << BlockBits;
    static constexpr uint32_t InText = uint32_t{1} << 31;
    using Length = uint32_t;

    // Where the kept key's bytes begin (for a copy, its length before them).
    const char* KeyPlace(uint32_t key) const
    {
        if (key & InText)
            return _text + (key & ~InText);
        return _keyBlocks[key >> BlockBits].get() + (key & (KeyBlockSize - 1));
    }

    std::string_view KeyAt(uint32_t key) const
    {
        const char* at = KeyPlace(key);
        if (key & InText)
            return std::string_view(at);  // ends at the parser's NUL
        Length length;
        std::memcpy(&length, at, sizeof length);
        return {at + sizeof length, length};
    }

    bool KeyIs(uint32_t key, std::string_view text) const
    {
        if (!(key & InText))
            return KeyAt(key) == text;
        // The kept key ends at the first NUL from its place, inside the document text: equal
        // when `text` fits before the text's end, matches, and a NUL follows it there, and
        // `text` has no NUL of its own (else it matched a shorter key and the NUL after it).
        const size_t at = key & ~InText;
        return text.size() < _textSize - at && SameBytesWithoutNul(_text + at, text.data(), text.size()) &&
               _text[at + text.size()] == '\0';
    }

    // Whether the n bytes at a and at b are the same and none of them is a NUL: up to 64 bytes
    // (short ids and uuids) in words loaded in line, the last one overlapping the one before,
    // with a word's zero bytes found from its bits; longer runs through the library.
    static bool SameBytesWithoutNul(const char* a, const char* b, size_t n)
    {
        constexpr uint64_t Ones = 0x0101010101010101ull;
        constexpr uint64_t Highs = 0x8080808080808080ull;
        auto load8 = [](const char* p)
        {
            uint64_t v;
            std::memcpy(&v, p, 8);
            return v;
        };
        if (n > 64)
            return std::memcmp(a, b, n) == 0 && std::memchr(b, '\0', n) == nullptr;
        if (n >= 8)
        {
            uint64_t wa = load8(a + n - 8);
            uint64_t wb = load8(b + n - 8);
            uint64_t diff = wa ^ wb;
            uint64_t zero = (wb - Ones) & ~wb & Highs;
            for (size_t i = 0; i + 8 < n; i += 8)
            {
                wa = load8(a + i);
                wb = load8(b + i);
                diff |= wa ^ wb;
                zero |= (wb - Ones) & ~wb & Highs;
            }
            return (diff | zero) == 0;
        }
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i] || b[i] == '\0')
                return false;
        return true;
    }

    // Where the key is kept: its place in the document text when it is a whole NUL-terminated
    // piece of it (no NUL inside), else a copy after its length in the index's own blocks (4 KiB
    // at first, growing to KeyBlockSize, so that the offsets fit; a longer key gets a block of
    // its own).
    uint32_t Keep(std::string_view key)
    {
        const auto from = reinterpret_cast<uintptr_t>(key.data());
        const auto text = reinterpret_cast<uintptr_t>(_text);
        if (from >= text && from - text < _textSize && key.size() < _textSize - (from - text) &&
            _text[from - text + key.size()] == '\0' && std::memchr(key.data(), '\0', key.size()) == nullptr)
            return InText | static_cast<uint32_t>(from - text);
        const size_t need = sizeof(Length) + key.size();
        if (need > _blockFree)
        {
            if (_keyBlocks.size() >= (size_t{1} << (31 - BlockBits)) ||
                key.size() > UINT32_MAX - sizeof(Length))
                throw FormatException("Too many identifiers in one file");
            const size_t grown = std::min(KeyBlockSize, size_t{4096} << std::min<size_t>(_keyBlocks.size(), 4));
            const size_t size = std::max(grown, need);
            _keyBlocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            _blockUsed = 0;
            _blockFree = size;
        }
        char* at = _keyBlocks.back().get() + _blockUsed;
        const Length length = static_cast<Length>(key.size());
        std::memcpy(at, &length, sizeof length);
        if (!key.empty())
            std::memcpy(at + sizeof length, key.data(), key.size());
        const uint32_t where = static_cast<uint32_t>(((_keyBlocks.size() - 1) << BlockBits) | _blockUsed);
        _blockUsed += need;
        _blockFree -= need;
        return where;
    }

    static uint64_t Hash(std::string_view key) { return HashText(key); }
    static uint32_t Tag(uint64_t hash) { return static_cast<uint32_t>(hash >> 32); }

    void Grow(size_t size)
    {
        Engine::LargeBlocks::ZeroedArray<Slot> old(size);
        old.swap(_slots);
        _mask = size - 1;
        for (const Slot& slot : old)
        {
            if (!slot.value)
                continue;
            // The slot's place comes from its tag: growing reads no key (the keys lie all over
            // the document text, which a large model's caches do not hold).
            size_t i = slot.tag & _mask;
            while (_slots[i].value)
                i = (i + 1) & _mask;
            _slots[i] = slot;
        }
    }

    Engine::LargeBlocks::ZeroedArray<Slot> _slots;
    size_t _mask = 0;
    size_t _count = 0;
    std::vector<std::unique_ptr<char[]>> _keyBlocks;
    size_t _blockUsed = 0;
    size_t _blockFree = 0;
    const char* _text = nullptr;
    size_t _textSize = 0;
};

// One table of one kind of object. Keys are texts compared exactly; a refID is filed
// under its decimal text. Keys that are the decimal text of an int32 (refIDs, and
// persistent ids that happen to be such a text) are kept in an integer index, so that
// refID lookups need no hashing of texts; both kinds of key still share one table.
template <class T>
class KeyTable
{
public:
    // The int32 whose decimal text (as std::to_string writes it) is exactly `text`.
    static bool IsIntegerKey(std::string_view text, int32_t& value)
    {
        std::string_view digits = text;
        const bool negative = !digits.empty() && digits.front() == '-';
        if (negative)
            digits.remove_prefix(1);
        if (digits.empty() || digits.size() > 10 || (digits.front() == '0' && (digits.size() > 1 || negative)))
            return false;
        int64_t v = 0;
        for (char c : digits)
        {
            if (c < '0' || c > '9')
                return false;
            v = v * 10 + (c - '0');
        }
        if (negative)
            v = -v;
        if (v < INT32_MIN || v > INT32_MAX)
            return false;
        value = static_cast<int32_t>(v);
        return true;
    }

    T* Find(int32_t key) const
    {
        if (key >= 0 && static_cast<size_t>(key) < _dense.size())
        {
            // A key filed in the map before the dense index grew past it stays in the map.
            if (T* value = _dense[static_cast<size_t>(key)]; value || _sparse.empty())
                return value;
        }
        auto it = _sparse.find(key);
        return it == _sparse.end() ? nullptr : it->second;
    }
    T* Find(std::string_view key) const
    {
        int32_t number = 0;
        if (IsIntegerKey(key, number))
            return Find(number);
        return _text.Find(key);
    }
    T* Find(const HashedText& key) const
    {
        int32_t number = 0;
        if (IsIntegerKey(key.Text, number))
            return Find(number);
        return _text.Find(key.Text, key.Hash);
    }
    void Prefetch(const HashedText& key) const
    {
        int32_t number = 0;
        if (!IsIntegerKey(key.Text, number))
            _text.Prefetch(key.Hash);
    }
    void PrefetchKey(const HashedText& key) const
    {
        int32_t number = 0;
        if (!IsIntegerKey(key.Text, number))
            _text.PrefetchKey(key.Hash);
    }
    bool Contains(int32_t key) const { return Find(key) != nullptr; }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    // Adds the key; false (nothing replaced) when it is already present.
    bool TryAdd(int32_t key, T* value)
    {
        if (key >= 0 && static_cast<size_t>(key) < _dense.size())
        {
            if (_dense[static_cast<size_t>(key)] || _sparse.contains(key))
                return false;
            _dense[static_cast<size_t>(key)] = value;
        }
        else if (key >= 0 && static_cast<size_t>(key) < std::max<size_t>(1024, 2 * _count + 64) &&
                 !_sparse.contains(key))
        {
            _dense.resize(static_cast<size_t>(key) + 1, nullptr);
            _dense[static_cast<size_t>(key)] = value;
        }
        else if (!_sparse.emplace(key, value).second)
        {
            return false;
        }
        ++_count;
        return true;
    }
    bool TryAdd(std::string_view key, T* value)
    {
        int32_t number = 0;
        if (IsIntegerKey(key, number))
            return TryAdd(number, value);
        if (!_text.TryAdd(key, value))
            return false;
        ++_count;
        return true;
    }

    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    void KeepKeysIn(std::string_view text) { _text.KeepKeysIn(text); }
    // Room for that many keys of the kind a file uses: refIDs (the integer index) or
    // persistent ids (the text index); the other index grows only if used.
    void Reserve(size_t count, bool textKeys)
    {
        if (textKeys)
            _text.Reserve(count);
        else
            _dense.reserve(count);
    }

private:
    std::vector<T*> _dense;
    std::unordered_map<int32_t, T*, NumberHash> _sparse;
    TextIndex<T> _text;
    size_t _count = 0;
};

class LoadMap
{
public:
    explicit LoadMap(std::shared_ptr<ModelArena> arena);

    ModelArena& Arena() { return *_arena; }
    const std::shared_ptr<ModelArena>& SharedArena() const { return _arena; }
    // Sizes the brick, part and bone tables for a file of that many bricks, and the step table
    // for that many steps, keyed by persistent ids (`textKeys`) or by refIDs.
    void Reserve(size_t bricks, bool textKeys);
    void ReserveSteps(size_t steps, bool textKeys);
    // The text of the document being read (parsed in place; see Engine::XmlNode::DocumentText),
    // which outlives these tables: ids that are its attribute values are filed as their place
    // in it, not copied.
    void KeepKeysIn(std::string_view documentText);

    CameraInfo* AddCamera(int32_t refId);
    CameraInfo* AddCamera(TextView uuid);
    Brick* AddBrick(int32_t refId, TextView uuid = std::string_view());
    Brick* AddBrick(TextView uuid);
    Brick* CreateBrick(std::string_view id);
    BuildingInstruction* AddBuildingInstruction(TextView uuid);
    Part* AddPart(int32_t refId);
    Part* AddPart(TextView uuid);
    Bone* AddBone(int32_t refId);
    Bone* AddBone(TextView uuid);
    SubBuild* AddSubBuild(int32_t refId);
    SubBuild* AddSubBuild(TextView uuid);
    Step* AddStep(int32_t refId);
    Step* AddStep(TextView uuid);
    Explode* AddExplode(int32_t refId);
    Explode* AddExplode(TextView uuid);
    template <class NodeType>
    NodeType* AddNode(TextView uuid);
    Configuration* AddConfiguration(ConfigType type);
    Bag* AddBag(const Text& uuid, Bag::BagCategory category, const Text& name);

    CameraInfo* GetCamera(int32_t refId) const;
    CameraInfo* GetCamera(TextView id) const;
    Brick* GetBrick(int32_t refId) const;
    Brick* GetBrick(TextView id) const;
    // An id that is not empty, hashed once by the caller.
    Brick* GetBrick(const HashedText& id) const { return _bricks.Find(id); }
    Part* GetPart(int32_t refId) const;
    Part* GetPart(TextView id) const;
    Bone* GetBone(int32_t refId) const;
    Bone* GetBone(TextView id) const;
    SubBuild* GetSubBuild(int32_t refId) const;
    SubBuild* GetSubBuild(TextView id) const;
    Explode* GetExplode(int32_t refId) const;
    Explode* GetExplode(TextView id) const;
    Step* GetStep(int32_t refId) const;
    Step* GetStep(TextView id) const;
    BaseNode* GetNode(TextView uuid) const;
    BuildingInstruction* GetBuildingInstruction(TextView uuid) const;
    const std::vector<Brick*>& GetBricks() const { return brickList; }
    // Hints that the brick of that id is looked up soon (no effect on results).
    void PrefetchBrick(const HashedText& id) const
    {
        if (!id.Text.empty())
            _bricks.Prefetch(id);
    }
    // Hints that the brick of that id, whose slot was hinted at before (PrefetchBrick), is looked
    // up soon: asks for its id's bytes, which the lookup compares.
    void PrefetchBrickKey(const HashedText& id) const
    {
        if (!id.Text.empty())
            _bricks.PrefetchKey(id);
    }

    // The per-file lists, handed to the model as they are.
    std::vector<Configuration*> configurations;
    BagStructure* bags = nullptr;
    std::vector<BrickGroupSystem*> brickGroupSystems;
    std::vector<Brick*> brickList;

    // Read-only views of the keyed tables.
    const KeyTable<CameraInfo>& cameras() const { return _cameras; }
    const KeyTable<Brick>& bricks() const { return _bricks; }
    const KeyTable<Part>& parts() const { return _parts; }
    const KeyTable<Bone>& bones() const { return _bones; }
    const KeyTable<SubBuild>& subBuilds() const { return _subBuilds; }
    const KeyTable<Explode>& explodes() const { return _explodes; }
    const KeyTable<Step>& steps() const { return _steps; }
    const KeyTable<BaseNode>& nodes() const { return _nodes; }
    const KeyTable<BuildingInstruction>& buildingInstructions() const
    {
        return _buildingInstructions;
    }

    static bool IsNullOrWhiteSpace(TextView text);

private:
    template <class K>
    Brick* CreateBrickUnder(const K& id);
    template <class T, class K>
    static void Insert(KeyTable<T>& table, const K& key, T* value);
    template <class T, class K>
    static T* Find(const KeyTable<T>& table, const K& key, bool required);

    std::shared_ptr<ModelArena> _arena;
    KeyTable<CameraInfo> _cameras;
    KeyTable<Brick> _bricks;
    KeyTable<Part> _parts;
    KeyTable<Bone> _bones;
    KeyTable<SubBuild> _subBuilds;
    KeyTable<Explode> _explodes;
    KeyTable<Step> _steps;
    KeyTable<BaseNode> _nodes;
    KeyTable<BuildingInstruction> _buildingInstructions;
};

template <class NodeType>
NodeType* LoadMap::AddNode(TextView uuid)
{
    if (IsNullOrWhiteSpace(uuid))
        throw FormatException("Empty UUID for BI graph node");
    auto* node = _arena->Make<NodeType>();
    if (!_nodes.TryAdd(*uuid, node))
        throw DuplicateKeyException(std::string(*uuid));
    node->PersistentId = *uuid;
    return node;
}
}  // namespace VEXO::QUIBLib::Internal
