#include "modelsdk/Cache/DiskCache.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/FileStream.h"
#include "engine/io/Guid.h"
#include "engine/io/Json.h"
#include "engine/io/Path.h"
#include "engine/io/TextEncoding.h"
#include "modelsdk/Logging/VEXOLogger.h"

namespace Plodd::DiskCache
{
template class DiskCache<std::string>;

namespace Detail
{
namespace
{
constexpr const char* EntryListType = "Plodd.DiskCache.EntryDictValue[]";
constexpr const char* EntryRecordType = "Plodd.DiskCache.EntryDictValue";
constexpr const char* FileListType = "Plodd.DiskCache.FileDictValue[]";
constexpr const char* FileRecordType = "Plodd.DiskCache.FileDictValue";

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

std::string ReadCapped(const std::filesystem::path& path, std::uintmax_t maxBytes, bool& ok)
{
    ok = false;
    try
    {
        if (!Engine::File::Exists(path))
            return {};
        const auto length = Engine::File::Length(path);
        if (length < 0 || static_cast<std::uintmax_t>(length) > maxBytes)
        {
            LogWarning("DiskCache: '" + path.string() + "' is larger than " + std::to_string(maxBytes) +
                       " bytes and is not read.");
            return {};
        }
        auto text = Engine::File::ReadAllText(path);
        ok = true;
        return text;
    }
    catch (const std::exception& e)
    {
        LogWarning("DiskCache: could not read '" + path.string() + "': " + e.what());
        return {};
    }
}
}  // namespace

void LogWarning(const std::string& message)
{
    VEXO::ModelSDK::VEXOLogger::LogWarning(VEXO::ModelSDK::ModelSDKLogCategories::DiskCache, message);
}

std::string WriteLookupDocument(const std::vector<LookupRecord>& records, bool entries)
{
    Engine::Json values = Engine::Json::array();
    for (const auto& r : records)
    {
        Engine::Json item = Engine::Json::object();
        item["$type"] = entries ? EntryRecordType : FileRecordType;
        item["Key"] = r.key;
        item["Value"] = r.value;
        values.push_back(std::move(item));
    }
    Engine::Json doc = Engine::Json::object();
    doc["$type"] = entries ? EntryListType : FileListType;
    doc["$values"] = std::move(values);
    return Engine::WriteJson(doc);
}

namespace
{
// Reads a lookup document as its events come, keeping only the records' two strings: a document
// read whole first took some fifty times its size (a 63 MB file of empty objects, about 3 GB).
// It reads what the document would say read whole: the top value is the list of records, or an
// object whose "$values" member is (of a repeated member, the last value counts, as for "Key" and
// "Value" in a record); a record is an object whose "Key" and "Value" are strings; items of the
// list that are no object are passed over, objects without the two strings counted as unreadable.
class LookupDocumentReader
{
public:
    static constexpr int MaxDepth = 256;  // as the JSON layer bounds a document's nesting

    std::vector<LookupRecord> records;
    std::size_t unreadable = 0;
    bool listFound = false;

