#pragma once
// Value types of the instruction model: copied on assignment, compared by value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "instructions/Model/MathTypes.h"
#include "instructions/Model/ModelString.h"

namespace VEXO::QUIBLib
{
// A text member that may be unset (none) when the file has no such attribute.
using Text = std::optional<std::string>;
// A text that is only looked at, not kept: a view into the document being read (or into
// a Text); none when absent. A Text converts to it.
using TextView = std::optional<std::string_view>;

class Part;

// The seed of the model's hashes, drawn once a process. Ids come from downloaded files, so
// the hashes of the id tables must not be known ahead: with a fixed seed a file could be
// written whose ids all share one hash, and every insert and lookup would walk all of them.
uint64_t DrawHashSeed() noexcept;

namespace HashDetail
{
inline constexpr uint64_t K0 = 0xA0761D6478BD642Full;
inline constexpr uint64_t K1 = 0xE7037ED1A0B428DBull;
inline constexpr uint64_t K2 = 0x8EBC6AF09C88C6E3ull;
// The folded 128-bit product, with both factors folded in as well: a factor of zero does not
// wipe out what came before it.
inline uint64_t Mix(uint64_t a, uint64_t b) noexcept
{
    __extension__ typedef unsigned __int128 Wide;
    const Wide product = static_cast<Wide>(a) * b;
    return a ^ b ^ static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

// The seed, and a second value made from it that goes into the text's side of every multiply of
// HashText: a factor the text alone decides could be made 1 by a file (Mix(1, b) is 1 whatever
// b is), which would wipe out the seed and everything hashed before it.
struct ProcessKeys
{
    uint64_t Seed;
    uint64_t TextKey;
};
inline const ProcessKeys& Keys() noexcept
{
    static const ProcessKeys keys = [] {
        const uint64_t seed = DrawHashSeed();
        return ProcessKeys{seed, Mix(seed ^ K2, K1) ^ K0};
    }();
    return keys;
}
}  // namespace HashDetail

inline uint64_t HashSeed() noexcept
{
    return HashDetail::Keys().Seed;
}

// The hash of a number from a file (a refID, a design id) for the model's hash tables: the
// library's hash of an integer is the integer itself, so numbers a bucket count apart would
// share a bucket.
inline size_t HashNumber(uint64_t value) noexcept
{
    using namespace HashDetail;
    return static_cast<size_t>(Mix(value ^ HashSeed() ^ K0, K1));
}

// The hash of an id text for the readers' and the brick maps' tables: 16 bytes a step, each
// folded in by a 64x64->128-bit multiply. Cheaper than the library's hash for uuids (36
// characters, hashed on every insert and lookup). Seeded (see HashSeed and ProcessKeys).
inline size_t HashText(std::string_view text) noexcept
{
    using namespace HashDetail;
    auto mix = Mix;
    auto load8 = [](const char* p) {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    };
    auto load4 = [](const char* p) {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<uint64_t>(v);
    };
    const char* p = text.data();
    size_t n = text.size();
    const ProcessKeys& keys = Keys();
    const uint64_t textKey = keys.TextKey;
    uint64_t h = K2 ^ keys.Seed ^ (static_cast<uint64_t>(n) * K0);
    while (n > 16)
    {
        h = mix(load8(p) ^ textKey ^ K0, load8(p + 8) ^ h);
        p += 16;
        n -= 16;
    }
    // The last 1 to 16 bytes (overlapping reads).
    uint64_t a = 0;
    uint64_t b = 0;
    if (n >= 8)
    {
        a = load8(p);
        b = load8(p + n - 8);
    }
    else if (n >= 4)
    {
        a = load4(p);
        b = load4(p + n - 4);
    }
    else if (n > 0)
    {
        a = (static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
            (static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8) |
            static_cast<uint64_t>(static_cast<unsigned char>(p[n - 1]));
    }
    h = mix(a ^ textKey ^ K1, b ^ h);
    return static_cast<size_t>(mix(h ^ K0, static_cast<uint64_t>(text.size()) ^ K1));
}

// HashNumber as the hash of the library's own tables keyed by numbers from a file or a download
// (design ids, vertex indices): the library's hash of an integer is the integer.
struct NumberHash
{
    size_t operator()(uint64_t value) const noexcept { return HashNumber(value); }
};

// HashText as the hash of the library's own tables keyed by texts from a file (ids, names):
// std::hash of a string takes no seed, so a file could hold ids that all share one hash.
struct IdHash
{
    size_t operator()(std::string_view text) const noexcept { return HashText(text); }
    size_t operator()(const std::string& text) const noexcept { return HashText(text); }
    size_t operator()(const Text& text) const noexcept { return text ? HashText(*text) : 0; }
};

// An id text with its HashText, for a reference looked up in more than one table (an
// instruction's brick map, then the file's): hashed once.
struct HashedText
{
    explicit HashedText(std::string_view text) noexcept : Text(text), Hash(HashText(text)) {}
    std::string_view Text;
    size_t Hash;

    friend bool operator==(const HashedText& a, std::string_view b) { return a.Text == b; }
};

// Names a design, a decoration, a variant or a sticker sheet.
struct Identifier
{
    int32_t Id = 0;
    ModelText Revision;

    Identifier() = default;
    Identifier(int32_t id, ModelText revision) : Id(id), Revision(std::move(revision)) {}

    // Equal ids and revisions equal as exact texts (two unset revisions are equal).
    bool operator==(const Identifier& other) const = default;
    std::string ToString() const;
};

// A position in the model file's frame.
struct Position3D
{
    Vector3 Value{0.0f, 0.0f, 0.0f};

    Position3D() = default;
    Position3D(float x, float y, float z) : Value{x, y, z} {}
    explicit Position3D(const Vector3& value) : Value(value) {}

    // The position in the engine's scene frame (mirrored across X = 0).
    Vector3 PluvoValue() const { return Vector3{-Value.X, Value.Y, Value.Z}; }
    std::string ToString() const;
    bool operator==(const Position3D& other) const { return Value == other.Value; }
};

// A rotation in the model file's frame.
struct Rotation3D
{
    Quaternion Value{0.0f, 0.0f, 0.0f, 0.0f};

    Rotation3D() = default;
    Rotation3D(float x, float y, float z, float w) : Value{x, y, z, w} {}
    explicit Rotation3D(const Quaternion& value) : Value(value) {}

    // The rotation in the engine's scene frame (Y and Z negated).
    Quaternion PluvoValue() const { return Quaternion{Value.X, -Value.Y, -Value.Z, Value.W}; }
    std::string ToString() const;
    bool operator==(const Rotation3D& other) const { return Value == other.Value; }
};

// A rigid placement (no scale). The default is all zeros, rotation included.
struct Transformation
{
    Position3D Position;
    Rotation3D Rotation;

    Transformation() = default;
    Transformation(const Vector3& position, const Quaternion& rotation) : Position(position), Rotation(rotation) {}
    // Translation row and the unit quaternion of the upper-left 3x3 rotation part.
    explicit Transformation(const Matrix4x4& matrix);

    // Rotation matrix of the quaternion with the position as translation row.
    Matrix4x4 ToMatrix() const;
    std::string ToString() const;
    bool operator==(const Transformation& other) const = default;
};

// An axis-aligned region in the file's frame.
struct Box
{
    Position3D Min;
    Position3D Max;

    Box() = default;
    Box(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
        : Min(minX, minY, minZ), Max(maxX, maxY, maxZ)
    {
    }
    Box(const Vector3& min, const Vector3& max) : Min(min), Max(max) {}

    // Both corners strictly closer than 0.0001 to the origin.
    bool IsZero() const;
    std::string ToString() const;
    bool operator==(const Box& other) const = default;
};

// The material of one surface of a part.
struct SurfaceDescription
{
    enum class Shader : int32_t
    {
        ShinyPlastic = 0,
        MattePlastic = 1,
        ShinySteel = 2,
        BrushedSteel = 3,
        MatteSteel = 4,
        Glitter = 5,
        Opalescence = 6,
        InkMetal = 7,
        WarmMetal = 8,
        Rubber = 9,
        Metallic = 10,
    };

    int32_t ColorId = 0;
    Shader ShaderId = Shader::ShinyPlastic;
    bool operator==(const SurfaceDescription& other) const = default;
};

// A printed decoration of a part (or the one image of a sticker).
struct DecorationDescription
{
    ModelText ImageId;
    ModelText SurfaceName;
    ModelText Name;
    ModelText Revision;
    bool operator==(const DecorationDescription& other) const = default;
};

// Sticker data of a sticker part; all members empty for other parts.
struct StickerDescription
{
    Identifier StickerSheet;
    DecorationDescription Decoration;
    Vector2 Anchor{0.0f, 0.0f};
    Part* PartStuckTo = nullptr;
    bool operator==(const StickerDescription& other) const
    {
        return StickerSheet == other.StickerSheet && Decoration == other.Decoration &&
               Anchor == other.Anchor && PartStuckTo == other.PartStuckTo;
    }
};

// A part's sticker data, kept out of line: only sticker parts carry any, so other parts hold
// one pointer instead of the whole description. Reads of a part without data see the empty
// description (and never allocate, so reads of a shared model stay read-only); `Edit()` makes
// the data on first write. Copies are deep.
//
// The data lies in list storage (see ModelList): in the model's arena when made by a read.
class StickerSlot
{
public:
    StickerSlot() = default;
    StickerSlot(const StickerSlot& other) : _data(other._data ? Make(*other._data) : nullptr) {}
    StickerSlot& operator=(const StickerSlot& other)
    {
        if (this != &other)
        {
            StickerDescription* copy = other._data ? Make(*other._data) : nullptr;
            Release();
            _data = copy;
        }
        return *this;
    }
    ~StickerSlot() { Release(); }
    StickerSlot& operator=(const StickerDescription& value)
    {
        Edit() = value;
        return *this;
    }

    const StickerDescription& operator*() const { return _data ? *_data : Empty(); }
    const StickerDescription* operator->() const { return &**this; }
    StickerDescription& Edit()
    {
        if (!_data)
            _data = Make(StickerDescription{});
        return *_data;
    }

private:
    static StickerDescription* Make(const StickerDescription& value)
    {
        static_assert(alignof(StickerDescription) <= alignof(uint64_t),
                      "list buffers are aligned for 8 bytes");
        void* buffer = Internal::AllocateListBuffer(sizeof(StickerDescription));
        try
        {
            return new (buffer) StickerDescription(value);
        }
        catch (...)
        {
            Internal::FreeListBuffer(buffer);
            throw;
        }
    }
    void Release() noexcept
    {
        if (!_data)
            return;
        _data->~StickerDescription();
        Internal::FreeListBuffer(_data);
        _data = nullptr;
    }
    static const StickerDescription& Empty()
    {
        static const StickerDescription empty;
        return empty;
    }
    StickerDescription* _data = nullptr;
};
}  // namespace VEXO::QUIBLib

template <>
struct std::hash<VEXO::QUIBLib::Identifier>
{
    size_t operator()(const VEXO::QUIBLib::Identifier& id) const noexcept
    {
        size_t h = std::hash<int32_t>{}(id.Id);
        if (id.Revision)
            h ^= std::hash<std::string_view>{}(id.Revision->View()) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        else
            h ^= 0x51ed270b27U;
        return h;
    }
};
