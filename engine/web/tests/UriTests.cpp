/*
 * Pins down how Uri parses, normalises, escapes and joins URLs. One table drives the canonical
 * form through a parameterised test, and the remaining tests cover the parts of a URL, file paths,
 * rejected text, query strings and joining. Several tests go there and back, from path to URL to
 * path or from escape to unescape, so a change to one direction has to keep the other in step.
 */
#include <gtest/gtest.h>

#include "engine/web/Uri.h"

namespace Engine
{
namespace
{

struct CanonicalCase
{
    const char* input;
    const char* absoluteUri;
};

class UriCanonicalTest : public ::testing::TestWithParam<CanonicalCase>
{
};

TEST_P(UriCanonicalTest, GivesCanonicalAbsoluteUri)
{
    const auto& c = GetParam();
    // The input is streamed so that a failure names the table row it came from.
    EXPECT_EQ(Uri(c.input).AbsoluteUri(), c.absoluteUri) << c.input;
}

// Scheme and host are lowercased, an empty path becomes "/" and a default port is dropped, while
// 8080 stays. Dot segments are resolved and surplus ".." stops at the root. Escapes of unreserved
// characters are decoded (%7e gives ~, %41 gives A), but %2f only gets uppercase digits, since
// decoding it would add a path separator. A lone % becomes %25, yet an existing %20 is not escaped
// again.
INSTANTIATE_TEST_SUITE_P(
    Forms, UriCanonicalTest,
    ::testing::Values(
        CanonicalCase{"HTTP://Example.COM", "http://example.com/"},
        CanonicalCase{"https://example.com:443/a", "https://example.com/a"},
        CanonicalCase{"http://example.com:8080/a/", "http://example.com:8080/a/"},
        CanonicalCase{"http://example.com/a/./b/../c", "http://example.com/a/c"},
        CanonicalCase{"http://example.com/../../x", "http://example.com/x"},
        CanonicalCase{"http://example.com/a b?q=x y#f g", "http://example.com/a%20b?q=x%20y#f%20g"},
        CanonicalCase{"http://example.com/%7euser/%2f%41", "http://example.com/~user/%2FA"},
        CanonicalCase{"http://example.com/100%", "http://example.com/100%25"},
        CanonicalCase{"http://example.com\\a\\b", "http://example.com/a/b"},
        CanonicalCase{"  http://example.com/x  ", "http://example.com/x"},
        CanonicalCase{"http://user:pw@example.com/", "http://user:pw@example.com/"},
        CanonicalCase{"http://[::1]:8080/p", "http://[::1]:8080/p"},
        CanonicalCase{"http://example.com/caf\xC3\xA9", "http://example.com/caf%C3%A9"},
        CanonicalCase{"file:///tmp/a%20b.txt", "file:///tmp/a%20b.txt"},
        CanonicalCase{"file:///tmp/a b.txt", "file:///tmp/a%20b.txt"},
        CanonicalCase{"mailto:someone@example.com", "mailto:someone@example.com"}));

TEST(UriTest, ExposesParts)
{
    const Uri uri("https://Api.Example.com:8443/v1/items?id=3&name=a%20b#top");
    EXPECT_EQ(uri.Scheme(), "https");
    EXPECT_EQ(uri.Host(), "api.example.com");
    EXPECT_EQ(uri.Port(), 8443);
    EXPECT_FALSE(uri.IsDefaultPort());
    EXPECT_EQ(uri.AbsolutePath(), "/v1/items");
    // Query and fragment keep their leading "?" and "#", and the query stays escaped. PathAndQuery
    // leaves the fragment out.
    EXPECT_EQ(uri.Query(), "?id=3&name=a%20b");
    EXPECT_EQ(uri.Fragment(), "#top");
    EXPECT_EQ(uri.PathAndQuery(), "/v1/items?id=3&name=a%20b");

    // With no port in the text, the port comes from the scheme.
    EXPECT_EQ(Uri("http://a.example/").Port(), 80);
    EXPECT_EQ(Uri("wss://a.example/").Port(), 443);
    EXPECT_TRUE(Uri("http://a.example/").IsDefaultPort());
}

TEST(UriTest, FileUriGivesDecodedLocalPath)
{
    const Uri uri("file:///home/me/My%20Files/x.json");
    EXPECT_TRUE(uri.IsFile());
    EXPECT_EQ(uri.Host(), "");
    EXPECT_EQ(uri.LocalPath(), "/home/me/My Files/x.json");
    // A localhost authority counts as this machine and does not show up in the path.
    EXPECT_EQ(Uri("file://localhost/tmp/x").LocalPath(), "/tmp/x");
}

// A path made a file URL reads back as the same path, whatever bytes its names hold.
TEST(UriTest, FileUrlOfAPathGivesThePathBack)
{
    // The paths are raw text, so the %20 in "pc%20t" is three literal characters. Its percent sign
    // must become %25, giving %2520, or reading the URL back would yield a space. Likewise an
    // unescaped # or ? would cut the path off at a fragment or query.
    const struct
    {
        const char* path;
        const char* url;
    } cases[] = {
        {"/tmp/plain/x.json", "file:///tmp/plain/x.json"},
        {"/tmp/a b/x", "file:///tmp/a%20b/x"},
        {"/tmp/pc%20t/x", "file:///tmp/pc%2520t/x"},
        {"/tmp/h#sh/x", "file:///tmp/h%23sh/x"},
        {"/tmp/q?m/x", "file:///tmp/q%3Fm/x"},
        {"/tmp/semi;colon=1,@:+/x", "file:///tmp/semi;colon=1,@:+/x"},
        {"/tmp/\xc3\xbc x/x", "file:///tmp/%C3%BC%20x/x"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::string url = Uri::FileUrl(c.path);
        EXPECT_EQ(url, c.url);
        const auto uri = Uri::TryCreate(url);
        // Fatal, because the lines below dereference the optional.
        ASSERT_TRUE(uri.has_value());
        EXPECT_TRUE(uri->IsFile());
        EXPECT_EQ(uri->LocalPath(), c.path);
    }
}

TEST(UriTest, RejectsTextThatIsNotAnAbsoluteUri)
{
    // The port cases cover a value above 65535 and signed numbers, which a lenient integer parser
    // would accept. "c:/windows" must not pass as a URL with scheme "c". A space in the host is
    // refused, although one in the path is escaped; a tab in the path is refused too.
    for (const char* bad :
         {"", "   ", "example.com/path", "/relative/path", "c:/windows", "1http://x/", "ht tp://x/",
          "http://", "http:///path", "http://exa mple.com/", "http://example.com:99999/",
          "http://example.com:12ab/", "http://example.com:-0/", "http://example.com:-1/",
          "http://example.com:+80/", "http://exa\nmple.com/", "http://example.com/a\tb", "https://<host>/"})
    {
        EXPECT_FALSE(Uri::TryCreate(bad).has_value()) << bad;
    }
    // The constructor reports by exception what TryCreate reports with an empty optional.
    EXPECT_THROW(Uri("not a uri"), UriFormatException);
}

TEST(UriTest, EscapeDataStringKeepsOnlyUnreservedCharacters)
{
    EXPECT_EQ(Uri::EscapeDataString("AZaz09-_.~"), "AZaz09-_.~");
    // A space becomes %20 rather than +, and a literal + becomes %2B, so the value also survives a
    // decoder such as ParseQuery that reads + as a space.
    EXPECT_EQ(Uri::EscapeDataString("a b&c=d/e?f#g+h%"), "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh%25");
    EXPECT_EQ(Uri::EscapeDataString("\xC3\xA9"), "%C3%A9");
    EXPECT_EQ(Uri::EscapeDataString(""), "");
}

TEST(UriTest, UnescapeLeavesBrokenEscapesAlone)
{
    EXPECT_EQ(Uri::UnescapeDataString("a%20b%2Fc"), "a b/c");
    EXPECT_EQ(Uri::UnescapeDataString("100%"), "100%");
    // "%zz" has no hex digits and "%4" has only one, so both are copied through unchanged.
    EXPECT_EQ(Uri::UnescapeDataString("%zz%4"), "%zz%4");
    EXPECT_EQ(Uri::UnescapeDataString(Uri::EscapeDataString("x y/\xC3\xA9")), "x y/\xC3\xA9");
}

TEST(UriTest, ParseQueryKeepsOrderAndDecodes)
{
    // Pairs are split before decoding, so the %3D in "3%3D4" ends up in the value and the %26 in
    // the name "e&" separates nothing. The repeated "a" is kept twice, "flag" without "=" gets an
    // empty value, and the gap in "&&" adds no entry.
    const QueryParameters expected{{"b", "2"}, {"a", "x y"}, {"flag", ""}, {"a", "3=4"}, {"e&", "\xC3\xA9"}};
    EXPECT_EQ(Uri::ParseQuery("?b=2&a=x+y&&flag&a=3%3D4&e%26=%C3%A9"), expected);
    EXPECT_TRUE(Uri::ParseQuery("").empty());
    EXPECT_TRUE(Uri::ParseQuery("?").empty());

    const QueryParameters fromUri{{"width", "200"}, {"height", "100"}};
    EXPECT_EQ(Uri("https://cdn.example/img.png?width=200&height=100").GetQueryParameters(), fromUri);
}

TEST(UriTest, CombineJoinsWithExactlyOneSlash)
{
    EXPECT_EQ(Uri::Combine("http://a/base/", "/path"), "http://a/base/path");
    EXPECT_EQ(Uri::Combine("http://a/base", "path"), "http://a/base/path");
    EXPECT_EQ(Uri::Combine("http://a/base//", "\\path/x"), "http://a/base/path/x");
    EXPECT_EQ(Uri::Combine("", "path"), "path");
    EXPECT_EQ(Uri::Combine("http://a/", ""), "http://a/");
}

}  // namespace
}  // namespace Engine
