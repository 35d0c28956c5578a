#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "testing/TempFolder.h"
#include "engine/io/Base64.h"
#include "engine/io/Brotli.h"
#include "engine/io/Digest.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/Hash128.h"
#include "engine/io/IOError.h"
#include "engine/io/Path.h"
#include "engine/io/ZipArchive.h"

using ZorvTesting::TempFolder;

namespace
{
std::span<const uint8_t> Bytes(std::string_view s)
{
    return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Writes the little-endian fields of an archive built by hand.
struct LittleEndian
{
    std::vector<uint8_t>& out;
    void u16(uint16_t v)
    {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v)
    {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    void u64(uint64_t v)
    {
        u32(static_cast<uint32_t>(v));
        u32(static_cast<uint32_t>(v >> 32));
    }
};
}  // namespace

TEST(Digests, GoldenValues)
{
    struct Case
    {
        const char* input;
        const char* md5;
        const char* sha256;
    };
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::ToHex(Engine::Md5::Compute(std::string_view(c.input))), c.md5);
        EXPECT_EQ(Engine::ToHex(Engine::Sha256::Compute(std::string_view(c.input))), c.sha256);
    }
}

TEST(Digests, BlockByBlockEqualsOneShot)
{
    const std::string text(10000, 'x');
    Engine::Sha256 sha;
    for (size_t i = 0; i + 4096 <= text.size(); i += 4096)
    {
        sha.TransformBlock(Bytes(std::string_view(text).substr(i, 4096)));
    }
    const auto incremental = sha.TransformFinalBlock(Bytes(std::string_view(text).substr(8192)));
    EXPECT_EQ(incremental, Engine::Sha256::Compute(text));
    // The object starts over after the final block.
    sha.Update(std::string_view("abc"));
    EXPECT_EQ(Engine::ToHex(sha.Final()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Digests, Md5GuidTextUsesGuidByteOrder)
{
    // MD5("abc") = 90 01 50 98 3c d2 4f b0 d6 96 3f 7d 28 e1 7f 72
    EXPECT_EQ(Engine::Md5GuidText("abc"), "98500190-d23c-b04f-d696-3f7d28e17f72");
    EXPECT_EQ(Engine::Md5GuidText(""), "d98c1dd4-008f-04b2-e980-0998ecf8427e");
}

TEST(Base64, RoundTripAndRejectsInvalid)
{
    struct Case
    {
        const char* plain;
        const char* encoded;
    };
    const Case cases[] = {{"", ""},
                          {"f", "Zg=="},
                          {"fo", "Zm8="},
                          {"foo", "Zm9v"},
                          {"foob", "Zm9vYg=="},
                          {"fooba", "Zm9vYmE="},
                          {"foobar", "Zm9vYmFy"},
                          {"\xff\xfe", "//4="}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Base64::Encode(std::string_view(c.plain)), c.encoded);
        const auto decoded = Engine::Base64::Decode(c.encoded);
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.plain);
    }
    EXPECT_EQ(Engine::Base64::Decode(" Zm9v\r\nYmFy ").size(), 6u);
    for (const char* bad : {"Zm9", "Zm=v", "Z===", "Zm9v!A==", "=Zm9", "Zg==Zg=="})
    {
        EXPECT_FALSE(Engine::Base64::TryDecode(bad).has_value()) << bad;
    }
    EXPECT_THROW(Engine::Base64::Decode("***"), Engine::FormatException);
}

TEST(Brotli, DecompressesBoundedAndRejectsDamage)
{
    std::string text;
    for (int i = 0; i < 2000; ++i)
    {
        text += "frame " + std::to_string(i) + ";";
    }
    const auto compressed = Engine::Brotli::Compress(Bytes(text));
    EXPECT_LT(compressed.size(), text.size());
    const auto plain = Engine::Brotli::Decompress(compressed);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), text);

    EXPECT_THROW(Engine::Brotli::Decompress(compressed, text.size() - 1), Engine::FormatException);
    const std::vector<uint8_t> truncated(compressed.begin(), compressed.begin() + compressed.size() / 2);
    EXPECT_THROW(Engine::Brotli::Decompress(truncated), Engine::FormatException);
    const std::vector<uint8_t> garbage = {0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    EXPECT_THROW(Engine::Brotli::Decompress(garbage), Engine::FormatException);
    // Bytes after the end of the stream, a second stream among them, are damage, not a success
    // that drops them.
    std::vector<uint8_t> trailing = compressed;
    trailing.push_back('x');
    std::vector<uint8_t> twice = compressed;
    twice.insert(twice.end(), compressed.begin(), compressed.end());
    for (const auto& bad : {trailing, twice})
    {
        EXPECT_THROW(Engine::Brotli::Decompress(bad), Engine::FormatException) << bad.size();
    }
}

