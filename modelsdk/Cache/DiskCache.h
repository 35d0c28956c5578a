#pragma once
// DiskCache<TKey>: byte streams kept in one folder, keyed by TKey, within a capacity in
// bytes. Each value is one content file named after the SHA-256 digest of its bytes plus a
// collision index ("<64 hex digits><index, at least 3 digits>"). Two tables, key -> entry
// statistics and key -> content file name, live in memory and in the lookup files
// "entrylookups.json" and "filelookups.json", so the cache survives a restart.
//
// Rules this cache keeps:
// - One mutex guards both tables and every write of the lookup files. Copying and hashing a
//   value runs outside it.
// - Every store is recorded in the journal "cachejournal.log" (one line, appended) before
//   it reports success; the lookup files themselves are rewritten atomically and debounced
//   (after SaveDebounceInterval, at Dispose, or by Save()), never on every read. A save takes
//   a snapshot of the tables under the mutex and writes the files outside it, so stores and
//   reads go on meanwhile; then it drops the journal lines the snapshot holds. Load reads the
//   lookup files and then replays the journal, so a crash loses nothing that was reported
//   stored. Whatever writes the lookup files or drops the journal holds the save mutex first.
// - A process holds the folder exclusively while a cache over it is open (a lock on the folder
//   itself; caches of one process share it). Another process waits up to
//   FolderLockWaitMilliseconds, then fails with an IOException that says the folder is in use.
// - A store syncs its content file before renaming it into place, and its journal line before it
//   reports success, so after a power loss no entry reported stored points at a short file.
// - An entry whose content file has gone missing is dropped where it is met (read, remove,
//   eviction, timed sweep); unreadable lookup records are skipped with a warning, and
//   content files no record names are deleted at Load.
// - Every read checks the content file's size against the entry, and a verified read its SHA-256
//   digest against the file's name; a file that fails is a miss: the entry and the file are
//   dropped with one warning.
// - The eviction policy runs after each store, on a capacity change and once per polling
//   interval on the cache's own background thread; a failing pass is logged and the loop
//   goes on. A file that a reader holds open is never deleted by eviction or removal.
// - For the built-in policies (OrderedCachePolicy::IncrementalOrder) the cache keeps its
//   entries ranked as they are stored, read and removed, so a pass visits only the entries it
//   evicts and the first one it keeps; other policies get every entry on every pass.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "engine/core/Event.h"
#include "engine/core/ScopeExit.h"
#include "engine/core/ThreadPool.h"
#include "engine/io/DateTime.h"
#include "engine/io/Digest.h"
#include "engine/io/Directory.h"
#include "engine/io/FileStream.h"
#include "modelsdk/Cache/CacheEntry.h"
#include "modelsdk/Cache/CacheExceptions.h"
#include "modelsdk/Cache/CachePolicies.h"
#include "modelsdk/Cache/IDiskCache.h"
#include "modelsdk/Cache/KeyTraits.h"

namespace Plodd::DiskCache
{
// How long opening a cache waits for another process that holds its folder.
inline std::atomic<std::int64_t> FolderLockWaitMilliseconds{10'000};

namespace Detail
{
// Non-template parts of the cache (files, lookup-file text, logging).
class FolderLease;
// The process's hold on a cache folder, shared by every cache of the process over that folder
// (however its path is written); waits up to `waitMilliseconds` for another process to let go,
// then throws IOException.
std::shared_ptr<FolderLease> AcquireFolder(const std::filesystem::path& folder, std::int64_t waitMilliseconds);
// Whether `folder` still names the folder the lease holds (not another one put in its place, or
// a link to another).
bool IsLeasedFolder(const FolderLease& lease, const std::filesystem::path& folder);
// Empties the folder the lease holds, through the lock's descriptor (`shown` names it in
// warnings): a folder or link put at the folder's path is never entered. The folder's own names in
// `keep` stay. False when something could not be deleted (each such name is warned about).
bool DeleteLeasedFolderContents(const FolderLease& lease, const std::filesystem::path& shown,
                                const std::unordered_set<std::string>* keep = nullptr);
// Flushes a file or folder to the device.
void SyncFile(const std::filesystem::path& path);
// Whether the stream's bytes hash to the digest that the content file name starts with; reads
// the stream to its end and rewinds it.
bool DigestMatchesName(Engine::ReadStream& stream, const std::string& name);
inline constexpr const char* EntryLookupFileName = "entrylookups.json";
inline constexpr const char* FileLookupFileName = "filelookups.json";
inline constexpr const char* JournalFileName = "cachejournal.log";

struct LookupRecord
{
    std::string key;
    std::string value;
};
std::string WriteLookupDocument(const std::vector<LookupRecord>& records, bool entries);
// Records of a lookup document; an unreadable document gives none (and `readable` false). Records
// without a string "Key" and "Value" are left out and counted in `unreadable`.
std::vector<LookupRecord> ReadLookupDocument(const std::string& text, bool& readable, std::size_t& unreadable);

struct JournalRecord
{
    bool put = true;
    std::string key;
    std::string entryText;
    std::string fileName;
};
std::string JournalLine(const JournalRecord& record);
// Records of the journal in order; unreadable lines (a torn last line) are skipped.
std::vector<JournalRecord> ReadJournal(const std::string& text, std::size_t& skipped);

// True for names the cache itself creates: content files and temporary files.
bool IsCacheOwnedFileName(const std::string& name);
// True for content files' names alone: 64 hexadecimal digits, then at least three decimal ones.
bool IsContentFileName(const std::string& name);
bool IsContentNameOfDigest(const std::string& name, const std::string& digest);
std::string ContentFileName(const std::string& digest, int index);
std::string UpperHex(const Engine::Sha256::Value& digest);
void ValidateHash(const std::string& hash);
// Whether the file cannot be opened exclusively now; a missing file counts as locked.
bool IsFileLocked(const std::filesystem::path& path);
std::size_t ReadBlock(std::istream& in, std::vector<std::uint8_t>& buffer);
// File helpers over the engine's file services.
bool FileExists(const std::filesystem::path& path);
bool FolderExists(const std::filesystem::path& path);
std::filesystem::path FullPath(const std::filesystem::path& path);
std::uint64_t FileLength(const std::filesystem::path& path);  // 0 when unreadable
void DeleteFileQuiet(const std::filesystem::path& path);      // logs a failure
void DeleteFile(const std::filesystem::path& path);           // IOException on a failure
void MoveReplacing(const std::filesystem::path& from, const std::filesystem::path& to);
std::uint64_t AppendText(const std::filesystem::path& path, const std::string& text);  // where it went
std::string NewTemporaryFileName();
// The file-name part of a stored name (any folder part dropped); empty when unusable or when it is
// not a content file's name.
std::string FileNamePart(const std::string& stored);
// Records of a lookup file; a missing, oversized or unreadable file gives none (with a warning).
// `damaged` tells a file that exists but could not be read as a lookup document; `unreadable`
// counts the records left out for want of a string "Key" and "Value".
std::vector<LookupRecord> ReadLookupFile(const std::filesystem::path& path, std::uintmax_t maxBytes, bool& damaged,
                                         std::size_t& unreadable);
// A damaged lookup file is kept beside the cache as "<name>.damaged" (replacing an older copy), so
// a repair can still read what it held; while such a copy lies in the folder, Load deletes no
// content file that no record names (it may belong to a record of the damaged file).
inline constexpr const char* DamagedLookupSuffix = ".damaged";
void SetAsideDamagedLookupFile(const std::filesystem::path& path);
bool HasDamagedLookupFile(const std::filesystem::path& folder);
// Whether the text is UTF-8 (the lookup files keep keys as JSON text).
bool IsUtf8Text(std::string_view text);
// A span of 100 ns ticks as a duration, at most a century (CenturyTicks). Negative spans count as
// none.
inline std::chrono::nanoseconds TicksToNanoseconds(std::int64_t ticks)
{
    return std::chrono::nanoseconds(std::clamp<std::int64_t>(ticks, 0, CenturyTicks) * 100);
}
// The journal's records; `readable` false when the file exists but could not be read (oversized or a
// read error): Load then keeps it aside as a damaged lookup file is kept.
std::vector<JournalRecord> ReadJournalFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                                           std::size_t& skipped, bool& readable);
// Writes both lookup files atomically.
void WriteLookupFiles(const std::filesystem::path& folder, const std::string& entryText, const std::string& fileText);
// Drops the first `length` bytes of the journal (all of it when it has no more), atomically.
void DropJournalHead(const std::filesystem::path& folder, std::uint64_t length);
// Removes what is at `path` when it is not a regular file (a folder with all it holds, a link,
// a FIFO, a device), with a warning, and returns true once it is gone; a regular file or nothing
// there is left alone.
bool RemoveNonFile(const std::filesystem::path& path);
// Cuts the regular file at `path` to `length` (a link is not followed); false when that fails or
// something else is there.
bool TruncateRegularFile(const std::filesystem::path& path, std::uint64_t length);
// The same for every entry of the folder at a content file's name that is not a file; the
// second form takes the names of the folder's entries that are not files (`OpenFolder::FileNames`)
// and returns how many it removed.
void RemoveNonFilesAtContentNames(const std::filesystem::path& folder);
std::size_t RemoveNonFilesAtContentNames(const std::filesystem::path& folder, const std::vector<std::string>& others);
// Deletes content and temporary files of the folder (held open as `opened`) that `used` does not
// name, and anything at a content file's name that is not a file; returns how many.
std::size_t DeleteOrphanFiles(const std::filesystem::path& folder,
                              const Engine::Directory::OpenFolder& opened,
                              const std::unordered_set<std::string>& used,
                              const std::unordered_set<std::string>& alsoUsed = {},
                              bool contentFilesToo = true);
// True for the names of a store's temporary files.
bool IsTemporaryFileName(const std::string& name);
void LogWarning(const std::string& message);

// The content-file names the file table holds. For a digest held under two names or more it also
// keeps the end of the run of indexes held from 0 (every index below it is held but those in
// `gaps`, which a removal freed), so that the first free index of bytes that many keys hold (the
// same empty body under many addresses) is found at once, not by testing every index from 0 or
// from the last freed one.
class UsedNames
{
public:
    using Set = std::unordered_set<std::string>;

    std::size_t count(const std::string& name) const { return _names.count(name); }
    std::pair<Set::iterator, bool> insert(const std::string& name)
    {
        auto result = _names.insert(name);
        if (result.second)
            Advance(name);
        return result;
    }
    void erase(const std::string& name)
    {
        if (_names.erase(name) != 0)
            Lower(name);
    }
    void erase(Set::iterator it)
    {
        const std::string name = *it;
        _names.erase(it);
        Lower(name);
    }
    void clear()
    {
        _names.clear();
        _runs.clear();
    }
    void reserve(std::size_t count) { _names.reserve(count); }
    Set::iterator end() { return _names.end(); }
    const Set& Names() const { return _names; }

    // The first index of `digest` whose content name is not held.
    int FirstFreeIndex(const std::string& digest) const
    {
        const auto it = _runs.find(digest);
        if (it != _runs.end())
            return it->second.gaps.empty() ? it->second.end : *it->second.gaps.begin();
        return WalkFrom(digest, 0);
    }

private:
    struct NameParts
    {
        std::string digest;
        int index = 0;
    };
    struct Run
    {
        int end = 0;          // not held; every index below it is held but the gaps
        std::set<int> gaps;   // indexes below `end` that are not held
    };
    int WalkFrom(const std::string& digest, int index) const
    {
        while (_names.count(ContentFileName(digest, index)) != 0)
            ++index;
        return index;
    }
    // The digest and index of a name as `ContentFileName` makes it; none for any other name.
    static std::optional<NameParts> Split(const std::string& name)
    {
        if (name.size() < 67 || name.size() > 73)
            return std::nullopt;
        NameParts parts{name.substr(0, 64)};
        for (std::size_t i = 64; i < name.size(); ++i)
        {
            if (name[i] < '0' || name[i] > '9')
                return std::nullopt;
            parts.index = parts.index * 10 + (name[i] - '0');
        }
        if (ContentFileName(parts.digest, parts.index) != name)
            return std::nullopt;
        return parts;
    }
    void Advance(const std::string& name)
    {
        const auto parts = Split(name);
        if (!parts)
            return;
        const auto it = _runs.find(parts->digest);
        if (it == _runs.end())
        {
            // Without a run the digest holds no run of two from 0: only a name at 0 or 1 may make one.
            if (parts->index > 1)
                return;
            if (const int end = WalkFrom(parts->digest, 0); end >= 2)
                _runs[parts->digest].end = end;
            return;
        }
        Run& run = it->second;
        if (parts->index < run.end)
            run.gaps.erase(parts->index);
        else if (parts->index == run.end)
            run.end = WalkFrom(parts->digest, run.end);  // each held index is passed once: `end` never goes back
    }
    void Lower(const std::string& name)
    {
        const auto parts = Split(name);
        const auto it = parts ? _runs.find(parts->digest) : _runs.end();
        if (it == _runs.end() || parts->index >= it->second.end)
            return;
        Run& run = it->second;
        run.gaps.insert(parts->index);
        if (run.gaps.size() == static_cast<std::size_t>(run.end))
            _runs.erase(it);  // nothing of the run is held any more
    }

    Set _names;
    std::unordered_map<std::string, Run> _runs;
};
}  // namespace Detail

template <class TKey>
class DiskCache : public IDiskCache<TKey>, public IDiskCacheAsync<TKey>
{
public:
    using Entry = CacheEntry<TKey>;
    using EntryPtr = std::shared_ptr<Entry>;
    using EntryView = std::shared_ptr<ICacheEntry<TKey>>;
    using EntryEvent = Engine::Event<DiskCache&, const EntryView&>;
    using StreamPtr = std::shared_ptr<Engine::ReadStream>;
    using EntryMap = std::unordered_map<TKey, EntryPtr, ComparerHash<TKey>, ComparerEqual<TKey>>;

