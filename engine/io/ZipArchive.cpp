#include "engine/io/ZipArchive.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/IOError.h"
#include "engine/io/Path.h"

namespace Engine
{

namespace fs = std::filesystem;

namespace
{

std::string ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

}  // namespace

void CreateZipFromDirectory(const fs::path& folder, const fs::path& zipFile, bool includeBaseFolder)
{
    if (!Directory::Exists(folder))
    {
        throw MakeIOException(ENOENT, "No such folder", folder.string());
    }
    const fs::path temp = fs::path(zipFile.string() + ".partial");
    File::Delete(temp);
    int code = 0;
    // Discarded on every way out but a successful close (a listing that throws included).
    std::unique_ptr<zip_t, decltype(&zip_discard)> open(
        zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code), &zip_discard);
    zip_t* const archive = open.get();
    if (archive == nullptr)
    {
        throw IOException(IOErrorKind::IO,
                          "Cannot create archive '" + zipFile.string() + "': " + ZipErrorText(code),
                          zipFile.string());
    }
    auto fail = [&](const std::string& what)
    {
        const std::string message = what + ": " + zip_strerror(archive);
        open.reset();
        File::Delete(temp);
        throw IOException(IOErrorKind::IO, message, zipFile.string());
    };
    // The folder's own name, however its path ends ("src/", "src/.", "src/sub/.."): the name of
    // a path that ends in a separator is empty, and entries under it would start with "/".
    std::string prefix;
    if (includeBaseFolder)
    {
        std::error_code absoluteEc;
        fs::path base = fs::absolute(folder, absoluteEc);
        base = (absoluteEc ? folder : base).lexically_normal();
        if (!base.has_filename())
        {
            base = base.parent_path();
        }
        const std::string name = base.filename().string();
        prefix = name.empty() || name == "." || name == ".." ? std::string() : name + "/";
    }
    if (!prefix.empty() && zip_dir_add(archive, prefix.c_str(), ZIP_FL_ENC_UTF_8) < 0)
    {
        fail("Cannot add folder");
    }
    std::vector<fs::path> folders = Directory::GetDirectories(folder, "*", true);
    for (const auto& sub : folders)
    {
        const std::string name = prefix + sub.lexically_relative(folder).generic_string() + "/";
        if (zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) < 0)
        {
            fail("Cannot add folder '" + name + "'");
        }
    }
    for (const auto& file : Directory::GetFiles(folder, "*", true))
    {
        std::error_code sameEc;
        if (file == temp || fs::equivalent(file, zipFile, sameEc))
        {
            continue;  // never archive the archive itself
        }
        const std::string name = prefix + file.lexically_relative(folder).generic_string();
        zip_source_t* source = zip_source_file(archive, file.c_str(), 0, 0);
        if (source == nullptr)
        {
            fail("Cannot read '" + file.string() + "'");
        }
        const zip_int64_t index =
            zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0)
        {
            zip_source_free(source);
            fail("Cannot add '" + name + "'");
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
    }
    if (zip_close(archive) != 0)
    {
        fail("Cannot write archive");
    }
    open.release();  // closed: zip_close freed it
    if (!File::Exists(temp))
    {
        // libzip writes nothing for an empty archive: write the empty end-of-central-directory record.
        static constexpr uint8_t empty[22] = {0x50, 0x4b, 0x05, 0x06};
        File::WriteAllBytes(temp, empty);
    }
    // On the device before it takes the archive's name, as the file layer's atomic writes are:
    // libzip flushes nothing, so a power loss soon after the rename could leave an empty or cut
    // archive where the old one was. The folder is flushed after, for the new name.
    // No finished archive is left under the working name when it cannot take its own (a folder
    // there, say).
    try
    {
        File::Sync(temp);
        File::Move(temp, zipFile, true);
    }
    catch (...)
    {
        File::Delete(temp);
        throw;
    }
    try
    {
        File::Sync(zipFile.has_parent_path() ? zipFile.parent_path() : fs::path("."));
    }
    catch (const IOException&)
    {
        // The archive is in place; a folder that cannot be flushed is no failure of the write.
    }
}