// The archive library files every entry name in an unseeded hash table on open: an archive of
// more entries than the bound is refused by what its end records declare, before it is opened.
TEST(Zip, AnArchiveOfMoreEntriesThanTheBoundIsRefused)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src");
    for (int i = 0; i < 40; ++i)
    {
        Engine::File::WriteAllText(tmp / "src" / ("f" + std::to_string(i)), std::to_string(i));
    }
    Engine::CreateZipFromDirectory(tmp / "src", tmp / "forty.zip");
    const auto bytes = Engine::File::ReadAllBytes(tmp / "forty.zip");
    EXPECT_EQ(Engine::ZipReader::Open(tmp / "forty.zip", 40).Entries().size(), 40u);
    EXPECT_EQ(Engine::ZipReader::FromMemory(bytes, 40).Entries().size(), 40u);
    const auto reader = Engine::ZipReader::FromMemory(bytes);
    const auto* found = reader.Find("f17");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->size, 2u);
    EXPECT_EQ(reader.Find("f40"), nullptr);
    for (const bool fromMemory : {false, true})
    {
        try
        {
            if (fromMemory)
                Engine::ZipReader::FromMemory(bytes, 39);
            else
                Engine::ZipReader::Open(tmp / "forty.zip", 39);
            ADD_FAILURE() << "opened, from memory: " << fromMemory;
        }
        catch (const Engine::IOException& e)
        {
            EXPECT_EQ(e.Kind(), Engine::IOErrorKind::Serialization);
            EXPECT_NE(std::string(e.what()).find("declares 40 entries, more than the limit of 39"), std::string::npos)
                << e.what();
        }
    }
    // A comment that holds an end record of 5,000 entries, whose directory is not there: only a
    // record whose directory could be read counts.
    std::vector<uint8_t> commented = bytes;
    const std::vector<uint8_t> decoy = {'P', 'K', 5, 6, 0, 0, 0, 0, 0x88, 0x13, 0x88, 0x13, 0, 0, 0, 0,
                                        0,   0,   0, 0, 0, 0};
    ASSERT_EQ(commented[commented.size() - 2], 0);  // the archive has no comment of its own
    commented[commented.size() - 2] = static_cast<uint8_t>(decoy.size());
    commented.insert(commented.end(), decoy.begin(), decoy.end());
    EXPECT_EQ(Engine::ZipReader::FromMemory(commented).Entries().size(), 40u);
    // A cut archive: the count reads nothing outside the bytes, and the archive library refuses it.
    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 5);
    EXPECT_THROW(Engine::ZipReader::FromMemory(cut), Engine::IOException);
}

TEST(Zip, ArchiveFolderAndReadBack)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src/sub");
    Engine::File::WriteAllText(tmp / "src/bundle.json", R"({"assets":[]})");
    Engine::File::WriteAllText(tmp / "src/sub/a.txt", std::string(5000, 'a'));
    Engine::CreateZipFromDirectory(tmp / "src", tmp / "out.zip");

    auto zip = Engine::ZipReader::Open(tmp / "out.zip");
    std::set<std::string> names;
    for (const auto& e : zip.Entries())
    {
        names.insert(e.name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"bundle.json", "sub/", "sub/a.txt"}));
    EXPECT_EQ(zip.ReadText("bundle.json"), R"({"assets":[]})");
    EXPECT_THROW(zip.Read("sub/a.txt", 100), Engine::IOException);
    EXPECT_THROW(zip.Read("missing"), Engine::IOException);

    auto memory = Engine::ZipReader::FromMemory(Engine::File::ReadAllBytes(tmp / "out.zip"));
    memory.ExtractToDirectory(tmp / "dst");
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "dst/sub/a.txt"), std::string(5000, 'a'));
    EXPECT_THROW(memory.ExtractToDirectory(tmp / "small", 100), Engine::IOException);

    Engine::CreateZipFromDirectory(tmp / "src", tmp / "named.zip", true);
    EXPECT_TRUE(Engine::ZipReader::Open(tmp / "named.zip").Contains("src/bundle.json"));

    Engine::Directory::CreateDirectory(tmp / "empty");
    Engine::CreateZipFromDirectory(tmp / "empty", tmp / "empty.zip");
    EXPECT_TRUE(Engine::ZipReader::Open(tmp / "empty.zip").Entries().empty());

    Engine::File::WriteAllText(tmp / "bad.zip", "not a zip");
    try
    {
        Engine::ZipReader::Open(tmp / "bad.zip");
        ADD_FAILURE();
    }
    catch (const Engine::IOException& e)
    {
        EXPECT_EQ(e.Kind(), Engine::IOErrorKind::Serialization);
    }
}

