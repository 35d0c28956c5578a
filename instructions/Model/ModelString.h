#pragma once
// The id texts of the model's objects.
#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "instructions/Model/ModelObject.h"

namespace VEXO::QUIBLib
{
// A text member of a model object, kept like a ModelList: filled by a read, a text longer than
// the inline buffer (15 bytes; a 36-character uuid is not) lies in the model's arena, so that a
// read makes no heap block per id and releasing the model drops them with its blocks; made or
// copied past the read, it is an ordinary heap text.
//
// It reads as a std::string_view and converts to a std::string where one is needed, and it is
// made and assigned from either, so that callers use it as the text it is. A copy taken by a
// caller (a std::string, or a ModelString made outside a read) never refers to the arena.
class ModelString
{
public:
    using Storage = std::basic_string<char, std::char_traits<char>, ModelListAllocator<char>>;

    ModelString() = default;
    ModelString(std::string_view text) : _text(text) {}                        // NOLINT: a text
    ModelString(const std::string& text) : _text(text.data(), text.size()) {}  // NOLINT: a text
    ModelString(const char* text) : _text(text) {}                             // NOLINT: a text

    ModelString& operator=(std::string_view text)
    {
        _text.assign(text.data(), text.size());
        return *this;
    }
    ModelString& operator=(const std::string& text) { return *this = std::string_view(text); }
    ModelString& operator=(const char* text) { return *this = std::string_view(text); }

    operator std::string_view() const noexcept { return {_text.data(), _text.size()}; }  // NOLINT
    operator std::string() const { return std::string(_text.data(), _text.size()); }     // NOLINT
    std::string_view View() const noexcept { return *this; }
    std::string Str() const { return *this; }

    const char* c_str() const noexcept { return _text.c_str(); }
    const char* data() const noexcept { return _text.data(); }
    size_t size() const noexcept { return _text.size(); }
    bool empty() const noexcept { return _text.empty(); }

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
    Storage _text;
};

// An id text that may be unset.
using ModelText = std::optional<ModelString>;
}  // namespace VEXO::QUIBLib

template <>
struct std::hash<VEXO::QUIBLib::ModelString>
{
    size_t operator()(const VEXO::QUIBLib::ModelString& s) const noexcept
    {
        return std::hash<std::string_view>()(s.View());
    }
};
