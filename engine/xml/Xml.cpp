#include "engine/xml/Xml.h"

#include <algorithm>
#if defined(__SSE2__) && !defined(ZORV_XML_PORTABLE_SCAN)
#include <emmintrin.h>
#endif
#include <cstring>
#include <limits>
#include <optional>
#include <vector>
#include <utility>

namespace Engine
{

namespace
{

constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments | pugi::parse_doctype |
                                 pugi::parse_declaration | pugi::parse_pi;

std::string_view AfterColon(std::string_view name)
{
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

std::string_view BeforeColon(std::string_view name)
{
    const auto colon = name.find(':');
    return colon == std::string_view::npos ? std::string_view{} : name.substr(0, colon);
}

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Where a parse failed, as line and column of the text as given. A text parsed in place is
// changed by the parser (names and values are terminated and decoded inside it), so its line
// starts are noted before parsing.
struct TextPositions
{
    std::string_view text;
    // Offsets of the text's line feeds, in order; used when set (the text is then parsed in
    // place and no longer what it was).
    const std::vector<uint32_t>* newlines = nullptr;

    void LineAndColumn(std::ptrdiff_t offset, int& line, int& column) const
    {
        const auto end = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(offset, 0, std::ssize(text)));
        if (newlines)
        {
            const auto before = std::lower_bound(newlines->begin(), newlines->end(), end);
            line = static_cast<int>(before - newlines->begin()) + 1;
            const std::size_t lineStart = before == newlines->begin() ? 0 : std::size_t{*(before - 1)} + 1;
            column = static_cast<int>(end - lineStart) + 1;
            return;
        }
        line = 1;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < end; ++i)
        {
            if (text[i] == '\n')
            {
                ++line;
                lineStart = i + 1;
            }
        }
        column = static_cast<int>(end - lineStart) + 1;
    }
};

// What the parse needs to know of the text before it runs, from one pass over it: the first
// NUL byte, the first '&' (where a character reference can start), whether it may declare
// namespaces and, for a text parsed in place, the offsets of its line feeds. Where the
// processor has SSE2, 64 bytes at a time are compared with the four bytes that matter, and only
// the matching bytes are looked at one by one. ZORV_XML_PORTABLE_SCAN builds the other path
// (for its tests on this machine).
struct TextScan
{
    std::size_t firstNul = std::string_view::npos;
    std::size_t firstAmpersand = std::string_view::npos;
    // Whether "xmlns" occurs, and "xmlns" followed by optional white space and "=" (a default
    // namespace declaration, or something that looks like one in a comment or value).
    bool mayHaveNamespaces = false;
    bool mayHaveDefaultNamespace = false;
};

template <bool kLineFeeds>
TextScan ScanText(std::string_view text, std::vector<uint32_t>* newlines)
{
    TextScan scan;
    const auto* const p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    // False once a NUL is seen: the parse is refused there, so the rest need not be read.
    auto visit = [&](std::size_t i)
    {
        switch (p[i])
        {
            case '\n':
                if constexpr (kLineFeeds)
                {
                    newlines->push_back(static_cast<uint32_t>(i));
                }
                return true;
            case '&':
                scan.firstAmpersand = std::min(scan.firstAmpersand, i);
                return true;
            case 'x':
                if (!scan.mayHaveDefaultNamespace && n - i >= 5 && std::memcmp(p + i, "xmlns", 5) == 0)
                {
                    scan.mayHaveNamespaces = true;
                    std::size_t j = i + 5;
                    while (j < n && IsXmlSpace(static_cast<char>(p[j])))
                    {
                        ++j;
                    }
                    scan.mayHaveDefaultNamespace = j < n && p[j] == '=';
                }
                return true;
            case '\0':
                scan.firstNul = i;
                return false;
            default:
                return true;
        }
    };
    std::size_t i = 0;
#if defined(__SSE2__) && !defined(ZORV_XML_PORTABLE_SCAN)
    // 64 bytes a round: one test for all of them, then the matching bytes one by one.
    const __m128i nul = _mm_setzero_si128();
    const __m128i ampersand = _mm_set1_epi8('&');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i x = _mm_set1_epi8('x');
    auto hits = [&](std::size_t at)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        __m128i found =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, nul), _mm_cmpeq_epi8(bytes, ampersand)),
                         _mm_cmpeq_epi8(bytes, x));
        if constexpr (kLineFeeds)
        {
            found = _mm_or_si128(found, _mm_cmpeq_epi8(bytes, lineFeed));
        }
        return found;
    };
    for (; i + 64 <= n; i += 64)
    {
        const __m128i h0 = hits(i);
        const __m128i h1 = hits(i + 16);
        const __m128i h2 = hits(i + 32);
        const __m128i h3 = hits(i + 48);
        const __m128i any = _mm_or_si128(_mm_or_si128(h0, h1), _mm_or_si128(h2, h3));
        if (_mm_movemask_epi8(any) == 0)
        {
            continue;
        }
        uint64_t mask = static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(h0))) |
                        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(h1))) << 16 |
                        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(h2))) << 32 |
                        static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(h3))) << 48;
        for (; mask != 0; mask &= mask - 1)
        {
            if (!visit(i + static_cast<std::size_t>(__builtin_ctzll(mask))))
            {
                return scan;
            }
        }
    }
#else
    // Elsewhere 16 bytes at a time with the compiler's vector types; a block with a match is
    // then read byte by byte.
    using Chunk = unsigned char __attribute__((vector_size(16)));
    Chunk nul{};
    Chunk ampersand{};
    Chunk lineFeed{};
    Chunk x{};
    for (std::size_t k = 0; k < sizeof(Chunk); ++k)
    {
        ampersand[k] = '&';
        lineFeed[k] = '\n';
        x[k] = 'x';
    }
    for (; i + sizeof(Chunk) <= n; i += sizeof(Chunk))
    {
        Chunk bytes;
        std::memcpy(&bytes, p + i, sizeof(Chunk));
        auto found = (bytes == nul) | (bytes == ampersand) | (bytes == x);
        if constexpr (kLineFeeds)
        {
            found |= bytes == lineFeed;
        }
        uint64_t words[2];
        std::memcpy(words, &found, sizeof(words));
        if ((words[0] | words[1]) == 0)
        {
            continue;
        }
        for (std::size_t j = i; j < i + sizeof(Chunk); ++j)
        {
            if (!visit(j))
            {
                return scan;
            }
        }
    }
