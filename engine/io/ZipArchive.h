#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine
{

struct ZipEntryInfo
{
    std::string name;  // '/'-separated, as stored; folders end in '/'
    uint64_t size = 0;
    uint64_t compressedSize = 0;
    bool isFolder = false;
};

// Archives the files below `folder` into `zipFile` (deflated, names relative to the folder, '/'
// separators, ordinal order). `includeBaseFolder` puts everything under the folder's own name. The
// archive is written to a temporary file, flushed and renamed, so a failure (a power loss too)
// leaves no partial archive.
// Throws IOException.
void CreateZipFromDirectory(const std::filesystem::path& folder, const std::filesystem::path& zipFile,
                            bool includeBaseFolder = false);

// Reads a ZIP archive from a file or from memory. Entry names from the archive are outside input:
// extraction keeps every entry inside its target folder and reads are bounded.
class ZipReader
{
public:
    // Throws IOException (kind Serialization for a damaged archive). An archive whose end records
    // declare more than `maxEntries` entries is refused (kind Serialization) before it is opened:
    // the archive library files every entry name in a hash table of its own on open, with a fixed
    // hash, so names made to share one value would cost the square of their count.
    static constexpr uint64_t kMaxEntries = 4096;
    static ZipReader Open(const std::filesystem::path& zipFile, uint64_t maxEntries = kMaxEntries);
    static ZipReader FromMemory(std::vector<uint8_t> bytes, uint64_t maxEntries = kMaxEntries);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    const std::vector<ZipEntryInfo>& Entries() const { return _entries; }
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // The first entry of that name in the archive's order, or null.
    const ZipEntryInfo* Find(std::string_view name) const;

    // The bytes of one entry; throws IOException when missing, damaged (kind Serialization, also for
    // data longer or shorter than the entry declares) or larger than maxBytes.
    std::vector<uint8_t> Read(std::string_view name, uint64_t maxBytes = 256u * 1024u * 1024u) const;
    std::string ReadText(std::string_view name, uint64_t maxBytes = 256u * 1024u * 1024u) const;

    // Writes every entry below `folder` (created when missing). Throws UnsafePathException, before
    // writing anything, when an entry name would leave the folder; IOException when the total would
    // exceed maxTotalBytes.
    void ExtractToDirectory(const std::filesystem::path& folder,
                            uint64_t maxTotalBytes = 1024ull * 1024u * 1024u) const;

private:
    struct State;
    explicit ZipReader(std::unique_ptr<State> state);
    std::unique_ptr<State> _state;
    std::vector<ZipEntryInfo> _entries;
    std::vector<uint32_t> _byName;  // places in _entries, sorted by name (stable)
};

}  // namespace Engine
