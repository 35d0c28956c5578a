#pragma once
// The texts of the model's objects.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "instructions/Model/ModelObject.h"

namespace VEXO::QUIBLib
{
class ModelText;

// A text member of a model object, kept like a ModelList: 16 bytes, a text of up to 15 bytes
// in place, a longer one (a 36-character uuid) in a buffer of its own, which a read places in
// the model's arena, so that a read makes no heap block per text and releasing the model drops
// them with its blocks; made or copied past the read, it is an ordinary heap text.
//
// It reads as a std::string_view and converts to a std::string where one is needed, and it is
// made and assigned from either, so that callers use it as the text it is. A copy taken by a
// caller (a std::string, or a ModelString made outside a read) never refers to the arena.
class ModelString
{
public:
    ModelString() noexcept { SetInline(0); }
    ModelString(std::string_view text) { Init(text); }                        // NOLINT: a text
    ModelString(const std::string& text) { Init(text); }                      // NOLINT: a text
    ModelString(const char* text) { Init(std::string_view(text)); }           // NOLINT: a text
    ModelString(const ModelString& other) { Init(other.View()); }
    ModelString(ModelString&& other) noexcept { Take(other); }
    ~ModelString() { Release(); }

    ModelString& operator=(const ModelString& other) { return *this = other.View(); }
    ModelString& operator=(ModelString&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            Take(other);
        }
        return *this;
    }
    // The new text is made before the old one is dropped (`text` may lie in it).
    ModelString& operator=(std::string_view text)
    {
        ModelString next(text);
        Release();
        Take(next);
        return *this;
    }
    ModelString& operator=(const std::string& text) { return *this = std::string_view(text); }
    ModelString& operator=(const char* text) { return *this = std::string_view(text); }

    operator std::string_view() const noexcept { return View(); }                   // NOLINT
    operator std::string() const { return std::string(View()); }                    // NOLINT
    std::string_view View() const noexcept
    {
        if (IsInline())
            return {_bytes, static_cast<size_t>(InlineCapacity - Tag())};
        return {ExternalData(), ExternalSize()};
    }
    std::string Str() const { return *this; }

    // Always ends in a NUL (an in-place text of 15 bytes ends in the tag byte, then 0).
    const char* c_str() const noexcept { return data(); }
    const char* data() const noexcept { return IsInline() ? _bytes : ExternalData(); }
    size_t size() const noexcept { return IsInline() ? static_cast<size_t>(InlineCapacity - Tag()) : ExternalSize(); }
    bool empty() const noexcept { return size() == 0; }

    friend bool operator==(const ModelString& a, const ModelString& b) noexcept
    {
        return a.View() == b.View();
    }
    friend bool operator==(const ModelString& a, std::string_view b) noexcept { return a.View() == b; }
    friend bool operator==(const ModelString& a, const std::string& b) noexcept { return a.View() == b; }
    friend bool operator==(const ModelString& a, const char* b) noexcept { return a.View() == b; }
    friend std::strong_ordering operator<=>(const ModelString& a, const ModelString& b) noexcept
    {
        return a.View() <=> b.View();
    }
    friend std::strong_ordering operator<=>(const ModelString& a, std::string_view b) noexcept
    {
        return a.View() <=> b;
    }
    friend std::strong_ordering operator<=>(const ModelString& a, const std::string& b) noexcept
    {
        return a.View() <=> std::string_view(b);
    }
    friend std::strong_ordering operator<=>(const ModelString& a, const char* b) noexcept
    {
        return a.View() <=> std::string_view(b);
    }

    friend std::string operator+(const std::string& a, const ModelString& b)
    {
        return a + std::string(b.View());
    }
    friend std::string operator+(const ModelString& a, const std::string& b)
    {
        return std::string(a.View()) + b;
    }
    friend std::string operator+(const char* a, const ModelString& b) { return a + std::string(b.View()); }
    friend std::string operator+(const ModelString& a, const char* b) { return std::string(a.View()) + b; }

    friend std::ostream& operator<<(std::ostream& os, const ModelString& s) { return os << s.View(); }

private:
    friend class ModelText;

    // The last byte tells the form: 0 to 15, a text in place of 15 minus that many bytes (so
    // that a full one's NUL is the tag); else a pointer (bytes 0-7) and a size (8-11) of an
    // external buffer, on the heap or in an arena; or no text at all (the unset ModelText,
    // which reads as an empty external text).
    static constexpr uint8_t InlineCapacity = 15;
    static constexpr uint8_t OnHeap = 0x80;
    static constexpr uint8_t InArena = 0x81;
    static constexpr uint8_t Unset = 0xFF;
    static constexpr size_t TagByte = 15;

