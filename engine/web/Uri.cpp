/*
 * Parses absolute URIs into canonical parts and writes them back as text, with static helpers for
 * escaping, query splitting and joining. The constructor and TryCreate both go through Parse,
 * which trims the text, checks the scheme, cuts off fragment, query and authority in turn and
 * normalizes what is left as the path. The constructor turns a failure into an exception,
 * TryCreate into an empty optional. Because the parts are stored in normalized form, AbsoluteUri
 * only has to concatenate them, and equality can compare that text.
 */
#include "engine/web/Uri.h"

#include <charconv>

#include "engine/io/TextEscape.h"

namespace Engine
{
namespace
{

// These tests use plain ASCII ranges, so the locale has no effect and a negative char, which the
// <cctype> functions do not accept, simply matches nothing.
bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsUnreserved(char c) { return IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool IsSubDelim(char c)
{
    switch (c)
    {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
        return true;
    default:
        return false;
    }
}
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }
char ToLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
// Needs a character that passed IsHex; anything else gives a meaningless number. 'F' is lowered to
// 'f' and gives 5 + 10 = 15.
int HexValue(char c)
{
    if (IsDigit(c))
    {
        return c - '0';
    }
    return ToLower(c) - 'a' + 10;
}
constexpr char kHexDigits[] = "0123456789ABCDEF";
// Takes an unsigned char because a negative value would index outside kHexDigits after the shift.
// The byte 0xC3 becomes "%C3".
void AppendEscaped(std::string& out, unsigned char c)
{
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
    {
        c = ToLower(c);
    }
    return out;
}

// Schemes whose paths are hierarchical and read '\' as '/'.
bool IsSpecialScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https" || scheme == "ws" || scheme == "wss" || scheme == "file";
}

bool NeedsHost(const std::string& scheme) { return scheme != "file" && IsSpecialScheme(scheme); }

std::optional<int> DefaultPort(const std::string& scheme)
{
    if (scheme == "http" || scheme == "ws")
    {
        return 80;
    }
    if (scheme == "https" || scheme == "wss")
    {
        return 443;
    }
    return std::nullopt;
}

// Canonical percent-encoding of one component: escapes of unreserved characters are decoded, other
// escapes get upper-case hex, a lone '%' becomes "%25", and characters outside `allowed` are escaped.
template <typename Allowed>
std::string NormalizeComponent(std::string_view text, Allowed allowed)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '%')
        {
            if (i + 2 < text.size() && IsHex(text[i + 1]) && IsHex(text[i + 2]))
            {
                const char decoded = static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
                // Decoding only unreserved characters keeps the structure intact: "%7e" becomes
                // "~", but "%2f" becomes "%2F", since a bare '/' would add a path separator.
                if (IsUnreserved(decoded))
                {
                    out += decoded;
                }
                else
                {
                    AppendEscaped(out, static_cast<unsigned char>(decoded));
                }
                i += 2;
            }
            else
            {
                // "100%" becomes "100%25". A second pass reads that as a complete escape and
                // leaves it alone, so normalizing twice changes nothing.
                out += "%25";
            }
        }
        else if (IsUnreserved(c) || IsSubDelim(c) || allowed(c))
        {
            out += c;
        }
        else
        {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

bool PathChar(char c) { return c == ':' || c == '@' || c == '/'; }
// Serves queries and fragments. Parse cuts at the first '?', so a later one is part of the
// component and stays unescaped.
bool QueryChar(char c) { return PathChar(c) || c == '?'; }

// RFC 3986 section 5.2.4.
std::string RemoveDotSegments(std::string_view path)
{
    std::string input(path);
    std::string output;
    // Each round shortens the input, so the loop ends. "/a/b/../c" moves "/a" and "/b" to the
    // output, then "/../c" becomes "/c" and drops "/b", which leaves "/a/c".
    while (!input.empty())
    {
        if (input.starts_with("../"))
        {
            input.erase(0, 3);
        }
        else if (input.starts_with("./"))
        {
            input.erase(0, 2);
        }
        else if (input.starts_with("/./"))
        {
            input.erase(0, 2);
        }
        else if (input == "/.")
        {
            input = "/";
        }
        else if (input.starts_with("/../") || input == "/..")
        {
            input = input.size() == 3 ? std::string("/") : input.substr(3);
            const size_t slash = output.rfind('/');
            // With nothing left to drop, ".." has no effect: "/../a" gives "/a" and cannot climb
            // above the root.
            output.erase(slash == std::string::npos ? 0 : slash);
        }
        else if (input == "." || input == "..")
        {
            input.clear();
        }
        else
        {
            // Moves one segment together with its leading slash. The search starts at 1 when the
            // input begins with '/', or it would find that slash and move nothing.
            const size_t next = input.find('/', input[0] == '/' ? 1 : 0);
            output += input.substr(0, next);
            input.erase(0, next);
        }
    }
    return output;
}

bool ValidHost(std::string_view host)
{
    // Bracketed hosts are checked for their characters only, not for being a well-formed IPv6
    // address; at least one character must stand between the brackets.
    if (host.starts_with('['))
    {
        if (host.size() < 3 || !host.ends_with(']'))
        {
            return false;
        }
        for (char c : host.substr(1, host.size() - 2))
        {
            if (!(IsHex(c) || c == ':' || c == '.'))
            {
                return false;
            }
        }
        return true;
    }
    // An empty host passes here because file URIs allow it; Parse rejects it for the schemes that
    // need one. Bytes from 0x80 up are accepted and stay unescaped in the host.
    for (char c : host)
    {
        const auto u = static_cast<unsigned char>(c);
        if (!(IsUnreserved(c) || IsSubDelim(c) || c == '%' || u >= 0x80))
        {
            return false;
        }
    }
    return true;
}

}  // namespace

