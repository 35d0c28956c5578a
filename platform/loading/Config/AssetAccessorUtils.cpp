/*
 * Rewrites the width and height in an address's query. The text after the first '?' is split into
 * an ordered name and value list, the two sizes are put into that list, and the address is built
 * again from it. Splitting and storing go through two shared helpers, so decoding and rewriting
 * follow the same rules.
 */
#include "platform/loading/Config/AssetAccessorUtils.h"

#include <algorithm>
#include <cctype>

namespace ZORVPlatform
{

namespace
{

// Any character of `separators` ends a piece, and empty pieces are kept: "a&&b" gives "a", "",
// "b", and an empty text gives one empty piece, so the result is never empty.
std::vector<std::string> Split(const std::string& text, const std::string& separators)
{
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text)
    {
        if (separators.find(c) != std::string::npos)
        {
            pieces.push_back(current);
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    pieces.push_back(current);
    return pieces;
}

void Put(AssetAccessorUtils::Parameters& parameters, const std::string& name, const std::string& value, bool join)
{
    for (auto& entry : parameters)
    {
        if (entry.first == name)
        {
            // With `join`, "a=1&a=2" ends as "1,2"; without it the new value replaces the old one
            // in place.
            entry.second = join ? entry.second + "," + value : value;
            return;
        }
    }
    parameters.emplace_back(name, value);
}

}  // namespace

AssetAccessorUtils::Parameters AssetAccessorUtils::DecodeQueryParameters(const std::string& queryUrl)
{
    Parameters result;
    if (std::all_of(queryUrl.begin(), queryUrl.end(), [](unsigned char c) { return std::isspace(c) != 0; }))
    {
        return result;
    }
    std::string query = queryUrl;
    // A query of nothing but '?' is erased whole, since the search then returns npos.
    query.erase(0, query.find_first_not_of('?'));
    for (const auto& piece : Split(query, "&;"))
    {
        if (piece.empty())
        {
            continue;
        }
        std::vector<std::string> parts;
        for (auto& part : Split(piece, "="))
        {
            if (!part.empty())
            {
                parts.push_back(part);
            }
        }
        if (parts.empty())
        {
            continue;
        }
        std::string value;
        for (size_t i = 1; i < parts.size(); ++i)
        {
            value += (i > 1 ? "=" : "") + parts[i];
        }
        Put(result, parts[0], value, true);
    }
    return result;
}

std::string AssetAccessorUtils::FixImageResolutionsInUrlParams(const std::string& originalUrl, int width, int height)
{
    const auto pieces = Split(originalUrl, "?");
    if (pieces.size() < 2)
    {
        return originalUrl + "?width=" + std::to_string(width) + "&height=" + std::to_string(height);
    }
    auto parameters = DecodeQueryParameters(pieces[1]);
    Put(parameters, "width", std::to_string(width), false);
    Put(parameters, "height", std::to_string(height), false);
    std::string out = pieces[0] + "?";
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        // "p?width=1;x" with 20 and 30 becomes "p?width=20&x=&height=30".
        out += (i == 0 ? "" : "&") + parameters[i].first + "=" + parameters[i].second;
    }
    return out;
}

}  // namespace ZORVPlatform