    struct UnsetTag
    {
    };
    explicit ModelString(UnsetTag) noexcept { SetUnset(); }

    uint8_t Tag() const noexcept { return static_cast<uint8_t>(_bytes[TagByte]); }
    bool IsInline() const noexcept { return Tag() <= InlineCapacity; }
    bool IsUnset() const noexcept { return Tag() == Unset; }
    const char* ExternalData() const noexcept
    {
        const char* data;
        std::memcpy(&data, _bytes, sizeof data);
        return data;
    }
    size_t ExternalSize() const noexcept
    {
        uint32_t size;
        std::memcpy(&size, _bytes + sizeof(char*), sizeof size);
        return size;
    }
    void SetInline(size_t size) noexcept
    {
        std::memset(_bytes, 0, sizeof _bytes);
        _bytes[TagByte] = static_cast<char>(InlineCapacity - size);
    }
    void SetExternal(const char* data, size_t size, uint8_t tag) noexcept
    {
        const uint32_t size32 = static_cast<uint32_t>(size);
        std::memcpy(_bytes, &data, sizeof data);
        std::memcpy(_bytes + sizeof(char*), &size32, sizeof size32);
        std::memset(_bytes + sizeof(char*) + sizeof size32, 0, TagByte - sizeof(char*) - sizeof size32);
        _bytes[TagByte] = static_cast<char>(tag);
    }
    void SetUnset() noexcept { SetExternal("", 0, Unset); }
    // Takes the other's text (an unset one as the empty text), leaving it empty.
    void Take(ModelString& other) noexcept
    {
        if (other.IsUnset())
            SetInline(0);
        else
            std::memcpy(_bytes, other._bytes, sizeof _bytes);
        other.SetInline(0);
    }
    // The same for a ModelText's text, which leaves the other unset when it was.
    void TakeText(ModelString& other) noexcept
    {
        std::memcpy(_bytes, other._bytes, sizeof _bytes);
        if (IsUnset())
            return;
        other.SetInline(0);
    }
    void Init(std::string_view text)
    {
        if (text.size() <= InlineCapacity)
        {
            SetInline(text.size());
            if (!text.empty())
                std::memcpy(_bytes, text.data(), text.size());
            return;
        }
        if (text.size() > UINT32_MAX)
            throw std::length_error("model text too long");
        bool inArena = false;
        char* buffer = static_cast<char*>(Internal::AllocateScoped(text.size() + 1, 1, inArena));
        std::memcpy(buffer, text.data(), text.size());
        buffer[text.size()] = '\0';
        SetExternal(buffer, text.size(), inArena ? InArena : OnHeap);
    }
    void Release() noexcept
    {
        if (Tag() == OnHeap)
            ::operator delete(const_cast<char*>(ExternalData()));
    }

    alignas(8) char _bytes[16];
};
static_assert(sizeof(ModelString) == 16);

// A model text that may be unset: used as a std::optional<ModelString> is (has_value, *, ->,
// value_or, comparisons with std::nullopt and texts), in the 16 bytes of its text.
class ModelText
{
public:
    using value_type = ModelString;

    ModelText() noexcept : _value(ModelString::UnsetTag{}) {}
    ModelText(std::nullopt_t) noexcept : ModelText() {}  // NOLINT: as std::optional
    ModelText(const ModelString& text) : _value(text) {}         // NOLINT: a text
    ModelText(ModelString&& text) noexcept : _value(std::move(text)) {}  // NOLINT: a text
    ModelText(std::string_view text) : _value(text) {}           // NOLINT: a text
    ModelText(const std::string& text) : _value(text) {}         // NOLINT: a text
    ModelText(const char* text) : _value(text) {}                // NOLINT: a text
    ModelText(const std::optional<std::string>& text)             // NOLINT: a text or none
        : _value(text ? ModelString(*text) : ModelString(ModelString::UnsetTag{}))
    {
    }
    ModelText(const std::optional<std::string_view>& text)        // NOLINT: a text or none
        : _value(text ? ModelString(*text) : ModelString(ModelString::UnsetTag{}))
    {
    }
    ModelText(const ModelText& other)
        : _value(other.has_value() ? ModelString(other._value) : ModelString(ModelString::UnsetTag{}))
    {
    }
    // The moved-from text stays set (and empty) or unset, as it was.
    ModelText(ModelText&& other) noexcept : _value(ModelString::UnsetTag{}) { _value.TakeText(other._value); }
    ~ModelText() = default;