// The archive is complete on the device before it takes its name, then its folder is flushed: a
// power loss keeps either the old archive or the whole new one.
TEST(Zip, AnArchiveIsFlushedBeforeItTakesItsName)
{
    namespace fs = std::filesystem;
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src");
    Engine::File::WriteAllText(tmp / "src/a.txt", "a");
    Engine::File::WriteAllText(tmp / "out.zip", "the old archive");
    std::vector<std::string> flushed;
    Engine::File::SetSyncHookForTests(
        [&](const fs::path& p)
        {
            if (fs::is_directory(p))
            {
                flushed.push_back(fs::equivalent(p, tmp.path()) ? "folder" : p.string());
                return;
            }
            const bool complete = Engine::ZipReader::Open(p).Contains("a.txt");
            const bool renamed = Engine::File::ReadAllText(tmp / "out.zip") != "the old archive";
            flushed.push_back(p.filename() == "out.zip" ? "archive"
                              : complete && !renamed    ? "complete archive before its rename"
                                                        : p.string());
        });
    Engine::CreateZipFromDirectory(tmp / "src", tmp / "out.zip");
    Engine::File::SetSyncHookForTests(nullptr);
    EXPECT_EQ(flushed, (std::vector<std::string>{"complete archive before its rename", "folder"}));
    EXPECT_TRUE(Engine::ZipReader::Open(tmp / "out.zip").Contains("a.txt"));
}

// An archive that cannot take its name (a folder is there) fails with IOException and leaves no
// finished archive under its working name beside it: the ".partial" file, as large as the archive,
// stayed for good, and the next archive of that name deleted it only when it was written.
TEST(Zip, AnArchiveThatCannotTakeItsNameLeavesNothingBehind)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src");
    Engine::File::WriteAllText(tmp / "src/a.txt", std::string(4000, 'a'));
    Engine::Directory::CreateDirectory(tmp / "out.zip/inside");
    EXPECT_THROW(Engine::CreateZipFromDirectory(tmp / "src", tmp / "out.zip"), Engine::IOException);
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path()), std::vector<std::filesystem::path>{});
    EXPECT_TRUE(Engine::Directory::Exists(tmp / "out.zip/inside"));
}

// The base folder's name comes from the folder itself, however its path is spelt: a path ending in a
// separator, "." or ".." has an empty last name, which made every entry name start with "/".
TEST(Zip, TheBaseFolderKeepsItsNameHoweverItsPathEnds)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src/sub");
    Engine::File::WriteAllText(tmp / "src/a.txt", "a");
    for (const std::string spelling : {"src", "src/", "src/.", "src/sub/.."})
    {
        SCOPED_TRACE(spelling);
        Engine::CreateZipFromDirectory(tmp / spelling, tmp / "named.zip", true);
        auto zip = Engine::ZipReader::Open(tmp / "named.zip");
        std::set<std::string> names;
        for (const auto& e : zip.Entries())
        {
            names.insert(e.name);
        }
        EXPECT_EQ(names, (std::set<std::string>{"src/", "src/sub/", "src/a.txt"}));
        Engine::Directory::Delete(tmp / "dst", true);
        zip.ExtractToDirectory(tmp / "dst");
        EXPECT_EQ(Engine::File::ReadAllText(tmp / "dst/src/a.txt"), "a");
    }
}

