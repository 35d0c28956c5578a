/*
 * Joins names from outside onto a base folder and compares folders by their full form. A name or
 * relative path is checked before it is joined; a failed check gives nullopt or an
 * UnsafePathException, whose message shows the name after CleanFileName. IsInside first brings
 * both paths to one spelling with GetFullPath, then compares them part by part. No state is kept
 * between calls.
 */
#include "engine/io/Path.h"

#include "engine/io/IOError.h"

namespace Engine::Path
{

namespace fs = std::filesystem;

std::string_view InvalidFileNameChars()
{
    static constexpr char chars[] = {'\0', '/'};
    // The size is given because the first character is NUL: a view made from the pointer alone
    // would end there.
    return std::string_view(chars, sizeof chars);
}

std::string CleanFileName(std::string_view name, char replacement)
{
    std::string result(name);
    for (char& c : result)
    {
        if (InvalidFileNameChars().find(c) != std::string_view::npos)
        {
            c = replacement;
        }
    }
    return result;
}

// CleanFileName doesn't replace this check: it returns ".." and "" unchanged, and both are refused
// here.
bool IsSafeFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
    {
        return false;
    }
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

fs::path SafeJoin(const fs::path& base, std::string_view name)
{
    if (!IsSafeFileName(name))
    {
        throw UnsafePathException("Not a valid file name: \"" + CleanFileName(name, '?') + "\"");
    }
    return base / fs::path(std::string(name));
}

std::optional<fs::path> TrySafeJoinRelative(const fs::path& base, std::string_view relative)
{
    // A leading '/' has to be refused before the split: the loop skips empty parts and would read
    // "/a" as "a".
    if (relative.empty() || relative.front() == '/' ||
        relative.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos)
    {
        return std::nullopt;
    }
    fs::path result = base;
    bool any = false;
    size_t start = 0;
    // "a//b/" splits into "a", "", "b" and "". The last round runs with start equal to the size,
    // where substr still gives an empty part; start then passes the size and the loop ends.
    while (start <= relative.size())
    {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
        {
            end = relative.size();
        }
        std::string_view part = relative.substr(start, end - start);
        if (!part.empty())
        {
            if (part == "." || part == "..")
            {
                // Refused, not resolved: "a/../b" fails too, although it would end inside the
                // base.
                return std::nullopt;
            }
            result /= fs::path(std::string(part));
            any = true;
        }
        start = end + 1;
    }
    if (!any)
    {
        return std::nullopt;
    }
    return result;
}

fs::path SafeJoinRelative(const fs::path& base, std::string_view relative)
{
    auto joined = TrySafeJoinRelative(base, relative);
    if (!joined)
    {
        throw UnsafePathException("Path leaves its base folder: \"" + CleanFileName(relative, '?') + "\"");
    }
    return *joined;
}

std::string GetFullPath(const fs::path& path)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
    {
        absolute = path;
    }
    return absolute.lexically_normal().string();
}

bool IsInside(const fs::path& folder, const fs::path& path)
{
    // An empty folder names no folder, and has no full path to compare with: as one with no parts
    // it held every path ("/etc/passwd" too).
    if (folder.empty())
    {
        return false;
    }
    fs::path f = fs::path(GetFullPath(folder));
    fs::path p = fs::path(GetFullPath(path));
    auto fi = f.begin();
    auto pi = p.begin();
    // Whole parts are compared, not characters, so "/a/b" holds "/a/b/c" but not "/a/bc".
    for (; fi != f.end(); ++fi, ++pi)
    {
        // A normalised "/a/b/" ends in an empty part, which "/a/b/c" has nothing to match with.
        if (fi->empty() && std::next(fi) == f.end())
        {
            break;  // trailing separator of the folder
        }
        if (pi == p.end() || *fi != *pi)
        {
            return false;
        }
    }
    return true;
}

}  // namespace Engine::Path
