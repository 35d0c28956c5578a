// zorv-tool cache: inspect and change a disk-cache folder (the data disk cache's "datacache"
// or any other DiskCache folder). Keys are used exactly as given.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Command.h"
#include "engine/core/ScopeExit.h"
#include "engine/io/DateTime.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "modelsdk/Cache/DiskCache.h"

namespace
{
using Cache = Plodd::DiskCache::DiskCache<std::string>;

// Standard input as the store reads it. std::cin took a failed read (an input opened
// non-blocking that has nothing yet, a device error) for the end of the input, and the bytes
// before it were stored as the whole value. Here a read that would block waits for input, and a
// failed one fails the stream (the store is then refused) and is kept to be named.
class StandardInput : public std::streambuf
{
public:
    int error = 0;

protected:
    int_type underflow() override
    {
        for (;;)
        {
            const ssize_t count = ::read(STDIN_FILENO, _buffer, sizeof _buffer);
            if (count > 0)
            {
                setg(_buffer, _buffer, _buffer + count);
                return traits_type::to_int_type(_buffer[0]);
            }
            if (count == 0)
                return traits_type::eof();
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
            {
                pollfd ready{STDIN_FILENO, POLLIN, 0};
                if (::poll(&ready, 1, -1) >= 0 || errno == EINTR)
                    continue;
            }
            error = errno;
            throw std::system_error(error, std::generic_category(), "standard input");
        }
    }

private:
    char _buffer[4096];
};

int Usage(std::FILE* to = stderr)
{
    std::fprintf(to,
                 "usage: zorv-tool cache <command> --dir DIR [--capacity BYTES]\n"
                 "  ls                 list the entries (key, size, reads, seconds idle, file); the\n"
                 "                     cache counts idle time only while a program has it open\n"
                 "  get KEY [FILE]     write the stored bytes to FILE or to standard output (checked\n"
                 "                     against their digest)\n"
                 "  put KEY FILE|-     store the bytes of FILE (or standard input); creates DIR\n"
                 "  rm KEY             remove the entry and its file\n"
                 "  clear              remove every entry and every file in DIR\n");
    return 2;
}

int Run(const std::vector<std::string>& args)
{
    std::string dir;
    std::uint64_t capacity = UINT64_MAX / 2;  // inspecting never evicts
    std::vector<std::string> words;
    for (std::size_t i = 0; i < args.size(); ++i)
    {
        // An option left last without its value is no word of the command: taken as one, it was
        // the FILE that get wrote to or put read from.
        if ((args[i] == "--dir" || args[i] == "--capacity") && i + 1 >= args.size())
        {
            std::fprintf(stderr, "zorv-tool cache: %s needs a %s\n", args[i].c_str(),
                         args[i] == "--dir" ? "folder" : "number of bytes");
            return Usage();
        }
        if (args[i] == "--dir")
            dir = args[++i];
        else if (args[i] == "--capacity")
        {
            // Digits only: "10k" read as 10 bytes would evict the whole cache. A cache holds at
            // least one byte: 0 is refused here, before a put makes its folder.
            if (!ZorvTool::ParseWholeNumber(args[++i], capacity) || capacity == 0)
            {
                std::fprintf(stderr, "zorv-tool cache: --capacity needs a number of bytes\n");
                return 2;
            }
        }
        else
            words.push_back(args[i]);
    }
    if (words.empty() || dir.empty())
        return Usage();
    const std::string& command = words[0];
    // A put makes its folder, but only for a store it goes on with: the words and the bytes to
    // store are checked first, so a refused put leaves no folder behind.
    std::ifstream file;
    // The folders a put made for its DIR, deepest first: a put that stores nothing (the value
    // is too large or empty, or the store fails) removes them again once the cache is closed,
    // when they are still empty folders.
    std::vector<std::filesystem::path> made;
    bool stored = false;
    const Engine::ScopeExit unmake(
        [&made, &stored]
        {
            if (stored)
                return;
            for (const auto& folder : made)
            {
                std::error_code ec;
                if (std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
                    std::filesystem::remove(folder, ec);
            }
        });
    if (command == "put")
    {
        if (words.size() != 3)
            return Usage();
        if (words[2] == "-")
        {
            // Standard input is read as it is stored: a folder given as it reads as no bytes.
            struct stat in;
            if (::fstat(STDIN_FILENO, &in) == 0 && S_ISDIR(in.st_mode))
            {
                std::fprintf(stderr, "zorv-tool cache: standard input is a folder\n");
                return 1;
            }
        }
        else
        {
            // The bytes are stored as they are read: a device (/dev/zero never ends, and filled
            // the disk) or a FIFO (it waits for a writer) is refused before it is opened, and a
            // folder, which opens but cannot be read, is named. A missing file is named by the open.
            std::error_code ec;
            const auto kind = std::filesystem::status(words[2], ec).type();
            if (kind == std::filesystem::file_type::directory)
            {
                std::fprintf(stderr, "zorv-tool cache: %s: is a folder\n", words[2].c_str());
                return 1;
            }
            if (kind != std::filesystem::file_type::regular &&
                kind != std::filesystem::file_type::not_found && !ec)
            {
                std::fprintf(stderr, "zorv-tool cache: %s: not a file (standard input is given as -)\n",
                             words[2].c_str());
                return 1;
            }
            file.open(words[2], std::ios::binary);
            if (!file)
            {
                std::fprintf(stderr, "zorv-tool cache: cannot read '%s'\n", words[2].c_str());
                return 1;
            }
        }
        if (!Engine::Directory::Exists(dir))
        {
            std::error_code ec;
            for (std::filesystem::path folder = dir;
                 !folder.empty() && !std::filesystem::exists(std::filesystem::symlink_status(folder, ec));
                 folder = folder.parent_path())
                made.push_back(folder);
            Engine::Directory::CreateDirectory(dir);
        }
    }

    Cache cache(dir, std::make_shared<Plodd::DiskCache::LruCachePolicy<std::string>>(), capacity);
    cache.ClearFilesOnDispose = false;
    cache.Load();

    if (command == "ls" && words.size() == 1)
    {
        auto entries = cache.EntryLookup();
        std::vector<std::string> keys;
        for (const auto& [k, e] : entries)
            keys.push_back(k);
        std::sort(keys.begin(), keys.end());
        std::uint64_t total = 0;
        for (const auto& k : keys)
        {
            const auto& e = entries.at(k);
            total += e->Size();
            // The idle time is what the cache ranks by; as a date ("now" minus it) it moved with
            // every listing and named no moment the entry was used.
            std::printf("%s\t%llu\t%llu\t%.1f\t%s\n", k.c_str(), static_cast<unsigned long long>(e->Size()),
                        static_cast<unsigned long long>(e->AccessCount()),
                        e->TimeSinceLastAccess().TotalSeconds(),
                        cache.GetFullFilePath(k).filename().string().c_str());
        }
        std::fprintf(stderr, "%zu entries, %llu bytes\n", keys.size(), static_cast<unsigned long long>(total));
        return 0;
    }
    if (command == "get" && (words.size() == 2 || words.size() == 3))
    {
        if (!cache.ContainsKey(words[1]))
        {
            std::fprintf(stderr, "zorv-tool cache: no entry for '%s'\n", words[1].c_str());
            return 1;
        }
        auto stream = cache.TryGetVerifiedValue(words[1]);
        if (!stream)
        {
            std::fprintf(stderr, "zorv-tool cache: the stored value of '%s' was damaged and has been dropped\n",
                         words[1].c_str());
            return 1;
        }
        auto bytes = stream->ReadToEnd();
        if (words.size() == 3)
        {
            try
            {
                Engine::File::WriteOutputFile(words[2], bytes);
            }
            catch (const std::exception& e)
            {
                std::fprintf(stderr, "zorv-tool cache: %s\n", e.what());
                return 1;
            }
        }
        else
            std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return 0;
    }
    if (command == "put" && words.size() == 3)
    {
        // Standard input is stored as it is read, as a file is, so that input past the capacity
        // is refused once the capacity is passed (read whole first, endless input took all the
        // memory).
        StandardInput input;
        std::istream inputStream(&input);
        try
        {
            stored =
                cache.TrySetValue(words[1], words[2] == "-" ? inputStream : static_cast<std::istream&>(file));
        }
        catch (const std::exception&)
        {
            if (input.error == 0)
                throw;
            std::fprintf(stderr, "zorv-tool cache: cannot read standard input: %s\n",
                         std::strerror(input.error));
            return 1;
        }
        if (!stored)
        {
            std::fprintf(stderr, "zorv-tool cache: the value is larger than the capacity\n");
            return 1;
        }
        return 0;
    }
    if (command == "rm" && words.size() == 2)
    {
        if (!cache.ContainsKey(words[1]))
        {
            std::fprintf(stderr, "zorv-tool cache: no entry for '%s'\n", words[1].c_str());
            return 1;
        }
        cache.Remove(words[1]);
        if (cache.ContainsKey(words[1]))
        {
            std::fprintf(stderr, "zorv-tool cache: '%s' is in use and was not removed\n", words[1].c_str());
            return 1;
        }
        return 0;
    }
    if (command == "clear" && words.size() == 1)
    {
        cache.Clear(true);
        return 0;
    }
    return Usage();
}

int RunSafely(const std::vector<std::string>& args)
{
    try
    {
        return Run(args);
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "zorv-tool cache: %s\n", e.what());
        return 1;
    }
}
}  // namespace

ZORV_TOOL_COMMAND("cache", "inspect and change a disk-cache folder: ls|get|put|rm|clear --dir DIR", RunSafely,
                  [](std::FILE* to) { Usage(to); });
