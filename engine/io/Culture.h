#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace Engine
{

// A culture's name and number symbols (from ICU). The invariant culture uses '.', ',' and '-'.
class CultureInfo
{
public:
    // "en-US", "de-DE", "fr-FR"...; "" is the invariant culture. Unknown names fall back to ICU's
    // root symbols, which equal the invariant ones.
    explicit CultureInfo(std::string_view name);

    static const CultureInfo& InvariantCulture();
    // The culture for user-facing numbers and text, "en-US" until set. Main thread.
    static const CultureInfo& CurrentCulture();
    static void SetCurrentCulture(std::string_view name);

    const std::string& Name() const { return _name; }
    const std::string& NumberDecimalSeparator() const { return _decimal; }
    const std::string& NumberGroupSeparator() const { return _group; }
    const std::string& NegativeSign() const { return _minus; }
    // The ICU locale id ("en_US"; "" for the root).
    const std::string& LocaleId() const { return _localeId; }

private:
    std::string _name;
    std::string _localeId;
    std::string _decimal = ".";
    std::string _group = ",";
    std::string _minus = "-";
};

}  // namespace Engine