    bool null() { return Scalar(nullptr); }
    bool boolean(bool) { return Scalar(nullptr); }
    bool number_integer(Engine::Json::number_integer_t) { return Scalar(nullptr); }
    bool number_unsigned(Engine::Json::number_unsigned_t) { return Scalar(nullptr); }
    bool number_float(Engine::Json::number_float_t, const Engine::Json::string_t&) { return Scalar(nullptr); }
    bool binary(Engine::Json::binary_t&) { return Scalar(nullptr); }
    bool string(Engine::Json::string_t& value) { return Scalar(&value); }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool key(Engine::Json::string_t& name)
    {
        _member = Member::Other;
        if (_depth == 1 && _topIsObject && name == "$values")
            _member = Member::Values;
        else if (_inRecord && _depth == _listDepth + 1)
            _member = name == "Key" ? Member::Key : name == "Value" ? Member::Value : Member::Other;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Member
    {
        Other,
        Values,  // "$values" of the top object
        Key,     // "Key" of a record
        Value,   // "Value" of a record
    };

    // A value starts at the current depth (a scalar, or a container about to open).
    void Begin(bool container, bool object)
    {
        if (_depth == 0)
        {
            _topIsObject = container && object;
            if (container && !object)
                StartList(1);
            return;
        }
        if (_depth == 1 && _topIsObject && _member == Member::Values)
        {
            // A later "$values" replaces what an earlier one gave.
            records.clear();
            unreadable = 0;
            listFound = false;
            _listDepth = -1;
            if (container && !object)
                StartList(2);
            return;
        }
        if (_listDepth > 0 && _depth == _listDepth && container && object)
        {
            _inRecord = true;
            _key.reset();
            _value.reset();
            return;
        }
        if (_inRecord && _depth == _listDepth + 1 && (_member == Member::Key || _member == Member::Value))
            (_member == Member::Key ? _key : _value).reset();  // not a string: a later string may still come
    }
    void StartList(int depth)
    {
        listFound = true;
        _listDepth = depth;
    }
    bool Scalar(Engine::Json::string_t* text)
    {
        Begin(false, false);
        if (text && _inRecord && _depth == _listDepth + 1)
        {
            if (_member == Member::Key)
                _key = std::move(*text);
            else if (_member == Member::Value)
                _value = std::move(*text);
        }
        return true;
    }
    bool Open(bool object)
    {
        Begin(true, object);
        return ++_depth <= MaxDepth;
    }
    bool Close()
    {
        --_depth;
        if (_inRecord && _depth == _listDepth)
        {
            _inRecord = false;
            if (_key && _value)
                records.push_back(LookupRecord{std::move(*_key), std::move(*_value)});
            else
                ++unreadable;
        }
        else if (_depth == _listDepth - 1)
            _listDepth = _topIsObject ? -1 : _listDepth;  // the list ended; a later "$values" may start another
        return true;
    }

    int _depth = 0;
    bool _topIsObject = false;
    int _listDepth = -1;  // the depth of the list's items; -1 outside it
    bool _inRecord = false;
    Member _member = Member::Other;
    std::optional<std::string> _key;
    std::optional<std::string> _value;
};
}  // namespace

std::vector<LookupRecord> ReadLookupDocument(const std::string& text, bool& readable, std::size_t& unreadable)
{
    readable = false;
    unreadable = 0;
    LookupDocumentReader reader;
    if (!Engine::Json::sax_parse(text.begin(), text.end(), &reader) || !reader.listFound)
        return {};
    readable = true;
    unreadable = reader.unreadable;
    return std::move(reader.records);
}

std::vector<LookupRecord> ReadLookupFile(const std::filesystem::path& path, std::uintmax_t maxBytes, bool& damaged,
                                         std::size_t& unreadable)
{
    damaged = false;
    unreadable = 0;
    bool ok = false;
    const std::string text = ReadCapped(path, maxBytes, ok);
    if (!ok)
    {
        damaged = FileExists(path);
        return {};
    }
    bool readable = false;
    auto records = ReadLookupDocument(text, readable, unreadable);
    if (!readable)
    {
        damaged = true;
        LogWarning("DiskCache: '" + path.string() + "' is not a readable lookup file; it is taken as empty.");
    }
    return records;
}

void SetAsideDamagedLookupFile(const std::filesystem::path& path)
{
    std::filesystem::path aside = path;
    aside += DamagedLookupSuffix;
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    if (ec)
        LogWarning("DiskCache: could not keep the damaged '" + path.string() + "' aside: " + ec.message());
    else
        LogWarning("DiskCache: the damaged '" + path.filename().string() + "' is kept as '" +
                   aside.filename().string() + "'; content files no record names are kept with it.");
}

bool HasDamagedLookupFile(const std::filesystem::path& folder)
{
    for (const char* name : {EntryLookupFileName, FileLookupFileName, JournalFileName})
    {
        std::filesystem::path aside = folder / name;
        aside += DamagedLookupSuffix;
        if (FileExists(aside))
            return true;
    }
    return false;
}

bool IsUtf8Text(std::string_view text)
{
    return Engine::Text::IsValidUtf8(text);
}

std::string JournalLine(const JournalRecord& record)
{
    Engine::Json line = Engine::Json::object();
    line["op"] = record.put ? "put" : "del";
    line["Key"] = record.key;
    if (record.put)
    {
        line["Value"] = record.entryText;
        line["File"] = record.fileName;
    }
    return Engine::WriteJson(line) + "\n";
}

std::vector<JournalRecord> ReadJournal(const std::string& text, std::size_t& skipped)
{
    std::vector<JournalRecord> out;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;
        if (line.find_first_not_of(" \t\r") == std::string_view::npos)
            continue;
        // Every line the cache writes is one object: anything else is skipped unparsed (a journal
        // of short lines that are not, within the read bound, cost a failed parse each).
        if (line[line.find_first_not_of(" \t\r")] != '{' || line[line.find_last_not_of(" \t\r")] != '}')
        {
            ++skipped;
            continue;
        }
        auto doc = Engine::TryParseJson(line);
        if (!doc || !doc->is_object())
        {
            ++skipped;
            continue;
        }
        auto op = doc->find("op");
        auto key = doc->find("Key");
        if (op == doc->end() || key == doc->end() || !op->is_string() || !key->is_string())
        {
            ++skipped;
            continue;
        }
        JournalRecord r;
        r.key = key->get<std::string>();
        if (*op == "del")
            r.put = false;
        else if (*op == "put")
        {
            auto value = doc->find("Value");
            auto file = doc->find("File");
            if (value == doc->end() || file == doc->end() || !value->is_string() || !file->is_string())
            {
                ++skipped;
                continue;
            }
            r.entryText = value->get<std::string>();
            r.fileName = file->get<std::string>();
        }
        else
        {
            ++skipped;
            continue;
        }
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<JournalRecord> ReadJournalFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                           std::size_t& skipped, bool& readable)
{
    const std::string text = ReadCapped(path, maxBytes, readable);
    if (!readable)
        return {};
    return ReadJournal(text, skipped);
}

void WriteLookupFiles(const std::filesystem::path& folder, const std::string& entryText, const std::string& fileText)
{
    Engine::File::WriteAllText(folder / EntryLookupFileName, entryText);
    Engine::File::WriteAllText(folder / FileLookupFileName, fileText);
}

void DropJournalHead(const std::filesystem::path& folder, std::uint64_t length)
{
    const auto journal = folder / JournalFileName;
    if (FileLength(journal) <= length)
    {
        Engine::File::Delete(journal);
        return;
    }
    // Only the journal itself: anything else put at its name (a link to a file elsewhere, say)
    // is no journal of this cache and is not read; it goes, as an append removes it.
    std::vector<std::uint8_t> bytes;
    try
    {
        bytes = Engine::ReadStream(journal, /*regularFileOnly=*/true).ReadToEnd();
    }
    catch (const Engine::IOException& e)
    {
        if (e.Kind() != Engine::IOErrorKind::NotFound)
            throw;
        RemoveNonFile(journal);
        return;
    }
    const std::size_t head = std::min<std::size_t>(bytes.size(), static_cast<std::size_t>(length));
    Engine::File::WriteAllBytes(journal, std::span<const std::uint8_t>(bytes.data() + head, bytes.size() - head));
}

bool IsContentNameOfDigest(const std::string& name, const std::string& digest)
{
    if (name.size() < digest.size() + 3 || name.compare(0, digest.size(), digest) != 0)
        return false;
    for (std::size_t i = digest.size(); i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool IsContentFileName(const std::string& name)
{
    if (name.size() < 67)
        return false;
    for (std::size_t i = 0; i < 64; ++i)
        if (!IsHex(name[i]))
            return false;
    for (std::size_t i = 64; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

bool IsCacheOwnedFileName(const std::string& name) { return IsContentFileName(name) || IsTemporaryFileName(name); }

bool IsTemporaryFileName(const std::string& name)
{
    return name.size() == 36 && name[8] == '-' && name[13] == '-' && Engine::Guid::TryParse(name).has_value();
}

std::string ContentFileName(const std::string& digest, int index)
{
    // At least three digits, the sign before them ("-005"), as "{1:D3}" writes an index.
    const long long magnitude = index < 0 ? -static_cast<long long>(index) : index;
    std::string n = std::to_string(magnitude);
    if (n.size() < 3)
        n.insert(0, 3 - n.size(), '0');
    return digest + (index < 0 ? "-" : "") + n;
}

std::string UpperHex(const Engine::Sha256::Value& digest)
{
    std::string hex = Engine::ToHex(digest);
    for (char& c : hex)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return hex;
}

void ValidateHash(const std::string& hash)
{
    if (hash.find_first_not_of(" \t\r\n") == std::string::npos)
        throw Engine::ArgumentNullException("hash");
    if (hash.size() != 64)
        throw Engine::ArgumentException("The hash must be exactly 64 characters long.", "hash");
    for (char c : hash)
        if (!IsHex(c))
            throw Engine::ArgumentException(
                "The hash must be string containing only hexadecimal characters that represent a 256-bit hash",
                "hash");
}

bool IsFileLocked(const std::filesystem::path& path)
{
    // Only a regular file at the name is one of the cache's files that a reader may hold; a link
    // put there is not followed to a file elsewhere that someone else holds open.
    struct stat st
    {
    };
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return false;
    return Engine::File::IsLocked(path);
}

std::size_t ReadBlock(std::istream& in, std::vector<std::uint8_t>& buffer)
{
    // A stream whose source failed (its buffer threw, or reported an error) is not a value that
    // ended there: storing what came before would keep a cut value as if it were whole.
    const auto failed = []
    {
        return Engine::IOException(Engine::IOErrorKind::IO, "The value's stream failed while it was read.", "");
    };
    if (in.bad())
        throw failed();
    if (!in.good())
        return 0;
    in.read(reinterpret_cast<char*>(buffer.data()), static_cast<std::streamsize>(buffer.size()));
    if (in.bad())
        throw failed();
    return static_cast<std::size_t>(in.gcount());
}

bool FileExists(const std::filesystem::path& path)
{
    try
    {
        return Engine::File::Exists(path);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

bool FolderExists(const std::filesystem::path& path)
{
    try
    {
        return Engine::Directory::Exists(path);
    }
    catch (const std::exception&)
    {
        return false;
    }
}

std::filesystem::path FullPath(const std::filesystem::path& path) { return Engine::Path::GetFullPath(path); }

std::uint64_t FileLength(const std::filesystem::path& path)
{
    try
    {
        const auto l = Engine::File::Length(path);
        return l < 0 ? 0 : static_cast<std::uint64_t>(l);
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

void DeleteFile(const std::filesystem::path& path) { Engine::File::Delete(path); }

void DeleteFileQuiet(const std::filesystem::path& path)
{
    try
    {
        Engine::File::Delete(path);
    }
    catch (const std::exception& e)
    {
        LogWarning("DiskCache: could not delete '" + path.string() + "': " + e.what());
    }
}

void MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (to.has_parent_path() && !Engine::Directory::Exists(to.parent_path()))
        Engine::Directory::CreateDirectory(to.parent_path());
    Engine::File::Move(from, to, true);
}

std::uint64_t AppendText(const std::filesystem::path& path, const std::string& text)
{
    return Engine::File::AppendAllText(path, text);
}

void SyncFile(const std::filesystem::path& path) { Engine::File::Sync(path); }

bool DigestMatchesName(Engine::ReadStream& stream, const std::string& name)
{
    if (name.size() < 64)
        return false;
    Engine::Sha256 hasher;
    std::vector<std::uint8_t> block(64 * 1024);
    for (;;)
    {
        const std::size_t count = stream.Read(block);
        if (count == 0)
            break;
        hasher.TransformBlock(std::span<const std::uint8_t>(block.data(), count));
    }
    const std::string digest = UpperHex(hasher.TransformFinalBlock({}));
    stream.Seek(0);
    return name.compare(0, 64, digest) == 0;
}

// The lock on a folder that this process holds, for as long as one cache over it is open.
class FolderLease
{
public:
    explicit FolderLease(Engine::FileLock lock) : _lock(std::move(lock)) {}
    int Handle() const { return _lock.NativeHandle(); }

private:
    Engine::FileLock _lock;
};

namespace
{
// The names a folder open as `fd` holds, but "." and ".."; `failed` is set when it cannot be
// listed.
std::vector<std::string> NamesAt(int fd, bool& failed)
{
    std::vector<std::string> names;
    const int listFd = ::dup(fd);
    if (listFd < 0)
    {
        failed = true;
        return names;
    }
    DIR* dir = ::fdopendir(listFd);
    if (!dir)
    {
        ::close(listFd);
        failed = true;
        return names;
    }
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
}

// Deletes what the folder open as `top` holds, through that descriptor: no path is looked up
// again, so a folder or link put at the cache's path meanwhile is never entered; links are
// unlinked, never followed. Sub-folders are walked on a stack of their own, not the call stack,
// and a name is put together only for a warning: a deep tree put in the folder costs neither the
// thread's stack nor memory that grows with its depth squared. Each name that stays is warned
// about; the result is whether everything went. Names of the top level in `keep` are left alone.
bool DeleteContentsAt(int top, const std::string& shown, const std::unordered_set<std::string>* keep)
{
    bool failed = false;
    struct Level
    {
        int fd;  // closed when the level is done, but for the top's
        std::vector<std::string> names;
        std::size_t next = 0;
    };
    std::vector<Level> levels;
    levels.push_back(Level{top, NamesAt(top, failed)});
    struct CloseLevels
    {
        std::vector<Level>& levels;
        ~CloseLevels()
        {
            for (std::size_t i = 1; i < levels.size(); ++i)
                ::close(levels[i].fd);
        }
    } const closeLevels{levels};
    // The name of `name` in the deepest level, for a warning.
    auto shownName = [&](const std::string& name)
    {
        std::string text = shown;
        for (std::size_t i = 0; i + 1 < levels.size(); ++i)
            text += "/" + levels[i].names[levels[i].next - 1];
        return text + "/" + name;
    };
    while (true)
    {
        Level& level = levels.back();
        if (level.next == level.names.size())
        {
            if (levels.size() == 1)
            {
                if (failed)
                    LogWarning("DiskCache: '" + shown + "' could not be emptied.");
                return !failed;
            }
            const int fd = level.fd;
            levels.pop_back();
            ::close(fd);
            const Level& parent = levels.back();
            const std::string& name = parent.names[parent.next - 1];
            if (::unlinkat(parent.fd, name.c_str(), AT_REMOVEDIR) != 0)
            {
                const int error = errno;
                failed = true;
                LogWarning("DiskCache: could not delete '" + shownName(name) + "': " + std::strerror(error));
            }
            continue;
        }
        const std::string& name = level.names[level.next++];
        if (keep && levels.size() == 1 && keep->count(name) != 0)
            continue;
        if (::unlinkat(level.fd, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        const int unlinkError = errno;
        if (unlinkError == EISDIR || unlinkError == EPERM)
        {
            const int sub = ::openat(level.fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
            {
                // `level` and `name` are not used again once the level is pushed.
                try
                {
                    levels.push_back(Level{sub, {}});
                }
                catch (...)
                {
                    ::close(sub);
                    throw;
                }
                levels.back().names = NamesAt(sub, failed);
                continue;
            }
        }
        // Not a folder after all (a file that may not be unlinked, say): the unlink's reason.
        const int error = errno == ENOTDIR ? unlinkError : errno;
        failed = true;
        LogWarning("DiskCache: could not delete '" + shownName(name) + "': " + std::strerror(error));
    }
}
}  // namespace

bool DeleteLeasedFolderContents(const FolderLease& lease, const std::filesystem::path& shown,
                                const std::unordered_set<std::string>* keep)
{
    return DeleteContentsAt(lease.Handle(), shown.string(), keep);
}

bool IsLeasedFolder(const FolderLease& lease, const std::filesystem::path& folder)
{
    struct stat held
    {
    };
    struct stat named
    {
    };
    return ::fstat(lease.Handle(), &held) == 0 && ::stat(folder.c_str(), &named) == 0 && S_ISDIR(named.st_mode) &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

std::shared_ptr<FolderLease> AcquireFolder(const std::filesystem::path& folder, std::int64_t waitMilliseconds)
{
    // The leases by the folder they hold (device and inode), not by the path's text: the folder
    // written another way ("dir/", a link to it) is the same folder, and a folder put at the path
    // of a held one is another. A held folder's inode stays its own while the lease keeps it open.
    static std::mutex mutex;
    static std::map<std::pair<dev_t, ino_t>, std::weak_ptr<FolderLease>> held;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<std::int64_t>(0, waitMilliseconds));
    for (;;)
    {
        {
            std::lock_guard lock(mutex);
            struct stat named
            {
            };
            const int statError = ::stat(folder.c_str(), &named) == 0 ? 0 : errno;
            if (statError == 0)
                if (const auto it = held.find({named.st_dev, named.st_ino}); it != held.end())
                    if (auto lease = it->second.lock())
                        return lease;
            auto fileLock = Engine::FileLock::TryAcquire(folder);
            // Nothing to lock (the folder removed since the cache looked for it, say): no other
            // process holds it, and waiting would not bring it back.
            if (!fileLock && (statError == ENOENT || statError == ENOTDIR))
                throw DirectoryNotFoundException(
                    "The cache directory does not exist. The directory at '" + folder.string() + "' must be present.",
                    folder.string());
            if (fileLock)
            {
                auto lease = std::make_shared<FolderLease>(std::move(*fileLock));
                struct stat opened
                {
                };
                if (::fstat(lease->Handle(), &opened) != 0)
                {
                    const int error = errno;
                    throw Engine::IOException(Engine::IOErrorKind::IO,
                                              "Cannot read the status of the cache folder '" + folder.string() +
                                                  "': " + std::strerror(error),
                                              folder.string());
                }
                std::erase_if(held, [](const auto& entry) { return entry.second.expired(); });
                held[{opened.st_dev, opened.st_ino}] = lease;
                return lease;
            }
        }
        if (std::chrono::steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string text = folder.string();
    throw Engine::IOException(Engine::IOErrorKind::IO,
                              "The cache folder '" + text + "' is in use by another process; gave up after " +
                                  std::to_string(waitMilliseconds) + " ms.",
                              text);
}

std::string NewTemporaryFileName() { return Engine::Guid::NewGuid().ToString(); }

std::string FileNamePart(const std::string& stored)
{
    const auto slash = stored.find_last_of("/\\");
    std::string name = slash == std::string::npos ? stored : stored.substr(slash + 1);
    if (!Engine::Path::IsSafeFileName(name))
        return {};
    // The cache records only content files; any other name (its lookup files, its journal, a
    // store's temporary file, a file of the cache's owner in the folder) comes from damage, and
    // taking it would read that file as a value and delete it with the entry.
    if (!IsCacheOwnedFileName(name) || IsTemporaryFileName(name))
        return {};
    return name;
}

bool RemoveNonFile(const std::filesystem::path& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (error || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
        return false;
    LogWarning("DiskCache: removed '" + path.string() + "', which is not a file, from a name the cache's own files use.");
    // A link goes, never what it points at (remove_all does not follow links).
    std::filesystem::remove_all(path, error);
    if (!error)
        return true;
    LogWarning("DiskCache: could not remove '" + path.string() + "': " + error.message());
    return false;
}

bool TruncateRegularFile(const std::filesystem::path& path, std::uint64_t length)
{
    return Engine::File::TruncateRegularFile(path, length);
}

std::size_t RemoveNonFilesAtContentNames(const std::filesystem::path& folder, const std::vector<std::string>& others)
{
    // Not a file but at a content file's name (a folder left there, say): no value could ever be
    // stored at that name, so it goes, whatever it holds. A temporary file's name is a new GUID
    // at every store, so nothing at such a name is in a store's way; a folder there may be one of
    // the owner's and stays.
    std::size_t count = 0;
    for (const auto& name : others)
        if (IsContentFileName(name))
        {
            RemoveNonFile(folder / name);
            ++count;
        }
    return count;
}

void RemoveNonFilesAtContentNames(const std::filesystem::path& folder)
{
    try
    {
        std::vector<std::string> others;
        Engine::Directory::OpenFolder(folder).FileNames(&others);
        RemoveNonFilesAtContentNames(folder, others);
    }
    catch (const std::exception&)
    {
        // No folder yet, or one that cannot be listed: the store that needs it will say so.
    }
}

std::size_t DeleteOrphanFiles(const std::filesystem::path& folder,
                              const Engine::Directory::OpenFolder& opened,
                              const std::unordered_set<std::string>& used,
                              const std::unordered_set<std::string>& alsoUsed, bool contentFilesToo)
{
    std::size_t count = 0;
    try
    {
        // (`used` names only regular files: Load keeps a row only when its name is one.)
        std::vector<std::string> others;
        const auto names = opened.FileNames(&others);
        count += RemoveNonFilesAtContentNames(folder, others);
        for (const auto& name : names)
        {
            // No record names a temporary file (nor a leftover of an atomic write), so those go even
            // while a damaged lookup file keeps the content files no record names.
            const bool owned = contentFilesToo ? IsCacheOwnedFileName(name) : IsTemporaryFileName(name);
            if ((owned && !used.count(name) && !alsoUsed.count(name)) ||
                Engine::File::IsAtomicWriteLeftover(name))
            {
                DeleteFileQuiet(folder / name);
                ++count;
            }
        }
    }
    catch (const std::exception& e)
    {
        LogWarning("DiskCache: could not list '" + folder.string() + "': " + e.what());
    }
    return count;
}
}  // namespace Detail
}  // namespace Plodd::DiskCache
