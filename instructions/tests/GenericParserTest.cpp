// Attribute value syntax: defaults of absent attributes, list counts, number forms.
#include <charconv>
#include <clocale>
#include <limits>
#include <random>

#include "TestSupport.h"
#include "instructions/Internal/GenericParser.h"
#include "instructions/Internal/XmlExtensions.h"

namespace QuibTest
{
namespace
{
// One element <E .../> with the given attributes, kept alive with its document.
struct Element
{
    // The attributes go into the markup as they stand, so they must be valid XML with their own
    // quotes. An empty string gives an element without attributes.
    explicit Element(const std::string& attributes) : Document(Engine::XmlDocument::Parse("<E " + attributes + "/>")) {}
    // Each call makes a new view of the element held in Document, so the Element has to outlive
    // the nodes taken from it.
    XmlNode Node() const { return XmlNode(Document.DocumentElement()); }
    Engine::XmlDocument Document;
};

using GP = GenericParser;

TEST(GenericParserTest, NumbersAreInvariantAndTolerateWhiteSpace)
{
    Element e(R"(v=" 1, 2.5, -3e1" i=" +42 " f="0.5" big="2147483648" small="-2147483648" bad="1x")");
    // The default {9, 9, 9} shares no component with the expected value, so a silent fall back to
    // it would show.
    EXPECT_EQ(GP::ReadVector3(e.Node(), "v", {9, 9, 9}), (Vector3{1, 2.5f, -30}));
    EXPECT_EQ(GP::ReadInt(e.Node(), "i"), 42);
    EXPECT_EQ(GP::ReadInt(e.Node(), "small"), INT32_MIN);
    // 2147483648 is one more than INT32_MAX, yet with a minus sign it is exactly INT32_MIN. The
    // sign therefore has to count before the range is judged, and out of range is a different
    // exception from malformed text.
    EXPECT_THROW(GP::ReadInt(e.Node(), "big"), OverflowException);
    EXPECT_THROW(GP::ReadInt(e.Node(), "bad"), FormatException);
    // White space is any of space, tab, line feed, vertical tab, form feed and carriage return.
    EXPECT_EQ(GP::ParseInt("\t7\r\n"), 7);
    EXPECT_EQ(GP::ParseFloat("\v1.5\f"), 1.5f);
    // A locale with a decimal comma changes nothing.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale may be overwritten by the next call, so the name is copied before
    // the locale changes.
    std::string saved = old ? old : "C";
    // Where this locale is not installed, setlocale returns null and leaves the current one in
    // force.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    // EXPECT rather than ASSERT: a failure here goes on to the next line, which restores the
    // locale for the tests that follow.
    EXPECT_EQ(GP::ReadFloat(e.Node(), "f"), 0.5f);
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(GenericParserTest, FloatsReadExactlyAsTheStandardConversion)
{
    // The fixed seed gives the same sequence on each run, so a failing number can be reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i)
    {
        std::string digits = std::to_string(rng() % 100000000u);
        // The range runs one past the end, and that last value means no point. For "123", 0 gives
        // ".123", 3 gives "123." and 4 leaves "123".
        const size_t point = rng() % (digits.size() + 2);
        if (point <= digits.size())
            digits.insert(point, ".");
        // One number in four gets zero to three leading zeros, also in front of a bare point: ".5"
        // can become "00.5".
        if (rng() % 4 == 0)
            digits.insert(0, std::string(rng() % 4, '0'));
        float expected = 0.0f;
        // from_chars ignores the locale and rounds to the nearest float, which makes it a fair
        // reference. It takes no leading plus sign, so digits is passed unsigned and the signed
        // forms are compared with this one result.
        auto r = std::from_chars(digits.data(), digits.data() + digits.size(), expected);
        ASSERT_EQ(r.ec, std::errc()) << digits;
        EXPECT_EQ(GP::ParseFloat(digits), expected) << digits;
        // For a zero this compares 0 with -0, which are equal, so the sign of a zero is not
        // checked.
        EXPECT_EQ(GP::ParseFloat("-" + digits), -expected) << digits;
        // Lists give each piece's value, whether a piece is parsed as it is split or not.
        if (i % 10 == 0)
        {
            // One list in ten rounds, with the three signs side by side: "5" becomes "5,-5,+5".
            // The plus form is checked only here.
            Element list("v=\"" + digits + ",-" + digits + ",+" + digits + "\"");
            EXPECT_EQ(GP::ReadVector3(list.Node(), "v", {}), (Vector3{expected, -expected, expected}))
                << digits;
        }
    }
    // Digits with a point and an exponent only: the words a C library also reads as numbers are
    // malformed here ("nan" was read as NaN, "inf" as infinity).
    for (const char* bad : {"", ".", "-", "+-1", "1..2", "1.2.3", "0x10", "1,5", "e5", "inf", "-INF",
                            "Infinity", "nan", "-nan", "NaN", "nan(7)", " nan "})
    {
        EXPECT_THROW(GP::ParseFloat(bad), FormatException) << bad;
        // The bad text stands between two good numbers, so the list has three pieces and only the
        // middle one can cause the failure.
        Element list(std::string("v=\"1,") + bad + ",2\"");
        // "1,5" contains the separator itself, so its list is "1,1,5,2". Four pieces are a wrong
        // count, which gives the default, while a malformed piece in a list of the right count
        // throws.
        if (std::string_view(bad).find(',') == std::string_view::npos)
            EXPECT_THROW(GP::ReadVector3(list.Node(), "v", {}), FormatException) << bad;
        else
            EXPECT_EQ(GP::ReadVector3(list.Node(), "v", {7, 8, 9}), (Vector3{7, 8, 9}))
                << bad;  // four pieces
    }
    EXPECT_EQ(GP::ParseFloat(" +1.5e2 "), 150.0f);
    // Past the float range: zero for a value too small, infinity for one too large, also where
    // even a double cannot hold it.
    const float inf = std::numeric_limits<float>::infinity();
    const std::string zeros(400, '0');
    // A float ends near 3.4e38 and a double near 1.8e308. "1", 400 zeros and "e-350" make 1e50:
    // the digits alone exceed a double, the value does not. The last two carry the extreme 32-bit
    // exponents, and moving the point pushes them one further, to 1e-2147483649 and 1e2147483648,
    // so exponent arithmetic must not wrap round.
    const std::pair<std::string, float> outside[] = {
        {"1e-50", 0.0f},
        {"1e-400", 0.0f},
        {"0." + zeros + "1", 0.0f},
        {"0.001e-398", 0.0f},
        {"1e50", inf},
        {"1e400", inf},
        {"1" + zeros, inf},
        {"1" + zeros + "e-350", inf},
        {"0.1e-2147483648", 0.0f},
        {"10e2147483647", inf},
    };
    for (const auto& [text, expected] : outside)
    {
        EXPECT_EQ(GP::ParseFloat(text), expected) << text;
        // For the values that become zero this again compares 0 with -0. For the large ones it
        // does tell -infinity from infinity.
        EXPECT_EQ(GP::ParseFloat("-" + text), -expected) << text;
    }
}

TEST(GenericParserTest, AbsentAndEmptyAttributesGiveTheDefaults)
{
    Element e(R"(empty="" two="1,2" three="1,2,3" five="1,2,3,4,5" midEmpty="1,,3")");
    XmlNode n = e.Node();
    XmlNode none;
    EXPECT_EQ(GP::ReadInt(n, "absent"), 0);
    // An absent reference gives -1 where an absent integer gives 0, so it stays distinct from a
    // reference to 0. A null node counts as one without the attribute.
    EXPECT_EQ(GP::ReadReference(n, "absent"), -1);
    EXPECT_EQ(GP::ReadReference(none, "absent"), -1);
    // An attribute that is present but empty is malformed for a single number; the default is for
    // absence only.
    EXPECT_THROW(GP::ReadInt(n, "empty"), FormatException);
    EXPECT_THROW(GP::ReadReference(n, "empty"), FormatException);
    EXPECT_FALSE(GP::ReadOptionalInt(n, "absent"));
    // Strings keep the two cases apart: nullopt for absent, an empty string for present and empty.
    EXPECT_EQ(GP::ReadString(n, "absent"), std::nullopt);
    EXPECT_EQ(GP::ReadString(n, "empty"), std::string());
    // An empty attribute is a list of no entries, not a list with one malformed entry.
    EXPECT_TRUE(GP::ReadIntList(n, "empty").empty());
    EXPECT_EQ(GP::ReadVector3(n, "two", {7, 8, 9}), (Vector3{7, 8, 9}));
    // "1,,3" has the right count of three pieces, so the default does not apply and the empty
    // middle piece throws.
    EXPECT_THROW(GP::ReadVector3(n, "midEmpty", {}), FormatException);
    EXPECT_EQ(GP::ReadVector2(n, "three"), (Vector2{0, 0}));
    EXPECT_EQ(GP::ReadVector2(n, "two"), (Vector2{1, 2}));
    // A wrong count gives the identity rotation here, not four zeros, which would be no rotation
    // at all.
    EXPECT_EQ(GP::ReadQuaternion(n, "three"), (Quaternion{0, 0, 0, 1}));
    EXPECT_EQ(GP::ReadMatrix(n, "absent"), Matrix4x4::Identity());
    // Absent and malformed differ for a matrix: without the attribute the result is the identity,
    // with a wrong count, an empty text included, it is all zeros.
    EXPECT_EQ(GP::ReadMatrix(n, "three"), Matrix4x4::Zero());
    EXPECT_EQ(GP::ReadMatrix(n, "empty"), Matrix4x4::Zero());
    // Five numbers do not make a box. The optional reader reports that as no value, the plain one
    // as a zero box, and neither throws.
    EXPECT_FALSE(GP::ReadOptionalBox(n, "five"));
    EXPECT_TRUE(GP::ReadBox(n, "five").IsZero());
    EXPECT_FALSE(GP::ReadOptionalBox(n, "empty"));
}

TEST(GenericParserTest, IntListsKeepOrderAndAreBounded)
{
    Element e(R"(l="4, 5" bad="4,,5")");
    EXPECT_EQ(GP::ReadIntList(e.Node(), "l"), (std::vector<int32_t>{4, 5}));
    EXPECT_THROW(GP::ReadIntList(e.Node(), "bad"), FormatException);
    // Digits stand at the even places and commas at the odd ones, so 2N + 1 characters hold N + 1
    // entries, one over the bound. With N = 3 that is "1,1,1,1".
    std::string huge(MaxIntListEntries * 2 + 1, '1');
    for (size_t i = 1; i < huge.size(); i += 2)
        huge[i] = ',';
    Element big("l=\"" + huge + "\"");
    EXPECT_THROW(GP::ReadIntList(big.Node(), "l"), FormatException);
    // Cutting two characters removes the last comma and digit: 2N - 1 characters hold N entries
    // and still end in a digit.
    huge.resize(MaxIntListEntries * 2 - 1);  // exactly at the bound
    Element full("l=\"" + huge + "\"");
    EXPECT_EQ(GP::ReadIntList(full.Node(), "l").size(), MaxIntListEntries);
}

TEST(GenericParserTest, TransformationPrefersTheMatrixAttribute)
{
    Element e(R"(explosionTransformation="1,0,0,0,1,0,0,0,1,7,8,9" explosionPosition="1,1,1" position="1,2,3" rotation="0,0,1,0" bad="explosionTransformation")");
    // Of the twelve numbers the first nine are the rotation, here the identity, and the last three
    // the position. The result is 7,8,9, so explosionPosition is not consulted.
    EXPECT_EQ(GP::ReadTransformation(e.Node(), "explosion").Position.Value, (Vector3{7, 8, 9}));
    Transformation plain = GP::ReadTransformation(e.Node());
    EXPECT_EQ(plain.Position.Value, (Vector3{1, 2, 3}));
    EXPECT_EQ(plain.Rotation.Value, (Quaternion{0, 0, 1, 0}));
    // An empty prefix reads the same attributes as no prefix: plain "position", in lower case,
    // where a prefix is followed by "Position".
    EXPECT_EQ(GP::ReadTransformation(e.Node(), "").Position.Value, (Vector3{1, 2, 3}));
    Element malformed(R"(explosionTransformation="1,2,3" explosionPosition="5,5,5")");
    // A matrix attribute with a wrong count still takes precedence. The result is a zero position,
    // not the 5,5,5 of explosionPosition.
    Transformation zero = GP::ReadTransformation(malformed.Node(), "explosion");
    EXPECT_EQ(zero.Position.Value, (Vector3{0, 0, 0}));
    EXPECT_EQ(GP::ReadTransformation(XmlNode()).Rotation.Value, (Quaternion{0, 0, 0, 1}));
}

TEST(GenericParserTest, BooleansAcceptSixFormsInAnyCase)
{
    Element e(R"(a="YES" b="True" c="2" d="" e="no" f="1")");
    XmlNode n = e.Node();
    EXPECT_TRUE(GP::ReadBoolean(n, "a"));
    EXPECT_TRUE(GP::ReadBoolean(n, "b"));
    // Text that is not a known form, such as "2" or an empty value, reads as false and does not
    // throw, unlike the number readers.
    EXPECT_FALSE(GP::ReadBoolean(n, "c"));
    EXPECT_FALSE(GP::ReadBoolean(n, "d"));
    EXPECT_FALSE(GP::ReadBoolean(n, "e"));
    EXPECT_TRUE(GP::ReadBoolean(n, "f"));
    EXPECT_FALSE(GP::ReadBoolean(n, "absent"));
    // Only absence gives nullopt; an empty value is already an answer, false.
    EXPECT_EQ(GP::ReadOptionalBoolean(n, "d"), false);
    EXPECT_EQ(GP::ReadOptionalBoolean(n, "absent"), std::nullopt);
}

TEST(GenericParserTest, OrientationOfStepsAndSubBuilds)
{
    ModelArena arena;
    Element none("");
    // The flag tells a step (true) from a sub-build (false). Without any of the attributes a step
    // has no orientation, while a sub-build gets one with zero values, so callers must check for
    // null in the first case.
    EXPECT_EQ(GP::ReadBIOrientation(none.Node(), true, arena), nullptr);
    BIOrientation* o = GP::ReadBIOrientation(none.Node(), false, arena);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Rotation, (Vector3{0, 0, 0}));
    Element turned(R"(rotation="90,0,0")");
    // The attribute is in degrees and the stored value in radians: 90 becomes half of pi, about
    // 1.5707964.
    EXPECT_NEAR(GP::ReadBIOrientation(turned.Node(), true, arena)->Rotation.X, 1.5707964f, 1e-6f);
    // A step with any one of the three attributes has an orientation.
    for (const char* attribute : {R"(pivot="1,2,3")", R"(rotation="1,2,3")", R"(position="1,2,3")"})
    {
        Element step(attribute);
        EXPECT_NE(GP::ReadBIOrientation(step.Node(), true, arena), nullptr) << attribute;
    }
}

TEST(GenericParserTest, SurfacesAndDecorations)
{
    Element e(R"(m="26:ShinyPlastic,junk,1:2:3,21:1" bad="26:Chrome" d="img;3:front,nocolon,plain:back,a;b;c:top,x:y:z")");
    auto surfaces = GP::ReadSurfaceDescriptions(e.Node(), "m");
    // Pieces that are not exactly two parts round one colon are dropped without an error: "junk"
    // has one part, "1:2:3" has three. The other two keep their order.
    ASSERT_EQ(surfaces.size(), 2u);
    EXPECT_EQ(surfaces[0], (SurfaceDescription{26, SurfaceDescription::Shader::ShinyPlastic}));
    // The shader may be given by number as well as by name: "21:1" reads as MattePlastic.
    EXPECT_EQ(surfaces[1], (SurfaceDescription{21, SurfaceDescription::Shader::MattePlastic}));
    // A piece of the right shape with an unknown shader is not skipped but throws. The whole
    // message is compared, with '+' between the outer and the nested type.
    EXPECT_EQ(ErrorOf<FormatException>([&] { GP::ReadSurfaceDescriptions(e.Node(), "bad"); }),
              "String (Chrome) is not an encoded enum of type (VEXO.QUIBLib.SurfaceDescription+Shader)");
    auto decorations = GP::ReadDecorationDescriptions(e.Node(), "d");
    ASSERT_EQ(decorations.size(), 3u);
    // The piece is split at the colon first, then its left part at the semicolon: "img;3:front"
    // gives "img;3" and "front", then "img" and "3". "nocolon" and "x:y:z" are dropped.
    EXPECT_EQ(decorations[0], (DecorationDescription{"img;3", "front", "img", "3"}));
    EXPECT_EQ(decorations[1], (DecorationDescription{"plain", "back", "plain", ""}));
    // Two semicolons: the whole is the name, without a revision.
    EXPECT_EQ(decorations[2], (DecorationDescription{"a;b;c", "top", "a;b;c", ""}));
}

TEST(GenericParserTest, EnumerationsByNameOrNumber)
{
    Element e(R"(lower="flex" seven="7" num=" 2 " fit="visible")");
    EXPECT_EQ(GP::ReadPartType(e.Node(), "lower"), Part::Type::Flex);
    // White space round a number is ignored, as in the integer reader.
    EXPECT_EQ(GP::ReadPartType(e.Node(), "num"), Part::Type::Sticker);
    EXPECT_EQ(GP::ReadPartType(e.Node(), "absent"), Part::Type::Rigid);
    // A number is accepted only if it belongs to an enumerator; 7 does not, so it throws instead
    // of being cast.
    EXPECT_THROW(GP::ReadPartType(e.Node(), "seven"), FormatException);
    EXPECT_EQ(GP::ReadPreferredFitting(e.Node(), "absent"), PreferredFitting::subBuild);
    EXPECT_EQ(GP::ReadPreferredFitting(e.Node(), "fit"), PreferredFitting::visible);
    // This enumeration has no default of its own, so the caller sees nullopt for an absent
    // attribute.
    EXPECT_EQ(GP::ReadBICameraType(e.Node(), "absent"), std::nullopt);
    // A missing value appears in the message as empty text between the brackets.
    EXPECT_EQ(ErrorOf<FormatException>([] { GP::ParseEnum<ConfigType>(std::nullopt); }),
              "String () is not an encoded enum of type (VEXO.QUIBLib.ConfigType)");
}

TEST(GenericParserTest, CameraFittingRanges)
{
    ModelArena arena;
    Element ok(R"(name="r" range="2, 2")");
    // Equal ends are a valid range of one; only a beginning greater than the end is refused.
    EXPECT_EQ(GP::ReadCameraFittingRange(ok.Node(), arena)->Range, (std::pair<int32_t, int32_t>{2, 2}));
    Element reversed(R"(range="3,1")");
    EXPECT_EQ(ErrorOf<Engine::ArgumentException>([&] { GP::ReadCameraFittingRange(reversed.Node(), arena); }),
              "Beginning of range must not be after the end");
    Element single(R"(range="3")");
    EXPECT_EQ(ErrorOf<Engine::ArgumentException>([&] { GP::ReadCameraFittingRange(single.Node(), arena); }),
              "Must have two integers for the range");
    Element missing("");
    // Without the attribute the error is a FormatException, whereas a range that is present but
    // wrong gives an ArgumentException.
    EXPECT_THROW(GP::ReadCameraFittingRange(missing.Node(), arena), FormatException);
}

TEST(XmlExtensionsTest, RequiredNodesAndAttributes)
{
    Element e(R"(a="1")");
    EXPECT_EQ(ErrorOf<FormatException>([&] { XmlExtensions::SelectRequiredNode(e.Node(), "Steps"); }),
              "Required XML tag not found Steps");
    EXPECT_EQ(ErrorOf<FormatException>([&] { XmlExtensions::SelectRequiredAttribute(e.Node(), "b"); }),
              "Required Attribute not found b");
    EXPECT_EQ(XmlExtensions::SelectRequiredAttribute(e.Node(), "a"), "1");
}

// A view that has gathered its children forgets them when it frees one: the next lookups find
// what is left, not the freed element. An element that is not its child is left alone.
TEST(XmlExtensionsTest, ElementViewFreesAChildAndLooksUpWhatIsLeft)
{
    auto doc = Engine::XmlDocument::Parse(R"(<E><In n="1"/><Steps n="2"/><In n="3"/><G><In n="4"/></G></E>)");
    const XmlNode e(doc.DocumentElement());
    // Taken before anything is released: its parent is G, not e, which matters for the release
    // further down.
    const XmlNode grandchild = e.Child("G").Child("In");
    ASSERT_EQ(*e.Child("In").Attribute("n"), "1");
    // Child gives the first match, so this frees the one with n="1". Handles to a released element
    // must not be used afterwards.
    e.ReleaseChild(e.Child("In"));
    EXPECT_EQ(*e.Child("In").Attribute("n"), "3");
    std::string numbers;
    e.ForEachChild("In", [&](XmlNode child) { numbers += *child.Attribute("n"); });
    EXPECT_EQ(numbers, "3");
    EXPECT_EQ(*e.Child("Steps").Attribute("n"), "2");

    e.ReleaseChild(grandchild);
    e.ReleaseChild(XmlNode());
    // Still there: e ignored both the grandchild and the null node.
    EXPECT_EQ(*e.Child("G").Child("In").Attribute("n"), "4");
    e.ReleaseChild(e.Child("Steps"));
    EXPECT_FALSE(e.Child("Steps"));
    EXPECT_EQ(*e.Child("In").Attribute("n"), "3");
}

// Names are matched exactly whatever their length and however much they share: short names,
// names of exactly eight bytes, longer ones, and look-ups that differ only past the eighth byte.
TEST(XmlExtensionsTest, ElementViewMatchesNamesExactly)
{
    auto doc = Engine::XmlDocument::Parse(
        R"(<E a="1" cameraRe="2" cameraRef="3" cameraRefX="4" cameraRefY="5" b="6">)"
        R"(<In n="1"/><Ins n="2"/><StepsAbc n="3"/><StepsAbcd n="4"/><In n="5"/></E>)");
    const XmlNode e(doc.DocumentElement());
    struct Case
    {
        std::string_view name;
        std::optional<std::string_view> value;
    };
    // The lengths are given explicitly because a plain literal would end at the zero byte. If
    // short names are compared as words padded with zeros, "a" and "a\0" look alike, so the length
    // has to count too.
    for (const Case& c : std::vector<Case>{{"a", "1"},
                                           {"cameraRe", "2"},
                                           {"cameraRef", "3"},
                                           {"cameraRefX", "4"},
                                           {"cameraRefY", "5"},
                                           {"b", "6"},
                                           {"cameraR", std::nullopt},
                                           {"cameraRefZ", std::nullopt},
                                           {"cameraRefXY", std::nullopt},
                                           {"", std::nullopt},
                                           {std::string_view("a\0", 2), std::nullopt},
                                           {std::string_view("cameraRe\0f", 10), std::nullopt}})
    {
        EXPECT_EQ(e.Attribute(c.name), c.value) << c.name;
        // A string_view need not end in a zero byte, so the overloads that take a C string get a
        // copy.
        const std::string text(c.name);
        // As a C string, "a\0" would shrink to "a" and wrongly find "1", so such names are tried
        // only as views.
        if (text.find('\0') == std::string::npos)
        {
            EXPECT_EQ(e.Attribute(text.c_str()), c.value) << c.name;
            EXPECT_EQ(e.Attribute(XmlName::Of(text.c_str())), c.value) << c.name;
            // Asked of an element read for one attribute (walked, not gathered), and of one
            // whose table is gathered: the same answers.
            EXPECT_EQ(XmlNode(doc.DocumentElement()).SoleAttribute(XmlName::Of(text.c_str())), c.value)
                << c.name;
            EXPECT_EQ(e.SoleAttribute(XmlName::Of(text.c_str())), c.value) << c.name;
        }
    }
    EXPECT_FALSE(e.SoleAttribute(XmlName(nullptr)));
    EXPECT_FALSE(XmlNode().SoleAttribute("a"));
    // Literal names, their first word worked out while compiling.
    EXPECT_EQ(e.Attribute(XmlName("cameraRe")), "2");
    EXPECT_EQ(e.Attribute(XmlName("cameraRef")), "3");
    EXPECT_EQ(e.Attribute(XmlName("cameraRefY")), "5");
    EXPECT_FALSE(e.HasAttribute(XmlName("cameraR")));
    EXPECT_FALSE(e.HasAttribute(XmlName("cameraRefZ")));
    EXPECT_FALSE(e.HasAttribute(XmlName(nullptr)));
    EXPECT_FALSE(e.HasAttribute(XmlName::Of(nullptr)));
    // Joins the n values in document order, so "15" below means child 1 and then child 5.
    auto children = [&](const char* name) {
        std::string numbers;
        e.ForEachChild(name, [&](XmlNode child) { numbers += *child.Attribute("n"); });
        return numbers;
    };
    EXPECT_EQ(children("In"), "15");
    EXPECT_EQ(children("Ins"), "2");
    EXPECT_EQ(children("StepsAbc"), "3");
    EXPECT_EQ(children("StepsAbcd"), "4");
    EXPECT_EQ(children("StepsAb"), "");
    EXPECT_EQ(children("StepsAbcde"), "");
    EXPECT_EQ(*e.Child(std::string_view("StepsAbcd")).Attribute("n"), "4");
    // Nine bytes with a zero at the end must not match the eight-byte name StepsAbc.
    EXPECT_FALSE(e.Child(std::string_view("StepsAbc\0", 9)));
}

// A view given another element by assignment answers for that element; a gathered view skips
// a child of that name in a namespace, as the walking one does.
TEST(XmlExtensionsTest, ElementViewAnswersForWhatItHoldsNow)
{
    auto doc = Engine::XmlDocument::Parse(
        R"(<E xmlns:k="urn:k"><A n="1"/><B n="2"/><In xmlns="urn:x" n="3"/><In n="4"/></E>)");
    const XmlNode e(doc.DocumentElement());
    XmlNode view = e.Child("A");
    ASSERT_EQ(*view.Attribute("n"), "1");
    // The view has already answered for A. Whatever it gathered there must go with the assignment,
    // or the next line would still see "1".
    view = e.Child("B");
    EXPECT_EQ(*view.Attribute("n"), "2");
    // The first In declares a default namespace of its own and is passed over, so the second one
    // is found.
    EXPECT_EQ(*e.Child("In").Attribute("n"), "4");
    std::string numbers;
    e.ForEachChild("In", [&](XmlNode child) { numbers += *child.Attribute("n"); });
    EXPECT_EQ(numbers, "4");
    // A name of eight bytes after a longer one that begins with it.
    auto later = Engine::XmlDocument::Parse(R"(<E cameraRef="3" cameraRe="2"><StepsAbcd n="4"/><StepsAbc n="3"/></E>)");
    const XmlNode l(later.DocumentElement());
    // cameraRef comes first and shares all eight bytes, so a comparison of the first word alone
    // would stop there and return "3".
    EXPECT_EQ(l.Attribute(std::string_view("cameraRe")), "2");
    EXPECT_EQ(*l.Child(std::string_view("StepsAbc")).Attribute("n"), "3");
}
}  // namespace
}  // namespace QuibTest