Uri::Uri(std::string_view text)
{
    std::string error;
    auto parsed = Parse(text, &error);
    if (!parsed)
    {
        throw UriFormatException("Invalid URI: " + error);
    }
    *this = std::move(*parsed);
}

std::optional<Uri> Uri::TryCreate(std::string_view text) { return Parse(text, nullptr); }

// `error` may be null, as it is from TryCreate, and is written only on failure.
std::optional<Uri> Uri::Parse(std::string_view text, std::string* error)
{
    auto fail = [error](const char* message) -> std::optional<Uri>
    {
        if (error)
        {
            *error = message;
        }
        return std::nullopt;
    };

    // Trimming comes before the control character check, so a newline at either end is dropped
    // while one inside the text is rejected. A space inside survives and is escaped later.
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && isSpace(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back()))
    {
        text.remove_suffix(1);
    }
    if (text.empty())
    {
        return fail("The URI is empty.");
    }
    for (char c : text)
    {
        if (IsControl(static_cast<unsigned char>(c)))
        {
            return fail("The URI contains a control character.");
        }
    }

    Uri uri;
    const size_t colon = text.find(':');
    // A one-letter "scheme" is a drive letter, not a scheme.
    if (colon == std::string_view::npos || colon < 2 || !IsAlpha(text[0]))
    {
        return fail("The format of the URI could not be determined.");
    }
    for (char c : text.substr(0, colon))
    {
        if (!(IsAlpha(c) || IsDigit(c) || c == '+' || c == '-' || c == '.'))
        {
            return fail("The URI scheme is not valid.");
        }
    }
    uri._scheme = Lower(text.substr(0, colon));
    std::string rest(text.substr(colon + 1));
    const bool special = IsSpecialScheme(uri._scheme);

    // Fragment, then query.
    if (const size_t hash = rest.find('#'); hash != std::string::npos)
    {
        // The fragment goes first because a '?' behind '#' belongs to it: "/a#b?c" has the
        // fragment "b?c" and no query.
        uri._fragment = NormalizeComponent(std::string_view(rest).substr(hash + 1), QueryChar);
        rest.erase(hash);
    }
    if (const size_t question = rest.find('?'); question != std::string::npos)
    {
        uri._query = NormalizeComponent(std::string_view(rest).substr(question + 1), QueryChar);
        rest.erase(question);
    }
    if (special)
    {
        // Runs after the query and fragment are cut off, so a '\' in those is escaped instead of
        // turned into '/'. It must precede the "//" test, which lets "http:\\host" be read with an
        // authority.
        for (char& c : rest)
        {
            if (c == '\\')
            {
                c = '/';
            }
        }
    }

    if (rest.starts_with("//"))
    {
        uri._hasAuthority = true;
        const size_t end = rest.find('/', 2);
        // For "//host:80/x" the next slash is at 9, so 9 - 2 = 7 characters are taken: "host:80".
        const std::string authorityText = rest.substr(2, end == std::string::npos ? end : end - 2);
        rest.erase(0, end == std::string::npos ? rest.size() : end);
        // The host and port below are views into authorityText, which has to stay alive and
        // unchanged while they are used.
        std::string_view authority = authorityText;

        if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        {
            // The last '@' separates the user info, so "a@b@host" has the host "host" and the user
            // info "a%40b".
            uri._userInfo = NormalizeComponent(authority.substr(0, at), [](char c) { return c == ':'; });
            authority.remove_prefix(at + 1);
        }
        std::string_view host = authority;
        std::string_view port;
        const size_t portColon = authority.rfind(':');
        // A colon inside brackets is part of the IPv6 address: "[::1]" is all host, while
        // "[::1]:8080" splits at the last colon. Without a closing bracket nothing is split, and
        // ValidHost then rejects the text.
        if (portColon != std::string_view::npos &&
            (!authority.starts_with('[') || authority.find(']') < portColon))
        {
            host = authority.substr(0, portColon);
            port = authority.substr(portColon + 1);
        }
        if (!ValidHost(host))
        {
            return fail("The hostname could not be parsed.");
        }
        uri._host = Lower(host);
        if (!port.empty())
        {
            // Digits only: from_chars would take a '-' too, and read "-0" as port 0.
            int value = -1;
            const auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
            // Requiring ptr to reach the end rejects trailing text such as "80a"; a number too
            // large for int is reported through ec.
            if (port.front() == '-' || ec != std::errc() || ptr != port.data() + port.size() || value > 65535)
            {
                return fail("Invalid port specified.");
            }
            if (DefaultPort(uri._scheme) != value)
            {
                uri._port = value;
            }
        }
    }
    if (NeedsHost(uri._scheme) && uri._host.empty())
    {
        return fail("The hostname could not be parsed.");
    }

    // Normalizing has to come before the dot segments are removed: "%2e%2e" turns into ".." here
    // and is then resolved like a literal one.
    std::string path = NormalizeComponent(rest, PathChar);
    // A path such as that of "mailto:a@b" has no hierarchy, so it gets no leading slash and its
    // dots are left alone.
    if (uri._hasAuthority || path.starts_with('/') || special)
    {
        path = RemoveDotSegments(path);
        if (path.empty() || path[0] != '/')
        {
            path.insert(0, "/");
        }
    }
    uri._path = std::move(path);
    return uri;
}

