/*
 * Checks how the glTF reader and the asset bundle treat malformed, oversized or unusual input,
 * using glTF and PNG files assembled byte by byte in memory. GltfParts holds a valid triangle as
 * JSON fragments; a case overwrites one or more of them, Json() joins them and Glb() wraps text
 * and binary data into a file. The fixture tests pack such files into a zip, open it as a bundle
 * and match the error text; the later tests hand the bytes straight to Gltf::ReadBinary. Bundle
 * limits are set through a static call and so outlive a single bundle, which is why the fixture
 * puts the defaults back after a test.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <tuple>

#include "engine/io/File.h"
#include "engine/io/ZipArchive.h"
#include "engine/math/Matrix4x4.h"
#include "engine/scene/Transform.h"
#include "engine/scene/bundles/AssetBundle.h"
#include "engine/scene/bundles/Gltf.h"
#include "engine/scene/graphics/Mesh.h"
#include "engine/scene/graphics/MeshRenderer.h"

// Bundles built by hand to break the readers: files named from inside a geometry, nesting, offsets
// that wrap around, shared nodes, sizes that would take gigabytes. Each must end in the bundle's own
// error for that one asset, leaving the rest of the bundle usable.

namespace
{

using namespace Engine;
namespace fs = std::filesystem;

// Computes the CRC-32 that PNG chunks carry, one bit at a time and without a table, which is fast
// enough for the few bytes built here. Empty input gives 0, as the start value is simply inverted
// back.
uint32_t Crc32(const uint8_t* data, size_t size)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i)
    {
        crc ^= data[i];
        // `0u - (crc & 1u)` is 0 or 0xFFFFFFFF, so the polynomial is mixed in just when the bit
        // about to be shifted out is 1. The unsigned type matters: the subtraction has to wrap.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Low byte first, the order of integers in a glTF binary: 0x01020304 is appended as 04 03 02 01.
void PutLe(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// High byte first, the order of integers in a PNG: 0x01020304 is appended as 01 02 03 04. The
// counter has to be signed, since the loop ends when it reaches -1.
void PutBe(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A glTF binary of the JSON text and binary chunk given.
std::vector<uint8_t> Glb(std::string json, std::vector<uint8_t> bin)
{
    // Chunks of a glTF binary end on a multiple of four bytes. The text is padded with spaces
    // because JSON ignores them at its end; zeros would be a syntax error.
    while (json.size() % 4 != 0)
        json.push_back(' ');
    // The chunk may end up longer than the byteLength the JSON declares for it: 39 bytes of data
    // become a chunk of 40.
    while (bin.size() % 4 != 0)
        bin.push_back(0);
    std::vector<uint8_t> out{'g', 'l', 'T', 'F'};
    PutLe(out, 2);
    // The total counts the 12-byte file header and 8 bytes of header per chunk. With 100 bytes of
    // JSON and 36 of data it is 12 + 8 + 100 + 8 + 36 = 164. Without data the second chunk is left
    // out altogether, so its header must not be counted either.
    PutLe(out, static_cast<uint32_t>(12 + 8 + json.size() + (bin.empty() ? 0 : 8 + bin.size())));
    PutLe(out, static_cast<uint32_t>(json.size()));
    // The chunk type; written low byte first, its bytes spell JSON.
    PutLe(out, 0x4E4F534Au);
    out.insert(out.end(), json.begin(), json.end());
    if (!bin.empty())
    {
        PutLe(out, static_cast<uint32_t>(bin.size()));
        PutLe(out, 0x004E4942u);
        out.insert(out.end(), bin.begin(), bin.end());
    }
    return out;
}

// The bytes of one triangle: three float positions.
std::vector<uint8_t> Triangle()
{
    const std::array<float, 9> p{0, 0, 0, 1, 0, 0, 0, 1, 0};
    std::vector<uint8_t> bytes(sizeof p);
    // Copies the floats in the byte order of the host, which matches glTF on a little-endian
    // machine. Nine floats of four bytes make the 36 bytes that the JSON of the cases declares.
    std::memcpy(bytes.data(), p.data(), sizeof p);
    return bytes;
}

// The parts of a one-mesh glTF a case replaces; the defaults make a valid triangle.
struct GltfParts
{
    // The strings from here to `extra` are raw JSON, joined without escaping or checking. A case
    // that changes the size of `bin` must also change byteLength here, and usually the views.
    std::string buffers = R"([{"byteLength":36}])";
    std::string views = R"([{"buffer":0,"byteLength":36}])";
    // Component type 5126 is a 32-bit float, so three VEC3 elements take 3 * 3 * 4 = 36 bytes and
    // fill the view exactly. One more element, or any offset, reaches past its end.
    std::string accessors = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"}])";
    std::string meshes = R"([{"primitives":[{"attributes":{"POSITION":0}}]}])";
    std::string nodes = R"([{"name":"n","mesh":0}])";
    // Indices into `nodes` of the scene's root nodes.
    std::string roots = "[0]";
    // Further top-level members such as images. The text must begin with a comma, because Json()
    // appends it directly after the last member and then closes the object.
    std::string extra;
    // Becomes the binary chunk, which the first buffer refers to by having no uri. Cases that take
    // the buffer from a uri pass an empty vector to Glb() instead.
    std::vector<uint8_t> bin = Triangle();

    std::string Json() const
    {
        return R"({"asset":{"version":"2.0"},"buffers":)" + buffers + R"(,"bufferViews":)" + views +
               R"(,"accessors":)" + accessors + R"(,"meshes":)" + meshes + R"(,"nodes":)" + nodes +
               R"(,"scenes":[{"nodes":)" + roots + R"(}],"scene":0)" + extra + "}";
    }
};

// A PNG that declares `width` x `height` pixels (valid header, a stub of image data).
std::vector<uint8_t> PngClaiming(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Appends one chunk: length, type, data, checksum. The length covers the data alone, while the
    // checksum covers type and data, hence the joined copy in `typed`.
    auto chunk = [&](const char* type, std::vector<uint8_t> data)
    {
        PutBe(out, static_cast<uint32_t>(data.size()));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), data.begin(), data.end());
        out.insert(out.end(), typed.begin(), typed.end());
        PutBe(out, Crc32(typed.data(), typed.size()));
    };
    std::vector<uint8_t> ihdr;
    PutBe(ihdr, width);
    PutBe(ihdr, height);
    // Eight bits per channel, colour type 6 (RGBA), then the standard compression and filter
    // methods and no interlacing. That makes four bytes per pixel once decoded.
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    chunk("IHDR", ihdr);
    // The same eight bytes whatever size is declared, so a picture that claims to be huge still
    // makes a tiny file.
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return out;
}

// Gives each test a temporary folder of its own, where Bundle() lays out files and zips them.
// ExpectCorrupted() then checks that one asset of the result fails by itself.
class HostileBundleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id keeps test programs running at the same time apart, and the test name
        // separates the tests within one process.
        root = fs::temp_directory_path() / ("zorv-hostile-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and a later process may get the same id,
        // so leftovers are cleared first.
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override
    {
        // The limits belong to the class and not to one bundle. Resetting them here also covers a
        // test that an ASSERT ended early, before it could restore them itself.
        AssetBundle::SetLimits({});
        fs::remove_all(root);
    }

    // A bundle of `files` (path -> bytes) naming each as the asset `name` of `type`, plus a text
    // entry "ok" that must stay readable whatever happens to the others.
    std::shared_ptr<AssetBundle> Bundle(const std::vector<std::tuple<std::string, std::string, std::string>>& assets,
                                        const std::map<std::string, std::vector<uint8_t>>& files)
    {
        const fs::path content = root / "content";
        // Tests call this repeatedly. Without clearing the folder, files of an earlier case would
        // be zipped into the next bundle and count towards its size.
        fs::remove_all(content);
        fs::create_directories(content);
        // The "ok" entry comes first, so that each further asset can start with a comma. Names and
        // paths are inserted unescaped and must not contain quotes or backslashes.
        std::string manifest = R"({"format":1,"name":"b","assets":[{"name":"ok","type":"text","path":"ok.txt"})";
        for (const auto& [name, type, path] : assets)
            manifest += R"(,{"name":")" + name + R"(","type":")" + type + R"(","path":")" + path + R"("})";
        File::WriteAllText(content / "bundle.json", manifest + "]}");
        File::WriteAllText(content / "ok.txt", "fine");
        for (const auto& [path, bytes] : files)
        {
            fs::create_directories((content / path).parent_path());
            File::WriteAllBytes(content / path, bytes);
        }
        // The archive is written beside the content folder and not inside it, so it cannot be
        // packed into the next one.
        CreateZipFromDirectory(content, root / "b.zip");
        // Opened from bytes in memory rather than by path, so a test can build a second bundle
        // over b.zip while it still holds the first. Errors thrown while opening reach the caller.
        return AssetBundle::Open(File::ReadAllBytes(root / "b.zip"));
    }

    // Loading asset `name` fails with the bundle's own message naming `expected`; the bundle's other
    // entries still load, and the failed asset stays failed.
    void ExpectCorrupted(AssetBundle& bundle, const std::string& kind, const std::string& name,
                         const std::string& expected, const std::string& label)
    {
        // Any kind other than "geometry" and "texture" is loaded as text. The results are dropped,
        // as a normal return already counts as a failure here.
        auto load = [&]
        {
            if (kind == "geometry")
                bundle.LoadGameObject(name);
            else if (kind == "texture")
                bundle.LoadTexture(name);
            else
                bundle.LoadText(name);
        };
        // The second attempt must throw with the same kind of message. A loader that remembered a
        // half-built or null result from the first would return normally and be reported.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            try
            {
                load();
                // Records the failure without throwing, so the loop goes on. An exception of
                // another type passes the handler below and fails the whole test.
                ADD_FAILURE() << label << ": loaded";
            }
            catch (const BundleFormatException& e)
            {
                const std::string message = e.what();
                EXPECT_NE(message.find(expected), std::string::npos) << label << ": " << message;
                // Searching backwards from position 0 can match at the start alone, which makes
                // this a prefix test. For the geometry "g" the message has to begin with "Bundle
                // geometry 'g' is corrupted: ".
                EXPECT_EQ(message.rfind("Bundle " + kind + " '" + name + "' is corrupted: ", 0), 0u)
                        << label << ": " << message;
            }
        }
        // An ASSERT in a helper leaves just the helper; the calling test continues with its next
        // case.
        ASSERT_NE(bundle.LoadText("ok"), nullptr) << label;
        EXPECT_EQ(bundle.LoadText("ok")->text, "fine") << label;
    }

    fs::path root;
};

// Each case spoils the default triangle in one respect, packs it into a fresh bundle and looks for
// a fragment of the message. The fragment matters: it shows that the intended check stopped the
// file and not some other error on the way.
TEST_F(HostileBundleTest, GeometryReadsOnlyItsOwnBundleWithinBounds)
{
    // A local file the hostile URIs aim at: valid triangle bytes, so reading it would succeed.
    File::WriteAllBytes(root / "secret.bin", Triangle());
    const std::string secret = (root / "secret.bin").string();
    // Expressed relative to the working directory, which is where a reader that passed the uri
    // straight to the file system would look.
    const fs::path relativeSecret = fs::relative(root / "secret.bin", fs::current_path());
    // The brackets balance, so the text is valid JSON and nothing but its depth can be objected
    // to. A parser that recursed freely over 200,000 levels could exhaust the stack.
    std::string deep(200000, '[');
    deep += std::string(200000, ']');
    // Builds n nodes in a row, the last of which draws the mesh. With `shared` a node names its
    // successor twice: chain(2, true) gives [{"children":[1,1]},{"mesh":0}]. Walked without a
    // check, 60 such nodes would lead to the last one along 2^59 paths.
    auto chain = [](int n, bool shared)
    {
        std::string nodes = "[";
        for (int i = 0; i < n; ++i)
        {
            nodes += i + 1 < n ? R"({"children":[)" + std::to_string(i + 1) + (shared ? "," + std::to_string(i + 1) : "") + "]},"
                               : R"({"mesh":0}])";
        }
        return nodes;
    };

    // The triangle with its first position's x replaced.
    auto firstX = [](float x)
    {
        std::vector<uint8_t> bytes = Triangle();
        std::memcpy(bytes.data(), &x, sizeof x);
        return bytes;
    };

    struct Case
    {
        std::string label;
        std::function<void(GltfParts&)> edit;
        std::string expected;
        // Tightens the limits for this case. An empty function, written {} in the table, keeps the
        // defaults.
        std::function<void(BundleLimits&)> limits;
    };
    // The wrapping numbers are chosen so that a plain 64-bit sum looks valid. The view offset
    // 18446744073709551608 is 2^64 - 8, and adding the length 44 gives 36, exactly the size of the
    // buffer. In the external limit case both images name the geometry file itself, a little over
    // 400 bytes: one stays under 600, and only the two together exceed it.
    const std::vector<Case> cases = {
        {"absolute file",
         [&](GltfParts& g) { g.buffers = R"([{"byteLength":36,"uri":")" + secret + R"("}])"; },
         "outside its bundle",
         {}},
        {"file URL",
         [&](GltfParts& g) { g.buffers = R"([{"byteLength":36,"uri":"file://)" + secret + R"("}])"; },
         "outside its bundle",
         {}},
        {"relative file",
         [&](GltfParts& g)
         { g.buffers = R"([{"byteLength":36,"uri":")" + relativeSecret.string() + R"("}])"; },
         "outside its bundle",
         {}},
        {"percent-encoded parent",
         [&](GltfParts& g) { g.buffers = R"([{"byteLength":36,"uri":"%2e%2E/ok.txt"}])"; },
         "outside its bundle",
         {}},
        {"image file",
         [&](GltfParts& g) { g.extra = R"(,"images":[{"uri":")" + secret + R"("}])"; },
         "outside its bundle",
         {}},
        {"image files over the external limit",
         [](GltfParts& g) { g.extra = R"(,"images":[{"uri":"g.glb"},{"uri":"g.glb"}])"; },
         "exceed their limit", [](BundleLimits& l) { l.geometry.maxExternalBytes = 600; }},
        {"deep JSON", [&](GltfParts& g) { g.extra = R"(,"extras":)" + deep; }, "nested deeper", {}},
        {"view offset wraps",
         [](GltfParts& g)
         { g.views = R"([{"buffer":0,"byteOffset":18446744073709551608,"byteLength":44}])"; },
         "beyond its buffer",
         {}},
        {"view beyond buffer",
         [](GltfParts& g) { g.views = R"([{"buffer":0,"byteOffset":8,"byteLength":36}])"; },
         "beyond its buffer",
         {}},
        {"stride times count wraps",
         [](GltfParts& g)
         {
             // The count times the stride of 12 is 2^64 + 8, which wraps to 8 and would seem to
             // fit the 36-byte view. The range check therefore cannot rely on the bare product.
             g.views = R"([{"buffer":0,"byteLength":36,"byteStride":12}])";
             g.accessors =
                 R"([{"bufferView":0,"componentType":5126,"count":1537228672809129302,"type":"VEC3"}])";
         },
         "beyond its buffer view",
         {}},
        {"accessor offset past view",
         [](GltfParts& g)
         {
             // The offset is 2^64 - 4. Adding the 36 bytes of the elements wraps to 32, which
             // would pass for a range inside the view.
             g.accessors =
                 R"([{"bufferView":0,"byteOffset":18446744073709551612,"componentType":5126,"count":3,"type":"VEC3"}])";
         },
         "beyond its buffer view",
         {}},
        {"stride under element",
         [](GltfParts& g) { g.views = R"([{"buffer":0,"byteLength":36,"byteStride":4}])"; },
         "stride",
         {}},
        {"shared child", [&](GltfParts& g) { g.nodes = chain(2, true); }, "reached twice", {}},
        {"shared chain", [&](GltfParts& g) { g.nodes = chain(60, true); }, "reached twice", {}},
        {"cycle",
         [](GltfParts& g) { g.nodes = R"([{"children":[1]},{"children":[0],"mesh":0}])"; },
         "reached twice",
         {}},
        {"shared root", [](GltfParts& g) { g.roots = "[0,0]"; }, "reached twice", {}},
        {"too many nodes", [&](GltfParts& g) { g.nodes = chain(3, false); }, "nodes",
         [](BundleLimits& l) { l.geometry.maxNodes = 2; }},
        {"too many vertices", [](GltfParts&) {}, "vertices",
         [](BundleLimits& l) { l.geometry.maxVertices = 2; }},
        {"sparse accessor",
         [](GltfParts& g)
         {
             // Apart from the "sparse" member this is the valid default accessor, so the refusal
             // has to come from that member.
             g.accessors =
                 R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3","sparse":{"count":1,)"
                 R"("indices":{"bufferView":0,"componentType":5125},"values":{"bufferView":0}}}])";
         },
         "sparse",
         {}},
        {"primitives sharing their vertices over the index limit",
         [](GltfParts& g)
         { g.meshes = R"([{"primitives":[{"attributes":{"POSITION":0}},{"attributes":{"POSITION":0}}]}])"; },
         "indices", [](BundleLimits& l) { l.geometry.maxIndices = 5; }},
        {"meshes sharing an accessor over the index limit",
         [](GltfParts& g)
         {
             // One mesh needs three indices and stays within the limit of five; the two together
             // need six. Sharing the accessor must not hide the second three.
             g.meshes =
                 R"([{"primitives":[{"attributes":{"POSITION":0}}]},{"primitives":[{"attributes":{"POSITION":0}}]}])";
             // The second mesh hangs below the node of the first, so both are part of the scene.
             g.nodes = R"([{"children":[1],"mesh":0},{"mesh":1}])";
         },
         "indices", [](BundleLimits& l) { l.geometry.maxIndices = 5; }},
        {"missing position accessor",
         [](GltfParts& g) { g.meshes = R"([{"primitives":[{"attributes":{"POSITION":7}}]}])"; },
         "missing accessor",
         {}},
        {"missing normal accessor",
         [](GltfParts& g) { g.meshes = R"([{"primitives":[{"attributes":{"POSITION":0,"NORMAL":7}}]}])"; },
         "missing accessor",
         {}},
        {"missing index accessor",
         [](GltfParts& g) { g.meshes = R"([{"primitives":[{"attributes":{"POSITION":0},"indices":7}]}])"; },
         "accessor",
         {}},
        {"triangle list of two vertices",
         [](GltfParts& g)
         { g.accessors = R"([{"bufferView":0,"componentType":5126,"count":2,"type":"VEC3"}])"; },
         "not a multiple of three",
         {}},
        {"NaN position",
         [&](GltfParts& g) { g.bin = firstX(std::numeric_limits<float>::quiet_NaN()); },
         "not a finite number",
         {}},
        {"infinite position",
         [&](GltfParts& g) { g.bin = firstX(-std::numeric_limits<float>::infinity()); },
         "not a finite number",
         {}},
        {"translation beyond floats",
         [](GltfParts& g) { g.nodes = R"([{"name":"n","mesh":0,"translation":[0,1e39,0]}])"; },
         "not finite",
         {}},
        {"scale beyond floats",
         [](GltfParts& g) { g.nodes = R"([{"children":[1],"scale":[1,-1e39,1]},{"mesh":0}])"; },
         "not finite",
         {}},
    };
    for (const Case& c : cases)
    {
        // Starts from the defaults in each round, so a limit tightened by one case does not carry
        // over to the next. The limits are in place before the bundle is opened.
        BundleLimits limits;
        if (c.limits)
            c.limits(limits);
        AssetBundle::SetLimits(limits);
        GltfParts parts;
        c.edit(parts);
        auto bundle = Bundle({{"g", "geometry", "geo/g.glb"}}, {{"geo/g.glb", Glb(parts.Json(), parts.bin)}});
        ExpectCorrupted(*bundle, "geometry", "g", c.expected, c.label);
    }

    // What stays allowed: a buffer in another entry below the geometry's folder, and a data URI.
    AssetBundle::SetLimits({});
    GltfParts external;
    external.buffers = R"([{"byteLength":36,"uri":"parts/tri.bin"}])";
    // The image names the triangle data, which is no picture. The geometry is still expected to
    // load, so the uri has to be resolved but its contents must not be decoded.
    external.extra = R"(,"images":[{"uri":"parts/tri.bin"}])";
    GltfParts embedded;
    embedded.buffers = R"([{"byteLength":36,"uri":"data:application/octet-stream;base64,)"
                       R"(AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAA"}])";
    // Both files are built without a binary chunk, so their positions can come from nowhere but
    // the uri.
    auto bundle = Bundle({{"e", "geometry", "geo/e.glb"}, {"d", "geometry", "geo/d.glb"}},
                         {{"geo/e.glb", Glb(external.Json(), {})},
                          {"geo/parts/tri.bin", Triangle()},
                          {"geo/d.glb", Glb(embedded.Json(), {})}});
    for (const char* name : {"e", "d"})
    {
        auto object = bundle->LoadGameObject(name);
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->GetComponent<MeshFilter>()->sharedMesh->vertexCount(), 3) << name;
    }
}

TEST_F(HostileBundleTest, GeometryFindsPercentEncodedFilesOfItsBundle)
{
    // URIs in a glTF are percent-encoded: a space in an entry's name is written "%20", for images
    // as for buffers. An encoded parent folder still names no entry ("%2e%2E" decodes to "..").
    struct Case
    {
        std::string label;
        std::string buffers;
        std::string images;
        bool loads;
    };
    // A uri is decoded exactly once. "tex%2520b.png" becomes the stored name "tex%20b.png"; a
    // second pass would give "tex b.png", which is not in the bundle. A plus stays a plus and does
    // not turn into a space. The path through the encoded parent would lead back to an existing
    // entry, so it is the step upwards that is refused and not an absent file.
    const std::vector<Case> cases = {
        {"buffer", R"([{"byteLength":36,"uri":"parts/tri%20a.bin"}])", "[]", true},
        {"image", R"([{"byteLength":36,"uri":"parts/tri.bin"}])", R"([{"uri":"parts/tex%20a.png"}])", true},
        {"image in an encoded parent", R"([{"byteLength":36,"uri":"parts/tri.bin"}])",
         R"([{"uri":"%2e%2E/geo/parts/tex%20a.png"}])", false},
        {"image named as stored, unencoded", R"([{"byteLength":36,"uri":"parts/tri.bin"}])",
         R"([{"uri":"parts/tex%2520b.png"}])", true},
        {"image with a plus", R"([{"byteLength":36,"uri":"parts/tri.bin"}])",
         R"([{"uri":"parts/tex+c.png"}])", true},
    };
    for (const Case& c : cases)
    {
        GltfParts parts;
        parts.buffers = c.buffers;
        parts.extra = R"(,"images":)" + c.images;
        // The bundle holds the same entries in all cases, so the outcome depends on the uri alone.
        auto bundle = Bundle({{"g", "geometry", "geo/g.glb"}}, {{"geo/g.glb", Glb(parts.Json(), {})},
                                                                {"geo/parts/tri.bin", Triangle()},
                                                                {"geo/parts/tri a.bin", Triangle()},
                                                                {"geo/parts/tex a.png", PngClaiming(1, 1)},
                                                                {"geo/parts/tex%20b.png", PngClaiming(1, 1)},
                                                                {"geo/parts/tex+c.png", PngClaiming(1, 1)}});
        if (c.loads)
        {
            std::shared_ptr<GameObject> object;
            // If loading throws, `object` stays null and the ASSERT below ends the test before it
            // is dereferenced.
            EXPECT_NO_THROW(object = bundle->LoadGameObject("g")) << c.label;
            ASSERT_NE(object, nullptr) << c.label;
            EXPECT_EQ(object->GetComponent<MeshFilter>()->sharedMesh->vertexCount(), 3) << c.label;
        }
        else
        {
            ExpectCorrupted(*bundle, "geometry", "g", "outside its bundle", c.label);
        }
    }
}

TEST_F(HostileBundleTest, DeclaredSizesAreCheckedBeforeInflatingOrDecoding)
{
    // A PNG declaring 16384 x 16384 pixels would take 1 GiB to decode.
    {
        auto bundle = Bundle({{"t", "texture", "t.png"}}, {{"t.png", PngClaiming(16384, 16384)}});
        // The dimensions in the message show that the header was read and that the refusal rests
        // on the declared size.
        ExpectCorrupted(*bundle, "texture", "t", "16384 x 16384", "huge PNG");
        auto fine = Bundle({{"t", "texture", "t.png"}}, {{"t.png", PngClaiming(1, 1)}});
        EXPECT_THROW(fine->LoadTexture("t"), BundleFormatException);  // stub data, but within bounds
    }
    // A JPEG declares its size where the limit is not checked: texture entries are PNG only.
    {
        BundleLimits small;
        // The limit is 1,024 pixels and the JPEG has 64 * 64 = 4,096. The error must still be
        // about the format, since that decides before any size does.
        small.maxTexturePixels = 32 * 32;
        AssetBundle::SetLimits(small);
        auto bundle = Bundle({{"t", "texture", "t.jpg"}}, {{"t.jpg", Texture2D(64, 64).EncodeToJPG()}});
        ExpectCorrupted(*bundle, "texture", "t", "not a PNG image", "JPEG");
        AssetBundle::SetLimits({});
    }
    // One entry over its limit fails alone; entries that together exceed the bundle's limit refuse
    // the bundle before any of them is inflated (zeros deflate to almost nothing: a bomb).
    BundleLimits limits;
    // An entry of 50 KiB passes this limit and one of 100 KiB does not. Together they are about
    // 150 KiB, below the 160 KiB for the bundle, so the first bundle opens and just its large
    // entry fails. Four entries of 50 KiB make 200 KiB and are refused on opening.
    limits.maxEntryBytes = 64 * 1024;
    limits.maxBundleBytes = 160 * 1024;
    AssetBundle::SetLimits(limits);
    const std::vector<uint8_t> zeros(50 * 1024, 0);
    const std::vector<uint8_t> big(100 * 1024, 0);
    {
        auto bundle = Bundle({{"big", "text", "big.txt"}, {"small", "text", "small.txt"}},
                             {{"big.txt", big}, {"small.txt", zeros}});
        ExpectCorrupted(*bundle, "text", "big", "more than the limit", "entry over its limit");
        EXPECT_EQ(bundle->LoadText("small")->bytes.size(), zeros.size());
    }
    std::vector<std::tuple<std::string, std::string, std::string>> assets;
    std::map<std::string, std::vector<uint8_t>> files;
    for (int i = 0; i < 4; ++i)
    {
        assets.emplace_back("z" + std::to_string(i), "text", "z" + std::to_string(i) + ".txt");
        files["z" + std::to_string(i) + ".txt"] = zeros;
    }
    try
    {
        // The exception is expected from opening the bundle; no asset is loaded here.
        Bundle(assets, files);
        ADD_FAILURE() << "a bundle over its limit opened";
    }
    catch (const BundleFormatException& e)
    {
        EXPECT_NE(std::string(e.what()).find("more than the limit"), std::string::npos) << e.what();
    }
    // Three entries make 150 KiB, back under the limit. File and asset go together, so that the
    // manifest does not name an entry the archive lacks.
    files.erase("z3.txt");
    assets.pop_back();
    EXPECT_EQ(Bundle(assets, files)->LoadText("z2")->bytes.size(), zeros.size());
}

// Pictures inside the file (in a buffer view or a data URI, as exporters embed them) are not used,
// so they do not fail the geometry; one whose view reaches past its buffer is a broken file.
TEST(GltfImageTest, EmbeddedImagesAreSkippedAndBrokenOnesRefused)
{
    struct Case
    {
        std::string label;
        std::string views;
        std::string images;
        bool loads;
    };
    // View 0 in all cases, because the default accessor reads its positions from there. The images
    // refer to view 1, so a bad range there leaves the mesh data intact.
    const std::string triangleView = R"({"buffer":0,"byteLength":36})";
    // The buffer has 36 bytes. Offset 4 with length 8 ends at 12 and fits; offset 32 with length
    // 100 ends at 132 and does not; offset 4096 already starts outside.
    const std::vector<Case> cases = {
        {"image in a buffer view", "[" + triangleView + R"(,{"buffer":0,"byteOffset":4,"byteLength":8}])",
         R"([{"bufferView":1,"mimeType":"image/png"}])", true},
        {"image in a data URI", "[" + triangleView + "]", R"([{"uri":"data:image/png;base64,iVBORw0KGgo="}])",
         true},
        {"both", "[" + triangleView + R"(,{"buffer":0,"byteLength":36}])",
         R"([{"bufferView":1,"mimeType":"image/jpeg"},{"uri":"data:image/jpeg;base64,/9j/4AAQ"}])", true},
        {"image view past its buffer",
         "[" + triangleView + R"(,{"buffer":0,"byteOffset":32,"byteLength":100}])",
         R"([{"bufferView":1,"mimeType":"image/png"}])", false},
        {"image view starting past its buffer",
         "[" + triangleView + R"(,{"buffer":0,"byteOffset":4096,"byteLength":4}])",
         R"([{"bufferView":1,"mimeType":"image/png"}])", false},
    };
    for (const Case& c : cases)
    {
        GltfParts parts;
        parts.views = c.views;
        parts.extra = R"(,"images":)" + c.images;
        if (c.loads)
        {
            std::unique_ptr<GameObject> object;
            ASSERT_NO_THROW(object = Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g")) << c.label;
            ASSERT_NE(object->GetComponent<MeshFilter>(), nullptr) << c.label;
            EXPECT_EQ(object->GetComponent<MeshFilter>()->sharedMesh->vertexCount(), 3) << c.label;
        }
        else
        {
            // Called without a bundle around it, the reader reports a std::runtime_error.
            // EXPECT_THROW accepts classes derived from it as well.
            EXPECT_THROW(Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g"), std::runtime_error) << c.label;
        }
    }
}

// Primitives of one mesh that name the same positions become sub-meshes over one vertex list; one
// without indices draws those vertices in order, whether it comes first or not.
TEST(GltfMeshTest, PrimitivesSharingTheirVerticesKeepTheirOwnTriangles)
{
    const std::string indexed = R"({"attributes":{"POSITION":0},"indices":1})";
    const std::string unindexed = R"({"attributes":{"POSITION":0}})";
    const struct
    {
        const char* label;
        std::string primitives;
        // The expected indices per sub-mesh, in the order of the primitives. The indexed primitive
        // lists its vertices backwards, so mixed-up sub-meshes cannot pass unnoticed.
        std::vector<std::vector<int>> triangles;
    } cases[] = {
        {"both without indices", unindexed + "," + unindexed, {{0, 1, 2}, {0, 1, 2}}},
        {"indexed, then without", indexed + "," + unindexed, {{2, 1, 0}, {0, 1, 2}}},
        {"without, then indexed", unindexed + "," + indexed, {{0, 1, 2}, {2, 1, 0}}},
    };
    for (const auto& c : cases)
    {
        GltfParts parts;
        // The three one-byte indices 2, 1, 0 and a filler byte. The buffer is 40 bytes long, but
        // the index view covers only bytes 36 to 38.
        parts.bin.insert(parts.bin.end(), {2, 1, 0, 0});
        parts.buffers = R"([{"byteLength":40}])";
        parts.views = R"([{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":3}])";
        parts.accessors = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                          R"({"bufferView":1,"componentType":5121,"count":3,"type":"SCALAR"}])";
        parts.meshes = R"([{"primitives":[)" + c.primitives + "]}]";
        auto object = Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g");
        // A reference into the mesh the object holds, so `object` has to stay alive as long as it
        // is used.
        const Mesh& mesh = *object->GetComponent<MeshFilter>()->sharedMesh;
        EXPECT_EQ(mesh.vertexCount(), 3) << c.label;
        ASSERT_EQ(mesh.subMeshCount(), static_cast<int>(c.triangles.size())) << c.label;
        for (int s = 0; s < mesh.subMeshCount(); ++s)
        {
            EXPECT_EQ(mesh.GetTriangles(s), c.triangles[static_cast<size_t>(s)])
                << c.label << ", sub-mesh " << s;
        }
    }
}

// Primitives that name the same positions but other vertex streams keep their own: they get
// vertices of their own instead of losing their coordinates or normals.
TEST(GltfMeshTest, PrimitivesWithOtherStreamsKeepThem)
{
    GltfParts parts;
    const std::array<float, 6> uvs{0.25f, 0.5f, 1, 0, 0, 1};
    // Makes room for 24 more bytes behind the positions: three pairs of floats.
    parts.bin.resize(60);
    std::memcpy(parts.bin.data() + 36, uvs.data(), sizeof uvs);
    parts.buffers = R"([{"byteLength":60}])";
    parts.views = R"([{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":24}])";
    parts.accessors = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                      R"({"bufferView":1,"componentType":5126,"count":3,"type":"VEC2"}])";
    parts.meshes =
        R"([{"primitives":[{"attributes":{"POSITION":0}},{"attributes":{"POSITION":0,"TEXCOORD_0":1}}]}])";
    auto object = Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g");
    const Mesh& mesh = *object->GetComponent<MeshFilter>()->sharedMesh;
    // Three vertices per primitive, six in all. Had the primitives been merged over their common
    // positions there would be three, and no place for coordinates that just one of them has.
    ASSERT_EQ(mesh.vertexCount(), 6);
    ASSERT_EQ(mesh.subMeshCount(), 2);
    EXPECT_EQ(mesh.GetTriangles(0), (std::vector<int>{0, 1, 2}));
    // The second primitive's vertices are appended after the first three, so its indices are
    // shifted by 3.
    EXPECT_EQ(mesh.GetTriangles(1), (std::vector<int>{3, 4, 5}));
    ASSERT_EQ(mesh.GetUVs(0).size(), 6u);
    // Vertex 3 is the first of the second primitive. Its v of 0.5 reads the same whether or not v
    // is flipped, so this check does not settle the direction of v.
    EXPECT_EQ(mesh.GetUVs(0)[3], Vector2(0.25f, 0.5f));
    EXPECT_EQ(mesh.GetUVs(0)[0], Vector2(0, 0));  // the first primitive has none
}

// Every vertex stream of a primitive holds one value per position. One of another length is a
// broken file: read as it stood it gave short streams padded with zeros, and long ones read past
// the vertex limit (a three-vertex primitive could make the reader build millions of coordinates).
TEST(GltfMeshTest, VertexStreamsOfAnotherLengthThanThePositionsAreRefused)
{
    const struct
    {
        const char* attribute;
        const char* type;
        int count;
        bool refused;
    } cases[] = {
        {"NORMAL", "VEC3", 3, false},    {"NORMAL", "VEC3", 1, true},     {"NORMAL", "VEC3", 4, true},
        {"TEXCOORD_0", "VEC2", 6, true}, {"TEXCOORD_3", "VEC2", 2, true}, {"COLOR_0", "VEC4", 2, true},
        {"WEIGHTS_0", "VEC4", 5, true},  {"JOINTS_0", "VEC4", 1, true},
    };
    for (const auto& c : cases)
    {
        GltfParts parts;
        // Room for six elements of 16 bytes, the largest a float VEC4 needs. All counts in the
        // table stay inside the view, so a refusal cannot come from the range check.
        parts.bin.resize(36 + 6 * 16);
        parts.buffers = R"([{"byteLength":132}])";
        parts.views = R"([{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":96}])";
        parts.accessors = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                          R"({"bufferView":1,"componentType":5126,"count":)" +
                          std::to_string(c.count) + R"(,"type":")" + c.type + R"("}])";
        parts.meshes =
            R"([{"primitives":[{"attributes":{"POSITION":0,")" + std::string(c.attribute) + R"(":1}}]}])";
        Gltf::ReadLimits limits;
        // Exactly the number of positions, so the accepted case also shows that a matching stream
        // does not count against the limit a second time.
        limits.maxVertices = 3;
        const std::string label = std::string(c.attribute) + " of " + std::to_string(c.count);
        if (!c.refused)
        {
            auto object = Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g", limits);
            EXPECT_EQ(object->GetComponent<MeshFilter>()->sharedMesh->normals().size(), 3u) << label;
            continue;
        }
        try
        {
            Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g", limits);
            ADD_FAILURE() << label << ": read";
        }
        catch (const std::runtime_error& e)
        {
            // The message has to name the attribute, which tells this refusal from a general one
            // about limits or ranges.
            EXPECT_NE(std::string(e.what()).find(c.attribute), std::string::npos)
                << label << ": " << e.what();
        }
    }
}

// Triangle indices are unsigned integers of 8, 16 or 32 bits. An index list that declares floats
// is refused: read as floats, the 32-bit indices 2, 1, 0 became tiny fractions that all name the
// first vertex, and the triangles collapsed without a word.
TEST(GltfMeshTest, IndicesOfAComponentTypeThatIsNoUnsignedIntegerAreRefused)
{
    const struct
    {
        int componentType;
        int bytes;
        bool refused;
    } cases[] = {{5121, 1, false}, {5123, 2, false}, {5125, 4, false}, {5126, 4, true}};
    // The positions stay the same; the index list is rewritten in the width of each component
    // type.
    for (const auto& c : cases)
    {
        GltfParts parts;
        for (const uint32_t index : {2u, 1u, 0u})
            for (int b = 0; b < c.bytes; ++b)
                parts.bin.push_back(static_cast<uint8_t>(index >> (8 * b)));
        // 3, 6 or 12 bytes. The buffer is declared with this exact length, 39 bytes for the
        // narrowest type, while Glb() pads the chunk itself to 40.
        const int length = 3 * c.bytes;
        parts.buffers = R"([{"byteLength":)" + std::to_string(36 + length) + "}]";
        parts.views = R"([{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":)" +
                      std::to_string(length) + "}]";
        parts.accessors = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                          R"({"bufferView":1,"componentType":)" +
                          std::to_string(c.componentType) + R"(,"count":3,"type":"SCALAR"}])";
        parts.meshes = R"([{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}])";
        const std::string label = "component type " + std::to_string(c.componentType);
        if (c.refused)
        {
            EXPECT_THROW(Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g"), std::runtime_error) << label;
            continue;
        }
        auto object = Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g");
        EXPECT_EQ(object->GetComponent<MeshFilter>()->sharedMesh->GetTriangles(0),
                  (std::vector<int>{2, 1, 0}))
            << label;
    }
}

// Vertex colours come as three components (opaque) or four, as floats or as normalized unsigned
// bytes or shorts. Three were refused as an accessor of an unexpected type, and with them the
// whole geometry.
TEST(GltfMeshTest, VertexColoursOfThreeOrFourComponentsAreRead)
{
    const struct
    {
        const char* type;
        int componentType;
        bool refused;
        // The colour expected at the second vertex. Alpha is 0.5 where the data has four
        // components and 1 where it has three.
        Color second;
    } cases[] = {
        {"VEC4", 5126, false, Color(0, 1, 0, 0.5f)},
        {"VEC3", 5126, false, Color(0, 1, 0, 1)},
        {"VEC3", 5121, false, Color(0, 1, 0, 1)},
        {"VEC4", 5123, false, Color(0, 1, 0, 0.5f)},
        {"VEC2", 5126, true, Color()},
    };
    for (const auto& c : cases)
    {
        const int components = std::string(c.type) == "VEC4" ? 4 : std::string(c.type) == "VEC3" ? 3 : 2;
        // Red, green and blue at half opacity. Types with fewer components simply drop the values
        // at the end of each row.
        const float values[3][4] = {{1, 0, 0, 0.5f}, {0, 1, 0, 0.5f}, {0, 0, 1, 0.5f}};
        GltfParts parts;
        for (const auto& vertex : values)
        {
            for (int k = 0; k < components; ++k)
            {
                const float v = vertex[k];
                if (c.componentType == 5126)
                {
                    const auto* p = reinterpret_cast<const uint8_t*>(&v);
                    parts.bin.insert(parts.bin.end(), p, p + 4);
                }
                else if (c.componentType == 5123)
                {
                    // Half of 65535 is no integer. 32768 reads back as about 0.500008, well within
                    // the tolerance of 1e-4 used below.
                    const auto u = static_cast<uint16_t>(v == 0.5f ? 32768 : v * 65535);
                    parts.bin.insert(parts.bin.end(),
                                     {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8)});
                }
                else
                {
                    // The table uses bytes with three components only, so v is 0 or 1 here and
                    // becomes exactly 0 or 255.
                    parts.bin.push_back(static_cast<uint8_t>(v * 255));
                }
            }
            // Each element starts on a multiple of four bytes.
            while ((parts.bin.size() - 36) % 4 != 0)
                parts.bin.push_back(0);
        }
        const size_t length = parts.bin.size() - 36;
        // The distance between elements including their padding: 4 for three bytes, 8 for four
        // shorts, 12 for three floats. It has to be declared, or the three-byte colours would be
        // read as tightly packed and the second one would start at the padding byte.
        const size_t stride = length / 3;
        parts.buffers = R"([{"byteLength":)" + std::to_string(parts.bin.size()) + "}]";
        parts.views = R"([{"buffer":0,"byteLength":36},{"buffer":0,"byteOffset":36,"byteLength":)" +
                      std::to_string(length) + R"(,"byteStride":)" + std::to_string(stride) + "}]";
        parts.accessors = R"([{"bufferView":0,"componentType":5126,"count":3,"type":"VEC3"},)"
                          R"({"bufferView":1,"componentType":)" +
                          std::to_string(c.componentType) + R"(,"normalized":)" +
                          (c.componentType == 5126 ? "false" : "true") + R"(,"count":3,"type":")" + c.type +
                          R"("}])";
        parts.meshes = R"([{"primitives":[{"attributes":{"POSITION":0,"COLOR_0":1}}]}])";
        const std::string label =
            std::string(c.type) + " of component type " + std::to_string(c.componentType);
        if (c.refused)
        {
            EXPECT_THROW(Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g"), std::runtime_error) << label;
            continue;
        }
        std::unique_ptr<GameObject> object;
        ASSERT_NO_THROW(object = Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g")) << label;
        const auto& colors = object->GetComponent<MeshFilter>()->sharedMesh->colors();
        ASSERT_EQ(colors.size(), 3u) << label;
        EXPECT_NEAR(colors[1].r, c.second.r, 1e-4f) << label;
        EXPECT_NEAR(colors[1].g, c.second.g, 1e-4f) << label;
        EXPECT_NEAR(colors[1].b, c.second.b, 1e-4f) << label;
        EXPECT_NEAR(colors[1].a, c.second.a, 1e-4f) << label;
    }
}

// A node's local pose comes from its translation, rotation and scale, or from its matrix (column
// by column); both give the same object.
TEST(GltfPoseTest, NodesTakeTheirPoseFromTheirPartsOrTheirMatrix)
{
    // 90 degrees about y, scaled by (sx, 2, 2), moved to (5, 6, 7).
    const auto matrixOf = [](float sx)
    { return "[0,0," + std::to_string(-sx) + ",0, 0,2,0,0, 2,0,0,0, 5,6,7,1]"; };
    // The matrix text lists columns. A turn of 90 degrees about y takes x to -z and z to x, so the
    // first column is (0, 0, -sx), the second (0, 2, 0), the third (2, 0, 0), and the last is the
    // translation.
    const Matrix4x4 expected = Matrix4x4::TRS({5, 6, 7}, Quaternion::AngleAxis(90, Vector3::up), {2, 2, 2});
    // A mirroring matrix has a negative determinant, which no rotation with positive scales can
    // produce. A reader that took the column lengths as the scale would lose the sign.
    const Matrix4x4 mirrored = Matrix4x4::TRS({5, 6, 7}, Quaternion::AngleAxis(90, Vector3::up), {-2, 2, 2});
    const struct
    {
        const char* label;
        std::string node;
        Matrix4x4 pose;
    } cases[] = {
        {"parts", R"("translation":[5,6,7],"rotation":[0,0.70710678,0,0.70710678],"scale":[2,2,2])",
         expected},
        {"matrix", R"("matrix":)" + matrixOf(2), expected},
        {"mirroring matrix", R"("matrix":)" + matrixOf(-2), mirrored},
    };
    for (const auto& c : cases)
    {
        GltfParts parts;
        // The pose is inserted after a comma that is already there, so the fragments in the table
        // start without one.
        parts.nodes = R"([{"name":"n","mesh":0,)" + c.node + "}]";
        auto object = Gltf::ReadBinary(Glb(parts.Json(), parts.bin), "g");
        ASSERT_NE(object, nullptr) << c.label;
        const Transform* t = object->transform();
        // Compares the recomposed matrices and not the separate parts, since a mirrored pose can
        // be split into rotation and scale in more than one way. The pose is taken from the
        // returned object itself, so the test relies on the single root node becoming that object.
        const Matrix4x4 read = Matrix4x4::TRS(t->localPosition(), t->localRotation(), t->localScale());
        EXPECT_TRUE(ApproximatelyEqual(read, c.pose, 1e-5f)) << c.label << ":\n" << read.ToString();
    }
}

}  // namespace