    static constexpr std::int64_t DefaultPollingTicks = Engine::TimeSpan::TicksPerMinute;

    DiskCache(const std::filesystem::path& directoryPath, std::shared_ptr<ICachePolicy<TKey>> cachePolicy,
              std::uint64_t storageCapacity, std::optional<Engine::TimeSpan> pollingInterval = std::nullopt,
              std::shared_ptr<const IEqualityComparer<TKey>> keyComparer = nullptr, bool persistent = true)
        : _keyComparer(keyComparer ? std::move(keyComparer) : DefaultEqualityComparer<TKey>::Instance()),
          _entryLookup(0, ComparerHash<TKey>{_keyComparer}, ComparerEqual<TKey>{_keyComparer}),
          _fileLookup(0, ComparerHash<TKey>{_keyComparer}, ComparerEqual<TKey>{_keyComparer})
    {
        const std::string pathText = directoryPath.string();
        if (pathText.find_first_not_of(" \t\r\n") == std::string::npos)
            throw Engine::ArgumentNullException("directoryPath");
        if (!Detail::FolderExists(directoryPath))
            throw DirectoryNotFoundException(
                "The cache directory does not exist. The directory at '" + pathText + "' must be present.", pathText);
        if (storageCapacity == 0)
            throw ArgumentOutOfRangeException(
                "storageCapacity", "The storage capacity must be at least 1 byte. Given: " + std::to_string(storageCapacity));
        const Engine::TimeSpan interval = pollingInterval.value_or(Engine::TimeSpan::FromTicks(DefaultPollingTicks));
        if (interval.ticks <= 0)
            throw ArgumentOutOfRangeException(
                "pollingInterval",
                "The polling time interval must be a non-negative and non-zero timespan. Given: " + FormatTimeSpan(interval));
        _cachePath = Detail::FullPath(directoryPath);
        if (!cachePolicy)
            throw Engine::ArgumentNullException("cachePolicy");
        _folderLease = Detail::AcquireFolder(_cachePath, FolderLockWaitMilliseconds.load());
        _policy = std::move(cachePolicy);
        if (const auto* ordered = dynamic_cast<const OrderedCachePolicy<TKey>*>(_policy.get()))
            if (auto order = ordered->IncrementalOrder())
            {
                _orderedPolicy = ordered;
                _order = *order;
            }
        _capacity.store(storageCapacity);
        _pollingInterval = interval;
        ClearFilesOnDispose = !persistent;
        ClearFilesOnStart = !persistent;
        try
        {
            Clear(!persistent);
        }
        catch (const Engine::IOException& e)
        {
            // A cache that keeps nothing across starts goes on, with the warning, over what it
            // could not delete, as a store or a save may still replace it.
            Detail::LogWarning(std::string("DiskCache: ") + e.what());
        }
        _loop = std::thread(
            [this]
            {
                t_loopOf = this;
                RunLoop();
            });
    }

    ~DiskCache() override
    {
        Dispose();
        // A Dispose made inside one of the cache's tasks did not wait for that task.
        WaitForTasks(0);
        // A Dispose made by a handler on the background thread left it running to the end of that
        // handler: wait for it, since it still uses the cache on its way out.
        if (_loop.joinable())
        {
            if (_loop.get_id() == std::this_thread::get_id())
            {
                // Destroyed by a handler on its own background thread, which would go on in a
                // destroyed cache: refused.
                std::fputs("DiskCache destroyed from a handler on its own eviction thread\n", stderr);
                std::terminate();
            }
            _loop.join();
        }
    }
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    // ---- properties --------------------------------------------------------------------
    std::uint64_t MaximumStorageCapacity() const override { return _capacity.load(); }
    Engine::TimeSpan PollingInterval() const { return _pollingInterval; }
    const std::shared_ptr<ICachePolicy<TKey>>& Policy() const override { return _policy; }
    const std::shared_ptr<const IEqualityComparer<TKey>>& KeyComparer() const { return _keyComparer; }
    const std::filesystem::path& CachePath() const { return _cachePath; }

    // A snapshot of the entry table.
    EntryMap EntryLookup() const
    {
        std::lock_guard lock(_mutex);
        return _entryLookup;
    }
    std::size_t Count() const
    {
        std::lock_guard lock(_mutex);
        return _entryLookup.size();
    }
    std::uint64_t TotalSize() const
    {
        std::lock_guard lock(_mutex);
        return _totalSize;
    }

    EntryEvent EntryAdded;
    EntryEvent EntryUpdated;
    EntryEvent EntryRemoved;

    std::atomic<bool> ClearFilesOnDispose{true};
    std::atomic<bool> ClearFilesOnStart{true};
    // How long after a read the refreshed statistics are written to the lookup files.
    std::atomic<std::int64_t> SaveDebounceTicks{2 * Engine::TimeSpan::TicksPerSecond};
    // How long a clear with files waits for a file that a reader holds open.
    std::atomic<std::int64_t> ClearLockedFileTimeoutTicks{5 * Engine::TimeSpan::TicksPerSecond};
    // Lookup files larger than this are not read (the cache then starts empty).
    std::atomic<std::uintmax_t> MaxLookupFileBytes{64u * 1024u * 1024u};

    // ---- synchronous operations ----------------------------------------------------------
    bool ContainsKey(const TKey& key) const override
    {
        std::lock_guard lock(_mutex);
        ThrowIfDisposed();
        return _entryLookup.count(key) != 0;
    }

    Engine::ReadStream GetValue(const TKey& key) override { return GetValueCore(key, false); }

    std::optional<Engine::ReadStream> TryGetValue(const TKey& key) override { return TryGetValueCore(key, false); }

    // A read that also checks the bytes against the SHA-256 digest the content file is named by
    // (it reads the file once more); a mismatch drops the entry like a wrong size does.
    Engine::ReadStream GetVerifiedValue(const TKey& key) { return GetValueCore(key, true); }
    std::optional<Engine::ReadStream> TryGetVerifiedValue(const TKey& key) { return TryGetValueCore(key, true); }

    void SetValue(const TKey& key, std::istream& value) override
    {
        CheckStream(value);
        if (SetValueCore(key, value) == SetStatus::DataTooLarge)
            throw TooLarge();
    }

    bool TrySetValue(const TKey& key, std::istream& value) override
    {
        CheckStream(value);
        return SetValueCore(key, value) == SetStatus::Success;
    }

    // Deletes the key's content file and both table rows. Nothing happens when the key is
    // absent or a reader holds the file open; a key whose file is missing is dropped. A deletion
    // that fails (a read-only folder, say) throws IOException and keeps the entry, as its file
    // stays and would bring it back at the next start.
    void Remove(const TKey& key)
    {
        std::vector<Pending> pending;
        {
            std::lock_guard lock(_mutex);
            ThrowIfDisposed();
            if (!_entryLookup.count(key))
                return;
            const auto fileIt = _fileLookup.find(key);
            if (fileIt != _fileLookup.end())
            {
                const auto path = _cachePath / fileIt->second;
                if (Detail::FileExists(path) && Detail::IsFileLocked(path))
                    return;
                // Something else put at the name goes as a read removes it (it brings nothing back).
                if (!Detail::RemoveNonFile(path))
                    Detail::DeleteFile(path);
            }
            RemoveEntryLocked(key, false, pending);
            RequestSaveLocked();
        }
        Raise(pending);
    }

