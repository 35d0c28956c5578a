/*
 * Converts status flags to text and back. Both directions use one name table, with All handled
 * apart from it. ToString writes a single name, a joined list of names or, failing that, the
 * number; TryParseEntityStatus reads a single name in any letter case or a decimal number, but not
 * a joined list.
 */
#include "modelsdk/Assets/EntityStatus.h"

#include <array>
#include <charconv>
#include <utility>

namespace VEXO::ModelSDK
{
namespace
{
// The order matters: ToString walks the table backwards to list the names of a combination.
constexpr std::array<std::pair<EntityStatus, const char*>, 10> kNames{{
    {EntityStatus::MissingCacheData, "MissingCacheData"},
    {EntityStatus::Complete, "Complete"},
    {EntityStatus::Cancelled, "Cancelled"},
    {EntityStatus::FailedData, "FailedData"},
    {EntityStatus::FailedNetwork, "FailedNetwork"},
    {EntityStatus::Partial, "Partial"},
    {EntityStatus::Progress, "Progress"},
    {EntityStatus::Scheduled, "Scheduled"},
    {EntityStatus::Init, "Init"},
    {EntityStatus::None, "None"},
}};

bool EqualsIgnoreCase(const std::string& a, const char* b)
{
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    // Both strings must end together, otherwise a prefix would match: "Ini" stops at i = 3 while
    // "Init" still has a letter.
    return i == a.size() && b[i] == '\0';
}
}  // namespace

std::string ToString(EntityStatus status)
{
    const auto value = static_cast<std::int32_t>(status);
    if (value == static_cast<std::int32_t>(EntityStatus::All))
        return "All";
    for (const auto& [flag, name] : kNames)
    {
        if (flag == status)
            return name;
    }
    // Combination: names from the lowest flag up, joined like a flags enumeration.
    std::string text;
    // Collects the bits that found a name. Init with Progress gives "Init, Progress"; if one bit
    // of the value has no name, the whole value is printed as a number, so nothing is dropped
    // silently.
    std::int32_t covered = 0;
    for (auto it = kNames.rbegin(); it != kNames.rend(); ++it)
    {
        const auto bit = static_cast<std::int32_t>(it->first);
        if (bit != 0 && (value & bit) == bit)
        {
            if (!text.empty())
                text += ", ";
            text += it->second;
            covered |= bit;
        }
    }
    if (covered != value || text.empty())
        return std::to_string(value);
    return text;
}

// On failure result is left untouched. A number is accepted without checking that its bits are
// known flags.
bool TryParseEntityStatus(const std::string& text, EntityStatus& result)
{
    if (text.empty())
        return false;
    if (EqualsIgnoreCase(text, "All"))
    {
        result = EntityStatus::All;
        return true;
    }
    for (const auto& [flag, name] : kNames)
    {
        if (EqualsIgnoreCase(text, name))
        {
            result = flag;
            return true;
        }
    }
    std::int32_t number = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars takes a minus but no plus, so the plus is skipped by hand: "+5" gives 5, and a
    // lone "+" fails below for lack of digits.
    if (*first == '+')
    {
        ++first;
        if (first != last && *first == '-')
            return false;  // a second sign, which from_chars would take
    }
    auto [ptr, ec] = std::from_chars(first, last, number);
    // The number must fit 32 bits and use up the whole text, so "5x" and "5 " are rejected.
    if (ec != std::errc() || ptr != last)
        return false;
    result = static_cast<EntityStatus>(number);
    return true;
}

}  // namespace VEXO::ModelSDK
