#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace Engine
{

// A version of 2 to 4 numeric parts ("1.2", "1.2.3", "1.2.3.4"). An absent build or revision is -1:
// it sorts before 0 and equals only another absent part.
struct Version
{
    int major = 0;
    int minor = 0;
    int build = -1;
    int revision = -1;

    static std::optional<Version> TryParse(std::string_view text);
    // Throws FormatException.
    static Version Parse(std::string_view text);
    std::string ToString() const;

    friend bool operator==(const Version&, const Version&) = default;
    friend auto operator<=>(const Version&, const Version&) = default;
};

}  // namespace Engine