    // Empties the tables; with `clearFiles` also the folder (sub-folders, every file, the lookup
    // files), but for the temporary files of stores in progress. Files that a reader holds open are waited
    // for, up to ClearLockedFileTimeoutTicks, then removed anyway with a warning (the reader keeps its open
    // file). A cache disposed meanwhile ends the wait with ObjectDisposedException, the folder left as
    // Dispose left it.
    void Clear(bool clearFiles) override
    {
        ThrowIfDisposed();
        // Without the files, the lookup files keep listing the entries, so that a Load brings
        // them back: changes not yet written go to them first, and the clear itself leaves
        // nothing to save (a later save, or the disposal's, would write the emptied tables and
        // the next Load would delete every content file as an orphan).
        if (!clearFiles)
        {
            try
            {
                SaveWithIdleTimes();
            }
            catch (const std::exception& e)
            {
                Detail::LogWarning(
                    std::string("DiskCache: the lookup files could not be written before a clear: ") +
                    e.what());
            }
        }
        const auto started = std::chrono::steady_clock::now();
        const auto timeout = Detail::TicksToNanoseconds(ClearLockedFileTimeoutTicks.load());
        for (;;)
        {
            std::vector<Pending> pending;
            bool remaining = false;
            bool notEmptied = false;
            {
                std::lock_guard saveLock(_saveMutex);
                std::lock_guard lock(_mutex);
                // Disposed while this waited for a file: the folder may be another cache's by now
                // (Dispose lets it go once its own clear is done), and emptying it would delete
                // what that cache stores.
                ThrowIfDisposed();
                // The folder replaced while the cache runs (by a link to another, say): emptying
                // the path would empty whatever it names now.
                if (clearFiles && !Detail::IsLeasedFolder(*_folderLease, _cachePath))
                    throw Engine::IOException(Engine::IOErrorKind::IO,
                                              "The cache folder '" + _cachePath.string() +
                                                  "' is no longer the folder the cache opened; it is not emptied.",
                                              _cachePath.string());
                const bool force = std::chrono::steady_clock::now() - started >= timeout;
                std::vector<std::string> keptNames;
                if (!clearFiles && _savesStopped.load())
                    for (const auto& [k, name] : _fileLookup)
                        keptNames.push_back(name);
                std::vector<TKey> keys;
                keys.reserve(_entryLookup.size());
                for (const auto& [k, e] : _entryLookup)
                    keys.push_back(k);
                for (const auto& k : keys)
                {
                    if (clearFiles)
                    {
                        const auto fileIt = _fileLookup.find(k);
                        if (fileIt != _fileLookup.end())
                        {
                            const auto path = _cachePath / fileIt->second;
                            if (Detail::FileExists(path) && Detail::IsFileLocked(path))
                            {
                                if (!force)
                                {
                                    remaining = true;
                                    continue;
                                }
                                Detail::LogWarning("DiskCache: the file '" + path.string() +
                                                   "' is still in use; it is removed from the cache anyway.");
                            }
                        }
                    }
                    RemoveEntryLocked(k, clearFiles, pending, /*journal=*/false);
                }
                if (!remaining)
                {
                    if (clearFiles && !DeleteFolderContentsLocked())
                        notEmptied = true;
                    _entryLookup.clear();
                    _ranked.clear();
                    _rankOf.clear();
                    _fileLookup.clear();
                    // Emptied by Dispose with the files kept, the lookup files it wrote still give
                    // these names to their rows: a store made from here on takes none of them
                    // (its journal line would give the name to its key, and the next Load would
                    // drop the row that holds it).
                    if (clearFiles || !_savesStopped.load())
                        _usedNames.clear();
                    else
                        for (const auto& name : keptNames)
                            _usedNames.insert(name);
                    _totalSize = 0;
                    // The lookup files and the journal still give the tables as they were here
                    // (a read or store since the save above, or a save that failed, left its
                    // change in the journal): nothing of the clear is to be saved.
                    if (!clearFiles)
                        _dirty = false;
                }
            }
            Raise(pending);
            // The tables are empty, but what could not be deleted (its lookup files, say) would
            // bring entries back at the next start: the clear has not done what it was asked.
            if (notEmptied)
                throw Engine::IOException(Engine::IOErrorKind::IO,
                                          "The cache folder '" + _cachePath.string() +
                                              "' could not be emptied; what is left of it may be read again at the next start.",
                                          _cachePath.string());
            if (!remaining)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // Writes both lookup files now (atomically) and empties the journal. Nothing once Dispose
    // has written its own save and is emptying the tables.
    void Save()
    {
        ThrowIfDisposed();
        SaveNow(true);
    }

    // Reads the lookup files and the journal into new tables. Unreadable documents and records
    // are skipped with a warning; records whose content file is missing are dropped; content
    // and temporary files that no record names are deleted.
    void Load()
    {
        std::lock_guard saveLock(_saveMutex);
        std::lock_guard lock(_mutex);
        ThrowIfDisposed();
        LoadLocked();
    }

    // The full path of the key's content file; KeyNotFoundException when the key has none.
    std::filesystem::path GetFullFilePath(const TKey& key) const
    {
        std::lock_guard lock(_mutex);
        ThrowIfDisposed();
        return FullFilePathLocked(key);
    }
    std::filesystem::path FullPathOfFile(const std::string& fileName) const { return _cachePath / fileName; }

    // Sets the capacity (at least 1 byte) and runs an eviction pass at once.
    void SetMaximumCapacity(std::uint64_t maxSize)
    {
        ThrowIfDisposed();
        if (maxSize == 0)
            throw ArgumentOutOfRangeException("maxSize", "The storage capacity must be at least 1 byte. Given: 0");
        _capacity.store(maxSize);
        ApplyCachePolicy();
    }

    // One eviction pass.
    void ApplyCachePolicy()
    {
        std::vector<Pending> pending;
        try
        {
            std::lock_guard lock(_mutex);
            ThrowIfDisposed();
            ApplyCachePolicyLocked(pending);
        }
        catch (...)
        {
            // Entries the pass removed before it failed are gone: their events still come.
            Raise(pending);
            throw;
        }
        Raise(pending);
    }

    // The content file path of a digest: the folder joined with `hash` (index -1) or with the
    // hash followed by the index in at least three digits.
    std::filesystem::path GetPath(const std::string& hash, int index) const
    {
        Detail::ValidateHash(hash);
        return _cachePath / (index == -1 ? hash : Detail::ContentFileName(hash, index));
    }

    // Diagnostic dump of both tables (all rows, or the rows of one key).
    std::string ToString(const std::optional<TKey>& key = std::nullopt) const
    {
        std::lock_guard lock(_mutex);
        std::string out = "_entryLookup:\n";
        for (const auto& [k, e] : _entryLookup)
            if (!key || _keyComparer->Equals(k, *key))
                out += KeyTraits<TKey>::ToText(k) + " \n " + e->SaveToString() + "\n";
        out += "_fileLookup:\n";
        for (const auto& [k, name] : _fileLookup)
            if (!key || _keyComparer->Equals(k, *key))
            {
                out += KeyTraits<TKey>::ToText(k) + " \n " + name + "\nFile Info Length: " +
                       std::to_string(Detail::FileLength(_cachePath / name)) + "\n";
            }
        return out;
    }

    // The first call stops the background loop, writes pending statistics, and clears the
    // tables (with the files when ClearFilesOnDispose). Later calls do nothing.
    void Dispose() override
    {
        if (_disposing.exchange(true))
        {
            WaitForTheDisposal();
            return;
        }
        {
            std::lock_guard lock(_disposalMutex);
            _disposingThread = std::this_thread::get_id();
        }
        // However this ends, a Dispose waiting for it goes on.
        const Engine::ScopeExit over(
            [this]
            {
                {
                    std::lock_guard lock(_disposalMutex);
                    _disposalOver = true;
                }
                _disposalCv.notify_all();
            });
        StopLoop();
        // Called from inside tasks of the cache's own (an event handler of an asynchronous store,
        // say, and a store that handler started, run in place inside it), those tasks cannot end
        // before this call returns: they are not waited for.
        WaitForTasks(TasksOnThisThread(this));
        try
        {
            if (!ClearFilesOnDispose.load())
                SaveWithIdleTimes();
            // From here the tables only empty: the lookup files written above (or the folder
            // emptied with them) are what the next start reads. A save asked for by a removal
            // handler of the clear, or by a store that would fold the journal in, would write the
            // emptied tables over them and the next Load would delete every content file. What
            // is stored meanwhile stays in the journal, which Load reads as well, under a name
            // the saved files give to no entry (see Clear).
            _savesStopped.store(true);
            Clear(ClearFilesOnDispose.load());
        }
        catch (const std::exception& e)
        {
            Detail::LogWarning(std::string("DiskCache: disposing failed: ") + e.what());
        }
        {
            // A store on another thread that is filing now finishes first (its journal line is in
            // the folder before the folder is let go); a later one finds the cache disposed.
            std::lock_guard lock(_mutex);
            _disposed.store(true);
        }
        _folderLease.reset();
    }
    bool IsDisposed() const { return _disposed.load(); }
    // Whether the calling thread runs one of this cache's tasks (an event handler of an
    // asynchronous store, say). Dispose waits for the tasks that run on other threads, so such a
    // task must never wait for a Dispose to end.
    bool RunsOnThisThread() const { return TasksOnThisThread(this) > 0; }
    // Whether a Dispose waits for what the calling thread is doing: it runs one of the cache's
    // tasks, or it is the cache's background thread (a handler of a timed pass or save).
    bool DisposalWaitsForThisThread() const { return t_loopOf == this || RunsOnThisThread(); }

    // ---- tasks -----------------------------------------------------------------------------
    Engine::PoolTask<bool> ContainsKeyAsync(const TKey& key) override
    {
        ThrowIfDisposed();
        return Start([this, key] { return ContainsKey(key); });
    }

    Engine::PoolTask<StreamPtr> GetValueAsync(const TKey& key) override
    {
        ThrowIfDisposed();
        return Start([this, key] { return std::make_shared<Engine::ReadStream>(GetValue(key)); });
    }

    Engine::PoolTask<std::pair<bool, StreamPtr>> TryGetValueAsync(const TKey& key) override
    {
        ThrowIfDisposed();
        return Start(
            [this, key]
            {
                auto stream = TryGetValue(key);
                if (!stream)
                    return std::pair<bool, StreamPtr>(false, nullptr);
                return std::pair<bool, StreamPtr>(true, std::make_shared<Engine::ReadStream>(std::move(*stream)));
            });
    }

    Engine::PoolTask<SetStatus> SetValueCoreAsync(const TKey& key, std::istream& value)
    {
        ThrowIfDisposed();
        CheckStream(value);
        return Start([this, key, &value] { return SetValueCore(key, value); });
    }

    Engine::PoolTask<void> SetValueAsync(const TKey& key, std::istream& value) override
    {
        ThrowIfDisposed();
        CheckStream(value);
        return Start(
            [this, key, &value]
            {
                if (SetValueCore(key, value) == SetStatus::DataTooLarge)
                    throw TooLarge();
            });
    }

    Engine::PoolTask<bool> TrySetValueAsync(const TKey& key, std::istream& value) override
    {
        ThrowIfDisposed();
        CheckStream(value);
        return Start([this, key, &value] { return SetValueCore(key, value) == SetStatus::Success; });
    }

    Engine::PoolTask<void> ClearAsync(bool clearFiles) override
    {
        ThrowIfDisposed();
        return Start([this, clearFiles] { Clear(clearFiles); });
    }

    // The store itself: copy and hash into a temporary file, then file it under its content
    // name, record it, run an eviction pass. An empty value is refused before any file is
    // touched; a value larger than the capacity leaves nothing behind.
    SetStatus SetValueCore(const TKey& key, std::istream& value)
    {
        ThrowIfDisposed();
        // The lookup files hold keys as JSON text, which would read another key back for bytes
        // that are not UTF-8.
        if (!Detail::IsUtf8Text(KeyTraits<TKey>::ToText(key)))
            throw Engine::ArgumentException("The key must be UTF-8 text.", "key");
        std::vector<std::uint8_t> held(4096);
        std::size_t heldCount = Detail::ReadBlock(value, held);
        if (heldCount == 0)
            throw Engine::ArgumentException("The file size must be non-zero.", "value");

        const std::uint64_t capacity = _capacity.load();
        TempFile temp(*this, NewTemporaryName());
        std::uint64_t total = heldCount;
        std::string digest;
        {
            std::ofstream out(temp.path, std::ios::binary | std::ios::trunc);
            if (!out)
                throw Engine::IOException(Engine::IOErrorKind::IO,
                                          "Could not create the file '" + temp.path.string() + "'.", temp.path.string());
            Engine::Sha256 hasher;
            std::vector<std::uint8_t> next(4096);
            for (;;)
            {
                const std::size_t count = Detail::ReadBlock(value, next);
                total += count;
                const std::span<const std::uint8_t> block(held.data(), heldCount);
                if (count > 0)
                    hasher.TransformBlock(block);
                else
                    digest = Detail::UpperHex(hasher.TransformFinalBlock(block));
                out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
                if (count == 0 || total > capacity)
                    break;
                held.swap(next);
                heldCount = count;
            }
            out.close();
            if (!out)
                throw Engine::IOException(Engine::IOErrorKind::IO,
                                          "Could not write the file '" + temp.path.string() + "'.", temp.path.string());
        }
        if (total > capacity)
            return SetStatus::DataTooLarge;
        FaultPoint("content-written");
        Detail::SyncFile(temp.path);

        std::vector<Pending> pending;
        bool foldNow = false;
        std::optional<std::uint64_t> foldedAt;  // the journal's length when this store last folded it
        for (;;)
        {
            std::unique_lock lock(_mutex);
            ThrowIfDisposed();
            const bool existed = _entryLookup.count(key) != 0;
            std::string currentName;
            if (auto it = _fileLookup.find(key); it != _fileLookup.end())
                currentName = it->second;

            // The key already holds these bytes in a file that is still there: keep that file's
            // name (the bytes are written over it all the same, below).
            std::string targetName;
            const bool reuse = !currentName.empty() && Detail::IsContentNameOfDigest(currentName, digest) &&
                               Detail::FileExists(_cachePath / currentName);
            if (reuse)
                targetName = currentName;
            else
            {
                // The first index no row names; a file left there by an earlier run is replaced.
                targetName = Detail::ContentFileName(digest, _usedNames.FirstFreeIndex(digest));
            }
            auto entry = std::make_shared<Entry>(key, total);
            entry->SetOutsideRefreshes(_outsideRefreshes);
            std::string line =
                Detail::JournalLine({true, KeyTraits<TKey>::ToText(key), entry->SaveToString(), targetName});
            // While Dispose clears, nothing folds the journal in (see Dispose): a store whose line
            // would take it past half of what the next Load reads of it is refused as one made
            // after the disposal (its temporary file goes). Counted with its own line, the stores
            // stay within half, and the removals that may follow them (one shorter line per key
            // stored) within the other half: every store reported done is read back.
            const std::uint64_t lineBytes = line.size() + 1;
            if (_savesStopped.load() && _journalBytes + lineBytes > MaxLookupFileBytes.load() / 2)
                throw ObjectDisposedException("DiskCache");
            // Stores fold the journal in once it passes half of what Load reads of it; a journal
            // that reaches three quarters has had its folds fail (the lookup files cannot be
            // written). One more fold is tried; if it fails too, or leaves the journal no shorter,
            // the store is refused: reported done, it would be set aside with the journal at the
            // next start. (An empty journal takes any line: no fold can make room for it.)
            if (_journalBytes > 0 && _journalBytes + lineBytes > MaxLookupFileBytes.load() / 4 * 3)
            {
                std::string failure = "the journal could not be shortened";
                // Again only after a fold that made the journal shorter.
                const bool fold = !foldedAt || _journalBytes < *foldedAt;
                foldedAt = _journalBytes;
                if (fold)
                {
                    lock.unlock();
                    if (TrySaveNow(failure, /*evenUnchanged=*/true))
                        continue;  // the tables may have changed meanwhile
                }
                throw Engine::IOException(Engine::IOErrorKind::IO,
                                          "The store is refused: the journal holds as much as the next start "
                                          "reads of it, and the lookup files could not be written to take it in (" +
                                              failure + ").",
                                          _cachePath.string());
            }
            const auto target = _cachePath / targetName;
            // A folder put at the name while the cache runs would fail every store of these bytes
            // (a link or a FIFO is replaced by the move itself): it goes, as Load removes it.
            Detail::RemoveNonFile(target);
            // Also over the key's own file: it may have been changed on disk (same name, same
            // bytes as the entry says, so a failure below leaves nothing wrong).
            Detail::MoveReplacing(temp.path, target);
            temp.Release();
            FaultPoint("content-stored");

            try
            {
                AppendJournalLocked(std::move(line), true);
            }
            catch (...)
            {
                if (!reuse)
                    Detail::DeleteFileQuiet(target);
                throw;
            }

            if (existed)
            {
                auto old = _entryLookup.find(key);
                _totalSize -= std::min(_totalSize, old->second->Size());
                UnrankLocked(*old->second);
                old->second = entry;
            }
            else
                _entryLookup.emplace(key, entry);
            RankLocked(entry);
            _totalSize += entry->Size();
            _fileLookup[key] = targetName;
            _usedNames.insert(targetName);
            if (!currentName.empty() && currentName != targetName)
            {
                _usedNames.erase(currentName);
                Detail::DeleteFileQuiet(_cachePath / currentName);
            }
            pending.push_back(Pending{existed ? EventKind::Updated : EventKind::Added, entry});
            try
            {
                ApplyCachePolicyLocked(pending);
            }
            catch (...)
            {
                // The value is stored (and journalled) whatever the pass did: its event, and
                // those of the entries the pass removed before it failed, still come.
                lock.unlock();
                Raise(pending);
                throw;
            }
            RequestSaveLocked();
            foldNow = _journalBytes > MaxLookupFileBytes.load() / 2;
            break;
        }
        Raise(pending);
        // The fold asked for above runs on the background loop; where stores come faster than it
        // (a small read bound), the store that takes the journal past half of what Load reads of
        // it folds it in itself, so a crash never leaves a journal that the next start sets aside.
        if (foldNow && !_disposed.load())
            SaveNowOrWarn("folding the journal in failed");
        return SetStatus::Success;
    }

    // Test hook: called at named points of a store ("content-written": the temporary file is
    // written, not yet synced; "content-stored": the content file is in place, nothing recorded
    // yet; "journal-written": the journal line is written, not yet synced). A hook that throws
    // simulates a crash there.
    void SetFaultHookForTests(std::function<void(const std::string&)> hook)
    {
        std::lock_guard lock(_mutex);
        _faultHook = std::move(hook);
    }

    // Runs the background loop's work now (eviction pass, missing-file sweep, due save).
    void RunMaintenanceForTests() { RunMaintenance(true); }

private:
    Engine::ReadStream GetValueCore(const TKey& key, bool verify)
    {
        std::vector<Pending> pending;
        std::optional<Engine::ReadStream> stream;
        std::string missingPath;
        std::string name;
        EntryPtr opened;
        bool damaged = false;
        {
            std::lock_guard lock(_mutex);
            ThrowIfDisposed();
            auto it = _entryLookup.find(key);
            if (it == _entryLookup.end())
                throw Engine::KeyNotFoundException("Could not find a value for the key '" + KeyTraits<TKey>::ToText(key) + "'");
            const auto path = FullFilePathLocked(key);
            try
            {
                // Only the file the cache wrote: a link put at its name is not followed (its bytes
                // may be anything outside the folder), and a FIFO is not waited on.
                stream.emplace(path, /*regularFileOnly=*/true);
            }
            catch (const Engine::IOException& e)
            {
                if (e.Kind() != Engine::IOErrorKind::NotFound)
                    throw;
            }
            if (!stream)
            {
                // Deleted from outside: forget the entry so the value can be fetched and stored again.
                // Something else put at its name goes with it, as Load removes it.
                Detail::RemoveNonFile(path);
                missingPath = path.string();
                RemoveEntryLocked(key, false, pending);
                RequestSaveLocked();
            }
            else if (static_cast<std::uint64_t>(stream->Length()) != it->second->Size())
            {
                Detail::LogWarning("DiskCache: the file of '" + KeyTraits<TKey>::ToText(key) + "' holds " +
                                   std::to_string(stream->Length()) + " bytes instead of " +
                                   std::to_string(it->second->Size()) + "; the entry is dropped.");
                stream.reset();
                RemoveEntryLocked(key, true, pending);
                RequestSaveLocked();
                damaged = true;
            }
            else
            {
                name = path.filename().string();
                const EntryPtr entry = it->second;
                if (verify)
                    opened = entry;
                UnrankLocked(*entry);
                entry->RefreshByOwner();
                RankLocked(entry);
                RequestSaveLocked();
            }
        }
        if (stream && verify && !Detail::DigestMatchesName(*stream, name))
        {
            stream.reset();
            {
                std::lock_guard lock(_mutex);
                // Only the entry this read opened: a store of the key's bytes made meanwhile
                // keeps the file's name, writes the file whole again and makes a new entry.
                auto fileIt = _fileLookup.find(key);
                auto entryIt = _entryLookup.find(key);
                if (fileIt != _fileLookup.end() && fileIt->second == name && entryIt != _entryLookup.end() &&
                    entryIt->second == opened)
                {
                    Detail::LogWarning("DiskCache: the file of '" + KeyTraits<TKey>::ToText(key) +
                                       "' does not match its digest; the entry is dropped.");
                    RemoveEntryLocked(key, true, pending);
                    RequestSaveLocked();
                }
            }
            damaged = true;
        }
        Raise(pending);
        if (damaged)
            throw Engine::KeyNotFoundException("The value of the key '" + KeyTraits<TKey>::ToText(key) +
                                               "' was damaged and has been dropped.");
        if (!stream)
            throw Engine::FileNotFoundException(
                "Expected to find a path at the path '" + missingPath + "', but it does not exist.", missingPath);
        return std::move(*stream);
    }

    std::optional<Engine::ReadStream> TryGetValueCore(const TKey& key, bool verify)
    {
        if (!ContainsKey(key))
            return std::nullopt;
        try
        {
            return GetValueCore(key, verify);
        }
        catch (const Engine::KeyNotFoundException&)
        {
            return std::nullopt;  // removed by another thread in between, or damaged
        }
    }

    enum class EventKind
    {
        Added,
        Updated,
        Removed,
    };
    struct Pending
    {
        EventKind kind;
        EntryView entry;
    };

    // A temporary file of a store in progress: Load leaves it alone, and it is deleted unless
    // it was moved into place.
    struct TempFile
    {
        TempFile(DiskCache& cache, std::string n) : owner(cache), name(std::move(n)), path(cache._cachePath / name)
        {
            std::lock_guard lock(owner._mutex);
            owner._temporaryNames.insert(name);
        }
        ~TempFile()
        {
            if (!path.empty())
                Detail::DeleteFileQuiet(path);
            std::lock_guard lock(owner._mutex);
            owner._temporaryNames.erase(name);
        }
        TempFile(const TempFile&) = delete;
        TempFile& operator=(const TempFile&) = delete;
        void Release() { path.clear(); }
        DiskCache& owner;
        std::string name;
        std::filesystem::path path;
    };

    static std::string NewTemporaryName();

    Engine::ArgumentException TooLarge() const
    {
        return Engine::ArgumentException("The given stream received data that was larger than the allotted storage capacity of " +
                                     std::to_string(_capacity.load()),
                                 "value");
    }

    static void CheckStream(std::istream& value)
    {
        if (!value.rdbuf() || value.fail() || value.bad())
            throw Engine::ArgumentException("The given stream is not readable.", "value");
    }

    void ThrowIfDisposed() const
    {
        if (_disposed.load())
            throw ObjectDisposedException("DiskCache");
    }

    void FaultPoint(const std::string& name) const
    {
        if (_faultHook)
            _faultHook(name);
    }

    template <class F>
    auto Start(F&& work) -> Engine::PoolTask<std::invoke_result_t<std::decay_t<F>>>
    {
        {
            std::lock_guard lock(_tasksMutex);
            ++_tasksInFlight;
        }
        auto task = [this, work = std::forward<F>(work)]() mutable
        {
            struct Done
            {
                DiskCache* self;
                TaskFrame frame;
                ~Done()
                {
                    t_innermostTask = frame.outer;
                    std::lock_guard lock(self->_tasksMutex);
                    --self->_tasksInFlight;
                    // At every end, not only the last: a Dispose from inside tasks of its own
                    // waits for all but those.
                    self->_tasksCv.notify_all();
                }
            } done{this, TaskFrame{this, t_innermostTask}};
            t_innermostTask = &done.frame;
            return work();
        };
        // Called on a pool worker (from a handler of another task, say), the work runs there at
        // once: a caller that waits for it would otherwise hold a worker it needs, and with every
        // worker so held no task would run again.
        if (Engine::ThreadPool::IsPoolThread())
            return Engine::ThreadPool::RunInPlace(std::move(task));
        return Engine::ThreadPool::Run(std::move(task));
    }

    // Until at most `running` tasks are left.
    void WaitForTasks(int running)
    {
        std::unique_lock lock(_tasksMutex);
        _tasksCv.wait(lock, [this, running] { return _tasksInFlight <= running; });
    }
    // The tasks this thread is inside, innermost first (a task run in place on a pool thread, from
    // a handler of another, nests in it), as frames on the tasks' own stacks: nothing here needs
    // destroying, so a Dispose from an exit handler, after the thread's own objects are gone, reads
    // no destroyed object.
    struct TaskFrame
    {
        const DiskCache* cache;
        const TaskFrame* outer;
    };
    // constinit: without it, code of other files that reads the frame calls GCC's thread-local
    // initialiser for it through a weak reference that nothing defines (a call to address 0).
    static inline constinit thread_local const TaskFrame* t_innermostTask = nullptr;
    // How many tasks of `cache` this thread is inside.
    static int TasksOnThisThread(const DiskCache* cache)
    {
        int count = 0;
        for (const TaskFrame* frame = t_innermostTask; frame; frame = frame->outer)
            if (frame->cache == cache)
                ++count;
        return count;
    }

    std::filesystem::path FullFilePathLocked(const TKey& key) const
    {
        auto it = _fileLookup.find(key);
        if (it == _fileLookup.end())
            throw Engine::KeyNotFoundException("The given key '" + KeyTraits<TKey>::ToText(key) +
                                       "' was not present in the dictionary.");
        return _cachePath / it->second;
    }

    // Drops the key from both tables, deleting its file when `deleteFile`.
    void RemoveEntryLocked(const TKey& key, bool deleteFile, std::vector<Pending>& pending, bool journal = true)
    {
        auto it = _entryLookup.find(key);
        if (it == _entryLookup.end())
            return;
        EntryPtr entry = it->second;
        if (auto fileIt = _fileLookup.find(key); fileIt != _fileLookup.end())
        {
            if (deleteFile)
                Detail::DeleteFileQuiet(_cachePath / fileIt->second);
            _usedNames.erase(fileIt->second);
            _fileLookup.erase(fileIt);
        }
        _totalSize -= std::min(_totalSize, entry->Size());
        UnrankLocked(*entry);
        _entryLookup.erase(it);
        // The key as the entry's last store wrote it (a comparer may take longer texts for the
        // same key): the line is no longer than that store's, which the refusal during a disposal
        // counts on.
        std::string line =
            journal ? Detail::JournalLine({false, KeyTraits<TKey>::ToText(entry->Key()), {}, {}}) : std::string();
        // A line that would take the journal past what the next start reads of it (the lookup
        // files could not take it in) is left out: it would have the whole journal set aside, and
        // with the key's file gone the next start drops its record without it.
        if (journal && _journalBytes + line.size() + 1 > MaxLookupFileBytes.load())
            journal = false;
        if (journal)
        {
            try
            {
                AppendJournalLocked(std::move(line));
            }
            catch (const std::exception& e)
            {
                // The entry is gone from memory; at the next start its record has no file and is dropped.
                Detail::LogWarning(std::string("DiskCache: could not record a removal: ") + e.what());
            }
        }
        pending.push_back(Pending{EventKind::Removed, entry});
    }

    void ApplyCachePolicyLocked(std::vector<Pending>& pending) { ApplyCachePolicyLocked(pending, _capacity.load()); }

    // Drops the entries whose content file is gone. `listed` holds the folder's regular files as
    // listed before the lock was taken: only an entry whose file it lacks (stored since, or gone)
    // is looked up on the disk, so the lock is not held over a status call for every entry.
    void DropEntriesWithoutFilesLocked(std::vector<Pending>& pending, const std::unordered_set<std::string>* listed)
    {
        std::vector<TKey> missing;
        // Every entry has its file's row (stores, removals and Load change both tables together),
        // so the rows are walked, without a lookup by key; tables of different sizes would break
        // that, and then the entries without a row are looked for too.
        if (_fileLookup.size() != _entryLookup.size())
            for (const auto& [k, e] : _entryLookup)
                if (!_fileLookup.contains(k))
                    missing.push_back(k);
        for (const auto& [k, name] : _fileLookup)
            if ((!listed || !listed->contains(name)) && !Detail::FileExists(_cachePath / name))
                missing.push_back(k);
        for (const auto& k : missing)
            RemoveEntryLocked(k, false, pending);
    }

    // The same pass against another capacity (the lookup files' bound, see SaveNow).
    void ApplyCachePolicyLocked(std::vector<Pending>& pending, std::uint64_t capacity)
    {
        if (_policy->EvictsOnlyOverCapacity() && _totalSize <= capacity)
            return;
        EntryList<TKey> expired;
        if (_orderedPolicy)
            expired = ExpiredByRankLocked(capacity);
        else
        {
            EntryList<TKey> entries;
            entries.reserve(_entryLookup.size());
            for (const auto& [k, e] : _entryLookup)
                entries.push_back(e);
            expired = _policy->GetExpiredEntries(entries, capacity);
        }
        for (const auto& e : expired)
        {
            const TKey key = e->Key();
            auto fileIt = _fileLookup.find(key);
            if (fileIt != _fileLookup.end())
            {
                const auto path = _cachePath / fileIt->second;
                // A file that a reader holds open stays for a later pass; a missing one is dropped.
                if (Detail::FileExists(path) && Detail::IsFileLocked(path))
                    continue;
            }
            RemoveEntryLocked(key, true, pending);
        }
        if (!expired.empty())
            RequestSaveLocked();
    }

    // ---- the ranked entries (built-in policies only) ------------------------------------
    struct RankSlot
    {
        std::int64_t rank;
        std::uint64_t sequence;  // the order of ranking, for equal ranks
        bool operator<(const RankSlot& other) const
        {
            return rank != other.rank ? rank < other.rank : sequence < other.sequence;
        }
    };
    using RankIndex = std::map<RankSlot, EntryView>;

    std::int64_t RankOf(const Entry& entry) const
    {
        switch (_order.rank)
        {
            case EntryRank::LastAccess: return entry.LastAccessStamp();
            case EntryRank::AccessCount: return ClampRank(entry.AccessCount());
            case EntryRank::CreationTime: return ClampRank(entry.CreationTime());
        }
        return 0;
    }
    static std::int64_t ClampRank(std::uint64_t v)
    {
        return v > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(v);
    }

    void RankLocked(const EntryPtr& entry)
    {
        if (!_orderedPolicy)
            return;
        const auto slot = _ranked.emplace(RankSlot{RankOf(*entry), _rankSequence++}, entry).first;
        _rankOf[entry.get()] = slot;
    }

    void UnrankLocked(const Entry& entry)
    {
        if (auto it = _rankOf.find(&entry); it != _rankOf.end())
        {
            _ranked.erase(it->second);
            _rankOf.erase(it);
        }
    }

    // Puts the entries refreshed through handed-out views back in the order (each like a read of
    // the cache's own); after too many of them, every entry (ResortLocked).
    void TakeOutsideRefreshesLocked()
    {
        auto& outside = *_outsideRefreshes;
        outside.limit.store(std::max<std::size_t>(64, 2 * _entryLookup.size()), std::memory_order_relaxed);
        if (!outside.any.exchange(false, std::memory_order_acquire))
            return;
        std::vector<std::pair<const void*, std::uint64_t>> refreshed;
        bool overflow = false;
        {
            std::lock_guard lock(outside.mutex);
            refreshed.swap(outside.entries);
            overflow = std::exchange(outside.overflow, false);
        }
        if (overflow)
        {
            ResortLocked();
            return;
        }
        for (const auto& [p, number] : refreshed)
        {
            const auto it = _rankOf.find(static_cast<const Entry*>(p));
            if (it == _rankOf.end() || it->first->OutsideNumber() != number)
                continue;  // no longer in this cache (another entry may have been made where it was)
            const auto entry = std::static_pointer_cast<Entry>(it->second->second);
            UnrankLocked(*entry);
            RankLocked(entry);
        }
    }

    // Ranks the ranked entries anew by their statistics now. Among equal ranks the entries whose
    // rank moved (refreshed since they were ranked) come after the others, as the most recently
    // read, as a read of the cache's own puts them; otherwise equal ranks keep their order.
    void ResortLocked()
    {
        struct Ranked
        {
            std::int64_t rank;
            bool moved;
            EntryPtr entry;
        };
        std::vector<Ranked> order;
        order.reserve(_ranked.size());
        for (const auto& [slot, view] : _ranked)
        {
            auto entry = std::static_pointer_cast<Entry>(view);
            const std::int64_t rank = RankOf(*entry);
            order.push_back({rank, rank != slot.rank, std::move(entry)});
        }
        std::stable_sort(order.begin(), order.end(), [](const Ranked& a, const Ranked& b)
                         { return a.rank != b.rank ? a.rank < b.rank : a.moved < b.moved; });
        _ranked.clear();
        _rankOf.clear();
        for (const Ranked& r : order)
            RankLocked(r.entry);
    }

    void RerankAllLocked()
    {
        _ranked.clear();
        _rankOf.clear();
        if (_orderedPolicy)
            _rankOf.reserve(_entryLookup.size());
        for (const auto& [k, e] : _entryLookup)
            RankLocked(e);
    }

    // The policy's pass over the ranked entries, from the end it evicts first. An entry whose
    // statistics changed outside the cache may now rank anywhere, also deep in the part a walk
    // never reaches (under most recently or most frequently used, a refresh moves it away from
    // the end the walk starts at): such entries are put back in the order first (see
    // TakeOutsideRefreshesLocked). An entry met in the walk whose rank no longer matches its slot
    // (refreshed while this pass runs) makes the cache rank every entry anew (ResortLocked) and
    // walk again.
    EntryList<TKey> ExpiredByRankLocked(std::uint64_t capacity)
    {
        TakeOutsideRefreshesLocked();
        for (int attempt = 0;; ++attempt)
        {
            bool stale = false;
            auto walk = [&](auto it, auto end)
            {
                return _orderedPolicy->ExpiredInEvictionOrder(
                    [&]() -> const EntryView*
                    {
                        if (it == end)
                            return nullptr;
                        const auto& [slot, entry] = *it++;
                        if (attempt == 0 && RankOf(static_cast<const Entry&>(*entry)) != slot.rank)
                        {
                            stale = true;
                            return nullptr;
                        }
                        return &entry;
                    },
                    _totalSize, capacity);
            };
            auto expired = _order.keepLargestFirst ? walk(_ranked.begin(), _ranked.end())
                                                   : walk(_ranked.rbegin(), _ranked.rend());
            if (!stale)
                return expired;
            ResortLocked();
        }
    }

    void Raise(const std::vector<Pending>& pending)
    {
        for (const auto& p : pending)
        {
            try
            {
                switch (p.kind)
                {
                    case EventKind::Added: EntryAdded.Invoke(*this, p.entry); break;
                    case EventKind::Updated: EntryUpdated.Invoke(*this, p.entry); break;
                    case EventKind::Removed: EntryRemoved.Invoke(*this, p.entry); break;
                }
            }
            catch (const std::exception& e)
            {
                Detail::LogWarning(std::string("DiskCache: an event handler failed: ") + e.what());
            }
        }
    }

    // False when something in the folder could not be deleted. The temporary files of stores in
    // progress stay, as at Load: such a store, begun before the clear, files its value after it
    // (or deletes its file when it fails), instead of failing on a file that vanished.
    bool DeleteFolderContentsLocked()
    {
        const bool emptied = Detail::DeleteLeasedFolderContents(*_folderLease, _cachePath, &_temporaryNames);
        _journalBytes = 0;
        _dirty = false;
        return emptied;
    }

    // A store's line is synced before the store reports success (and the folder with it, so the
    // renamed content file is there too); a removal's line is not: losing one only brings back an
    // entry whose file is gone or still whole.
    // Appends a record's line (Detail::JournalLine).
    void AppendJournalLocked(std::string line, bool durable = false)
    {
        const auto journal = _cachePath / Detail::JournalFileName;
        std::uint64_t before = Detail::FileLength(journal);
        // Shorter than the lines written to it: the journal was cut or replaced from outside
        // (deleted, say); the lines lost are in the tables.
        if (before < _journalBytes)
            JournalCutLocked(before);
        // After an append that failed part-way, its piece may end the journal without a line
        // break: the next line then starts on a line of its own (a blank line is skipped), so the
        // piece does not take it along.
        const bool wasTorn = _journalTorn;
        if (wasTorn)
            line.insert(line.begin(), '\n');
        // A line that failed (in part or whole, or could not be synced) is taken back, so that no
        // later Load reads a record of a store that reported failure.
        // Cut back to `before`, the journal ends as it did then: in a torn piece when it did.
        // Never through a link put at the name.
        bool tornAtBefore = wasTorn;
        auto takeBack = [&] { _journalTorn = !Detail::TruncateRegularFile(journal, before) || tornAtBefore; };
        // Appends the line where the file ends. Gone short of `expected`, the journal was cut from
        // outside between the look at its length and the write: as a cut found there. True when
        // the cut left a piece of a line, which the line may be glued to.
        std::uint64_t end = 0;
        auto append = [&](std::uint64_t expected)
        {
            const std::uint64_t at = Detail::AppendText(journal, line);
            end = at + line.size();
            if (at >= expected)
                return false;
            JournalCutLocked(at);
            before = at;
            tornAtBefore = tornAtBefore || at > 0;
            return at > 0;
        };
        FaultPoint("journal-append");
        bool glued = false;
        try
        {
            glued = append(before);
        }
        catch (...)
        {
            // Something else put at the journal's name while the cache runs (a link, a folder, a
            // FIFO), which the append does not write to: it goes, as Load removes it, and the
            // lines it took the place of are in the tables, which the save asked for here writes.
            if (!Detail::RemoveNonFile(journal))
            {
                takeBack();
                throw;
            }
            before = 0;
            BeginNewJournalLocked();
            try
            {
                append(0);
            }
            catch (...)
            {
                takeBack();
                throw;
            }
        }
        // Glued to a piece a cut left: the line goes once more, on a line of its own (the glued
        // copy is skipped at a start, and a record read twice gives what it gives once); a cut
        // again before this copy is found as the first was.
        if (glued && !wasTorn)
        {
            line.insert(line.begin(), '\n');
            try
            {
                append(end);
            }
            catch (...)
            {
                takeBack();
                throw;
            }
        }
        _journalTorn = false;
        _journalBytes = end;
        if (durable)
        {
            FaultPoint("journal-written");
            try
            {
                Detail::SyncFile(journal);
                Detail::SyncFile(_cachePath);
            }
            catch (...)
            {
                takeBack();
                throw;
            }
        }
    }

    // The journal found shorter than the lines written to it (cut from outside, or replaced) at
    // `length` bytes: a running save's snapshot holds no more of its head than that, so the save
    // drops no line written since; what is left is older than the snapshot, and the save drops
    // it (played again over the newer tables it writes, at a start, it would undo later stores).
    // The cut may have fallen inside a line, which then ends the journal as a torn piece does.
    void JournalCutLocked(std::uint64_t length)
    {
        if (_savedJournalHead)
            *_savedJournalHead = std::min(*_savedJournalHead, length);
        _journalTorn = _journalTorn || length > 0;
        _journalBytes = length;
        RequestSaveLocked();
    }

    // The journal file is not the one the lines counted so far went to: a save running now keeps
    // it whole, and the next save writes the tables.
    void BeginNewJournalLocked()
    {
        if (_savedJournalHead)
            *_savedJournalHead = 0;
        _journalBytes = 0;
        RequestSaveLocked();
    }

    // Writes both lookup files from the tables and empties the journal, all under the mutex
    // (Load, with the save mutex held).
    void SaveLocked();
    // The same with the mutex held only for the snapshot and for dropping the journal lines it
    // holds; nothing when nothing changed.
    void SaveNow(bool evenUnchanged = false);
    // SaveNow for a caller that goes on without it: a failure is logged ("DiskCache: <failure>:
    // <reason>"), and the journal still holds every change.
    void SaveNowOrWarn(const char* failure);
    // SaveNow, and under a policy that may evict entries that fit the capacity (by their idle
    // time, say) also when only the idle times have grown since the last save: the next start
    // reads them back, and without this write it read the last save's ages again, so an entry
    // nobody read outlived its span across runs shorter than it. (Other policies go by the order
    // of the idle times, which the time a run adds to every entry alike leaves as it is.) Empty
    // tables are not written for it: the lookup files may hold what a clear without files left
    // for a Load. A failure of that write only warns.
    void SaveWithIdleTimes();
    // SaveNow, false with the reason in `failure` when it throws.
    bool TrySaveNow(std::string& failure, bool evenUnchanged = false);
    // SaveNow's work under the save lock; entries it evicts are added to `evicted`, raised by
    // SaveNow once both locks are released.
    void SaveUnderSaveLock(bool evenUnchanged, std::vector<Pending>& evicted);
    struct Snapshot
    {
        std::string entryText;
        std::string fileText;
        std::uint64_t journalLength = 0;  // the journal's bytes that the snapshot holds
    };
    Snapshot SnapshotLocked();
    void LoadLocked();

    void RequestSaveLocked()
    {
        _dirty = true;
        bool changed = false;
        {
            std::lock_guard lock(_loopMutex);
            const auto now = std::chrono::steady_clock::now();
            // A long journal is folded into the lookup files soon: past 1 MiB, or past the size of
            // the lookup files last written when they are larger (so that a large cache is not
            // rewritten whole every few thousand stores, and a Load replays at most as much journal
            // as it reads lookup files), but always well within what a Load reads of a journal (a
            // quarter of it, also where that bound is set below 4 MiB).
            const std::uint64_t fold = std::min<std::uint64_t>(MaxLookupFileBytes.load() / 4,
                                                               std::max<std::uint64_t>(1u << 20, _foldBytes));
            const auto delay = _journalBytes > fold
                                   ? std::chrono::nanoseconds(0)
                                   : Detail::TicksToNanoseconds(SaveDebounceTicks.load());
            if (!_saveDeadline || now + delay < *_saveDeadline)
            {
                _saveDeadline = now + delay;
                _loopChanged = true;
                changed = true;
            }
        }
        // The loop only needs waking for an earlier deadline (a wake-up per read or store would
        // cost a thread switch each).
        if (changed)
            _loopCv.notify_all();
    }

    void RunLoop()
    {
        const auto interval = Detail::TicksToNanoseconds(_pollingInterval.ticks);
        auto nextPass = std::chrono::steady_clock::now() + interval;
        std::unique_lock lock(_loopMutex);
        while (!_stopLoop)
        {
            auto wake = nextPass;
            if (_saveDeadline && *_saveDeadline < wake)
                wake = *_saveDeadline;
            _loopCv.wait_until(lock, wake, [this] { return _stopLoop || _loopChanged; });
            _loopChanged = false;
            if (_stopLoop)
                return;
            const auto now = std::chrono::steady_clock::now();
            const bool passDue = now >= nextPass;
            const bool saveDue = _saveDeadline && now >= *_saveDeadline;
            if (!passDue && !saveDue)
                continue;
            if (saveDue)
                _saveDeadline.reset();
            lock.unlock();
            RunMaintenance(passDue, saveDue);
            lock.lock();
            if (passDue)
                nextPass = std::chrono::steady_clock::now() + interval;
        }
    }

    void RunMaintenance(bool pass, bool save = true)
    {
        std::vector<Pending> pending;
        // The folder's files, listed before the lock (one read of the folder, on this thread).
        std::optional<std::unordered_set<std::string>> listed;
        if (pass)
        {
            try
            {
                auto names = Engine::Directory::OpenFolder(_cachePath).FileNames();
                listed.emplace(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
            }
            catch (const std::exception&)
            {
                // Unlistable: each entry's file is looked up on its own, as without a listing.
            }
        }
        try
        {
            std::lock_guard lock(_mutex);
            if (_disposed.load())
                return;
            if (pass)
            {
                DropEntriesWithoutFilesLocked(pending, listed ? &*listed : nullptr);
                ApplyCachePolicyLocked(pending);
            }
        }
        catch (const std::exception& e)
        {
            Detail::LogWarning(std::string("DiskCache: the eviction pass failed: ") + e.what());
        }
        Raise(pending);
        if (!save)
            return;
        try
        {
            SaveNow();
        }
        catch (const std::exception& e)
        {
            Detail::LogWarning(std::string("DiskCache: the eviction pass failed: ") + e.what());
        }
    }

    // A Dispose made while another one is under way returns once that one is over, so that the
    // cache is disposed when it returns (a destructor after it could free the cache under the first).
    // Not on the thread running that Dispose (a handler of its clear), on the background thread
    // it stops, nor in one of the cache's tasks, which it waits for: each would wait for itself.
    void WaitForTheDisposal()
    {
        if (DisposalWaitsForThisThread())
            return;
        std::unique_lock lock(_disposalMutex);
        if (_disposingThread == std::this_thread::get_id())
            return;
        _disposalCv.wait(lock, [this] { return _disposalOver; });
    }

    void StopLoop()
    {
        {
            std::lock_guard lock(_loopMutex);
            _stopLoop = true;
        }
        _loopCv.notify_all();
        // Disposed from one of its own handlers on that thread: it stops when the handler returns,
        // and the destructor waits for it.
        if (_loop.joinable() && _loop.get_id() != std::this_thread::get_id())
            _loop.join();
    }

    std::shared_ptr<Detail::FolderLease> _folderLease;
    std::shared_ptr<const IEqualityComparer<TKey>> _keyComparer;
    std::shared_ptr<ICachePolicy<TKey>> _policy;
    std::filesystem::path _cachePath;
    std::atomic<std::uint64_t> _capacity{1};
    Engine::TimeSpan _pollingInterval;

    std::mutex _saveMutex;      // taken before _mutex: writing the lookup files, dropping the journal
    mutable std::mutex _mutex;  // the tables and the journal
    EntryMap _entryLookup;
    std::unordered_map<TKey, std::string, ComparerHash<TKey>, ComparerEqual<TKey>> _fileLookup;
    Detail::UsedNames _usedNames;
    std::unordered_set<std::string> _temporaryNames;  // stores in progress
    std::uint64_t _totalSize = 0;
    // The entries in the built-in policy's order (see RankLocked); empty for other policies.
    const OrderedCachePolicy<TKey>* _orderedPolicy = nullptr;
    EvictionOrder _order{EntryRank::LastAccess, true};
    RankIndex _ranked;
    std::unordered_map<const Entry*, typename RankIndex::iterator> _rankOf;
    std::uint64_t _rankSequence = 0;
    std::shared_ptr<Detail::OutsideRefreshes> _outsideRefreshes = std::make_shared<Detail::OutsideRefreshes>();
    std::uint64_t _journalBytes = 0;
    // While a save writes the lookup files: the journal's leading bytes its snapshot holds, which
    // it drops once they are written (less when the journal is cut or replaced meanwhile).
    std::optional<std::uint64_t> _savedJournalHead;
    std::uint64_t _foldBytes = 0;  // size of the lookup files last written
    // The journal may end in the piece of a line whose append failed (see AppendJournalLocked).
    bool _journalTorn = false;
    bool _dirty = false;
    std::function<void(const std::string&)> _faultHook;

    std::atomic<bool> _disposing{false};
    std::atomic<bool> _disposed{false};
    // Set by Dispose once its own save is written: no save after it (see Dispose).
    std::atomic<bool> _savesStopped{false};

    std::mutex _disposalMutex;
    std::condition_variable _disposalCv;
    std::thread::id _disposingThread;
    bool _disposalOver = false;

    std::mutex _loopMutex;
    std::condition_variable _loopCv;
    bool _stopLoop = false;
    bool _loopChanged = false;
    std::optional<std::chrono::steady_clock::time_point> _saveDeadline;
    std::thread _loop;
    // The cache whose background thread this is (a thread's id may be reused once it is joined).
    static inline constinit thread_local const DiskCache* t_loopOf = nullptr;

    std::mutex _tasksMutex;
    std::condition_variable _tasksCv;
    int _tasksInFlight = 0;
};

template <class TKey>
std::string DiskCache<TKey>::NewTemporaryName()
{
    return Detail::NewTemporaryFileName();
}

template <class TKey>
typename DiskCache<TKey>::Snapshot DiskCache<TKey>::SnapshotLocked()
{
    std::vector<Detail::LookupRecord> entries;
    std::vector<Detail::LookupRecord> files;
    entries.reserve(_entryLookup.size());
    files.reserve(_fileLookup.size());
    for (const auto& [k, e] : _entryLookup)
        entries.push_back(Detail::LookupRecord{KeyTraits<TKey>::ToText(k), e->SaveToString()});
    for (const auto& [k, name] : _fileLookup)
        files.push_back(Detail::LookupRecord{KeyTraits<TKey>::ToText(k), name});
    Snapshot snapshot;
    snapshot.entryText = Detail::WriteLookupDocument(entries, true);
    snapshot.fileText = Detail::WriteLookupDocument(files, false);
    snapshot.journalLength = Detail::FileLength(_cachePath / Detail::JournalFileName);
    return snapshot;
}

template <class TKey>
void DiskCache<TKey>::SaveLocked()
{
    const Snapshot snapshot = SnapshotLocked();
    Detail::WriteLookupFiles(_cachePath, snapshot.entryText, snapshot.fileText);
    _foldBytes = snapshot.entryText.size() + snapshot.fileText.size();
    Detail::DropJournalHead(_cachePath, UINT64_MAX);
    _journalBytes = 0;
    _dirty = false;
}

template <class TKey>
void DiskCache<TKey>::SaveNowOrWarn(const char* failure)
{
    std::string reason;
    if (!TrySaveNow(reason))
        Detail::LogWarning(std::string("DiskCache: ") + failure + ": " + reason);
}

template <class TKey>
void DiskCache<TKey>::SaveWithIdleTimes()
{
    if (_policy->EvictsOnlyOverCapacity())
        return SaveNow();
    std::vector<Pending> evicted;
    std::optional<std::string> idleTimesFailure;
    try
    {
        // Under the save lock, the tables only empty by a clear or a Load, which take it too.
        std::lock_guard saveLock(_saveMutex);
        bool changed = false;
        bool holdsEntries = false;
        {
            std::lock_guard lock(_mutex);
            changed = _dirty;
            holdsEntries = !_entryLookup.empty();
        }
        if (changed)
            SaveUnderSaveLock(false, evicted);
        else if (holdsEntries)
        {
            try
            {
                SaveUnderSaveLock(true, evicted);
            }
            catch (const std::exception& e)
            {
                idleTimesFailure = e.what();
            }
        }
    }
    catch (...)
    {
        Raise(evicted);
        throw;
    }
    Raise(evicted);
    if (idleTimesFailure)
        Detail::LogWarning("DiskCache: the idle times could not be written: " + *idleTimesFailure);
}

template <class TKey>
bool DiskCache<TKey>::TrySaveNow(std::string& failure, bool evenUnchanged)
{
    try
    {
        SaveNow(evenUnchanged);
        return true;
    }
    catch (const std::exception& e)
    {
        failure = e.what();
        return false;
    }
}

template <class TKey>
void DiskCache<TKey>::SaveNow(bool evenUnchanged)
{
    std::vector<Pending> evicted;
    try
    {
        std::lock_guard saveLock(_saveMutex);
        SaveUnderSaveLock(evenUnchanged, evicted);
    }
    catch (...)
    {
        Raise(evicted);
        throw;
    }
    Raise(evicted);
}

template <class TKey>
void DiskCache<TKey>::SaveUnderSaveLock(bool evenUnchanged, std::vector<Pending>& evicted)
{
    Snapshot snapshot;
    {
        std::lock_guard lock(_mutex);
        if (_savesStopped.load() || (!_dirty && !evenUnchanged))
            return;
        snapshot = SnapshotLocked();
        // Load reads no lookup file past MaxLookupFileBytes, so the files must stay within it or
        // the next start would lose every entry: past it, entries go in the policy's order, as
        // over capacity, against a capacity shrunk as much as the larger file is over (a policy
        // that evicts nothing, such as never-expire, keeps them all, and the next Load sets the
        // files aside as it does any it cannot read). The files grow with the entries, the
        // capacity with their bytes: where the first entries to go are a few large values, a
        // round frees bytes and little of the files, so each further round shrinks the capacity
        // by a higher power of the same ratio, and the rounds end well within their number.
        const std::uintmax_t bound = MaxLookupFileBytes.load();
        for (int round = 0; round < 16; ++round)
        {
            const std::size_t larger = std::max(snapshot.entryText.size(), snapshot.fileText.size());
            if (larger <= bound || _entryLookup.empty())
                break;
            const std::size_t before = _entryLookup.size();
            const double keep =
                std::pow(0.9 * static_cast<double>(bound) / static_cast<double>(larger), round + 1);
            const auto capacity =
                std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<double>(_totalSize) * keep));
            ApplyCachePolicyLocked(evicted, capacity);
            Detail::LogWarning("DiskCache: the lookup files would take " + std::to_string(larger) +
                               " bytes, more than the " + std::to_string(bound) + " that are read back; " +
                               std::to_string(before - _entryLookup.size()) + " entries were evicted.");
            if (_entryLookup.size() == before)
                break;
            snapshot = SnapshotLocked();
        }
        _dirty = false;
        _savedJournalHead = snapshot.journalLength;
    }
    try
    {
        Detail::WriteLookupFiles(_cachePath, snapshot.entryText, snapshot.fileText);
    }
    catch (...)
    {
        std::lock_guard lock(_mutex);
        _savedJournalHead.reset();
        _dirty = true;  // the journal still holds every change
        throw;
    }
    std::lock_guard lock(_mutex);
    _foldBytes = snapshot.entryText.size() + snapshot.fileText.size();
    // Lines appended while the files were written stay for the next save: the head dropped is
    // what the snapshot holds, or less when the journal was cut or replaced meanwhile (see
    // AppendJournalLocked).
    const std::uint64_t head = std::exchange(_savedJournalHead, std::nullopt).value_or(0);
    try
    {
        if (head > 0)
            Detail::DropJournalHead(_cachePath, head);
    }
    catch (...)
    {
        _dirty = true;  // the journal is still to be folded in
        throw;
    }
    _journalBytes = Detail::FileLength(_cachePath / Detail::JournalFileName);
}

template <class TKey>
void DiskCache<TKey>::LoadLocked()
{
    const auto entryPath = _cachePath / Detail::EntryLookupFileName;
    const auto filePath = _cachePath / Detail::FileLookupFileName;
    const auto journalPath = _cachePath / Detail::JournalFileName;
    // A folder (or a link, a device) where the lookup files or the journal go would make every
    // save or every store fail for ever; the cache alone writes these names.
    for (const auto& path : {entryPath, filePath, journalPath})
        Detail::RemoveNonFile(path);
    const bool hasJournal = Detail::FileExists(journalPath);
    if (!Detail::FileExists(entryPath) && !hasJournal)
    {
        // Nothing recorded: the files stay, but not a folder at a content name (see
        // DeleteOrphanFiles), where no value could be stored.
        Detail::RemoveNonFilesAtContentNames(_cachePath);
        return;
    }

    EntryMap entries(0, ComparerHash<TKey>{_keyComparer}, ComparerEqual<TKey>{_keyComparer});
    std::unordered_map<TKey, std::string, ComparerHash<TKey>, ComparerEqual<TKey>> files(
        0, ComparerHash<TKey>{_keyComparer}, ComparerEqual<TKey>{_keyComparer});
    std::size_t skipped = 0;
    const std::uintmax_t maxBytes = MaxLookupFileBytes.load();

    // Keys in the order the lookup file and then the journal name them first: when two records
    // name one content file, the first key keeps it. A key the journal removes stays in `entries`
    // without an entry, so that each key is in the order once and a later put keeps its place.
    // The order points at the rows of `entries` (a hash table's elements stay where they are).
    std::vector<typename EntryMap::value_type*> order;
    auto parseEntry = [&](const std::string& keyText, const std::string& entryText) -> bool
    {
        try
        {
            TKey key = KeyTraits<TKey>::FromText(keyText);
            auto entry = Entry::GenerateFromString(entryText);
            entry->SetOutsideRefreshes(_outsideRefreshes);
            if (!_keyComparer->Equals(entry->Key(), key))
                return false;
            // One probe: a key seen before keeps its place in the order and takes the new entry.
            // (try_emplace moves from neither argument when the key is there.)
            auto [it, inserted] = entries.try_emplace(std::move(key), std::move(entry));
            if (inserted)
                order.push_back(&*it);
            else
                it->second = std::move(entry);
            return true;
        }
        catch (const std::exception&)
        {
            return false;
        }
    };

    bool entryFileDamaged = false;
    bool fileFileDamaged = false;
    std::size_t unreadable = 0;
    const auto entryRecords = Detail::ReadLookupFile(entryPath, maxBytes, entryFileDamaged, unreadable);
    skipped += unreadable;
    entries.reserve(entryRecords.size());
    order.reserve(entryRecords.size());
    for (const auto& record : entryRecords)
        if (!parseEntry(record.key, record.value))
            ++skipped;
    const auto fileRecords = Detail::ReadLookupFile(filePath, maxBytes, fileFileDamaged, unreadable);
    skipped += unreadable;
    files.reserve(fileRecords.size());
    // The writer gives each key one record; a key named twice comes from damage (one of the two is
    // another key's record with its key text changed), so neither of its names is trusted.
    std::unordered_set<TKey, ComparerHash<TKey>, ComparerEqual<TKey>> namedTwice(
        0, ComparerHash<TKey>{_keyComparer}, ComparerEqual<TKey>{_keyComparer});
    for (const auto& record : fileRecords)
    {
        try
        {
            const std::string name = Detail::FileNamePart(record.value);
            if (name.empty())
            {
                ++skipped;
                continue;
            }
            TKey key = KeyTraits<TKey>::FromText(record.key);
            if (const auto [it, inserted] = files.try_emplace(key, name); !inserted)
                namedTwice.insert(std::move(key));
        }
        catch (const std::exception&)
        {
            ++skipped;
        }
    }
    for (const auto& key : namedTwice)
    {
        files.erase(key);
        ++skipped;
    }
    bool journalReadable = true;
    std::unordered_map<std::string, TKey> journalClaims;
    if (hasJournal)
    {
        for (const auto& record : Detail::ReadJournalFile(journalPath, maxBytes, skipped, journalReadable))
        {
            try
            {
                TKey key = KeyTraits<TKey>::FromText(record.key);
                if (!record.put)
                {
                    if (const auto it = entries.find(key); it != entries.end())
                        it->second = nullptr;
                    files.erase(key);
                    continue;
                }
                const std::string name = Detail::FileNamePart(record.fileName);
                if (name.empty() || !parseEntry(record.key, record.entryText))
                {
                    ++skipped;
                    continue;
                }
                files[key] = name;
                journalClaims[name] = key;
            }
            catch (const std::exception&)
            {
                ++skipped;
            }
        }
    }
    // A journal put is newer than the lookup files and than the journal's earlier lines: a name it
    // gives a key is no longer another key's (that key's row was removed or cleared without a
    // line saying so).
    if (!journalClaims.empty())
    {
        for (auto it = files.begin(); it != files.end();)
        {
            const auto claim = journalClaims.find(it->second);
            if (claim != journalClaims.end() && !_keyComparer->Equals(claim->second, it->first))
                it = files.erase(it);
            else
                ++it;
        }
    }

    // Keep the rows that name an existing content file, one key per file. The entries read become
    // the table, and the rows that do not fit are taken out of it.
    _entryLookup.swap(entries);  // a swap keeps the rows where `order` points
    _fileLookup.clear();
    _usedNames.clear();
    _totalSize = 0;
    _fileLookup.reserve(order.size());
    _usedNames.reserve(order.size());
    std::size_t dropped = 0;
    std::size_t wrongSize = 0;
    // One status call per content file, by its name in the open folder.
    const Engine::Directory::OpenFolder folder(_cachePath);
    for (auto* row : order)
    {
        const TKey& key = row->first;
        if (!row->second)
        {
            _entryLookup.erase(_entryLookup.find(key));  // removed by the journal
            continue;
        }
        const auto fileIt = files.find(key);
        std::optional<std::int64_t> length;
        auto nameIt = _usedNames.end();
        if (fileIt != files.end())
        {
            const auto [it, nameIsNew] = _usedNames.insert(fileIt->second);
            if (nameIsNew)
            {
                nameIt = it;
                length = folder.FileLength(fileIt->second);
            }
        }
        const std::uint64_t size = row->second->Size();
        if (!length || static_cast<std::uint64_t>(*length) != size)
        {
            if (length)
                ++wrongSize;  // its file is deleted below as one that no record names
            else
                ++dropped;
            if (nameIt != _usedNames.end())
                _usedNames.erase(nameIt);
            _entryLookup.erase(_entryLookup.find(key));
            continue;
        }
        _fileLookup.insert(files.extract(fileIt));
        _totalSize += size;
    }
    RerankAllLocked();
    // A lookup file that could not be read loses no content: the tables hold what could be read
    // and what the journal knows, the damaged file is kept aside, and the content files no record
    // names stay on disk with it.
    if (entryFileDamaged)
        Detail::SetAsideDamagedLookupFile(entryPath);
    if (fileFileDamaged)
        Detail::SetAsideDamagedLookupFile(filePath);
    // The journal alone may name the last stores: one that could not be read is kept the same way.
    if (!journalReadable)
        Detail::SetAsideDamagedLookupFile(journalPath);
    std::size_t orphans = 0;
    orphans = Detail::DeleteOrphanFiles(_cachePath, folder, _usedNames.Names(), _temporaryNames,
                                        !Detail::HasDamagedLookupFile(_cachePath));
    if (skipped > 0)
        Detail::LogWarning("DiskCache: skipped " + std::to_string(skipped) + " unreadable lookup record(s) in '" +
                           _cachePath.string() + "'.");
    if (dropped > 0)
        Detail::LogWarning("DiskCache: dropped " + std::to_string(dropped) +
                           " lookup record(s) without a content file in '" + _cachePath.string() + "'.");
    if (wrongSize > 0)
        Detail::LogWarning("DiskCache: dropped " + std::to_string(wrongSize) +
                           " entry(ies) whose content file has the wrong size in '" + _cachePath.string() + "'.");
    if (orphans > 0)
        Detail::LogWarning("DiskCache: deleted " + std::to_string(orphans) + " file(s) that no record names in '" +
                           _cachePath.string() + "'.");
    if (hasJournal || skipped > 0 || dropped > 0 || wrongSize > 0 || entryFileDamaged || fileFileDamaged)
    {
        try
        {
            SaveLocked();
        }
        catch (const std::exception& e)
        {
            _dirty = true;
            // The journal stays as it was found, which may end in a torn line, and counts as it
            // is towards what the next start reads of it.
            _journalTorn = true;
            _journalBytes = Detail::FileLength(journalPath);
            Detail::LogWarning(std::string("DiskCache: could not rewrite the lookup files: ") + e.what());
        }
    }
}

// "IsFileLocked": true when the file cannot be opened with no sharing (a reader of this cache
// holds it open), and for a missing file.
struct FileInfoExtensions
{
    static bool IsFileLocked(const std::filesystem::path& path) { return Detail::IsFileLocked(path); }
};

extern template class DiskCache<std::string>;
}  // namespace Plodd::DiskCache