// Parse leaves _port empty when the text names the default port, so the scheme has to supply it
// here.
int Uri::Port() const
{
    if (_port)
    {
        return *_port;
    }
    return DefaultPort(_scheme).value_or(-1);
}

std::string Uri::Query() const { return _query ? "?" + *_query : std::string(); }

std::string Uri::Fragment() const { return _fragment ? "#" + *_fragment : std::string(); }

std::string Uri::LocalPath() const
{
    std::string path = UnescapeDataString(_path);
    if (IsFile() && !_host.empty() && _host != "localhost")
    {
        return "//" + _host + path;
    }
    return path;
}

std::string Uri::AbsoluteUri() const
{
    std::string out = _scheme + ":";
    if (_hasAuthority)
    {
        out += "//";
        if (!_userInfo.empty())
        {
            out += _userInfo + "@";
        }
        out += _host;
        if (_port)
        {
            out += ":" + std::to_string(*_port);
        }
    }
    out += _path;
    out += Query();
    out += Fragment();
    return out;
}

Engine::QueryParameters Uri::GetQueryParameters() const { return ParseQuery(_query.value_or("")); }

std::string Uri::EscapeDataString(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        if (IsUnreserved(c))
        {
            out += c;
        }
        else
        {
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string Uri::FileUrl(std::string_view path)
{
    std::string out = "file://";
    out.reserve(out.size() + path.size());
    for (char c : path)
    {
        // A path segment's own characters (RFC 3986 pchar) and the separator stay as they are.
        if (IsUnreserved(c) || c == '/' ||
            std::string_view("!$&'()*+,;=:@").find(c) != std::string_view::npos)
        {
            out += c;
        }
        else
        {
            // A '\' is escaped as "%5C" too, which keeps Parse from turning it into '/'.
            AppendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string Uri::UnescapeDataString(std::string_view text)
{
    return Text::PercentDecode(text);
}

Engine::QueryParameters Uri::ParseQuery(std::string_view query)
{
    while (query.starts_with('?'))
    {
        query.remove_prefix(1);
    }
    auto decode = [](std::string_view part)
    {
        // '+' is replaced before the escapes are decoded, so an escaped plus survives: "a+b%2Bc"
        // gives "a b+c".
        std::string plusAsSpace(part);
        for (char& c : plusAsSpace)
        {
            if (c == '+')
            {
                c = ' ';
            }
        }
        return UnescapeDataString(plusAsSpace);
    };
    Engine::QueryParameters result;
    while (!query.empty())
    {
        // The split happens on the encoded text, so "%26" inside a value does not end it. "a=1&&b"
        // gives ("a", "1") and ("b", "").
        const size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
        if (piece.empty())
        {
            continue;
        }
        // Only the first '=' separates: "a=b=c" has the name "a" and the value "b=c".
        const size_t eq = piece.find('=');
        if (eq == std::string_view::npos)
        {
            result.emplace_back(decode(piece), std::string());
        }
        else
        {
            result.emplace_back(decode(piece.substr(0, eq)), decode(piece.substr(eq + 1)));
        }
    }
    return result;
}

// Works on plain text without parsing or normalizing, so dot segments and escapes stay as given. A
// base of "/" is trimmed to nothing and still gives "/x" for the path "x".
std::string Uri::Combine(std::string_view base, std::string_view path)
{
    if (base.empty())
    {
        return std::string(path);
    }
    if (path.empty())
    {
        return std::string(base);
    }
    while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
    {
        base.remove_suffix(1);
    }
    while (!path.empty() && (path.front() == '/' || path.front() == '\\'))
    {
        path.remove_prefix(1);
    }
    std::string out(base);
    out += '/';
    out += path;
    return out;
}

}  // namespace Engine