#endif
    for (; i < n; ++i)
    {
        if (!visit(i))
        {
            return scan;
        }
    }
    return scan;
}

[[noreturn]] void ThrowAt(const TextPositions& where, const std::string& description, std::ptrdiff_t offset)
{
    int line = 0;
    int column = 0;
    where.LineAndColumn(offset, line, column);
    throw XmlException(description + " at line " + std::to_string(line) + ", column " + std::to_string(column) +
                           " (offset " + std::to_string(offset) + ")",
                       description, offset, line, column);
}

[[noreturn]] void ThrowAt(std::string_view text, const std::string& description, std::ptrdiff_t offset)
{
    ThrowAt(TextPositions{text}, description, offset);
}

// Refuses an element that carries two attributes of the same name, naming the first attribute
// (in document order) that has a later namesake. The names are sorted with their places, so the
// cost is n log n whatever the names are (a hash of names chosen by a document's author can put
// them all in one bucket).
void ThrowOnDuplicateAttribute(const TextPositions& text, pugi::xml_node element)
{
    std::vector<std::pair<std::string_view, std::size_t>> names;
    for (auto a = element.first_attribute(); a; a = a.next_attribute())
    {
        names.emplace_back(a.name(), names.size());
    }
    std::sort(names.begin(), names.end());
    std::size_t first = names.size();
    for (std::size_t i = 1; i < names.size(); ++i)
    {
        // Equal names sit together, in document order: each but the last has a later namesake.
        if (names[i].first == names[i - 1].first)
        {
            first = std::min(first, names[i - 1].second);
        }
    }
    if (first < names.size())
    {
        auto a = element.first_attribute();
        for (std::size_t i = 0; i < first; ++i)
        {
            a = a.next_attribute();
        }
        ThrowAt(text, std::string("Duplicate attribute '") + a.name() + "'", element.offset_debug());
    }
}

// The check above in one pass, with the bound on the attribute count: each name is read once
// into a small table and compared there (first byte, then the rest); past the table's size the
// names are gathered and sorted. A repeat goes to the check above (which gives the error text);
// a repeat among the first `maxAttributes` names is reported before the count.
void CheckAttributes(const TextPositions& text, pugi::xml_node element, std::size_t maxAttributes)
{
    // Most elements carry at most one attribute: nothing to compare, no name to read.
    if (const auto first = element.first_attribute();
        !first || (!first.next_attribute() && maxAttributes > 0))
    {
        return;
    }
    constexpr std::size_t kTable = 32;
    const char* names[kTable];
    std::size_t count = 0;
    std::vector<std::string_view> many;  // every name, once past the table's size
    auto a = element.first_attribute();
    for (; a && count < maxAttributes; a = a.next_attribute(), ++count)
    {
        const char* name = a.name();
        if (count < kTable)
        {
            for (std::size_t i = 0; i < count; ++i)
            {
                if (names[i][0] == name[0] && std::strcmp(names[i], name) == 0)
                {
                    ThrowOnDuplicateAttribute(text, element);
                }
            }
            names[count] = name;
            continue;
        }
        if (many.empty())
        {
            many.assign(names, names + kTable);
        }
        many.emplace_back(name);
    }
    if (!many.empty())
    {
        std::sort(many.begin(), many.end());
        if (std::adjacent_find(many.begin(), many.end()) != many.end())
        {
            ThrowOnDuplicateAttribute(text, element);
        }
    }
    if (a)
    {
        ThrowAt(text, "Element has more than " + std::to_string(maxAttributes) + " attributes",
                element.offset_debug());
    }
}

// Where a DOCTYPE that starts at `at` ("<!DOCTYPE") ends (past its '>'), read as pugixml skips
// it: quoted strings, comments and processing instructions whole (a quote inside a comment opens
// nothing), "<![" sections nested to their "]]>", other "<!" declarations nested to their '>'.
// npos when it does not end (the parser then reports it).
std::size_t DoctypeEnd(std::string_view text, std::size_t at)
{
    auto skipPast = [&](std::size_t from, std::string_view close)
    {
        const std::size_t end = text.find(close, from);
        return end == std::string_view::npos ? end : end + close.size();
    };
    std::size_t depth = 0;
    std::size_t i = at + 2;
    while (i < text.size())
    {
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--"))
        {
            i = skipPast(i + 4, "-->");
        }
        else if (rest.starts_with("<?"))
        {
            i = skipPast(i + 2, "?>");
        }
        else if (rest.starts_with("<!["))
        {
            // One pass to the "]]>" that closes it (a search for both markers from each one
            // would read the rest of the text again for every nested section).
            std::size_t nested = 0;
            for (i += 3;; ++i)
            {
                if (i + 3 > text.size())
                {
                    return std::string_view::npos;
                }
                if (text.compare(i, 3, "<![") == 0)
                {
                    ++nested;
                    i += 2;
                }
                else if (text.compare(i, 3, "]]>") == 0)
                {
                    if (nested-- == 0)
                    {
                        i += 3;
                        break;
                    }
                    i += 2;
                }
            }
        }
        else if (rest.starts_with("<!"))
        {
            ++depth;
            i += 2;
        }
        else if (rest[0] == '"' || rest[0] == '\'')
        {
            i = skipPast(i + 1, rest.substr(0, 1));
        }
        else if (rest[0] == '>')
        {
            if (depth == 0)
            {
                return i + 1;
            }
            --depth;
            ++i;
        }
        else
        {
            ++i;
        }
        if (i == std::string_view::npos)
        {
            return i;
        }
    }
    return std::string_view::npos;
}

