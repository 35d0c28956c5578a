#pragma once
// Checks an area's sources against what its Register function registered. A class that derives
// from a registered type is one the registry must know too (its name shows in messages, debug
// requests address it, generic names are made of it), so every such class the area defines must
// be registered once the area's Register function (and those of the areas below) ran. The check
// also flags registrations made at static initialisation, which a static library may drop.
//
// The sources are read with a small C++ scanner, not a compiler: it knows namespaces, classes and
// their base lists, and skips comments, literals, preprocessor lines, class templates and
// specialisations (generic classes register each instantiation on first use).

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "testing/AreaRegistration.h"

namespace ZorvTesting
{

/// A class defined with a base list.
struct DeclaredClass
{
    /// Namespaces and enclosing classes joined by '.' (anonymous namespaces add nothing):
    /// "ZORVPlatform.Experience.ParentalGate.ShowParentalGateEventArgument".
    std::string qualifiedName;
    /// The last name of each base, without template arguments ("EventArgument").
    std::vector<std::string> baseNames;
    int line = 0;
};

/// A registration made by a static initialiser.
struct StaticRegistration
{
    std::string what;
    int line = 0;
};

/// What one source text defines and registers.
struct ScannedSource
{
    std::vector<DeclaredClass> classes;
    std::vector<StaticRegistration> staticRegistrations;
};

namespace detail
{

struct Token
{
    std::string text;
    int line = 0;
    bool identifier = false;
};

inline bool IsIdentifierStart(char c)
{
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}
inline bool IsIdentifierChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

/// Identifiers, numbers and punctuation ("::" is one token); comments, string and character
/// literals and preprocessor lines are left out.
inline std::vector<Token> Tokenize(std::string_view s)
{
    std::vector<Token> tokens;
    int line = 1;
    bool lineStart = true;
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto skipTo = [&](std::size_t end)
    {
        for (; i < end && i < n; ++i)
        {
            if (s[i] == '\n')
            {
                ++line;
            }
        }
    };
    while (i < n)
    {
        const char c = s[i];
        if (c == '\n')
        {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)) != 0)
        {
            ++i;
            continue;
        }
        if (c == '#' && lineStart)
        {
            // A preprocessor line, with its continuations.
            while (i < n && s[i] != '\n')
            {
                if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n')
                {
                    ++line;
                    ++i;
                }
                ++i;
            }
            continue;
        }
        lineStart = false;
        if (c == '/' && i + 1 < n && s[i + 1] == '/')
        {
            while (i < n && s[i] != '\n')
            {
                ++i;
            }
            continue;
        }
        if (c == '/' && i + 1 < n && s[i + 1] == '*')
        {
            const std::size_t end = s.find("*/", i + 2);
            skipTo(end == std::string_view::npos ? n : end + 2);
            continue;
        }
        if (IsIdentifierStart(c))
        {
            std::size_t j = i;
            while (j < n && IsIdentifierChar(s[j]))
            {
                ++j;
            }
            std::string word(s.substr(i, j - i));
            const bool rawPrefix = !word.empty() && word.back() == 'R' &&
                                   (word == "R" || word == "uR" || word == "UR" || word == "LR" || word == "u8R");
            if (rawPrefix && j < n && s[j] == '"')
            {
                const std::size_t open = s.find('(', j);
                const std::string close = ")" + std::string(s.substr(j + 1, open - j - 1)) + "\"";
                const std::size_t end = open == std::string_view::npos ? n : s.find(close, open);
                i = j;
                skipTo(end == std::string_view::npos ? n : end + close.size());
                continue;
            }
            tokens.push_back({std::move(word), line, true});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) != 0)
        {
            // Digit separators (1'000) belong to the number.
            while (i < n && (IsIdentifierChar(s[i]) || s[i] == '.' || s[i] == '\''))
            {
                ++i;
            }
            tokens.push_back({"0", line, false});
            continue;
        }
        if (c == '"' || c == '\'')
        {
            std::size_t j = i + 1;
            while (j < n && s[j] != c && s[j] != '\n')
            {
                j += s[j] == '\\' ? 2 : 1;
            }
            i = std::min(j + 1, n);
            tokens.push_back({"\"\"", line, false});
            continue;
        }
        if (c == ':' && i + 1 < n && s[i + 1] == ':')
        {
            tokens.push_back({"::", line, false});
            i += 2;
            continue;
        }
        tokens.push_back({std::string(1, c), line, false});
        ++i;
    }
    return tokens;
}

