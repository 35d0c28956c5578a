#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "engine/xml/Xml.h"

using namespace Engine;

namespace
{

std::vector<std::string> ChildNames(const XmlNode& node)
{
    std::vector<std::string> names;
    for (XmlNode child : node.ChildNodes())
    {
        names.emplace_back(child.Name());
    }
    return names;
}

// "name=value;" for each child element, with the value of its attribute of that name.
std::string ElementsWith(const XmlNode& parent, const char* attribute)
{
    std::string text;
    for (XmlNode child : parent.ChildElements())
        text += std::string(child.Name()) + "=" + std::string(child.Attribute(attribute).Value()) + ";";
    return text;
}

}  // namespace

// ---- parse failures -----------------------------------------------------------------------------

struct MalformedCase
{
    const char* text;
    int line;
};

class XmlMalformed : public ::testing::TestWithParam<MalformedCase>
{
};

TEST_P(XmlMalformed, FailsWithTheParsersMessageAndPosition)
{
    const auto& c = GetParam();
    try
    {
        XmlDocument::Parse(c.text);
        FAIL() << "parsed: " << c.text;
    }
    catch (const XmlException& e)
    {
        EXPECT_FALSE(e.Description().empty());
        EXPECT_NE(std::string(e.what()).find(e.Description()), std::string::npos) << e.what();
        EXPECT_GE(e.Offset(), 0);
        EXPECT_EQ(e.Line(), c.line) << e.what();
        EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line)), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, XmlMalformed,
                         ::testing::Values(MalformedCase{"", 1}, MalformedCase{"just text", 1},
                                           MalformedCase{"<a>", 1}, MalformedCase{"<a>\n<b>\n</a>", 3},
                                           MalformedCase{"<a x=1/>", 1}, MalformedCase{"<a>\n</b>", 2},
                                           MalformedCase{"<a x='1' x='2'/>", 1}, MalformedCase{"<a><!-- x</a>", 1}));

// A text parsed in place is changed by the parser before it fails (names terminated, values
// decoded, new lines in attribute values made spaces), so each failure must still name the
// position in the text as given: the same description, offset, line and column as a copying
// parse, for failures of the parser and of the checks after it.
// The checks made on the text before the parse read it many bytes at a time: a NUL byte, a
// reference to NUL, a namespace declaration and the line of a failure must be found wherever
// they fall in a long text, also across the scan's block boundaries, parsed in place or copied.
TEST(Xml, TheTextChecksHoldAtEveryOffsetOfALongText)
{
    using namespace std::string_literals;
    for (std::size_t shift = 0; shift < 160; ++shift)
    {
        std::string pad(shift, ' ');
        for (std::size_t i = 6; i < shift; i += 7)
        {
            pad[i] = '\n';
        }
        auto lineAndColumn = [](const std::string& text, std::size_t offset)
        {
            const std::size_t lineStart = text.rfind('\n', offset == 0 ? 0 : offset - 1);
            const auto line =
                1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(offset), '\n');
            const std::size_t column =
                lineStart == std::string::npos || offset == 0 ? offset + 1 : offset - lineStart;
            return std::pair<int, int>{static_cast<int>(line), static_cast<int>(column)};
        };
        const struct
        {
            std::string text;
            const char* failure;
            std::size_t offset;
        } failures[] = {
            {pad + "<r>\0</r>"s, "Invalid character (NUL)", shift + 3},
            {pad + "<r a='&#x00;'/>", "Invalid character reference (NUL)", shift + 6},
            {pad + "<r>&amp;" + pad + "&#0;</r>", "Invalid character reference (NUL)", 2 * shift + 8},
        };
        for (const auto& c : failures)
        {
            SCOPED_TRACE("shift " + std::to_string(shift) + ": " + c.failure);
            for (const bool inPlace : {false, true})
            {
                try
                {
                    inPlace ? XmlDocument::ParseInPlace(std::string(c.text)) : XmlDocument::Parse(c.text);
                    ADD_FAILURE() << "parsed";
                }
                catch (const XmlException& e)
                {
                    EXPECT_EQ(e.Description(), c.failure);
                    EXPECT_EQ(e.Offset(), static_cast<std::ptrdiff_t>(c.offset));
                    const auto [line, column] = lineAndColumn(c.text, c.offset);
                    EXPECT_EQ(e.Line(), line);
                    EXPECT_EQ(e.Column(), column);
                }
            }
        }
        // A parser failure after the whole text was read: its line comes from the line feeds
        // noted before a parse in place.
        const std::string open = pad + "<r>\n" + pad + "<a>";
        try
        {
            XmlDocument::ParseInPlace(std::string(open));
            ADD_FAILURE() << "parsed";
        }
        catch (const XmlException& e)
        {
            const auto [line, column] = lineAndColumn(open, static_cast<std::size_t>(e.Offset()));
            EXPECT_EQ(e.Line(), line) << e.what();
            EXPECT_EQ(e.Column(), column) << e.what();
        }
        const auto declared =
            XmlDocument::ParseInPlace(pad + "<r " + pad + "xmlns" + pad + "='urn:a'><k/></r>");
        EXPECT_EQ(declared.DocumentElement().FirstChild().NamespaceURI(), "urn:a") << shift;
        const auto prefixed = XmlDocument::Parse(pad + "<r " + pad + "xmlns:p='urn:p'><p:k/></r>");
        EXPECT_EQ(prefixed.DocumentElement().FirstChild().NamespaceURI(), "urn:p") << shift;
    }
}

TEST(Xml, ParsingInPlaceReportsTheSamePositionsAsACopyingParse)
{
    XmlParseOptions shallow;
    shallow.maxDepth = 2;
    XmlParseOptions noDoctype;
    noDoctype.allowDoctype = false;
    const struct
    {
        std::string text;
        XmlParseOptions options;
        int line;
    } cases[] = {
        {"<a\nb='1'\n>\n<c x='&amp;\n&lt;\r\n'>\n</a>", {}, 7},
        {"<r>\n<a\nx='1'\ny='2'\nx='3'/>\n</r>", {}, 2},
        {"<r\n>\n<a\n>\n<b\n/>\n</a>\n</r>", shallow, 5},
        {"<r\n/>\n<s/>", {}, 3},
        {"<r>\n</r>\n\n -->", {}, 4},
        {"<?xml version='1.0'?>\n<!DOCTYPE r [\n<!ENTITY e 'x'>\n]>\n<r/>", noDoctype, 2},
        {"\xEF\xBB\xBF<r a='x\ny'>\n<b>text &amp; more\n</r>", {}, 4},
        {"<r>\n\n<b a=\"1\" b=2/></r>", {}, 3},
        {"<r/>\n\n<![CDATA[x]]>", {}, 3},
        // cut short: inside a start tag, after "</", and with no element at all
        {"<r>\n<b a='1'", {}, 2},
        {"<r>\n</", {}, 2},
        {"<!-- c -->\n", {}, 2},
        // reported at a line feed: the position is the end of that line
        {"<r\n", {}, 1},
        {"<r>\n</r\n", {}, 2},
    };
    for (const auto& c : cases)
    {
        auto failure = [&](auto parse) -> XmlException {
            try
            {
                parse();
            }
            catch (const XmlException& e)
            {
                return e;
            }
            ADD_FAILURE() << "parsed: " << c.text;
            return XmlException("");
        };
        const XmlException copied = failure([&] { XmlDocument::Parse(c.text, c.options); });
        const XmlException inPlace = failure([&] { XmlDocument::ParseInPlace(std::string(c.text), c.options); });
        EXPECT_EQ(copied.Line(), c.line) << copied.what();
        EXPECT_EQ(std::string(inPlace.what()), copied.what()) << c.text;
        EXPECT_EQ(inPlace.Offset(), copied.Offset()) << c.text;
        EXPECT_EQ(inPlace.Line(), copied.Line()) << c.text;
        EXPECT_EQ(inPlace.Column(), copied.Column()) << c.text;
    }
}