// A character reference that pugixml decodes to NUL (&#0;, &#x00;, ...), which would cut the
// value there: pugixml sums the digits in 32 bits, so a value that wraps to zero (&#4294967296;,
// &#x100000000;) is one as well. Offset of the first outside comments, CDATA sections and
// processing instructions, or npos. `from` is where the first '&' is (none before it).
std::size_t FindNulReference(std::string_view text, std::size_t from)
{
    auto isNul = [&](std::size_t at)
    {
        if (at + 1 >= text.size() || text[at + 1] != '#')
            return false;  // another reference ("&a0;")
        std::size_t i = at + 2;
        const bool hex = i < text.size() && text[i] == 'x';
        i += hex ? 1 : 0;
        const std::size_t digits = i;
        uint32_t value = 0;  // wraps as pugixml's does
        for (; i < text.size(); ++i)
        {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= '0' && c <= '9')
            {
                value = value * (hex ? 16 : 10) + (c - '0');
            }
            else if (hex && (c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            {
                value = value * 16 + ((c | 0x20) - 'a' + 10);
            }
            else
            {
                break;
            }
        }
        return i > digits && i < text.size() && text[i] == ';' && value == 0;
    };
    std::size_t pos = text.find("&#", from);
    while (pos != std::string_view::npos && !isNul(pos))
    {
        pos = text.find("&#", pos + 2);
    }
    if (pos == std::string_view::npos)
    {
        return pos;
    }
    // Rare: walk the markup that keeps '&' literal, from the start.
    static constexpr std::pair<std::string_view, std::string_view> kLiteral[] = {
        {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '&' && isNul(i))
        {
            return i;
        }
        if (text[i] != '<')
        {
            continue;
        }
        // The DOCTYPE is skipped by the parser, references and all; read as a tag, a quote in
        // one of its comments would pair with the wrong quotes after it.
        if (text.substr(i).starts_with("<!DOCTYPE"))
        {
            const std::size_t end = DoctypeEnd(text, i);
            if (end == std::string_view::npos)
            {
                return end;  // the parser reports the open DOCTYPE
            }
            i = end - 1;
            continue;
        }
        bool literal = false;
        for (const auto& [open, close] : kLiteral)
        {
            if (text.substr(i, open.size()) == open)
            {
                const std::size_t end = text.find(close, i + open.size());
                if (end == std::string_view::npos)
                {
                    return std::string_view::npos;  // the parser reports the open markup
                }
                i = end + close.size() - 1;
                literal = true;
                break;
            }
        }
        if (literal)
        {
            continue;
        }
        // A tag, to its '>': a quoted attribute value may hold '<' (taken as text, not as
        // markup) and references, which are decoded.
        std::size_t j = i + 1;
        for (; j < text.size() && text[j] != '>'; ++j)
        {
            if (text[j] != '"' && text[j] != '\'')
            {
                continue;
            }
            const char quote = text[j];
            for (++j; j < text.size() && text[j] != quote; ++j)
            {
                if (text[j] == '&' && isNul(j))
                {
                    return j;
                }
            }
            if (j == text.size())
            {
                return std::string_view::npos;  // the parser reports the open value
            }
        }
        i = j;
    }
    return std::string_view::npos;
}

// A byte-order mark of an encoding other than UTF-8: its name, or empty.
std::string_view ForeignEncoding(std::string_view text)
{
    auto starts = [&](std::string_view bom) { return text.substr(0, bom.size()) == bom; };
    using namespace std::string_view_literals;
    if (starts("\xFF\xFE\x00\x00"sv))
        return "UTF-32 (little-endian)";
    if (starts("\x00\x00\xFE\xFF"sv))
        return "UTF-32 (big-endian)";
    if (starts("\xFF\xFE"sv))
        return "UTF-16 (little-endian)";
    if (starts("\xFE\xFF"sv))
        return "UTF-16 (big-endian)";
    return {};
}

}  // namespace

XmlException::XmlException(const std::string& message, std::string description, std::ptrdiff_t offset, int line,
                           int column)
    : std::runtime_error(message), _description(std::move(description)), _offset(offset), _line(line),
      _column(column)
{
}