/// Index just past the '>' closing the '<' at `open` (parentheses nest inside).
inline std::size_t SkipAngles(const std::vector<Token>& t, std::size_t open)
{
    int angles = 0;
    int parens = 0;
    for (std::size_t i = open; i < t.size(); ++i)
    {
        const std::string& x = t[i].text;
        if (x == "(")
        {
            ++parens;
        }
        else if (x == ")")
        {
            --parens;
        }
        else if (parens == 0 && x == "<")
        {
            ++angles;
        }
        else if (parens == 0 && x == ">" && --angles == 0)
        {
            return i + 1;
        }
        else if (x == ";" || x == "{")
        {
            return i;
        }
    }
    return t.size();
}

/// The last name of one base specifier ("public virtual PAC::EventArgument" -> "EventArgument").
inline std::string BaseName(const std::vector<Token>& t, std::size_t begin, std::size_t end)
{
    std::string last;
    for (std::size_t i = begin; i < end; ++i)
    {
        if (t[i].text == "<")
        {
            break;
        }
        if (t[i].identifier && t[i].text != "public" && t[i].text != "protected" && t[i].text != "private" &&
            t[i].text != "virtual")
        {
            last = t[i].text;
        }
    }
    return last;
}

}  // namespace detail

/// Scans one source text.
inline ScannedSource ScanSource(std::string_view source)
{
    using detail::Token;
    const std::vector<Token> t = detail::Tokenize(source);
    // The names each open brace adds to qualified names: a namespace's ("namespace A::B {" adds
    // two), a class's, none for an anonymous namespace or a block.
    std::vector<std::vector<std::string>> scopes;
    std::optional<std::vector<std::string>> pending;  // what the next '{' opens
    bool afterTemplateHeader = false;
    ScannedSource result;

    auto qualified = [&](const std::string& name)
    {
        std::string q;
        for (const auto& names : scopes)
        {
            for (const std::string& n : names)
            {
                q += n + ".";
            }
        }
        return q + name;
    };

    for (std::size_t i = 0; i < t.size(); ++i)
    {
        const std::string& x = t[i].text;
        const std::string next = i + 1 < t.size() ? t[i + 1].text : std::string();
        if (x == "template" && next == "<")
        {
            i = detail::SkipAngles(t, i + 1) - 1;
            afterTemplateHeader = true;
            continue;
        }
        if (x == "ENGINE_REGISTER_TYPE" && next == "(")
        {
            result.staticRegistrations.push_back({"ENGINE_REGISTER_TYPE", t[i].line});
            continue;
        }
        if (x == "TemplateRegistration" && i + 1 < t.size() && t[i + 1].identifier &&
            (i == 0 || (t[i - 1].text != "struct" && t[i - 1].text != "class")))
        {
            result.staticRegistrations.push_back({"Engine::TemplateRegistration", t[i].line});
            continue;
        }
        if (x == "namespace")
        {
            std::vector<std::string> names;
            std::size_t j = i + 1;
            for (; j < t.size() && (t[j].identifier || t[j].text == "::"); ++j)
            {
                if (t[j].identifier && t[j].text != "inline")
                {
                    names.push_back(t[j].text);
                }
            }
            if (j < t.size() && t[j].text == "{")
            {
                pending = std::move(names);
                i = j - 1;
            }
            continue;
        }
        if ((x == "class" || x == "struct" || x == "union") && (i == 0 || t[i - 1].text != "enum"))
        {
            const bool isTemplate = afterTemplateHeader;
            afterTemplateHeader = false;
            std::size_t j = i + 1;
            if (j + 1 < t.size() && t[j].text == "[" && t[j + 1].text == "[")
            {
                while (j < t.size() && !(t[j].text == "]" && j + 1 < t.size() && t[j + 1].text == "]"))
                {
                    ++j;
                }
                j += 2;
            }
            if (j >= t.size() || !t[j].identifier)
            {
                continue;
            }
            const Token& name = t[j++];
            if (j < t.size() && t[j].text == "final")
            {
                ++j;
            }
            if (j >= t.size() || (t[j].text != ":" && t[j].text != "{"))
            {
                continue;  // a declaration, a specialisation, or a use of the type
            }
            if (t[j].text == ":")
            {
                DeclaredClass declared;
                declared.qualifiedName = qualified(name.text);
                declared.line = name.line;
                std::size_t begin = j + 1;
                int angles = 0;
                int parens = 0;
                for (++j; j < t.size(); ++j)
                {
                    const std::string& y = t[j].text;
                    if (y == "(")
                    {
                        ++parens;
                    }
                    else if (y == ")")
                    {
                        --parens;
                    }
                    else if (parens == 0 && y == "<")
                    {
                        ++angles;
                    }
                    else if (parens == 0 && y == ">")
                    {
                        --angles;
                    }
                    else if ((y == "," && angles == 0 && parens == 0) || y == "{" || y == ";")
                    {
                        declared.baseNames.push_back(detail::BaseName(t, begin, j));
                        begin = j + 1;
                        if (y != ",")
                        {
                            break;
                        }
                    }
                }
                if (j >= t.size() || t[j].text != "{")
                {
                    continue;
                }
                if (!isTemplate)
                {
                    result.classes.push_back(std::move(declared));
                }
            }
            pending = std::vector<std::string>{name.text};
            i = j - 1;
            continue;
        }
        if (x == "{")
        {
            scopes.push_back(pending ? std::move(*pending) : std::vector<std::string>{});
            pending.reset();
            afterTemplateHeader = false;
            continue;
        }
        if (x == "}")
        {
            if (!scopes.empty())
            {
                scopes.pop_back();
            }
            continue;
        }
        if (x == ";")
        {
            pending.reset();
            afterTemplateHeader = false;
        }
    }
    return result;
}