// Two entries of one name are the archive's fault, read from a file as from memory.
TEST(Zip, AnArchiveWithARepeatedNameIsDamaged)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src");
    Engine::File::WriteAllText(tmp / "src/a.txt", "first");
    Engine::File::WriteAllText(tmp / "src/b.txt", "second");
    Engine::CreateZipFromDirectory(tmp / "src", tmp / "two.zip");
    auto bytes = Engine::File::ReadAllBytes(tmp / "two.zip");
    // Rename "b.txt" to "a.txt" in its local header and its directory entry.
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), "b.txt", "b.txt" + 5)) != bytes.end();)
    {
        *at = 'a';
    }
    Engine::File::WriteAllBytes(tmp / "repeated.zip", bytes);
    auto kindOf = [](const std::function<void()>& open)
    {
        try
        {
            open();
        }
        catch (const Engine::IOException& e)
        {
            return std::optional(e.Kind());
        }
        return std::optional<Engine::IOErrorKind>();
    };
    EXPECT_EQ(kindOf([&] { Engine::ZipReader::Open(tmp / "repeated.zip"); }),
              Engine::IOErrorKind::Serialization);
    EXPECT_EQ(kindOf([&] { Engine::ZipReader::FromMemory(bytes); }), Engine::IOErrorKind::Serialization);
}

// An entry is read by the name the list gives: one stored without the UTF-8 flag and not UTF-8 is
// listed in code page 437 ("Gr\x81n" as "Grün") and read and extracted under that name. A name
// asked for that holds a NUL names no entry (it read the entry named by its part before the NUL).
TEST(Zip, EntriesAreReadUnderTheNamesTheListGives)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src");
    Engine::File::WriteAllText(tmp / "src/Grxn.txt", "legacy");
    Engine::File::WriteAllText(tmp / "src/a", "short");
    Engine::File::WriteAllText(tmp / "src/ab", "long");
    Engine::CreateZipFromDirectory(tmp / "src", tmp / "plain.zip");
    auto bytes = Engine::File::ReadAllBytes(tmp / "plain.zip");
    // The name in its local header and its directory entry, in code page 437 (ASCII names carry
    // no UTF-8 flag); the checksum covers the data only.
    for (auto at = bytes.begin(); (at = std::search(at, bytes.end(), "Grxn", "Grxn" + 4)) != bytes.end();)
    {
        at[2] = static_cast<uint8_t>(0x81);
    }
    const auto reader = Engine::ZipReader::FromMemory(bytes);
    const std::string listed = "Gr\xC3\xBCn.txt";
    ASSERT_NE(reader.Find(listed), nullptr);
    EXPECT_EQ(reader.ReadText(listed), "legacy");
    reader.ExtractToDirectory(tmp / "out");
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "out" / listed), "legacy");
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "out/ab"), "long");

    EXPECT_FALSE(reader.Contains(std::string_view("a\0b", 3)));
    try
    {
        reader.Read(std::string_view("a\0b", 3));
        ADD_FAILURE() << "read an entry of a name with a NUL";
    }
    catch (const Engine::IOException& e)
    {
        EXPECT_EQ(e.Kind(), Engine::IOErrorKind::NotFound) << e.what();
    }
}