XmlNumberStatus ParseXmlInt32(std::string_view text, int32_t& value)
{
    std::size_t i = 0;
    while (i < text.size() && IsXmlSpace(text[i]))
    {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
    {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t digitsStart = i;
    int64_t magnitude = 0;
    bool overflow = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
    {
        if (!overflow)
        {
            magnitude = magnitude * 10 + (text[i] - '0');
            if (magnitude > int64_t{std::numeric_limits<int32_t>::max()} + 1)
            {
                overflow = true;
            }
        }
        ++i;
    }
    if (i == digitsStart)
    {
        return XmlNumberStatus::Format;
    }
    while (i < text.size() && IsXmlSpace(text[i]))
    {
        ++i;
    }
    if (i != text.size())
    {
        return XmlNumberStatus::Format;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (overflow || signedValue > std::numeric_limits<int32_t>::max() ||
        signedValue < std::numeric_limits<int32_t>::min())
    {
        return XmlNumberStatus::Overflow;
    }
    value = static_cast<int32_t>(signedValue);
    return XmlNumberStatus::Ok;
}

bool detail::XmlNameEquals(const char* name, std::string_view expected)
{
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        if (name[i] != expected[i] || name[i] == '\0')
        {
            return false;
        }
    }
    return name[expected.size()] == '\0';
}

// ---- attributes ---------------------------------------------------------------------------------

std::string_view XmlAttribute::LocalName() const { return AfterColon(Name()); }
std::string_view XmlAttribute::Prefix() const { return BeforeColon(Name()); }

std::size_t XmlAttributeCollection::Count() const
{
    std::size_t count = 0;
    for (auto a = _element.first_attribute(); a; a = a.next_attribute())
    {
        ++count;
    }
    return count;
}

XmlAttribute XmlAttributeCollection::Find(std::string_view name) const
{
    for (auto a = _element.first_attribute(); a; a = a.next_attribute())
    {
        if (detail::XmlNameEquals(a.name(), name))
        {
            return XmlAttribute(a);
        }
    }
    return {};
}

std::vector<std::pair<std::string, std::string>> XmlAttributeCollection::ToVector() const
{
    std::vector<std::pair<std::string, std::string>> result;
    for (auto a = _element.first_attribute(); a; a = a.next_attribute())
    {
        result.emplace_back(a.name(), a.value());
    }
    return result;
}

// ---- node ranges --------------------------------------------------------------------------------

XmlNode XmlNodeRange::iterator::operator*() const { return {_node, _info}; }

XmlNodeRange::iterator& XmlNodeRange::iterator::operator++()
{
    _node = NextFrom(_node.next_sibling(), _info, _filter, _name);
    return *this;
}

bool XmlNodeRange::Accepts(pugi::xml_node node, const detail::XmlDocumentInfo* info, Filter filter,
                           std::string_view name)
{
    switch (filter)
    {
        case Filter::All:
            return true;
        case Filter::Elements:
            return node.type() == pugi::node_element;
        case Filter::ExactName:
            return node.type() == pugi::node_element && detail::XmlNameEquals(node.name(), name) &&
                   XmlNode(node, info).IsInNoNamespace();
        case Filter::LocalName:
            return node.type() == pugi::node_element && AfterColon(node.name()) == name;
    }
    return false;
}

pugi::xml_node XmlNodeRange::NextFrom(pugi::xml_node node, const detail::XmlDocumentInfo* info, Filter filter,
                                      std::string_view name)
{
    while (node && !Accepts(node, info, filter, name))
    {
        node = node.next_sibling();
    }
    return node;
}

XmlNodeRange::iterator XmlNodeRange::begin() const
{
    return iterator(NextFrom(_parent.first_child(), _info, _filter, _name), *this);
}

std::size_t XmlNodeRange::Count() const
{
    return static_cast<std::size_t>(std::distance(begin(), end()));
}

std::vector<XmlNode> XmlNodeRange::ToVector() const
{
    std::vector<XmlNode> result;
    for (XmlNode node : *this)
    {
        result.push_back(node);
    }
    return result;
}

// ---- nodes --------------------------------------------------------------------------------------

XmlNodeType XmlNode::NodeType() const
{
    switch (_node.type())
    {
        case pugi::node_document:
            return XmlNodeType::Document;
        case pugi::node_element:
            return XmlNodeType::Element;
        case pugi::node_pcdata:
            return XmlNodeType::Text;
        case pugi::node_cdata:
            return XmlNodeType::CData;
        case pugi::node_comment:
            return XmlNodeType::Comment;
        case pugi::node_pi:
            return XmlNodeType::ProcessingInstruction;
        case pugi::node_declaration:
            return XmlNodeType::Declaration;
        default:
            return XmlNodeType::None;
    }
}

std::string_view XmlNode::Name() const
{
    switch (_node.type())
    {
        case pugi::node_element:
        case pugi::node_pi:
        case pugi::node_declaration:
            return _node.name();
        case pugi::node_comment:
            return "#comment";
        case pugi::node_pcdata:
            return "#text";
        case pugi::node_cdata:
            return "#cdata-section";
        case pugi::node_document:
            return "#document";
        default:
            return {};
    }
}

std::string_view XmlNode::LocalName() const
{
    return _node.type() == pugi::node_element ? AfterColon(_node.name()) : Name();
}

std::string_view XmlNode::Prefix() const
{
    return _node.type() == pugi::node_element ? BeforeColon(_node.name()) : std::string_view{};
}

std::string_view XmlNode::NamespaceURI() const
{
    if (_node.type() != pugi::node_element || (_info && !_info->mayHaveNamespaces))
    {
        return {};
    }
    const std::string_view prefix = Prefix();
    if (prefix == "xml")
    {
        return "http://www.w3.org/XML/1998/namespace";
    }
    if (prefix.empty() && _info && _info->defaultNamespacesKnown)
    {
        const auto it = _info->defaultNamespaces.find(_node.internal_object());
        return it == _info->defaultNamespaces.end() ? std::string_view{} : it->second;
    }
    for (auto n = _node; n && n.type() == pugi::node_element; n = n.parent())
    {
        for (auto a = n.first_attribute(); a; a = a.next_attribute())
        {
            const char* an = a.name();
            if (std::strncmp(an, "xmlns", 5) != 0)
            {
                continue;
            }
            if (prefix.empty() ? an[5] == '\0' : (an[5] == ':' && detail::XmlNameEquals(an + 6, prefix)))
            {
                return a.value();
            }
        }
    }
    return {};
}

bool XmlNode::IsInNoNamespaceDeclared() const
{
    if (_info && !_info->mayHaveDefaultNamespace && Prefix().empty())
    {
        return true;
    }
    return NamespaceURI().empty();
}

std::string_view XmlNode::Value() const
{
    switch (_node.type())
    {
        case pugi::node_pcdata:
        case pugi::node_cdata:
        case pugi::node_comment:
        case pugi::node_pi:
            return _node.value();
        default:
            return {};
    }
}

XmlNode XmlNode::Child(std::string_view name) const
{
    for (auto n = _node.first_child(); n; n = n.next_sibling())
    {
        if (n.type() == pugi::node_element && detail::XmlNameEquals(n.name(), name) &&
            XmlNode(n, _info).IsInNoNamespace())
        {
            return Wrap(n);
        }
    }
    return {};
}

XmlNode XmlNode::ChildByLocalName(std::string_view localName) const
{
    for (auto n = _node.first_child(); n; n = n.next_sibling())
    {
        if (n.type() == pugi::node_element && AfterColon(n.name()) == localName)
        {
            return Wrap(n);
        }
    }
    return {};
}

void XmlNode::Remove() const
{
    pugi::xml_node parent = _node.parent();
    if (!parent)
        return;
    // A document here changes after its parse only by removals, so a large element's pages can
    // go whole (a reader drops each read section of a model file, tens of thousands of elements,
    // which the usual removal would visit one by one). A smaller one is removed the usual way,
    // which frees every object, so that what the page removal leaves behind (its first and last
    // page, until the document goes) is small against what it frees.
    constexpr std::size_t MinPagesFreed = 4;
    if (!pugi::impl::remove_node_by_pages(_node.internal_object(), MinPagesFreed))
        parent.remove_child(_node);
}

XmlNode XmlNode::FirstChildElement() const
{
    for (auto n = _node.first_child(); n; n = n.next_sibling())
    {
        if (n.type() == pugi::node_element)
        {
            return Wrap(n);
        }
    }
    return {};
}

namespace
{

bool IsText(pugi::xml_node n) { return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata; }

// The node's inner text as a view when it is one text node (or nothing); false otherwise.
bool SingleTextView(pugi::xml_node node, std::string_view& view)
{
    if (IsText(node))
    {
        view = node.value();
        return true;
    }
    auto first = node.first_child();
    if (!first)
    {
        view = {};
        return true;
    }
    if (IsText(first) && !first.next_sibling())
    {
        view = first.value();
        return true;
    }
    return false;
}

}  // namespace

std::string XmlNode::InnerText() const
{
    std::string_view view;
    if (SingleTextView(_node, view))
    {
        return std::string(view);
    }
    std::string result;
    // Depth-first walk of the subtree, without recursion.
    auto cur = _node.first_child();
    while (cur)
    {
        if (IsText(cur))
        {
            result += cur.value();
        }
        if (auto child = cur.first_child())
        {
            cur = child;
            continue;
        }
        while (cur && cur != _node && !cur.next_sibling())
        {
            cur = cur.parent();
        }
        if (!cur || cur == _node)
        {
            break;
        }
        cur = cur.next_sibling();
    }
    return result;
}

std::optional<int32_t> XmlNode::InnerInt() const
{
    int32_t value = 0;
    std::string_view view;
    XmlNumberStatus status;
    if (SingleTextView(_node, view))
    {
        status = ParseXmlInt32(view, value);
    }
    else
    {
        status = ParseXmlInt32(InnerText(), value);
    }
    if (status != XmlNumberStatus::Ok)
    {
        return std::nullopt;
    }
    return value;
}

namespace
{

pugi::xpath_node SelectFirst(pugi::xml_node node, std::string_view xpath)
{
    // The compiler reads the expression to its first NUL: the rest would go unseen and a
    // shorter expression be evaluated in its place.
    if (xpath.find('\0') != std::string_view::npos)
    {
        throw XmlException("Invalid XPath expression: it holds a NUL character at offset " +
                               std::to_string(xpath.find('\0')),
                           "NUL character in the expression");
    }
    try
    {
        const pugi::xpath_query query(std::string(xpath).c_str());
        return node.select_node(query);
    }
    catch (const pugi::xpath_exception& e)
    {
        throw XmlException(std::string("Invalid XPath expression '") + std::string(xpath) + "': " + e.what(),
                           e.what());
    }
}

}  // namespace

XmlNode XmlNode::SelectSingleNode(std::string_view xpath) const
{
    const auto found = SelectFirst(_node, xpath);
    return found.attribute() ? XmlNode() : Wrap(found.node());
}

std::optional<std::string> XmlNode::SelectSingleValue(std::string_view xpath) const
{
    const auto found = SelectFirst(_node, xpath);
    if (found.attribute())
    {
        return std::string(found.attribute().value());
    }
    if (found.node())
    {
        return Wrap(found.node()).InnerText();
    }
    return std::nullopt;
}

namespace
{

pugi::xml_node FindByLocalNames(pugi::xml_node from, std::string_view path)
{
    const auto slash = path.find('/');
    const std::string_view step = path.substr(0, slash);
    for (auto n = from.first_child(); n; n = n.next_sibling())
    {
        if (n.type() != pugi::node_element || AfterColon(n.name()) != step)
        {
            continue;
        }
        if (slash == std::string_view::npos)
        {
            return n;
        }
        if (auto found = FindByLocalNames(n, path.substr(slash + 1)))
        {
            return found;
        }
    }
    return {};
}

}  // namespace

XmlNode XmlNode::SelectByLocalNames(std::string_view path) const
{
    if (path.empty())
    {
        return {};
    }
    return Wrap(FindByLocalNames(_node, path));
}

// ---- documents ----------------------------------------------------------------------------------

struct XmlDocument::State
{
    // The text of a document parsed in place (before the tree, which points into it).
    std::string buffer;
    pugi::xml_document document;
    detail::XmlDocumentInfo info;
};

XmlDocument::XmlDocument() : _state(std::make_unique<State>()) {}
XmlDocument::~XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&&) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&&) noexcept = default;