struct ZipReader::State
{
    zip_t* archive = nullptr;
    std::vector<uint8_t> memory;  // kept alive for archives read from memory
    std::vector<zip_uint64_t> indices;  // the archive's index of each listed entry

    ~State()
    {
        if (archive != nullptr)
        {
            zip_discard(archive);
        }
    }
};

ZipReader::ZipReader(std::unique_ptr<State> state) : _state(std::move(state))
{
    const zip_int64_t count = zip_get_num_entries(_state->archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
    {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(_state->archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 || st.name == nullptr)
        {
            continue;
        }
        ZipEntryInfo info;
        info.name = st.name;
        info.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        info.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        info.isFolder = !info.name.empty() && info.name.back() == '/';
        _entries.push_back(std::move(info));
        _state->indices.push_back(static_cast<zip_uint64_t>(i));
    }
    _byName.resize(_entries.size());
    for (uint32_t i = 0; i < _byName.size(); ++i)
    {
        _byName[i] = i;
    }
    std::stable_sort(_byName.begin(), _byName.end(),
                     [&](uint32_t a, uint32_t b) { return _entries[a].name < _entries[b].name; });
}

namespace
{
// The most entries that any end-of-central-directory record in the archive's last 64 KiB and 22
// bytes declares, with the counts of the ZIP64 record that a locator before it points to: every
// candidate counts, so a decoy record cannot hide the one the archive library takes. `readAt`
// fills `size` bytes at `offset` of the archive, or gives false.
template <class ReadAt>
uint64_t DeclaredEntryCount(uint64_t archiveSize, ReadAt&& readAt)
{
    constexpr uint64_t kRecord = 22;     // end of central directory, without its comment
    constexpr uint64_t kLocator = 20;    // ZIP64 end of central directory locator
    constexpr uint64_t kRecord64 = 56;   // ZIP64 end of central directory record
    if (archiveSize < kRecord)
    {
        return 0;
    }
    const uint64_t tailStart = archiveSize - kRecord > 0xFFFF ? archiveSize - kRecord - 0xFFFF : 0;
    std::vector<uint8_t> tail(static_cast<size_t>(archiveSize - tailStart));
    if (!readAt(tailStart, tail.size(), tail.data()))
    {
        return 0;
    }
    auto little = [](const uint8_t* p, int size)
    {
        uint64_t value = 0;
        for (int i = size - 1; i >= 0; --i)
        {
            value = (value << 8) | p[i];
        }
        return value;
    };
    constexpr uint64_t kEntry = 46;  // the smallest central directory entry
    // A record counts when the directory it declares could be read: it lies before the record,
    // holds room for its entries and starts with an entry's signature. The archive library takes
    // no record that fails this, so no record it could take is left out.
    auto readable = [&](uint64_t count, uint64_t offset, uint64_t size, uint64_t before)
    {
        if (count == 0)
            return true;
        uint8_t signature[4];
        return offset <= before && size <= before - offset && count <= size / kEntry &&
               readAt(offset, 4, signature) && little(signature, 4) == 0x02014b50;
    };
    uint64_t most = 0;
    for (size_t at = tail.size() - kRecord + 1; at-- > 0;)
    {
        const uint8_t* record = tail.data() + at;
        if (little(record, 4) != 0x06054b50)
        {
            continue;
        }
        const uint64_t position = tailStart + at;
        const uint64_t onDisk = little(record + 8, 2);
        const uint64_t total = little(record + 10, 2);
        bool zip64 = false;
        if (at >= kLocator && little(record - kLocator, 4) == 0x07064b50)
        {
            const uint64_t offset = little(record - kLocator + 8, 8);
            uint8_t record64[kRecord64];
            if (archiveSize >= kRecord64 && offset <= archiveSize - kRecord64 && readAt(offset, kRecord64, record64) &&
                little(record64, 4) == 0x06064b50)
            {
                zip64 = true;
                const uint64_t count64 = std::max(little(record64 + 24, 8), little(record64 + 32, 8));
                if (readable(count64, little(record64 + 48, 8), little(record64 + 40, 8), offset))
                {
                    most = std::max(most, count64);
                }
            }
        }
        // With a ZIP64 record, the end record's all-ones fields stand for the ZIP64 record's.
        const uint64_t size = little(record + 12, 4);
        const uint64_t start = little(record + 16, 4);
        if (zip64 && (onDisk == 0xFFFF || total == 0xFFFF || size == 0xFFFFFFFF || start == 0xFFFFFFFF))
        {
            continue;
        }
        const uint64_t count = std::max(onDisk, total);
        if (readable(count, start, size, position))
        {
            most = std::max(most, count);
        }
    }
    return most;
}

void RefuseManyEntries(uint64_t declared, uint64_t maxEntries, const std::string& path)
{
    if (declared > maxEntries)
    {
        throw IOException(IOErrorKind::Serialization,
                          "Cannot open archive" + (path.empty() ? std::string() : " '" + path + "'") +
                              ": it declares " + std::to_string(declared) + " entries, more than the limit of " +
                              std::to_string(maxEntries),
                          path);
    }
}
}  // namespace

ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
ZipReader::~ZipReader() = default;

ZipReader ZipReader::Open(const fs::path& zipFile, uint64_t maxEntries)
{
    if (!File::Exists(zipFile))
    {
        throw MakeIOException(ENOENT, "Cannot open archive", zipFile.string());
    }
    {
        std::ifstream in(zipFile, std::ios::binary);
        in.seekg(0, std::ios::end);
        const auto size = static_cast<uint64_t>(std::max<std::streamoff>(0, in.tellg()));
        auto readAt = [&](uint64_t offset, size_t count, uint8_t* out)
        {
            in.clear();
            in.seekg(static_cast<std::streamoff>(offset));
            return static_cast<bool>(in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(count)));
        };
        RefuseManyEntries(DeclaredEntryCount(size, readAt), maxEntries, zipFile.string());
    }
    int code = 0;
    zip_t* archive = zip_open(zipFile.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr)
    {
        // What the archive holds, not the disk, is at fault for these: two entries of one name
        // (which the archive library reports as "File already exists") or parts on other disks.
        const bool damaged = code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EXISTS ||
                             code == ZIP_ER_MULTIDISK;
        const std::string reason =
            code == ZIP_ER_EXISTS ? std::string("two entries have the same name") : ZipErrorText(code);
        throw IOException(damaged ? IOErrorKind::Serialization : IOErrorKind::IO,
                          "Cannot open archive '" + zipFile.string() + "': " + reason, zipFile.string());
    }
    auto state = std::make_unique<State>();
    state->archive = archive;
    return ZipReader(std::move(state));
}

