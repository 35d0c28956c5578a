/*
 * Escapes keys for an entry's text line and splits such a line back into its fields.
 */
#include "modelsdk/Cache/CacheEntry.h"

namespace Plodd::DiskCache::Detail
{
std::string EscapeKeyField(std::string_view key)
{
    std::string out;
    out.reserve(key.size());
    for (char c : key)
    {
        if (c == '\\' || c == '|')
            out += '\\';
        out += c;
    }
    return out;
}

std::vector<std::string> SplitEntryText(std::string_view text)
{
    // Starting with one empty field means that empty text gives one field, not none.
    std::vector<std::string> fields(1);
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        // After the first separator the field count is 2, so later backslashes are plain text.
        if (c == '\\' && fields.size() == 1 && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '|'))
        {
            fields.back() += text[i + 1];
            ++i;
            continue;
        }
        if (c == '|')
        {
            fields.emplace_back();
            continue;
        }
        fields.back() += c;
    }
    return fields;
}
}  // namespace Plodd::DiskCache::Detail