XmlDocument XmlDocument::Parse(std::string_view text, const XmlParseOptions& options)
{
    return ParseImpl(text, nullptr, options);
}

XmlDocument XmlDocument::ParseInPlace(std::string&& text, const XmlParseOptions& options)
{
    return ParseImpl(text, &text, options);
}

namespace
{
// Hands the parser the limits to note (see pugi::impl::xml_parse_checks) for one parse on this
// thread, whatever way the parse ends.
class ParseChecksScope
{
public:
    explicit ParseChecksScope(pugi::impl::xml_parse_checks* checks)
    {
        pugi::impl::current_parse_checks() = checks;
    }
    ~ParseChecksScope() { pugi::impl::current_parse_checks() = nullptr; }
    ParseChecksScope(const ParseChecksScope&) = delete;
    ParseChecksScope& operator=(const ParseChecksScope&) = delete;
};
}  // namespace

namespace
{
// The elements of a parsed document whose default namespace is not empty (see
// XmlDocumentInfo): one walk in document order, each element's own "xmlns" attribute or else
// its parent's namespace.
void NoteDefaultNamespaces(const pugi::xml_document& document, bool mayDeclare, detail::XmlDocumentInfo& info)
{
    info.defaultNamespacesKnown = true;
    if (!mayDeclare)
    {
        return;
    }
    std::vector<std::pair<pugi::xml_node, std::string_view>> pending;
    for (auto n = document.first_child(); n; n = n.next_sibling())
    {
        if (n.type() == pugi::node_element)
        {
            pending.emplace_back(n, std::string_view{});
        }
    }
    while (!pending.empty())
    {
        auto [element, inherited] = pending.back();
        pending.pop_back();
        std::string_view own = inherited;
        for (auto a = element.first_attribute(); a; a = a.next_attribute())
        {
            if (std::strcmp(a.name(), "xmlns") == 0)
            {
                own = a.value();
                break;
            }
        }
        if (!own.empty())
        {
            info.defaultNamespaces.emplace(element.internal_object(), own);
        }
        for (auto child = element.first_child(); child; child = child.next_sibling())
        {
            if (child.type() == pugi::node_element)
            {
                pending.emplace_back(child, own);
            }
        }
    }
}
}  // namespace