// The archive library checks an entry's checksum, not its length: data longer or shorter than the
// entry declares is damage, not a success.
TEST(Zip, AnEntryWhoseDataIsNotItsDeclaredSizeIsDamaged)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "src");
    Engine::File::WriteAllText(tmp / "src/a.txt", std::string(5000, 'a'));
    Engine::CreateZipFromDirectory(tmp / "src", tmp / "a.zip");
    const auto bytes = Engine::File::ReadAllBytes(tmp / "a.zip");
    // Sets the uncompressed size in the local header (at 22) and in the central directory (at 24).
    auto declaring = [&](uint32_t size)
    {
        std::vector<uint8_t> zip = bytes;
        for (const auto& [signature, at] : {std::pair<uint32_t, size_t>{0x04034b50, 22}, {0x02014b50, 24}})
        {
            size_t found = 0;
            while (zip[found] != (signature & 0xFF) || zip[found + 1] != ((signature >> 8) & 0xFF) ||
                   zip[found + 2] != ((signature >> 16) & 0xFF) || zip[found + 3] != (signature >> 24))
                ++found;
            for (int k = 0; k < 4; ++k)
                zip[found + at + static_cast<size_t>(k)] = static_cast<uint8_t>(size >> (8 * k));
        }
        return zip;
    };
    EXPECT_EQ(Engine::ZipReader::FromMemory(declaring(5000)).Read("a.txt").size(), 5000u);
    for (const uint32_t declared : {1u, 4999u, 5001u, 100000u})
    {
        const auto reader = Engine::ZipReader::FromMemory(declaring(declared));
        ASSERT_EQ(reader.Find("a.txt")->size, declared);
        try
        {
            reader.Read("a.txt");
            ADD_FAILURE() << "read an entry declaring " << declared << " bytes";
        }
        catch (const Engine::IOException& e)
        {
            EXPECT_EQ(e.Kind(), Engine::IOErrorKind::Serialization) << declared << ": " << e.what();
        }
        EXPECT_THROW(reader.ExtractToDirectory(tmp / ("out" + std::to_string(declared))),
                     Engine::IOException);
    }
}

TEST(Zip, EntryNamesNeverEscapeTheTarget)
{
    // A stored (uncompressed) archive with one entry named "../evil.txt", built by hand.
    const std::string name = "../evil.txt";
    const std::string data = "x";
    std::vector<uint8_t> zip;
    LittleEndian w{zip};
    const uint32_t crc = 0x8CDC1683;  // CRC-32 of "x"
    w.u32(0x04034b50);
    w.u16(10);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u32(crc);
    w.u32(1);
    w.u32(1);
    w.u16(static_cast<uint16_t>(name.size()));
    w.u16(0);
    zip.insert(zip.end(), name.begin(), name.end());
    zip.insert(zip.end(), data.begin(), data.end());
    const auto centralStart = static_cast<uint32_t>(zip.size());
    w.u32(0x02014b50);
    w.u16(20);
    w.u16(10);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u32(crc);
    w.u32(1);
    w.u32(1);
    w.u16(static_cast<uint16_t>(name.size()));
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u16(0);
    w.u32(0);
    w.u32(0);
    zip.insert(zip.end(), name.begin(), name.end());
    const auto centralSize = static_cast<uint32_t>(zip.size()) - centralStart;
    w.u32(0x06054b50);
    w.u16(0);
    w.u16(0);
    w.u16(1);
    w.u16(1);
    w.u32(centralSize);
    w.u32(centralStart);
    w.u16(0);

    TempFolder tmp;
    auto reader = Engine::ZipReader::FromMemory(zip);
    ASSERT_EQ(reader.Entries().size(), 1u);
    EXPECT_EQ(reader.ReadText(name), "x");
    EXPECT_THROW(reader.ExtractToDirectory(tmp / "target"), Engine::UnsafePathException);
    EXPECT_FALSE(Engine::File::Exists(tmp / "evil.txt"));
}

