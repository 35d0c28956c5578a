#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine
{

// Text that is not a valid absolute URI.
class UriFormatException : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// Query parameters in the order they appear; a name given twice appears twice.
using QueryParameters = std::vector<std::pair<std::string, std::string>>;

// An absolute URI: scheme ":" ["//" authority] path ["?" query] ["#" fragment].
//
// Parsing is strict about what reaches the network: control characters, an invalid scheme, a bad port
// or an http(s) URI without a host are rejected. The canonical form (`AbsoluteUri`) has a lower-case
// scheme and host, no default port, "/" for an empty path of a hierarchical URI, dot segments removed,
// '\' read as '/' in http, https and file paths, percent escapes of unreserved characters decoded, the
// hex digits of other escapes in upper case, and every character outside the URI grammar (spaces,
// non-ASCII bytes, quotes...) percent-encoded.
class Uri
{
public:
    // Throws UriFormatException with a message naming the problem.
    explicit Uri(std::string_view text);

    // The parsed URI, or nothing when `text` is not an absolute URI.
    static std::optional<Uri> TryCreate(std::string_view text);

    const std::string& Scheme() const { return _scheme; }
    // Lower-case host; IPv6 addresses keep their brackets. Empty for "file:///path".
    const std::string& Host() const { return _host; }
    // The explicit port, or the scheme's default (http and ws 80, https and wss 443), or -1 when there is none.
    int Port() const;
    bool IsDefaultPort() const { return !_port.has_value(); }
    const std::string& UserInfo() const { return _userInfo; }
    // Canonical, still percent-encoded path ("/" at least for hierarchical URIs).
    const std::string& AbsolutePath() const { return _path; }
    // "?" + query, or empty when there is no query.
    std::string Query() const;
    // "#" + fragment, or empty.
    std::string Fragment() const;
    // AbsolutePath + Query.
    std::string PathAndQuery() const { return _path + Query(); }
    bool IsFile() const { return _scheme == "file"; }
    // For file URIs: the decoded path on disk ("/tmp/a b.txt" for "file:///tmp/a%20b.txt").
    std::string LocalPath() const;

    // The canonical text of the whole URI.
    std::string AbsoluteUri() const;
    std::string ToString() const { return AbsoluteUri(); }

    // The query parameters of this URI (see ParseQuery).
    Engine::QueryParameters GetQueryParameters() const;

    // RFC 3986 percent-encoding of a data component (a query name or value, a path segment): every
    // byte except the unreserved characters A-Z a-z 0-9 '-' '_' '.' '~' becomes %XX (upper-case hex).
    static std::string EscapeDataString(std::string_view text);
    // Decodes %XX escapes; a '%' not followed by two hex digits stays as it is.
    static std::string UnescapeDataString(std::string_view text);

    // Splits a query ("a=1&b=x%20y", with or without a leading '?') at '&' into name/value pairs in
    // order. Names and values are percent-decoded and '+' reads as a space; a piece without '=' has
    // an empty value; empty pieces are skipped.
    static Engine::QueryParameters ParseQuery(std::string_view query);

    // The file URL of a path on disk: "file://" and the path with every byte a path may not hold
    // as it is ('%', '#', '?', spaces, non-ASCII, ...) percent-encoded, so that LocalPath of the
    // URL gives the same path back ("/tmp/a b#1" gives "file:///tmp/a%20b%231").
    static std::string FileUrl(std::string_view path);

    // Joins a base URL and a relative path with exactly one '/' between them: trailing '/' and '\' of
    // `base` and leading '/' and '\' of `path` are dropped. An empty base gives `path`, an empty path
    // gives `base`.
    static std::string Combine(std::string_view base, std::string_view path);

    friend bool operator==(const Uri& a, const Uri& b) { return a.AbsoluteUri() == b.AbsoluteUri(); }

private:
    Uri() = default;
    static std::optional<Uri> Parse(std::string_view text, std::string* error);

    std::string _scheme;
    bool _hasAuthority = false;
    std::string _userInfo;
    std::string _host;
    std::optional<int> _port;
    std::string _path;
    std::optional<std::string> _query;
    std::optional<std::string> _fragment;
};

}  // namespace Engine