XmlDocument XmlDocument::ParseImpl(std::string_view text, std::string* inPlace, const XmlParseOptions& options)
{
    if (text.size() > options.maxBytes)
    {
        throw XmlException("XML document of " + std::to_string(text.size()) + " bytes exceeds the limit of " +
                               std::to_string(options.maxBytes) + " bytes",
                           "Document too large", 0, 1, 1);
    }

    if (const std::string_view encoding = ForeignEncoding(text); !encoding.empty())
    {
        ThrowAt(text, "The document is encoded in " + std::string(encoding) + "; only UTF-8 is read", 0);
    }

    // In place only where offsets fit the line index; otherwise the parser copies the text. The
    // line feeds are noted before the parse, which changes a text parsed in place.
    const bool parseInPlace = inPlace && text.size() < std::numeric_limits<uint32_t>::max();
    std::vector<uint32_t> newlines;
    const TextScan scan = parseInPlace ? ScanText<true>(text, &newlines) : ScanText<false>(text, nullptr);

    // pugixml stops at a NUL byte and would return what came before it as the whole document.
    if (scan.firstNul != std::string_view::npos)
    {
        ThrowAt(text, "Invalid character (NUL)", static_cast<std::ptrdiff_t>(scan.firstNul));
    }

    if (scan.firstAmpersand != std::string_view::npos)
    {
        if (const std::size_t reference = FindNulReference(text, scan.firstAmpersand);
            reference != std::string_view::npos)
        {
            ThrowAt(text, "Invalid character reference (NUL)", static_cast<std::ptrdiff_t>(reference));
        }
    }

    XmlDocument result;
    State& state = *result._state;
    state.info.mayHaveNamespaces = scan.mayHaveNamespaces;
    state.info.mayHaveDefaultNamespace = scan.mayHaveDefaultNamespace;
    TextPositions where{text};
    pugi::xml_parse_result parsed;
    // The parser notes where the tree may break a limit below or repeat an attribute name; a
    // tree with none of that needs no walk.
    pugi::impl::xml_parse_checks checks{options.maxDepth, options.maxAttributes, false};
    const ParseChecksScope checksScope(&checks);
    if (parseInPlace)
    {
        where.newlines = &newlines;
        state.buffer = std::move(*inPlace);
        where.text = state.buffer;
        // The parser is given the text with the string's terminating NUL, as a copying parse
        // makes its copy: pugixml ends the text on its last byte otherwise, and a document cut
        // short inside a tag (or one without an element) is reported at another place or with
        // another message. The parser writes only NULs there.
        parsed = state.document.load_buffer_inplace(state.buffer.data(), state.buffer.size() + 1, kParseFlags,
                                                    pugi::encoding_utf8);
        state.info.inPlaceText = state.buffer;
    }
    else
    {
        parsed = state.document.load_buffer(text.data(), text.size(), kParseFlags, pugi::encoding_utf8);
    }
    if (!parsed)
    {
        // The parser gives this status only for text outside the root element (see
        // xml_parse_checks); its own description would speak of a PCDATA section.
        ThrowAt(
            where,
            parsed.status == pugi::status_bad_pcdata ? "Text outside the root element" : parsed.description(),
            parsed.offset);
    }

    // A DOCTYPE has been skipped over by the parser (its declarations are never applied); drop
    // its node, or refuse the document. pugixml reads a declaration and a DOCTYPE anywhere among
    // the document's children: the declaration must open the text (its name then sits right
    // after the "<?" and any byte-order mark), and one DOCTYPE at most come before the root.
    const std::ptrdiff_t declarationName = where.text.starts_with("\xEF\xBB\xBF") ? 5 : 2;
    bool seenRoot = false;
    bool seenDoctype = false;
    for (auto n = state.document.first_child(); n;)
    {
        auto next = n.next_sibling();
        if (n.type() == pugi::node_declaration)
        {
            // A declaration that '>' ends is left open by pugixml, which then reads what follows
            // into it up to "</xml>": elements there would escape every check below.
            if (n.first_child())
            {
                ThrowAt(where, "Error parsing document declaration/processing instruction", n.offset_debug());
            }
            if (const std::ptrdiff_t at = n.offset_debug(); at >= 0 && at != declarationName)
            {
                ThrowAt(where, "XML declaration not at the start of the document", at);
            }
            // Its pseudo-attributes are read as an element's, repeats and all; the walk below
            // visits elements only.
            CheckAttributes(where, n, options.maxAttributes);
        }
        if (n.type() == pugi::node_element)
        {
            seenRoot = true;
        }
        // The parser refuses plain text here but reads a CDATA section as a node of the
        // document, which is then not well-formed (and no writer writes it back).
        if (n.type() == pugi::node_cdata)
        {
            ThrowAt(where, "Text outside the root element",
                    n.offset_debug() - static_cast<std::ptrdiff_t>(std::strlen("<![CDATA[")));
        }
        if (n.type() == pugi::node_doctype)
        {
            if (!options.allowDoctype)
            {
                ThrowAt(where, "DOCTYPE is not allowed", n.offset_debug());
            }
            if (seenRoot || seenDoctype)
            {
                ThrowAt(where, seenRoot ? "DOCTYPE after the root element" : "More than one DOCTYPE",
                        n.offset_debug());
            }
            seenDoctype = true;
            state.document.remove_child(n);
        }
        n = next;
    }

    // One root element: pugixml also reads a sequence of them.
    if (auto root = state.document.document_element())
    {
        for (auto n = root.next_sibling(); n; n = n.next_sibling())
        {
            if (n.type() == pugi::node_element)
            {
                ThrowAt(where, "More than one root element", n.offset_debug());
            }
        }
    }

    NoteDefaultNamespaces(state.document, scan.mayHaveDefaultNamespace, state.info);

    // One iterative walk over the tree checks the depth bound and refuses repeated attribute
    // names (which pugixml accepts, but which make a document not well-formed), where the parser
    // noted that it may find one. Each element's attribute names are read once into a small
    // table and compared there (first byte, then the rest), instead of a pugixml call and strcmp
    // for every pair. The walk keeps the open elements on a stack of its own rather than asking
    // the tree for parents.
    if (!checks.hit)
    {
        return result;
    }
    std::vector<pugi::xml_node> open;
    open.reserve(64);
    for (auto cur = state.document.first_child(); cur;)
    {
        if (cur.type() == pugi::node_element)
        {
            if (open.size() >= options.maxDepth)
            {
                ThrowAt(where, "Element nesting exceeds the depth limit of " + std::to_string(options.maxDepth),
                        cur.offset_debug());
            }
            CheckAttributes(where, cur, options.maxAttributes);
            if (auto child = cur.first_child())
            {
                open.push_back(cur);
                cur = child;
                continue;
            }
        }
        auto next = cur.next_sibling();
        while (!next && !open.empty())
        {
            next = open.back().next_sibling();
            open.pop_back();
        }
        cur = next;
    }

    return result;
}