TEST(Xml, ADocumentParsedInPlaceKeepsItsTextWhenMoved)
{
    // Short enough to sit inside the string object itself: the document must own the bytes.
    XmlDocument small = XmlDocument::ParseInPlace(std::string("<r a='&lt;1'/>"));
    std::string big = "<r>";
    for (int i = 0; i < 200; ++i)
        big += "<b n='" + std::to_string(i) + "'>t&amp;" + std::to_string(i) + "</b>";
    big += "</r>";
    XmlDocument large = XmlDocument::ParseInPlace(std::move(big));
    XmlDocument moved = std::move(large);
    EXPECT_EQ(small.DocumentElement().Attribute("a").Value(), "<1");
    int count = 0;
    for (XmlNode b : moved.DocumentElement().ChildElements("b"))
    {
        EXPECT_EQ(b.Attribute("n").Value(), std::to_string(count));
        EXPECT_EQ(b.InnerText(), "t&" + std::to_string(count));
        ++count;
    }
    EXPECT_EQ(count, 200);
}

TEST(Xml, EmptyElementMismatchReportsDescriptionText)
{
    try
    {
        XmlDocument::Parse("<KORDL><Steps></KORDL>");
        FAIL();
    }
    catch (const XmlException& e)
    {
        EXPECT_EQ(e.Description(), "Start-end tags mismatch");
    }
}

// ---- DTDs and entities --------------------------------------------------------------------------

TEST(Xml, DtdEntityIsNotExpandedAndTheDoctypeLeavesNoNode)
{
    const auto doc = XmlDocument::Parse(R"(<?xml version="1.0"?>
<!DOCTYPE r [<!ENTITY e "EXPANDED"><!ENTITY x SYSTEM "file:///etc/passwd">]>
<r a="&e;">&e;|&x;</r>)");
    const XmlNode r = doc.DocumentElement();
    EXPECT_EQ(r.InnerText(), "&e;|&x;");
    EXPECT_EQ(r.Attribute("a").Value(), "&e;");
    EXPECT_EQ(ChildNames(doc.AsNode()), (std::vector<std::string>{"xml", "r"}));
}

TEST(Xml, NestedEntityBombStaysLiteral)
{
    std::string dtd = "<!DOCTYPE b [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
    {
        dtd += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
        {
            dtd += "&l" + std::to_string(i - 1) + ";";
        }
        dtd += "\">";
    }
    dtd += "]><b>&l9;</b>";
    EXPECT_EQ(XmlDocument::Parse(dtd).DocumentElement().InnerText(), "&l9;");
}

TEST(Xml, DoctypeCanBeRefused)
{
    XmlParseOptions options;
    options.allowDoctype = false;
    try
    {
        XmlDocument::Parse("<!DOCTYPE r><r/>", options);
        FAIL();
    }
    catch (const XmlException& e)
    {
        EXPECT_EQ(e.Description(), "DOCTYPE is not allowed");
    }
    EXPECT_NO_THROW(XmlDocument::Parse("<r/>", options));
}

TEST(Xml, PredefinedEntitiesAndCharacterReferencesAreDecoded)
{
    const auto doc = XmlDocument::Parse("<r v=\"&quot;&#x9;&#xA;\">&lt;&amp;&gt;&apos;&#65;&#x42;</r>");
    EXPECT_EQ(doc.DocumentElement().InnerText(), "<&>'AB");
    EXPECT_EQ(doc.DocumentElement().Attribute("v").Value(), "\"\t\n");
}

// ---- bounds -------------------------------------------------------------------------------------

TEST(Xml, InputSizeIsBounded)
{
    XmlParseOptions options;
    options.maxBytes = 17;
    EXPECT_NO_THROW(XmlDocument::Parse("<r>0123456789</r>", options));
    options.maxBytes = 16;
    EXPECT_THROW(XmlDocument::Parse("<r>0123456789</r>", options), XmlException);
}

TEST(Xml, NestingDepthIsBounded)
{
    auto nested = [](int depth)
    {
        std::string s;
        for (int i = 0; i < depth; ++i)
        {
            s += "<e>";
        }
        s += "text";
        for (int i = 0; i < depth; ++i)
        {
            s += "</e>";
        }
        return s;
    };
    XmlParseOptions options;
    options.maxDepth = 3;
    EXPECT_NO_THROW(XmlDocument::Parse(nested(3), options));
    EXPECT_THROW(XmlDocument::Parse(nested(4), options), XmlException);
    // The default bound refuses a deep document, and leaves ordinary ones alone.
    EXPECT_NO_THROW(XmlDocument::Parse(nested(200)));
    EXPECT_THROW(XmlDocument::Parse(nested(100000)), XmlException);
    // Siblings after a deep branch are walked at their own depth.
    EXPECT_NO_THROW(XmlDocument::Parse("<a><b><c/></b><b><c/></b></a><!-- tail -->", options));
    // Each way an element or another node ends, before a branch one level too deep: every
    // closed element leaves the depth as it found it, and the deep one is still refused.
    for (const char* before :
         {"<s/>", "<s a='1'/>", "<s></s>", "<s a='1'></s>", "<s><t/></s>", "<s><t a='1'/></s>", "<?p x?>",
          "<!-- c -->", "text", "<![CDATA[x]]>", "<s/><s/><s/><s/>"})
    {
        const std::string prefix = std::string("<r>") + before;
        EXPECT_NO_THROW(XmlDocument::Parse(prefix + "<x><y/></x></r>", options)) << before;
        EXPECT_THROW(XmlDocument::Parse(prefix + "<x><y><z/></y></x></r>", options), XmlException) << before;
    }
}

TEST(Xml, ADeclarationThatTheTagEndsHoldsNothing)
{
    // pugixml leaves such a declaration open and reads what follows into it, up to "</xml>":
    // elements there would pass every bound unchecked.
    std::string deep;
    for (int i = 0; i < 300; ++i)
        deep += "<a>";
    for (int i = 0; i < 300; ++i)
        deep += "</a>";
    for (const std::string& content : {std::string("<a b='1' b='2'/>"), deep, std::string("<r2/>"), std::string("t")})
    {
        const std::string text = "<?xml version='1.0'>" + content + "</xml>?><r/>";
        EXPECT_THROW(XmlDocument::Parse(text), XmlException) << content;
        EXPECT_THROW(XmlDocument::ParseInPlace(std::string(text)), XmlException) << content;
    }
    EXPECT_NO_THROW(XmlDocument::Parse("<?xml version='1.0' ?><r/>"));
}