ZipReader ZipReader::FromMemory(std::vector<uint8_t> bytes, uint64_t maxEntries)
{
    auto readAt = [&](uint64_t offset, size_t count, uint8_t* out)
    {
        if (offset > bytes.size() || count > bytes.size() - offset)
        {
            return false;
        }
        std::copy_n(bytes.data() + offset, count, out);
        return true;
    };
    RefuseManyEntries(DeclaredEntryCount(bytes.size(), readAt), maxEntries, "");
    auto state = std::make_unique<State>();
    state->memory = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(state->memory.data(), state->memory.size(), 0, &error);
    if (source == nullptr)
    {
        zip_error_fini(&error);
        throw std::bad_alloc();
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr)
    {
        const std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        throw IOException(IOErrorKind::Serialization, "Cannot open archive: " + message);
    }
    zip_error_fini(&error);
    state->archive = archive;
    return ZipReader(std::move(state));
}

const ZipEntryInfo* ZipReader::Find(std::string_view name) const
{
    const auto at = std::lower_bound(_byName.begin(), _byName.end(), name,
                                     [&](uint32_t place, std::string_view key) { return _entries[place].name < key; });
    return at != _byName.end() && _entries[*at].name == name ? &_entries[*at] : nullptr;
}

std::vector<uint8_t> ZipReader::Read(std::string_view name, uint64_t maxBytes) const
{
    // Looked up in the entry list, not by the archive library's name search: that takes the name
    // as C text, so a name holding a NUL byte ("a\0b") found the entry named by its part before
    // the NUL.
    const std::string key(name);
    const ZipEntryInfo* entry = Find(name);
    if (entry == nullptr)
    {
        throw IOException(IOErrorKind::NotFound, "No entry '" + key + "' in the archive.", key);
    }
    const zip_uint64_t index = _state->indices[static_cast<size_t>(entry - _entries.data())];
    zip_stat_t st;
    zip_stat_init(&st);
    const bool sized = zip_stat_index(_state->archive, index, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE);
    if (sized && st.size > maxBytes)
    {
        throw IOException(IOErrorKind::IO,
                          "Entry '" + key + "' is larger than " + std::to_string(maxBytes) + " bytes.", key);
    }
    zip_file_t* file = zip_fopen_index(_state->archive, index, 0);
    if (file == nullptr)
    {
        throw IOException(IOErrorKind::Serialization,
                          "Cannot read entry '" + key + "': " + zip_strerror(_state->archive), key);
    }
    std::vector<uint8_t> data;
    uint8_t buffer[65536];
    for (;;)
    {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0)
        {
            const std::string message = zip_file_strerror(file);
            zip_fclose(file);
            throw IOException(IOErrorKind::Serialization, "Cannot read entry '" + key + "': " + message, key);
        }
        if (n == 0)
        {
            break;
        }
        if (sized && data.size() + static_cast<uint64_t>(n) > st.size)
        {
            zip_fclose(file);
            throw IOException(IOErrorKind::Serialization,
                              "Entry '" + key + "' is damaged: it holds more than the " +
                                  std::to_string(st.size) + " bytes it declares.",
                              key);
        }
        if (data.size() + static_cast<uint64_t>(n) > maxBytes)
        {
            zip_fclose(file);
            throw IOException(IOErrorKind::IO,
                              "Entry '" + key + "' is larger than " + std::to_string(maxBytes) + " bytes.",
                              key);
        }
        data.insert(data.end(), buffer, buffer + n);
    }
    zip_fclose(file);
    // The archive library checks the checksum but not the length: an entry that ends early, its
    // checksum made for what is there, would pass for whole.
    if (sized && data.size() != st.size)
    {
        throw IOException(IOErrorKind::Serialization,
                          "Entry '" + key + "' is damaged: it holds " + std::to_string(data.size()) +
                              " bytes, not the " + std::to_string(st.size) + " it declares.",
                          key);
    }
    return data;
}