/// Registered types, by full and by short name.
struct RegisteredNames
{
    std::set<std::string> fullNames;
    std::set<std::string> shortNames;

    /// What the Register functions of the test executable's set-up registered
    /// (`ZORV_TEST_REGISTER_AREAS`).
    static RegisteredNames ByAreas()
    {
        RegisteredNames names;
        for (const Engine::TypeInfo* info : TypesRegisteredByAreas())
        {
            names.fullNames.insert(info->fullName);
            names.shortNames.insert(info->name);
        }
        return names;
    }
    /// The same without one type, as if a Register function had left it out.
    RegisteredNames Without(const std::string& fullName) const
    {
        RegisteredNames names = *this;
        names.fullNames.erase(fullName);
        const auto dot = fullName.find_last_of('.');
        names.shortNames.erase(dot == std::string::npos ? fullName : fullName.substr(dot + 1));
        return names;
    }
};

/// Registered full names that contain `part` (for instance the text an unregistered type argument
/// leaves in a generic name).
inline std::vector<std::string> RegisteredNamesContaining(std::string_view part)
{
    std::vector<std::string> names;
    for (const Engine::TypeInfo* info : Engine::TypeRegistry::All())
    {
        if (info->fullName.find(part) != std::string::npos)
        {
            names.push_back(info->fullName);
        }
    }
    return names;
}

/// The findings for the sources under `sourceRoot / areaFolder` (tests/ and fuzz/ left out) against
/// `registered` (by default what the set-up's Register functions registered, so a test's own types
/// count neither as registered nor as registered bases), one line each:
/// "<file>:<line>: <what is wrong>; <what to do, naming registerFunction>".
inline std::vector<std::string> AuditAreaRegistrations(const std::filesystem::path& sourceRoot,
                                                       const std::string& areaFolder,
                                                       const std::string& registerFunction,
                                                       const RegisteredNames& registered = RegisteredNames::ByAreas())
{
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    const fs::path area = sourceRoot / areaFolder;
    for (auto it = fs::recursive_directory_iterator(area); it != fs::recursive_directory_iterator(); ++it)
    {
        const std::string name = it->path().filename().string();
        if (it->is_directory() && (name == "tests" || name == "fuzz"))
        {
            it.disable_recursion_pending();
            continue;
        }
        const std::string ext = it->path().extension().string();
        if (it->is_regular_file() && (ext == ".h" || ext == ".cpp" || ext == ".hpp"))
        {
            files.push_back(it->path());
        }
    }
    std::sort(files.begin(), files.end());

    std::vector<std::string> findings;
    for (const fs::path& file : files)
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const ScannedSource scanned = ScanSource(text.str());
        const std::string where = fs::relative(file, sourceRoot).generic_string() + ":";
        for (const StaticRegistration& s : scanned.staticRegistrations)
        {
            findings.push_back(where + std::to_string(s.line) + ": registers at static initialisation (" + s.what +
                               "), which a static library may drop; register it in " + registerFunction);
        }
        for (const DeclaredClass& c : scanned.classes)
        {
            if (registered.fullNames.count(c.qualifiedName) != 0)
            {
                continue;
            }
            for (const std::string& base : c.baseNames)
            {
                if (registered.shortNames.count(base) != 0)
                {
                    findings.push_back(where + std::to_string(c.line) + ": " + c.qualifiedName +
                                       " derives from the registered " + base +
                                       " but is not registered; register it in " + registerFunction);
                    break;
                }
            }
        }
    }
    return findings;
}

}  // namespace ZorvTesting