TEST(Xml, RepeatedAttributeNamesAreRefusedNamingTheFirst)
{
    // Many attributes (more than the parser's quick table holds), with and without a repeat.
    auto many = [](int count, const char* extra)
    {
        std::string s = "<r>\n<e";
        for (int i = 0; i < count; ++i)
        {
            s += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        }
        return s + extra + "/></r>";
    };
    struct Case
    {
        std::string text;
        const char* duplicate;  // null: accepted
    };
    const std::vector<Case> cases = {
        {"<r a='1' b='2' ab='3' ba='4'/>", nullptr},
        {"<r a='1' b='2' a='3'/>", "a"},
        {"<r x='1' y='2' y='3' x='4'/>", "x"},  // the first attribute with a later namesake
        {"<r><e/><e k='1'><f k='1' l='2' k='3'/></e></r>", "k"},
        {many(31, " a0=\"again\""), "a0"},  // the 32nd attribute repeats the first
        {many(32, ""), nullptr},
        {many(40, ""), nullptr},
        {many(40, " a3=\"again\""), "a3"},
        {many(40, " a39=\"again\""), "a39"},
        {many(40, " a7=\"again\" a2=\"again\""), "a2"},  // past the table: still the first by place
        {many(40, " b=\"1\" a38=\"again\" b=\"2\""), "a38"},
        // The declaration's pseudo-attributes, which the parser reads as an element's.
        {"<?xml version='1.0' encoding='utf-8' standalone='no'?><r/>", nullptr},
        {"<?xml version='1.0' version='1.1'?><r/>", "version"},
        {"<?xml version='1.0' encoding='utf-8' standalone='no' encoding='utf-16'?><r a='1'/>", "encoding"},
    };
    for (const Case& c : cases)
    {
        if (!c.duplicate)
        {
            EXPECT_NO_THROW(XmlDocument::Parse(c.text)) << c.text;
            continue;
        }
        try
        {
            XmlDocument::Parse(c.text);
            ADD_FAILURE() << "parsed: " << c.text;
        }
        catch (const XmlException& e)
        {
            EXPECT_EQ(e.Description(), std::string("Duplicate attribute '") + c.duplicate + "'") << c.text;
        }
    }
}