std::string ZipReader::ReadText(std::string_view name, uint64_t maxBytes) const
{
    const auto bytes = Read(name, maxBytes);
    return std::string(bytes.begin(), bytes.end());
}

void ZipReader::ExtractToDirectory(const fs::path& folder, uint64_t maxTotalBytes) const
{
    std::vector<std::pair<const ZipEntryInfo*, fs::path>> targets;
    uint64_t total = 0;
    for (const auto& entry : _entries)
    {
        targets.emplace_back(&entry, Path::SafeJoinRelative(folder, entry.name));
        // Held at the largest total: declared (ZIP64) sizes may add up past 2^64, and the sum
        // would wrap around to a small one that passes the bound.
        total = entry.size > UINT64_MAX - total ? UINT64_MAX : total + entry.size;
    }
    if (total > maxTotalBytes)
    {
        throw IOException(IOErrorKind::IO,
                          "The archive holds more than " + std::to_string(maxTotalBytes) + " bytes.");
    }
    Directory::CreateDirectory(folder);
    uint64_t written = 0;
    for (const auto& [entry, target] : targets)
    {
        if (entry->isFolder)
        {
            Directory::CreateDirectory(target);
            continue;
        }
        Directory::CreateDirectory(target.parent_path());
        const auto data = Read(entry->name, maxTotalBytes - written);
        written += data.size();
        File::WriteAllBytes(target, data);
    }
}

}  // namespace Engine
