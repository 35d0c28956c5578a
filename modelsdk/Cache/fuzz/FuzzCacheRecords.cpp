// libFuzzer targets of the disk cache's own files (built with clang and -DZORV_FUZZ=ON): the two
// lookup files, the journal and the entry texts they hold, as a cache folder left by a crash, a
// full disk or another program would have them.
// - fuzz_cache_records: the lookup reader, which keeps only the records, agrees with the document
//   read whole, and what it reads is written and read back unchanged; so are journal lines and
//   entry texts.
// - fuzz_cache_folder (FUZZ_CACHE_FOLDER=1): the same, and a cache opened over such a folder
//   starts, reads what it can, keeps a value stored in it across a restart and touches nothing
//   outside its folder. Opening a cache costs about fifty times the rest, hence two targets.
// The input is split at NUL bytes: the entry lookup file, the file lookup file, the journal and
// the names of content files to put in the folder (one a line, each holding one byte).
// Run: fuzz_cache_records -max_total_time=60 -dict=modelsdk/Cache/fuzz/cache.dict modelsdk/Cache/fuzz/seeds
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "modelsdk/Cache/CacheEntry.h"
#include "modelsdk/Cache/CachePolicies.h"
#include "modelsdk/Cache/DiskCache.h"
#include "modelsdk/Cache/tests/LookupDocumentReference.h"
#include "modelsdk/Logging/LogManager.h"

namespace
{
namespace fs = std::filesystem;
using namespace Plodd::DiskCache;

[[noreturn]] void Fail(const char* what, std::string_view text)
{
    std::fprintf(stderr, "fuzz_cache: %s\n%.*s\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

void CheckEntryText(const std::string& text)
{
    std::shared_ptr<CacheEntry<std::string>> entry;
    try
    {
        entry = CacheEntry<std::string>::GenerateFromString(text);
    }
    catch (const std::exception&)
    {
        return;
    }
    const std::string saved = entry->SaveToString();
    std::shared_ptr<CacheEntry<std::string>> again;
    try
    {
        again = CacheEntry<std::string>::GenerateFromString(saved);
    }
    catch (const std::exception&)
    {
        Fail("an entry's own text is refused", saved);
    }
    // The age (the third field) runs on between the two texts; the other fields stay.
    const auto fields = Detail::SplitEntryText(saved);
    const auto fieldsAgain = Detail::SplitEntryText(again->SaveToString());
    if (again->Key() != entry->Key() || fields.size() != 5 || fieldsAgain.size() != 5 || fields[0] != fieldsAgain[0] ||
        fields[1] != fieldsAgain[1] || fields[3] != fieldsAgain[3] || fields[4] != fieldsAgain[4])
        Fail("an entry's own text reads back otherwise", saved);
}

void CheckLookupDocument(const std::string& text)
{
    bool readable = false;
    std::size_t unreadable = 0;
    const auto records = Detail::ReadLookupDocument(text, readable, unreadable);
    bool wholeReadable = false;
    std::size_t wholeUnreadable = 0;
    const auto whole = CacheTests::ReadWhole(text, wholeReadable, wholeUnreadable);
    if (readable != wholeReadable || unreadable != wholeUnreadable || records.size() != whole.size())
        Fail("the lookup reader and the whole document disagree", text);
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].key != whole[i].key || records[i].value != whole[i].value)
            Fail("the lookup reader and the whole document disagree on a record", text);
    for (const bool entries : {false, true})
    {
        const std::string written = Detail::WriteLookupDocument(records, entries);
        bool readBack = false;
        std::size_t skipped = 0;
        const auto back = Detail::ReadLookupDocument(written, readBack, skipped);
        if (!readBack || skipped != 0 || back.size() != records.size())
            Fail("a written lookup document reads back otherwise", written);
        for (std::size_t i = 0; i < back.size(); ++i)
            if (back[i].key != records[i].key || back[i].value != records[i].value)
                Fail("a written lookup record reads back otherwise", written);
    }
    for (const auto& record : records)
        CheckEntryText(record.value);
}

void CheckJournal(const std::string& text)
{
    std::size_t skipped = 0;
    const auto records = Detail::ReadJournal(text, skipped);
    for (const auto& record : records)
    {
        const std::string line = Detail::JournalLine(record);
        std::size_t lineSkipped = 0;
        const auto back = Detail::ReadJournal(line, lineSkipped);
        if (back.size() != 1 || lineSkipped != 0 || back[0].put != record.put || back[0].key != record.key ||
            back[0].entryText != record.entryText || back[0].fileName != record.fileName)
            Fail("a journal line reads back otherwise", line);
        if (record.put)
            CheckEntryText(record.entryText);
    }
}

std::string ReadAll(Engine::ReadStream& stream)
{
    const auto bytes = stream.ReadToEnd();
    return std::string(bytes.begin(), bytes.end());
}

// A folder for one input, <temp>/fuzz-cache-<pid>/cache, with a file beside the cache's folder
// and one above it that the cache must leave alone; all gone again after the input.
struct Folders
{
    fs::path root = fs::temp_directory_path() / ("fuzz-cache-" + std::to_string(::getpid()));
    fs::path cache = root / "cache";
    fs::path beside = root / "beside.txt";
    fs::path above = root.parent_path() / ("fuzz-cache-" + std::to_string(::getpid()) + "-above.txt");
    Folders()
    {
        std::error_code ec;
        fs::remove_all(root, ec);  // left by an earlier process of the same number that stopped
        fs::create_directories(root);
        std::ofstream(beside) << "beside";
        std::ofstream(above) << "above";
    }
    ~Folders()
    {
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::remove(above, ec);
    }
};

bool Holds(const fs::path& path, std::string_view text)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return in && s.str() == text;
}