// Documents a parser may read one way and a well-formedness check another: each ends in a
// tree or in a parse failure naming what is wrong.
TEST(Xml, DocumentsAtTheEdges)
{
    auto attributes = [](int count, const char* extra)
    {
        std::string s = "<e";
        for (int i = 0; i < count; ++i)
        {
            s += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
        }
        return s + extra + "/>";
    };
    XmlParseOptions roomy;
    roomy.maxAttributes = 100000;
    XmlParseOptions none;
    none.maxAttributes = 0;
    XmlParseOptions one;
    one.maxAttributes = 1;
    using namespace std::string_literals;
    struct Case
    {
        const char* name;
        std::string text;
        XmlParseOptions options;
        const char* failure;  // part of the description; null: accepted
    };
    const std::vector<Case> cases = {
        {"NUL reference in an attribute", "<r name='a&#0;b'/>", {}, "Invalid character reference (NUL)"},
        {"hex NUL reference in text", "<r>a&#x0000;b</r>", {}, "Invalid character reference (NUL)"},
        // The parser sums a reference's digits in 32 bits: these come to NUL as well.
        {"NUL reference past 32 bits",
         "<r name='a&#4294967296;b'/>",
         {},
         "Invalid character reference (NUL)"},
        {"hex NUL reference past 32 bits",
         "<r>a&#x1000000000;b</r>",
         {},
         "Invalid character reference (NUL)"},
        {"upper-case hex past 32 bits", "<r>a&#xA00000000;b</r>", {}, "Invalid character reference (NUL)"},
        {"large references that are not NUL", "<r a='&#x10FFFF;&#1114111;'>&#4294967297;</r>", {}, nullptr},
        // A DOCTYPE is skipped as the parser skips it: a quote in one of its comments or PIs pairs
        // with nothing after it, and references in it stay literal.
        {"NUL reference after a quote in a DOCTYPE comment",
         "<!DOCTYPE r [<!-- ' -->]><r b='1' a='x&#0;y'/>",
         {},
         "Invalid character reference (NUL)"},
        {"NUL reference after a quote in a DOCTYPE PI",
         "<!DOCTYPE r [<?p \" ?>]><r b=\"1\" a=\"x&#0;y\"/>",
         {},
         "Invalid character reference (NUL)"},
        {"NUL reference after nested DOCTYPE sections",
         "<!DOCTYPE r [<![IGNORE[ ' <![x[ ]]> > ]]><!ELEMENT r ANY>]><r b='1' a='x&#0;y'/>",
         {},
         "Invalid character reference (NUL)"},
        {"NUL reference inside a DOCTYPE",
         "<!DOCTYPE r [<!ENTITY e '&#0;'><!-- &#0; -->]><r a='&#x30;'/>",
         {},
         nullptr},
        {"NUL reference after a comment",
         "<r><!-- -- --> &#00;</r>",
         {},
         "Invalid character reference (NUL)"},
        {"literal in comment, CDATA and PI", "<r><!-- &#0; --><![CDATA[&#0;]]><?p &#0;?></r>", {}, nullptr},
        {"literal in comment, CDATA and PI after a '>'",
         "<r><!-- > &#0; --><![CDATA[>&#0;]]><?p > &#0;?></r>",
         {},
         nullptr},
        {"references without digits are kept as text", "<r a='&#;' b='&#x;'>&#;</r>", {}, nullptr},
        {"a literal NUL reference, then other references",
         "<r><!--&#0;--><b v='&a0;&#x30;'/></r>",
         {},
         nullptr},
        // Markup openers inside a quoted value are text: a NUL reference after them still counts.
        {"NUL reference after a comment opener in a value",
         R"(<r b="<!--" c="ab&#0;cd"><x>--></x></r>)",
         {},
         "Invalid character reference (NUL)"},
        {"NUL reference after a PI opener in a value",
         R"(<r b='<?' c='ab&#0;cd'><x>?></x></r>)",
         {},
         "Invalid character reference (NUL)"},
        {"NUL reference after a CDATA opener in a value",
         R"(<r b="<![CDATA[" c="ab&#0;cd"><x>]]></x></r>)",
         {},
         "Invalid character reference (NUL)"},
        {"NUL reference after an opener without a closer in a value",
         R"(<r b="<!--" c="ab&#x0;cd"/>)",
         {},
         "Invalid character reference (NUL)"},
        {"a literal NUL reference, then quoted markup and other references",
         R"(<r><!--&#0;--><b v="<!--" w='&a0;&#x30;>'/><?p &#0;?></r>)",
         {},
         nullptr},
        {"other references", "<r a='&#10;&#x30;&#100;'/>", {}, nullptr},
        {"two root elements", "<a/>\n<b/>", {}, "More than one root element"},
        {"two root elements with a comment between", "<a/><!--c--><b/>", {}, "More than one root element"},
        {"one root with comments and PIs around", "<?p?><!--c--><a/><!--c--><?q?>", {}, nullptr},
        // Text outside the root element is refused, not dropped; white space there is no text.
        {"text after the root", "<a>1</a>2", {}, "Text outside the root element"},
        {"text before the root", "x<a/>", {}, "Text outside the root element"},
        {"text between a comment and the root", "<!--c-->\n x\n<a/>", {}, "Text outside the root element"},
        {"text after a DOCTYPE", "<!DOCTYPE a>]<a/>", {}, "Text outside the root element"},
        {"white space around the root", " \r\n\t<a/>\n \t", {}, nullptr},
        {"a CDATA section after the root", "<a/><![CDATA[x]]>", {}, "Text outside the root element"},
        {"a CDATA section before the root", "<![CDATA[x]]><a/>", {}, "Text outside the root element"},
        {"an empty CDATA section after a comment",
         "<a/><!--c--><![CDATA[]]>",
         {},
         "Text outside the root element"},
        {"a CDATA section inside the root", "<a><![CDATA[x]]></a>", {}, nullptr},
        // The declaration opens the text (after a byte-order mark) and a DOCTYPE comes once,
        // before the root element; the parser reads either anywhere among the top-level nodes.
        {"a declaration after the root", "<a/><?xml version='1.0'?>", {}, "XML declaration"},
        {"a second declaration", "<?xml version='1.0'?><?xml version='1.0'?><a/>", {}, "XML declaration"},
        {"a declaration after a comment", "<!--c--><?xml version='1.0'?><a/>", {}, "XML declaration"},
        {"a declaration after a DOCTYPE", "<!DOCTYPE a><?xml version='1.0'?><a/>", {}, "XML declaration"},
        {"white space before the declaration", "\n <?xml version='1.0'?><a/>", {}, "XML declaration"},
        {"a declaration after a byte-order mark", "\xEF\xBB\xBF<?xml version='1.0'?><a/>", {}, nullptr},
        {"a DOCTYPE after the root", "<a/><!DOCTYPE a>", {}, "DOCTYPE after the root element"},
        {"two DOCTYPEs", "<!DOCTYPE a><!DOCTYPE b [<!ENTITY e 'x'>]><a>&e;</a>", {}, "More than one DOCTYPE"},
        {"a declaration, a comment, a DOCTYPE and a PI before the root",
         "<?xml version='1.0'?>\n<!--c--><!DOCTYPE a><?p?><a/>",
         {},
         nullptr},
        {"UTF-16 little-endian", "\xFF\xFE<\0r\0/\0>\0"s, {}, "UTF-16 (little-endian)"},
        {"UTF-16 big-endian", "\xFE\xFF\0<\0r\0/\0>"s, {}, "UTF-16 (big-endian)"},
        {"UTF-32 little-endian", "\xFF\xFE\0\0<\0\0\0"s, {}, "UTF-32 (little-endian)"},
        {"attributes up to the bound", attributes(4096, ""), {}, nullptr},
        {"no attributes allowed, one given", "<r><e a='1'/></r>", none, "more than 0 attributes"},
        {"one attribute allowed and given", "<r><e a='1'/></r>", one, nullptr},
        {"one attribute allowed, a repeat given", "<r><e a='1' a='2'/></r>", one, "more than 1 attributes"},
        {"one attribute past the bound", attributes(4097, ""), {}, "more than 4096 attributes"},
        {"a repeat past the bound", attributes(4096, " a0='x'"), {}, "more than 4096 attributes"},
        {"a repeat within the bound, more attributes past it",
         attributes(4100, " a4099='x'").replace(3, 0, "b='1' b='2' "),
         {},
         "Duplicate attribute 'b'"},
        {"many attributes, a late repeat", attributes(40000, " a39999='x'"), roomy,
         "Duplicate attribute 'a39999'"},
        {"many attributes, an early one repeated last", attributes(40000, " a5='x'"), roomy,
         "Duplicate attribute 'a5'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        try
        {
            XmlDocument::Parse(c.text, c.options);
            EXPECT_EQ(c.failure, nullptr) << "parsed";
        }
        catch (const XmlException& e)
        {
            ASSERT_NE(c.failure, nullptr) << e.what();
            EXPECT_NE(e.Description().find(c.failure), std::string::npos) << e.what();
        }
    }
    // The value around a character reference is read whole.
    EXPECT_EQ(XmlDocument::Parse("<r a='x&#48;y'/>").DocumentElement().Attribute("a").Value(), "x0y");
}

// ---- tree ---------------------------------------------------------------------------------------

TEST(Xml, ChildNodesInDocumentOrderWithCommentsAndNoWhiteSpace)
{
    const auto doc = XmlDocument::Parse(R"(<KORDL>
  <Meta>
    <Author name="a" />
    <!-- generated -->
    <Tool version="2"/>
    text <![CDATA[raw]]>
  </Meta>
</KORDL>)");
    const XmlNode meta = doc.DocumentElement().Child("Meta");
    ASSERT_TRUE(meta);
    EXPECT_EQ(ChildNames(meta),
              (std::vector<std::string>{"Author", "#comment", "Tool", "#text", "#cdata-section"}));
    const auto children = meta.ChildNodes().ToVector();
    EXPECT_EQ(children[1].NodeType(), XmlNodeType::Comment);
    EXPECT_EQ(children[1].Value(), " generated ");
    EXPECT_FALSE(children[1].HasAttributes());
    EXPECT_TRUE(children[1].Attributes().Empty());
    EXPECT_EQ(meta.ChildElements().Count(), 2u);
}

TEST(Xml, ChildLookupsAndTexts)
{
    const auto doc = XmlDocument::Parse(R"(<!-- head --><Root>
  <Step n="1"/><step n="x"/><Step n="2"><Inner> 42 </Inner></Step><Other/>
</Root><!-- tail -->)");
    const XmlNode root = doc.DocumentElement();
    EXPECT_EQ(root.Name(), "Root");
    EXPECT_EQ(root.Child("Step").Attribute("n").Value(), "1");
    EXPECT_FALSE(root.Child("STEP"));
    // Names are matched whole, not by their beginning.
    EXPECT_FALSE(root.Child("Ste"));
    EXPECT_EQ(root.ChildElements("Ste").Count(), 0u);
    EXPECT_FALSE(root.Child("Step").HasAttribute(""));
    std::vector<std::string> ns;
    for (XmlNode s : root.ChildElements("Step"))
    {
        ns.emplace_back(s.Attribute("n").Value());
    }
    EXPECT_EQ(ns, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(root.LastChild().Name(), "Other");
    // The document's last child is whatever comes last, here the trailing comment.
    EXPECT_EQ(doc.LastChild().Name(), "#comment");
    EXPECT_EQ(doc.FirstChild().Name(), "#comment");
    const XmlNode inner = root.ChildElements("Step").ToVector()[1].Child("Inner");
    EXPECT_EQ(inner.InnerText(), " 42 ");
    EXPECT_EQ(inner.InnerInt(), 42);
    EXPECT_EQ(root.Child("Missing").Child("Deeper"), XmlNode());
    EXPECT_EQ(root.FirstChildElement().Name(), "Step");
    EXPECT_EQ(inner.ParentNode().Attribute("n").Value(), "2");
}

TEST(Xml, InnerTextConcatenatesDescendantTextInOrder)
{
    const auto doc = XmlDocument::Parse("<a>one<b>two<!--no--><c>three</c></b><![CDATA[four]]><?pi no?>five</a>");
    EXPECT_EQ(doc.DocumentElement().InnerText(), "onetwothreefourfive");
    EXPECT_EQ(doc.DocumentElement().Child("b").InnerText(), "twothree");
    EXPECT_EQ(XmlDocument::Parse("<a/>").DocumentElement().InnerText(), "");
}

TEST(Xml, IntegerText)
{
    struct Case
    {
        const char* text;
        XmlNumberStatus status;
        int32_t value;
    };
    const Case cases[] = {
        {"0", XmlNumberStatus::Ok, 0},
        {"  -17\n", XmlNumberStatus::Ok, -17},
        {"+5", XmlNumberStatus::Ok, 5},
        {"2147483647", XmlNumberStatus::Ok, 2147483647},
        {"-2147483648", XmlNumberStatus::Ok, -2147483647 - 1},
        {"2147483648", XmlNumberStatus::Overflow, 0},
        {"-99999999999999999999", XmlNumberStatus::Overflow, 0},
        {"", XmlNumberStatus::Format, 0},
        {" ", XmlNumberStatus::Format, 0},
        {"-", XmlNumberStatus::Format, 0},
        {"1.5", XmlNumberStatus::Format, 0},
        {"1 2", XmlNumberStatus::Format, 0},
        {"0x10", XmlNumberStatus::Format, 0},
    };
    for (const auto& c : cases)
    {
        int32_t value = 0;
        EXPECT_EQ(ParseXmlInt32(c.text, value), c.status) << c.text;
        if (c.status == XmlNumberStatus::Ok)
        {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    EXPECT_EQ(XmlDocument::Parse("<a>abc</a>").DocumentElement().InnerInt(), std::nullopt);
    EXPECT_EQ(XmlDocument::Parse("<a> <b>1</b>2 </a>").DocumentElement().InnerInt(), 12);
}

TEST(Xml, AttributesInDocumentOrderByExactName)
{
    const auto doc = XmlDocument::Parse(R"(<Behavior z="1" a="2" A="3" m="" xmlns:p="urn:p" p:q="4"/>)");
    const XmlNode b = doc.DocumentElement();
    const auto attributes = b.Attributes();
    EXPECT_EQ(attributes.Count(), 6u);
    EXPECT_EQ(attributes.ToVector(), (std::vector<std::pair<std::string, std::string>>{
                                         {"z", "1"}, {"a", "2"}, {"A", "3"}, {"m", ""}, {"xmlns:p", "urn:p"}, {"p:q", "4"}}));
    EXPECT_EQ(attributes["a"].Value(), "2");
    EXPECT_EQ(attributes["A"].Value(), "3");
    EXPECT_TRUE(attributes.Contains("m"));
    EXPECT_FALSE(attributes.Contains("q"));
    EXPECT_FALSE(attributes.Contains("Z"));
    EXPECT_EQ(attributes["p:q"].LocalName(), "q");
    EXPECT_EQ(attributes["p:q"].Prefix(), "p");
    std::vector<std::string> names;
    for (XmlAttribute a : attributes)
    {
        names.emplace_back(a.Name());
    }
    EXPECT_EQ(names.front(), "z");
    EXPECT_EQ(names.back(), "p:q");
}

TEST(Xml, NamespacedElementsAreNotFoundByExactName)
{
    struct Case
    {
        const char* text;
        bool exactFound;
    };
    const Case cases[] = {
        {R"(<Doc><KORDL/></Doc>)", true},
        {R"(<Doc xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><KORDL xsi:nil="false"/></Doc>)", true},
        {R"(<Doc><KORDL xmlns="urn:kordl"/></Doc>)", false},
        {R"(<Doc xmlns="urn:kordl"><KORDL/></Doc>)", false},
        {R"(<Doc xmlns = 'urn:kordl'><KORDL/></Doc>)", false},
        {R"(<Doc xmlns="urn:kordl"><KORDL xmlns=""/></Doc>)", true},
        {R"(<Doc xmlns:k="urn:kordl"><k:KORDL/></Doc>)", false},
        {R"(<Doc><!-- xmlns="urn:kordl" --><KORDL/></Doc>)", true},
        {R"(<Doc xmlns="" a="1"><KORDL b="2"/></Doc>)", true},
        {R"(<Doc a="1" xmlns:k="urn:k" xmlns="urn:kordl" b="2"><KORDL c="3"/></Doc>)", false},
        {R"(<Doc xmlns="urn:kordl" xmlns:k="urn:k"><KORDL/></Doc>)", false},
    };
    for (const auto& c : cases)
    {
        const auto doc = XmlDocument::Parse(c.text);
        const XmlNode parent = doc.DocumentElement();
        EXPECT_EQ(static_cast<bool>(parent.Child("KORDL")), c.exactFound) << c.text;
        EXPECT_EQ(parent.ChildElements("KORDL").Count(), c.exactFound ? 1u : 0u) << c.text;
        const XmlNode byLocal = parent.ChildByLocalName("KORDL");
        ASSERT_TRUE(byLocal) << c.text;
        EXPECT_EQ(byLocal.LocalName(), "KORDL");
        EXPECT_EQ(byLocal.NamespaceURI().empty(), c.exactFound) << c.text;
        EXPECT_EQ(parent.ChildElementsByLocalName("KORDL").Count(), 1u);
    }
    // The root itself, looked up from the document node.
    const auto rotations = XmlDocument::Parse(R"(<r:rotations xmlns:r="urn:rot"><s sheet="1">3</s></r:rotations>)");
    EXPECT_FALSE(rotations.AsNode().Child("rotations"));
    EXPECT_EQ(rotations.AsNode().ChildByLocalName("rotations"), rotations.DocumentElement());
    EXPECT_EQ(rotations.DocumentElement().NamespaceURI(), "urn:rot");
    EXPECT_EQ(rotations.DocumentElement().Prefix(), "r");
    // Each prefix is looked up among several declarations.
    const auto prefixes = XmlDocument::Parse(R"(<r xmlns:j="urn:j" xmlns:k="urn:k"><k:c/><j:c/></r>)");
    EXPECT_EQ(prefixes.DocumentElement().FirstChildElement().NamespaceURI(), "urn:k");
    EXPECT_EQ(prefixes.DocumentElement().LastChild().NamespaceURI(), "urn:j");
}

// An element's default namespace comes from the nearest "xmlns" on it or above it, through
// elements with other attributes, undeclared by an empty one and declared again below; parsed
// from a copy or in place alike.
TEST(Xml, DefaultNamespacesFollowTheNearestDeclaration)
{
    const std::string text =
        R"(<a xmlns="urn:a" x="1"><b xmlns="" y="2"><c z="3"><d q="4" xmlns="urn:d"><e/></d></c></b><f/></a>)";
    for (const bool inPlace : {false, true})
    {
        const auto doc = inPlace ? XmlDocument::ParseInPlace(std::string(text)) : XmlDocument::Parse(text);
        std::vector<std::string> found;
        std::vector<XmlNode> pending{doc.DocumentElement()};
        while (!pending.empty())
        {
            const XmlNode n = pending.back();
            pending.pop_back();
            found.push_back(std::string(n.Name()) + "=" + std::string(n.NamespaceURI()) +
                            (n.IsInNoNamespace() ? " (none)" : ""));
            for (const XmlNode child : n.ChildElements())
            {
                pending.push_back(child);
            }
        }
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, (std::vector<std::string>{"a=urn:a", "b= (none)", "c= (none)", "d=urn:d", "e=urn:d",
                                                   "f=urn:a"}))
            << inPlace;
    }
}

TEST(Xml, XPathSingleNodeSelect)
{
    const auto doc = XmlDocument::Parse(R"(<VEXOPrimitive>
  <Collision><Box sX="1"/><Sphere radius="2"/></Collision>
  <CollisionAdd><Tube length="3"/></CollisionAdd>
  <Prefs><Quality>high</Quality></Prefs>
</VEXOPrimitive>)");
    const XmlNode collision = doc.SelectSingleNode("VEXOPrimitive/Collision");
    ASSERT_TRUE(collision);
    EXPECT_EQ(collision.ChildElements().Count(), 2u);
    EXPECT_EQ(doc.SelectSingleNode("VEXOPrimitive/CollisionAdd/Tube").Attribute("length").Value(), "3");
    EXPECT_FALSE(doc.SelectSingleNode("VEXOPrimitive/Nothing"));
    // Evaluated from the root element, as preferences are.
    EXPECT_EQ(doc.LastChild().SelectSingleValue("Prefs/Quality"), "high");
    EXPECT_EQ(doc.LastChild().SelectSingleValue("Collision/Sphere/@radius"), "2");
    EXPECT_FALSE(doc.LastChild().SelectSingleNode("Collision/Sphere/@radius"));
    EXPECT_EQ(doc.LastChild().SelectSingleValue("Missing"), std::nullopt);
    EXPECT_THROW(doc.SelectSingleNode("VEXOPrimitive/["), XmlException);
    EXPECT_THROW(doc.SelectSingleNode("1 + 1"), XmlException);
}

// The expression is handed over whole: a NUL byte in it would end it early, and "a\0/b" would
// select a.
TEST(Xml, XPathWithANulByteIsRefusedNotCutShort)
{
    const auto doc = XmlDocument::Parse("<r><a><b>x</b></a></r>");
    const XmlNode root = doc.DocumentElement();
    for (const std::string& xpath : {std::string("a\0/b", 4), std::string("a/b\0", 4), std::string("\0", 1)})
    {
        EXPECT_THROW(root.SelectSingleNode(xpath), XmlException) << xpath.size();
        EXPECT_THROW(root.SelectSingleValue(xpath), XmlException) << xpath.size();
    }
    EXPECT_EQ(root.SelectSingleValue("a/b"), "x");
}

TEST(Xml, NulBytesAreRefusedNotTruncated)
{
    const std::string text("<r>a</r>\0<junk", 14);
    try
    {
        XmlDocument::Parse(text);
        FAIL();
    }
    catch (const XmlException& e)
    {
        EXPECT_EQ(e.Offset(), 8);
    }
    EXPECT_THROW(XmlDocument::Parse(std::string("<r>a\0b</r>", 10)), XmlException);
}

TEST(Xml, PathOfLocalNames)
{
    const auto doc = XmlDocument::Parse(R"(<p:VEXOPrimitive xmlns:p="urn:p" xmlns="urn:d">
  <Collision/>
  <p:Collision><Box n="2"/></p:Collision>
</p:VEXOPrimitive>)");
    // The first Collision has no Box: the search goes on to the next one, as an XPath path would.
    EXPECT_EQ(doc.AsNode().SelectByLocalNames("VEXOPrimitive/Collision/Box").Attribute("n").Value(), "2");
    EXPECT_EQ(doc.AsNode().SelectByLocalNames("VEXOPrimitive/Collision"),
              doc.DocumentElement().FirstChildElement());
    EXPECT_FALSE(doc.AsNode().SelectByLocalNames("VEXOPrimitive/Missing"));
    EXPECT_FALSE(doc.AsNode().SelectByLocalNames(""));
    EXPECT_FALSE(doc.AsNode().SelectByLocalNames("VEXOPrimitive//Collision"));
}

TEST(Xml, ByteOrderMarkIsSkipped)
{
    const auto doc = XmlDocument::Parse("\xEF\xBB\xBF<r>x</r>");
    EXPECT_EQ(doc.DocumentElement().Name(), "r");
}

TEST(Xml, NodesStayValidWhenTheDocumentMoves)
{
    auto doc = XmlDocument::Parse("<r><a>1</a></r>");
    const XmlNode a = doc.DocumentElement().Child("a");
    const std::string_view name = a.Name();
    XmlDocument moved = std::move(doc);
    EXPECT_EQ(name, "a");
    EXPECT_EQ(a.InnerText(), "1");
    EXPECT_EQ(moved.DocumentElement().Child("a"), a);
}

// The document a move leaves behind reads as an empty document (as one made empty does) and can
// be given a document again; a document moved onto itself keeps its tree.
TEST(Xml, ADocumentMovedFromReadsAsEmpty)
{
    auto doc = XmlDocument::Parse("<r><a>1</a></r>");
    XmlDocument moved = std::move(doc);
    EXPECT_FALSE(doc.DocumentElement());
    EXPECT_FALSE(doc.FirstChild());
    EXPECT_TRUE(doc.ChildNodes().Empty());
    EXPECT_FALSE(doc.SelectSingleNode("/r"));
    EXPECT_EQ(doc.AsNode().NodeType(), XmlNodeType::None);
    EXPECT_FALSE(std::as_const(doc).Native().first_child());
    EXPECT_THROW((void)ToXmlString(doc), XmlException);
    EXPECT_EQ(moved.DocumentElement().Child("a").InnerText(), "1");

    XmlDocument assigned;
    assigned = std::move(moved);
    EXPECT_FALSE(moved.DocumentElement());
    EXPECT_FALSE(moved.Native().first_child());
    moved = XmlDocument::Parse("<s/>");
    EXPECT_EQ(moved.DocumentElement().Name(), "s");

    XmlDocument& same = assigned;
    assigned = std::move(same);
    EXPECT_EQ(assigned.DocumentElement().Child("a").InnerText(), "1");
}

// A removed element leaves its document with everything under it; its siblings, and the names
// and values read from it before (decoded inside the text parsed in place, or inside the
// parser's own copy), stay as they were, also where the removed elements filled whole memory
// pages of the parser, which are freed (the sanitizer build checks the reads). The empty node
// and the document node remove nothing.
TEST(Xml, ARemovedElementGoesAndWhatWasReadFromItStays)
{
    std::string filler;
    for (int i = 0; i < 3000; ++i)
        filler += "<f i='" + std::to_string(i) + "'/>";
    const std::string text =
        "<r><a k='v&amp;1'>" + filler + "<b n='2'/>" + filler + "</a><c k='w'/><a k='3'/></r>";
    for (const bool inPlace : {false, true})
    {
        XmlDocument doc = inPlace ? XmlDocument::ParseInPlace(std::string(text)) : XmlDocument::Parse(text);
        const XmlNode root = doc.DocumentElement();
        const XmlNode a = root.Child("a");
        const std::string_view name = a.Name();
        const std::string_view value = a.Attribute("k").Value();
        const std::string_view inner = a.Child("b").Attribute("n").Value();
        a.Remove();
        EXPECT_EQ(ElementsWith(root, "k"), "c=w;a=3;") << (inPlace ? "in place" : "apart");
        EXPECT_EQ(name, "a");
        EXPECT_EQ(value, "v&1");
        EXPECT_EQ(inner, "2");

        XmlNode().Remove();
        doc.AsNode().Remove();
        EXPECT_EQ(doc.DocumentElement(), root);
        EXPECT_EQ(root.ChildElements().Count(), 2u);
    }
}

// The parser's memory, counted while a test runs (each block carries its size before it).
class ParserMemory
{
public:
    ParserMemory()
        : _allocate(pugi::get_memory_allocation_function()),
          _deallocate(pugi::get_memory_deallocation_function())
    {
        s_live = 0;
        pugi::set_memory_management_functions(Allocate, Deallocate);
    }
    ~ParserMemory() { pugi::set_memory_management_functions(_allocate, _deallocate); }
    ParserMemory(const ParserMemory&) = delete;
    ParserMemory& operator=(const ParserMemory&) = delete;

    static long long Live() { return s_live; }

private:
    static constexpr size_t Header = 16;
    static void* Allocate(size_t size)
    {
        auto* block = static_cast<char*>(std::malloc(size + Header));
        if (!block)
            return nullptr;
        std::memcpy(block, &size, sizeof size);
        s_live += static_cast<long long>(size);
        return block + Header;
    }
    static void Deallocate(void* p)
    {
        if (!p)
            return;
        char* block = static_cast<char*>(p) - Header;
        size_t size = 0;
        std::memcpy(&size, block, sizeof size);
        s_live -= static_cast<long long>(size);
        std::free(block);
    }

    pugi::allocation_function _allocate;
    pugi::deallocation_function _deallocate;
    static inline long long s_live = 0;
};

// Removing large elements (a reader drops each section it has read) gives their memory back, an
// element inside one first and then the one around it, and one whose memory borders on an
// element removed before. What is left of the document, and what was read from the removed
// elements, stay as they were (the sanitizer build checks that nothing freed is read).
TEST(Xml, LargeRemovedElementsGiveTheirMemoryBack)
{
    auto elements = [](const char* name, int count)
    {
        std::string s;
        for (int i = 0; i < count; ++i)
            s += std::string("<") + name + " i='" + std::to_string(i) + "' j='x'/>";
        return s;
    };
    const std::string kept = "<k a='1'/><m a='2'/><z a='3'/>";
    const std::string text = "<r><k a='1'/><a n='a'>" + elements("e", 30000) + "<in n='in'>" +
                             elements("f", 30000) + "</in>" + elements("g", 30000) +
                             "</a><m a='2'/><b n='b'>" + elements("h", 60000) + "</b><z a='3'/></r>";
    for (const bool inPlace : {false, true})
    {
        const ParserMemory memory;
        long long small = 0;
        {
            const XmlDocument doc = XmlDocument::Parse("<r>" + kept + "</r>");
            small = ParserMemory::Live();
        }
        {
            XmlDocument doc =
                inPlace ? XmlDocument::ParseInPlace(std::string(text)) : XmlDocument::Parse(text);
            const long long whole = ParserMemory::Live();
            const XmlNode root = doc.DocumentElement();
            const XmlNode a = root.Child("a");
            const XmlNode in = a.Child("in");
            const XmlNode b = root.Child("b");
            const std::string_view lastOfIn = in.LastChild().Attribute("i").Value();
            const std::string_view firstOfB = b.FirstChildElement().Attribute("i").Value();

            in.Remove();
            // (A parse apart keeps its own copy of the text, which the elements' texts stay in.)
            if (inPlace)
            {
                EXPECT_LT(ParserMemory::Live(), whole - (whole - small) / 8);
            }
            EXPECT_EQ(a.ChildElements().Count(), 60000u);
            EXPECT_EQ(a.ChildElements("in").Count(), 0u);
            a.Remove();
            b.Remove();

            EXPECT_EQ(ElementsWith(root, "a"), "k=1;m=2;z=3;") << (inPlace ? "in place" : "apart");
            EXPECT_EQ(lastOfIn, "29999");
            EXPECT_EQ(firstOfB, "0");
            // What the page removals leave behind (two pages each) against the memory of the
            // document that holds only the elements left.
            if (inPlace)
            {
                EXPECT_LT(ParserMemory::Live() - small, (whole - small) / 10);
            }
        }
        EXPECT_EQ(ParserMemory::Live(), 0) << (inPlace ? "in place" : "apart");
    }
}

// Elements of a page or two, each removed: the removal frees their objects (nothing of them is
// kept until the document goes).
TEST(Xml, SmallRemovedElementsGiveTheirMemoryBack)
{
    std::string text = "<r>";
    for (int c = 0; c < 200; ++c)
    {
        text += "<c>";
        for (int i = 0; i < 200; ++i)
            text += "<e i='" + std::to_string(i) + "' j='x'/>";
        text += "</c>";
    }
    text += "<z a='3'/></r>";
    const ParserMemory memory;
    long long small = 0;
    {
        const XmlDocument doc = XmlDocument::ParseInPlace("<r><z a='3'/></r>");
        small = ParserMemory::Live();
    }
    {
        XmlDocument doc = XmlDocument::ParseInPlace(std::string(text));
        const long long whole = ParserMemory::Live();
        const XmlNode root = doc.DocumentElement();
        while (const XmlNode c = root.Child("c"))
            c.Remove();
        EXPECT_EQ(ElementsWith(root, "a"), "z=3;");
        EXPECT_LT(ParserMemory::Live() - small, (whole - small) / 10);
    }
    EXPECT_EQ(ParserMemory::Live(), 0);
}

// ---- writer -------------------------------------------------------------------------------------

TEST(XmlWriter, WritesTabIndentedUtf8WithStandaloneNoDeclaration)
{
    XmlWriter w;
    w.WriteStartElement("Root");
    w.WriteAttributeString("name", "a\"b<c>&\nd\te\r");
    w.WriteStartElement("Child");
    w.WriteString("line1\nline2 & <x>");
    w.WriteEndElement();
    w.WriteStartElement("Empty");
    w.WriteEndElement();
    w.WriteComment(" note ");
    w.WriteStartElement("Nest");
    w.WriteElementString("Leaf", "\xC3\xA9");
    w.WriteEndElement();
    w.WriteEndDocument();
    EXPECT_EQ(w.Text(),
              "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
              "<Root name=\"a&quot;b&lt;c&gt;&amp;&#xA;d&#x9;e&#xD;\">\n"
              "\t<Child>line1&#xA;line2 &amp; &lt;x&gt;</Child>\n"
              "\t<Empty />\n"
              "\t<!-- note -->\n"
              "\t<Nest>\n"
              "\t\t<Leaf>\xC3\xA9</Leaf>\n"
              "\t</Nest>\n"
              "</Root>");
}

TEST(XmlWriter, NewLinesSurviveARoundTrip)
{
    XmlWriter w;
    w.WriteStartElement("r");
    w.WriteAttributeString("v", "a\r\nb\tc");
    w.WriteString("x\r\ny");
    w.WriteEndDocument();
    const auto doc = XmlDocument::Parse(w.Text());
    EXPECT_EQ(doc.DocumentElement().Attribute("v").Value(), "a\r\nb\tc");
    EXPECT_EQ(doc.DocumentElement().InnerText(), "x\r\ny");
}

TEST(XmlWriter, TextOfSpacesAndTabsAloneSurvivesARoundTrip)
{
    // A parse drops text that is only white space between markup; such a text written by the
    // writer must read back as it was, alone in its element or between two elements.
    for (const std::string text : {" ", "\t", "  \t ", "\t\t"})
    {
        SCOPED_TRACE(testing::PrintToString(text));
        for (const bool indent : {true, false})
        {
            XmlWriterSettings settings;
            settings.indent = indent;
            XmlWriter w(settings);
            w.WriteStartElement("r");
            w.WriteElementString("alone", text);
            w.WriteStartElement("between");
            w.WriteElementString("a", "");
            w.WriteString(text);
            w.WriteElementString("b", "");
            w.WriteEndDocument();
            const auto doc = XmlDocument::Parse(w.Text());
            EXPECT_EQ(doc.DocumentElement().Child("alone").InnerText(), text) << w.Text();
            EXPECT_EQ(doc.DocumentElement().Child("between").InnerText(), text) << w.Text();
            // And the copy a document writes of itself keeps it too.
            EXPECT_EQ(XmlDocument::Parse(ToXmlString(doc)).DocumentElement().InnerText(), text + text);
        }
    }
}

TEST(XmlWriter, WithoutDeclarationStartsWithTheRoot)
{
    XmlWriterSettings settings;
    settings.writeDeclaration = false;
    XmlWriter w(settings);
    w.WriteElementString("r", "");
    w.WriteEndDocument();
    EXPECT_EQ(w.Text(), "<r />");
}

TEST(XmlWriter, EnforcesDocumentConformance)
{
    auto expectThrow = [](auto&& steps)
    {
        XmlWriter w;
        EXPECT_THROW(steps(w), XmlException);
    };
    expectThrow([](XmlWriter& w) { w.WriteEndDocument(); });
    expectThrow([](XmlWriter& w) { w.WriteString("top-level text"); });
    expectThrow(
        [](XmlWriter& w)
        {
            w.WriteElementString("a", "");
            w.WriteElementString("b", "");
        });
    expectThrow([](XmlWriter& w) { w.WriteStartElement("1abc"); });
    expectThrow([](XmlWriter& w) { w.WriteStartElement("a b"); });
    expectThrow([](XmlWriter& w) { w.WriteEndElement(); });
    expectThrow(
        [](XmlWriter& w)
        {
            w.WriteStartElement("a");
            w.WriteString("x");
            w.WriteAttributeString("late", "1");
        });
    expectThrow(
        [](XmlWriter& w)
        {
            w.WriteStartElement("a");
            w.WriteAttributeString("k", "1");
            w.WriteAttributeString("k", "2");
        });
    expectThrow([](XmlWriter& w) { w.WriteComment("a--b"); });
    // "xml" in any case is the declaration's name: a parser refuses it inside the document.
    for (const char* target : {"xml", "XML", "Xml"})
    {
        expectThrow(
            [&](XmlWriter& w)
            {
                w.WriteStartElement("a");
                w.WriteProcessingInstruction(target, "version=\"1.0\"");
            });
    }
    expectThrow(
        [](XmlWriter& w)
        {
            w.WriteStartElement("a");
            w.WriteString("bad \x01 char");
        });
}

// A call the writer refuses writes nothing: a caller that goes on after the error (leaving out
// the value it could not write) still gets a document that reads back.
TEST(XmlWriter, ARefusedCallLeavesTheDocumentAsItWas)
{
    const std::string bad = "bad \x01 char";
    struct Case
    {
        const char* name;
        void (*refused)(XmlWriter&, const std::string&);
    };
    const Case cases[] = {
        {"attribute", [](XmlWriter& w, const std::string& text) { w.WriteAttributeString("k", text); }},
        {"text", [](XmlWriter& w, const std::string& text) { w.WriteString(text); }},
        {"element", [](XmlWriter& w, const std::string& text) { w.WriteElementString("e", text); }},
    };
    for (const Case& c : cases)
    {
        XmlWriterSettings settings;
        settings.indent = false;
        settings.writeDeclaration = false;
        XmlWriter w(settings);
        w.WriteStartElement("root");
        EXPECT_THROW(c.refused(w, bad), XmlException) << c.name;
        // The name of a refused attribute is free for the value written in its place.
        w.WriteAttributeString("k", "good");
        w.WriteElementString("e", "x");
        w.WriteEndDocument();
        EXPECT_EQ(w.Text(), R"(<root k="good"><e>x</e></root>)") << c.name;
        const XmlDocument doc = XmlDocument::Parse(w.Text());
        EXPECT_EQ(doc.DocumentElement().Attribute("k").Value(), "good") << c.name;
    }
}

// Without the writer's own declaration, one written as the first markup is still the
// declaration, and the document reads back.
TEST(XmlWriter, ADeclarationWrittenByHandOpensTheDocument)
{
    XmlWriterSettings settings;
    settings.writeDeclaration = false;
    XmlWriter w(settings);
    w.WriteProcessingInstruction("xml", "version=\"1.0\"");
    w.WriteElementString("a", "x");
    w.WriteEndDocument();
    EXPECT_EQ(XmlDocument::Parse(w.Text()).DocumentElement().InnerText(), "x");
    XmlWriter withDeclaration;
    EXPECT_THROW(withDeclaration.WriteProcessingInstruction("xml", "version=\"1.0\""), XmlException);
}

// Text taken while the document is still being written is only handed over: the writer goes on
// as if it still held it, so the pieces make the document written in one go, and a declaration
// is no longer the first markup once anything was written.
TEST(XmlWriter, TextTakenMidwayLeavesTheRestAsItWas)
{
    for (const bool declaration : {true, false})
    {
        SCOPED_TRACE(declaration ? "with the declaration" : "without the declaration");
        XmlWriterSettings settings;
        settings.writeDeclaration = declaration;
        auto write = [](XmlWriter& w, std::string* pieces)
        {
            auto take = [&] { pieces ? *pieces += w.TakeText() : std::string(); };
            w.WriteStartElement("r");
            take();
            w.WriteComment("c");
            take();
            w.WriteStartElement("a");
            w.WriteAttributeString("k", "v");
            take();
            w.WriteElementString("b", "x");
            take();
            EXPECT_THROW(w.WriteProcessingInstruction("xml", "version=\"1.0\""), XmlException);
            w.WriteEndDocument();
            take();
        };
        XmlWriter whole(settings);
        write(whole, nullptr);
        XmlWriter piecewise(settings);
        std::string pieces;
        write(piecewise, &pieces);
        EXPECT_EQ(pieces, whole.Text());
        EXPECT_EQ(XmlDocument::Parse(pieces).DocumentElement().Child("a").Child("b").InnerText(), "x");
    }
}

TEST(XmlWriter, CDataSectionsSplitTheirTerminator)
{
    XmlWriterSettings settings;
    settings.writeDeclaration = false;
    XmlWriter w(settings);
    w.WriteStartElement("r");
    w.WriteCData("a]]>b");
    w.WriteEndDocument();
    EXPECT_EQ(XmlDocument::Parse(w.Text()).DocumentElement().InnerText(), "a]]>b");
}

TEST(XmlWriter, DocumentRoundTrip)
{
    const char* text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                       "<!--c-->\n"
                       "<KORDL versionMajor=\"7\">\n"
                       "\t<Meta>\n"
                       "\t\t<A x=\"1\" />\n"
                       "\t\t<!--m-->\n"
                       "\t</Meta>\n"
                       "\t<T>mixed <b>bold</b> tail</T>\n"
                       "</KORDL>";
    const auto doc = XmlDocument::Parse(text);
    EXPECT_EQ(ToXmlString(doc), text);
}

TEST(Xml, IteratorsOutliveTheirRange)
{
    const auto doc = XmlDocument::Parse("<r><a/><b/><a/></r>");
    auto it = doc.DocumentElement().ChildElements("a").begin();
    ++it;
    EXPECT_EQ((*it).Name(), "a");
    EXPECT_EQ(++it, XmlNodeRange::iterator());
}

TEST(Xml, DamagedDocumentsEitherParseOrFailCleanly)
{
    // Every single-byte change of a small document: the parse succeeds or throws XmlException, and a
    // successful tree can be walked and written.
    const std::string original = R"(<?xml version="1.0"?><!DOCTYPE k [<!ENTITY e "x">]>)"
                                 R"(<k a="1" xmlns:p="u"><p:s b='&amp;'>t&e;<![CDATA[c]]><!--m--></p:s><x/></k>)";
    const char replacements[] = {'<', '>', '&', '"', '\'', '/', '!', '?', '-', ']', ';', ':', '=', ' ', '\0', 'a'};
    int parsed = 0;
    for (std::size_t i = 0; i < original.size(); ++i)
    {
        for (char r : replacements)
        {
            std::string text = original;
            text[i] = r;
            try
            {
                const auto doc = XmlDocument::Parse(text);
                ++parsed;
                (void)doc.DocumentElement().InnerText();
                for (XmlNode n : doc.DocumentElement().ChildNodes())
                {
                    (void)n.NamespaceURI();
                    (void)n.Child("x");
                }
                try
                {
                    (void)ToXmlString(doc);
                }
                catch (const XmlException&)
                {
                    // A parse may keep what the writer refuses (a "--" in a comment, say).
                }
            }
            catch (const XmlException& e)
            {
                EXPECT_FALSE(e.Description().empty());
            }
        }
    }
    EXPECT_GT(parsed, 0);
}