    ModelText& operator=(const ModelText& other)
    {
        if (this != &other)
        {
            if (other.has_value())
                _value = other._value.View();
            else
                reset();
        }
        return *this;
    }
    ModelText& operator=(ModelText&& other) noexcept
    {
        if (this != &other)
        {
            _value.Release();
            _value.TakeText(other._value);
        }
        return *this;
    }
    ModelText& operator=(std::nullopt_t) noexcept
    {
        reset();
        return *this;
    }
    ModelText& operator=(std::string_view text)
    {
        _value = text;
        return *this;
    }
    ModelText& operator=(const std::string& text) { return *this = std::string_view(text); }
    ModelText& operator=(const char* text) { return *this = std::string_view(text); }
    ModelText& operator=(const ModelString& text) { return *this = text.View(); }
    ModelText& operator=(ModelString&& text) noexcept
    {
        _value = std::move(text);
        return *this;
    }
    ModelText& operator=(const std::optional<std::string>& text)
    {
        if (text)
            return *this = std::string_view(*text);
        reset();
        return *this;
    }
    ModelText& operator=(const std::optional<std::string_view>& text)
    {
        if (text)
            return *this = *text;
        reset();
        return *this;
    }

    bool has_value() const noexcept { return !_value.IsUnset(); }
    explicit operator bool() const noexcept { return has_value(); }

    ModelString& operator*() & noexcept { return _value; }
    const ModelString& operator*() const& noexcept { return _value; }
    ModelString&& operator*() && noexcept { return std::move(_value); }
    ModelString* operator->() noexcept { return &_value; }
    const ModelString* operator->() const noexcept { return &_value; }

    const ModelString& value() const&
    {
        if (!has_value())
            throw std::bad_optional_access();
        return _value;
    }
    ModelString& value() &
    {
        if (!has_value())
            throw std::bad_optional_access();
        return _value;
    }
    ModelString value_or(std::string_view fallback) const { return has_value() ? _value : ModelString(fallback); }

    void reset() noexcept
    {
        _value.Release();
        _value.SetUnset();
    }
    template <class... Args>
    ModelString& emplace(Args&&... args)
    {
        _value = ModelString(std::forward<Args>(args)...);
        return _value;
    }

    // The text as a view, or none.
    operator std::optional<std::string_view>() const noexcept  // NOLINT: as a TextView
    {
        return has_value() ? std::optional<std::string_view>(_value.View()) : std::nullopt;
    }
    // A copy of the text, or none.
    operator std::optional<std::string>() const  // NOLINT: as a Text
    {
        return has_value() ? std::optional<std::string>(std::string(_value.View())) : std::nullopt;
    }

    friend bool operator==(const ModelText& a, const ModelText& b) noexcept
    {
        return a.has_value() == b.has_value() && (!a.has_value() || a._value.View() == b._value.View());
    }
    friend bool operator==(const ModelText& a, std::nullopt_t) noexcept { return !a.has_value(); }
    friend bool operator==(const ModelText& a, std::string_view b) noexcept
    {
        return a.has_value() && a._value.View() == b;
    }
    friend bool operator==(const ModelText& a, const std::string& b) noexcept { return a == std::string_view(b); }
    friend bool operator==(const ModelText& a, const char* b) noexcept { return a == std::string_view(b); }
    friend bool operator==(const ModelText& a, const ModelString& b) noexcept { return a == b.View(); }
    friend bool operator==(const ModelText& a, const std::optional<std::string>& b) noexcept
    {
        return a.has_value() == b.has_value() && (!b || a._value.View() == *b);
    }
    friend bool operator==(const ModelText& a, const std::optional<std::string_view>& b) noexcept
    {
        return a.has_value() == b.has_value() && (!b || a._value.View() == *b);
    }
    // An unset text orders before every text, as std::optional does.
    friend std::strong_ordering operator<=>(const ModelText& a, const ModelText& b) noexcept
    {
        if (a.has_value() != b.has_value())
            return a.has_value() <=> b.has_value();
        return a.has_value() ? a._value.View() <=> b._value.View() : std::strong_ordering::equal;
    }

private:
    ModelString _value;
};
static_assert(sizeof(ModelText) == 16);
}  // namespace VEXO::QUIBLib

template <>
struct std::hash<VEXO::QUIBLib::ModelString>
{
    size_t operator()(const VEXO::QUIBLib::ModelString& s) const noexcept
    {
        return std::hash<std::string_view>()(s.View());
    }
};