// A document that a move has left behind holds no state: it reads as an empty document (the empty
// node, no children) and gets a tree of its own again when one is asked for to change.
XmlNode XmlDocument::AsNode() const
{
    return _state ? XmlNode(_state->document, &_state->info) : XmlNode();
}

XmlNode XmlDocument::DocumentElement() const
{
    return _state ? XmlNode(_state->document.document_element(), &_state->info) : XmlNode();
}

pugi::xml_document& XmlDocument::Native()
{
    if (!_state)
    {
        _state = std::make_unique<State>();
    }
    return _state->document;
}

const pugi::xml_document& XmlDocument::Native() const
{
    if (!_state)
    {
        static const pugi::xml_document empty;
        return empty;
    }
    return _state->document;
}

// ---- writer -------------------------------------------------------------------------------------

namespace
{

bool IsNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c)
{
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

void CheckName(std::string_view name)
{
    bool ok = !name.empty() && IsNameStart(static_cast<unsigned char>(name[0]));
    for (std::size_t i = 1; ok && i < name.size(); ++i)
    {
        ok = IsNameChar(static_cast<unsigned char>(name[i]));
    }
    if (!ok)
    {
        throw XmlException("Invalid XML name '" + std::string(name) + "'");
    }
}

void CheckCharacters(std::string_view text)
{
    for (char ch : text)
    {
        const auto c = static_cast<unsigned char>(ch);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
        {
            static const char* hex = "0123456789ABCDEF";
            throw XmlException(std::string("Invalid XML character 0x") + hex[c >> 4] + hex[c & 15]);
        }
    }
}

}  // namespace

XmlWriter::XmlWriter(XmlWriterSettings settings) : _settings(std::move(settings))
{
    if (_settings.writeDeclaration)
    {
        _out += R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)";
        _wroteMarkup = true;
    }
}

void XmlWriter::CloseStartTag()
{
    if (_state == State::InStartTag)
    {
        _out += '>';
        _state = State::Content;
    }
}

void XmlWriter::NewLineAndIndent(std::size_t depth)
{
    _out += _settings.newLineChars;
    for (std::size_t i = 0; i < depth; ++i)
    {
        _out += _settings.indentChars;
    }
}

void XmlWriter::BeginMarkup()
{
    CloseStartTag();
    const bool mixed = !_open.empty() && _open.back().mixed;
    if (_settings.indent && !mixed && _wroteMarkup)
    {
        NewLineAndIndent(_open.size());
    }
    _wroteMarkup = true;
    if (!_open.empty())
    {
        _open.back().hasChildren = true;
    }
}

void XmlWriter::WriteEscaped(std::string_view text, bool attribute)
{
    for (char c : text)
    {
        switch (c)
        {
            case '&':
                _out += "&amp;";
                break;
            case '<':
                _out += "&lt;";
                break;
            case '>':
                _out += "&gt;";
                break;
            case '"':
                _out += attribute ? "&quot;" : "\"";
                break;
            case '\n':
                _out += "&#xA;";
                break;
            case '\r':
                _out += "&#xD;";
                break;
            case '\t':
                _out += attribute ? "&#x9;" : "\t";
                break;
            default:
                _out += c;
        }
    }
}

void XmlWriter::WriteStartElement(std::string_view name)
{
    CheckName(name);
    if (_open.empty() && _wroteRoot)
    {
        throw XmlException("A document can have only one root element: cannot start '" + std::string(name) + "'");
    }
    BeginMarkup();
    _out += '<';
    _out += name;
    _open.push_back(Open{std::string(name), {}, false, false});
    _state = State::InStartTag;
    _wroteRoot = true;
}