// The sizes the entries declare are summed before anything is written: entries that declare
// sizes whose sum passes 2^64 (ZIP64 sizes) are as much over the bound as any other.
TEST(Zip, DeclaredSizesPastAnyTotalAreRefusedBeforeWriting)
{
    std::vector<uint8_t> zip;
    LittleEndian w{zip};
    struct Entry
    {
        std::string name;
        uint64_t size;  // declared; above 4 GiB through the ZIP64 extra field
        uint32_t offset = 0;
    };
    // A one-byte stored "x" each side of two deflated entries of 2^63 - 1 bytes each: the four
    // sizes add up to 2^64, which a 64-bit sum takes for nothing.
    std::vector<Entry> entries{
        {"a.txt", 1}, {"b.bin", (uint64_t{1} << 63) - 1}, {"c.bin", (uint64_t{1} << 63) - 1}, {"d.txt", 1}};
    const uint32_t crc = 0x8CDC1683;  // CRC-32 of "x"
    auto header = [&](const Entry& e, bool central)
    {
        const bool large = e.size != 1;
        w.u32(central ? 0x02014b50 : 0x04034b50);
        if (central)
            w.u16(45);
        w.u16(large ? 45 : 10);
        w.u16(0);
        w.u16(large ? 8 : 0);  // deflated or stored
        w.u16(0);
        w.u16(0);
        w.u32(large ? 0 : crc);
        w.u32(large ? 0xFFFFFFFF : 1);
        w.u32(large ? 0xFFFFFFFF : 1);
        w.u16(static_cast<uint16_t>(e.name.size()));
        w.u16(large ? 20 : 0);
        if (central)
        {
            w.u16(0);
            w.u16(0);
            w.u16(0);
            w.u32(0);
            w.u32(e.offset);
        }
        zip.insert(zip.end(), e.name.begin(), e.name.end());
        if (large)
        {
            w.u16(0x0001);
            w.u16(16);
            w.u64(e.size);
            w.u64(2);  // compressed: an empty deflate block
        }
    };
    for (auto& e : entries)
    {
        e.offset = static_cast<uint32_t>(zip.size());
        header(e, false);
        if (e.size == 1)
            zip.push_back('x');
        else
            zip.insert(zip.end(), {0x03, 0x00});
    }
    const auto centralStart = static_cast<uint32_t>(zip.size());
    for (const auto& e : entries)
        header(e, true);
    const auto centralSize = static_cast<uint32_t>(zip.size()) - centralStart;
    w.u32(0x06054b50);
    w.u16(0);
    w.u16(0);
    w.u16(static_cast<uint16_t>(entries.size()));
    w.u16(static_cast<uint16_t>(entries.size()));
    w.u32(centralSize);
    w.u32(centralStart);
    w.u16(0);

    TempFolder tmp;
    const auto reader = Engine::ZipReader::FromMemory(zip);
    ASSERT_EQ(reader.Entries().size(), entries.size());
    ASSERT_EQ(reader.Find("b.bin")->size, entries[1].size);
    EXPECT_EQ(reader.ReadText("a.txt"), "x");
    EXPECT_THROW(reader.ExtractToDirectory(tmp / "out"), Engine::IOException);
    EXPECT_FALSE(Engine::File::Exists(tmp / "out/a.txt")) << "an entry was written before the refusal";
    EXPECT_FALSE(Engine::Directory::Exists(tmp / "out"));
}

TEST(Hash128, IncrementalStableAndParsed)
{
    Engine::Hash128 empty;
    EXPECT_FALSE(empty.isValid());
    EXPECT_EQ(empty.ToString(), "00000000000000000000000000000000");

    auto build = [](auto&&... inputs)
    {
        Engine::Hash128 h;
        (h.Append(inputs), ...);
        return h;
    };
    const auto a = build(std::string_view("path"), int32_t{3}, static_cast<const char*>(nullptr));
    EXPECT_EQ(a, build(std::string_view("path"), int32_t{3}, static_cast<const char*>(nullptr)));
    EXPECT_TRUE(a.isValid());
    // Order, type and boundaries of inputs all count.
    const Engine::Hash128 others[] = {
        build(int32_t{3}, std::string_view("path"), static_cast<const char*>(nullptr)),
        build(std::string_view("path"), std::string_view("3"), static_cast<const char*>(nullptr)),
        build(std::string_view("path"), int32_t{3}, std::string_view("")),
        build(std::string_view("pa"), std::string_view("th"), int32_t{3}, static_cast<const char*>(nullptr)),
    };
    for (const auto& o : others)
    {
        EXPECT_NE(o, a);
    }

    const std::string text = a.ToString();
    ASSERT_EQ(text.size(), 32u);
    auto parsed = Engine::Hash128::Parse(text);
    EXPECT_EQ(parsed, a);
    // A parsed value continues exactly as the original.
    auto original = a;
    original.Append(std::string_view("more"));
    parsed.Append(std::string_view("more"));
    EXPECT_EQ(parsed, original);
    EXPECT_EQ(Engine::Hash128::Parse("0123456789ABCDEF0123456789abcdef").ToString(),
              "0123456789abcdef0123456789abcdef");

    // Other texts give stable values.
    EXPECT_EQ(Engine::Hash128::Parse("nonce"), Engine::Hash128::Parse("nonce"));
    EXPECT_NE(Engine::Hash128::Parse("nonce"), Engine::Hash128::Parse("nonce2"));
    EXPECT_TRUE(Engine::Hash128::Parse("0f8fad5b-d9cb-469f-a165-70867728950e").isValid());
}