[[maybe_unused]] void CheckOpenedFolder(const std::vector<std::string>& parts)
{
    const Folders folders;
    fs::create_directories(folders.cache);
    std::ofstream(folders.cache / Detail::EntryLookupFileName, std::ios::binary) << parts[0];
    if (parts.size() > 1)
        std::ofstream(folders.cache / Detail::FileLookupFileName, std::ios::binary) << parts[1];
    if (parts.size() > 2)
        std::ofstream(folders.cache / Detail::JournalFileName, std::ios::binary) << parts[2];
    if (parts.size() > 3)
    {
        std::istringstream names(parts[3]);
        std::string name;
        for (int n = 0; n < 16 && std::getline(names, name); ++n)
            if (!name.empty() && name.find('/') == std::string::npos && name != "." && name != "..")
                std::ofstream(folders.cache / name, std::ios::binary) << 'x';
    }

    const std::string key = "fuzz key";
    const std::string value = "the value stored";
    {
        DiskCache<std::string> cache(folders.cache, std::make_shared<LruCachePolicy<std::string>>(), 1u << 20);
        cache.Load();
        bool readable = false;
        std::size_t unreadable = 0;
        for (const auto& record : Detail::ReadLookupDocument(parts[0], readable, unreadable))
        {
            try
            {
                if (auto stream = cache.TryGetValue(record.key))
                    (void)ReadAll(*stream);
            }
            catch (const std::exception&)
            {
            }
        }
        std::istringstream in(value);
        cache.SetValue(key, in);
    }
    {
        DiskCache<std::string> cache(folders.cache, std::make_shared<LruCachePolicy<std::string>>(), 1u << 20);
        cache.Load();
        auto stream = cache.TryGetValue(key);
        if (!stream || ReadAll(*stream) != value)
            Fail("a value stored over this folder is lost after a restart", parts[0]);
    }
    if (!Holds(folders.beside, "beside") || !Holds(folders.above, "above"))
        Fail("the cache changed a file outside its folder", parts[0]);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Damaged files are the normal case here: keep the cache's warnings out of the console.
    VEXO::ModelSDK::Logging::LogManager::SetConfiguration({});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    for (std::size_t start = 0;;)
    {
        const std::size_t end = input.find('\0', start);
        parts.emplace_back(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos || parts.size() == 4)
            break;
        start = end + 1;
    }
    CheckLookupDocument(parts[0]);
    if (parts.size() > 1)
        CheckLookupDocument(parts[1]);
    if (parts.size() > 2)
        CheckJournal(parts[2]);
    if constexpr (FUZZ_CACHE_FOLDER)
        CheckOpenedFolder(parts);
    return 0;
}