void XmlWriter::WriteAttributeString(std::string_view name, std::string_view value)
{
    if (_state != State::InStartTag)
    {
        throw XmlException("An attribute can only be written right after its element's start: '" +
                           std::string(name) + "'");
    }
    CheckName(name);
    auto& attributes = _open.back().attributes;
    if (std::find(attributes.begin(), attributes.end(), name) != attributes.end())
    {
        throw XmlException("Duplicate attribute '" + std::string(name) + "'");
    }
    // Checked before anything is written: a refused value leaves the element as it was.
    CheckCharacters(value);
    attributes.emplace_back(name);
    _out += ' ';
    _out += name;
    _out += "=\"";
    WriteEscaped(value, true);
    _out += '"';
}

void XmlWriter::WriteString(std::string_view text)
{
    if (_open.empty())
    {
        throw XmlException("Text cannot be written outside the root element");
    }
    CheckCharacters(text);
    CloseStartTag();
    _open.back().mixed = true;
    _open.back().hasChildren = true;
    // A text of spaces and tabs alone reads back as no text at all (a parse drops white space
    // between markup); written as character references it is kept.
    if (!text.empty() && text.find_first_not_of(" \t") == std::string_view::npos)
    {
        for (char c : text)
        {
            _out += c == ' ' ? "&#x20;" : "&#x9;";
        }
        return;
    }
    WriteEscaped(text, false);
}

void XmlWriter::WriteCData(std::string_view text)
{
    if (_open.empty())
    {
        throw XmlException("A CDATA section cannot be written outside the root element");
    }
    CheckCharacters(text);
    CloseStartTag();
    _open.back().mixed = true;
    _open.back().hasChildren = true;
    _out += "<![CDATA[";
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find("]]>", start)) != std::string_view::npos; start = pos + 2)
    {
        _out += text.substr(start, pos + 2 - start);
        _out += "]]><![CDATA[";
    }
    _out += text.substr(start);
    _out += "]]>";
}

void XmlWriter::WriteComment(std::string_view text)
{
    if (text.find("--") != std::string_view::npos || (!text.empty() && text.back() == '-'))
    {
        throw XmlException("A comment cannot contain '--' or end with '-'");
    }
    CheckCharacters(text);
    BeginMarkup();
    _out += "<!--";
    _out += text;
    _out += "-->";
}

void XmlWriter::WriteProcessingInstruction(std::string_view target, std::string_view text)
{
    CheckName(target);
    // "xml" in any case names the declaration, which only the document's first markup may be.
    const bool xmlTarget = target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
                           (target[2] | 0x20) == 'l';
    if (xmlTarget && !(target == "xml" && !_wroteMarkup))
    {
        throw XmlException("A processing instruction cannot be named '" + std::string(target) +
                           "': only the declaration at the document's start is");
    }
    if (text.find("?>") != std::string_view::npos)
    {
        throw XmlException("A processing instruction cannot contain '?>'");
    }
    CheckCharacters(text);
    BeginMarkup();
    _out += "<?";
    _out += target;
    if (!text.empty())
    {
        _out += ' ';
        _out += text;
    }
    _out += "?>";
}

void XmlWriter::WriteElementString(std::string_view name, std::string_view text)
{
    // The text is checked before the element starts, so that a refused text writes nothing.
    CheckCharacters(text);
    WriteStartElement(name);
    if (!text.empty())
    {
        WriteString(text);
    }
    WriteEndElement();
}

void XmlWriter::WriteEndElement()
{
    if (_open.empty())
    {
        throw XmlException("There is no open element to end");
    }
    if (_state == State::InStartTag)
    {
        _out += " />";
        _state = State::Content;
    }
    else
    {
        const Open& top = _open.back();
        if (_settings.indent && top.hasChildren && !top.mixed)
        {
            NewLineAndIndent(_open.size() - 1);
        }
        _out += "</";
        _out += top.name;
        _out += '>';
    }
    _open.pop_back();
    _state = _open.empty() ? State::Epilog : State::Content;
}

void XmlWriter::WriteEndDocument()
{
    while (!_open.empty())
    {
        WriteEndElement();
    }
    if (!_wroteRoot)
    {
        throw XmlException("The document has no root element");
    }
}

void XmlWriter::WriteNode(const XmlNode& node)
{
    // Iterative pre-order walk; an element is ended when the walk leaves it.
    const pugi::xml_node top = node.Native();
    auto emit = [this](pugi::xml_node n)
    {
        switch (n.type())
        {
            case pugi::node_element:
                WriteStartElement(n.name());
                for (auto a = n.first_attribute(); a; a = a.next_attribute())
                {
                    WriteAttributeString(a.name(), a.value());
                }
                break;
            case pugi::node_pcdata:
                WriteString(n.value());
                break;
            case pugi::node_cdata:
                WriteCData(n.value());
                break;
            case pugi::node_comment:
                WriteComment(n.value());
                break;
            case pugi::node_pi:
                WriteProcessingInstruction(n.name(), n.value());
                break;
            default:  // the declaration (the writer writes its own), the document node
                break;
        }
    };
    if (!top)
    {
        return;
    }
    emit(top);
    auto cur = top.first_child();
    while (cur)
    {
        emit(cur);
        if (auto child = cur.first_child())
        {
            cur = child;
            continue;
        }
        if (cur.type() == pugi::node_element)
        {
            WriteEndElement();
        }
        while (cur != top && !cur.next_sibling())
        {
            cur = cur.parent();
            if (cur != top && cur.type() == pugi::node_element)
            {
                WriteEndElement();
            }
        }
        if (cur == top)
        {
            break;
        }
        cur = cur.next_sibling();
    }
    if (top.type() == pugi::node_element)
    {
        WriteEndElement();
    }
}

std::string ToXmlString(const XmlDocument& document, const XmlWriterSettings& settings)
{
    XmlWriter writer(settings);
    writer.WriteNode(document.AsNode());
    writer.WriteEndDocument();
    return writer.TakeText();
}

}  // namespace Engine
