#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <thread>

#include "testing/TempFolder.h"
#include "testing/Unprivileged.h"
#include "engine/io/Directory.h"
#include "engine/io/File.h"
#include "engine/io/FileStream.h"
#include "engine/io/IOError.h"
#include "engine/io/Path.h"

using ZorvTesting::TempFolder;

namespace fs = std::filesystem;
using Engine::IOErrorKind;
using Engine::IOException;

namespace
{
IOErrorKind KindOf(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const IOException& e)
    {
        return e.Kind();
    }
    return IOErrorKind::Other;
}

// A folder on a file system other than the one `near` is on (/dev/shm, when it is another and
// writable), made for one test and removed with its content at its end; none where there is no
// such file system.
class OtherFileSystemFolder
{
public:
    OtherFileSystemFolder(const fs::path& near, const std::string& name)
    {
        struct stat here
        {
        };
        struct stat there
        {
        };
        if (::stat(near.c_str(), &here) == 0 && ::stat("/dev/shm", &there) == 0 &&
            here.st_dev != there.st_dev && ::access("/dev/shm", W_OK) == 0)
        {
            _path = fs::path("/dev/shm") / (name + "-" + std::to_string(::getpid()));
            fs::create_directories(_path);
        }
    }
    ~OtherFileSystemFolder()
    {
        std::error_code ignored;
        if (!_path.empty())
            fs::remove_all(_path, ignored);
    }
    OtherFileSystemFolder(const OtherFileSystemFolder&) = delete;
    OtherFileSystemFolder& operator=(const OtherFileSystemFolder&) = delete;

    explicit operator bool() const { return !_path.empty(); }
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};
}  // namespace

TEST(Files, WriteReadReplaceAndMetadata)
{
    TempFolder tmp;
    const fs::path file = tmp / "a.txt";
    EXPECT_FALSE(Engine::File::Exists(file));
    Engine::File::WriteAllText(file, "hello");
    EXPECT_TRUE(Engine::File::Exists(file));
    EXPECT_FALSE(Engine::Directory::Exists(file));
    EXPECT_EQ(Engine::File::ReadAllText(file), "hello");
    Engine::File::WriteAllText(file, "bye");  // replaces
    EXPECT_EQ(Engine::File::ReadAllText(file), "bye");
    EXPECT_EQ(Engine::File::Length(file), 3);
    Engine::File::AppendAllText(file, "!");
    EXPECT_EQ(Engine::File::ReadAllText(file), "bye!");

    const auto when = Engine::DateTime(2021, 6, 1, 12, 0, 0, 0, Engine::DateTimeKind::Utc);
    Engine::File::SetLastWriteTimeUtc(file, when);
    EXPECT_EQ(Engine::File::GetLastWriteTimeUtc(file), when);

    // No temporary files are left behind.
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path()).size(), 1u);
}

// An output file is replaced as WriteAllBytes replaces it, but a FIFO or device at its name (or a
// link to one) takes the bytes and stays what it is. (A device takes the FIFO's path; the tool's
// tests write into device nodes of their own.)
TEST(Files, AnOutputFileAtAFifoOrDeviceIsWrittenIntoNotReplaced)
{
    TempFolder tmp;
    const fs::path fifo = tmp / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(fifo, tmp / "link");
    const std::string text = "picture";
    const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    for (const char* name : {"fifo", "link"})
    {
        SCOPED_TRACE(name);
        std::string received;
        std::thread reader([&] { received = Engine::File::ReadAllText(fifo); });
        Engine::File::WriteOutputFile(tmp / name, bytes);
        reader.join();
        EXPECT_EQ(received, text);
        struct stat st
        {
        };
        ASSERT_EQ(::stat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
        EXPECT_TRUE(fs::is_symlink(tmp / "link"));
    }

    const fs::path file = tmp / "out.png";
    Engine::File::WriteOutputFile(file, bytes);
    EXPECT_EQ(Engine::File::ReadAllText(file), text);
    Engine::File::WriteOutputFile(file, bytes.first(3));
    EXPECT_EQ(Engine::File::ReadAllText(file), "pic");
    EXPECT_EQ(KindOf([&] { Engine::File::WriteOutputFile(tmp / "no" / "out.png", bytes); }),
              IOErrorKind::NotFound);
}

// An open folder answers by name: lengths of regular files (a link is none, not followed), and,
// as GetFiles does by path, the names of the regular files directly in it (links to files count;
// folders, their contents and dangling links do not), with the names of the other entries when
// asked for. A folder that could not be opened (here: made after it was opened) answers by path;
// one that is not there at all cannot be listed.
TEST(Files, AnOpenFolderAnswersLengthsAndNamesAsPathsDo)
{
    TempFolder tmp;
    Engine::File::WriteAllText(tmp / "five", "12345");
    Engine::File::WriteAllText(tmp / "empty", "");
    Engine::Directory::CreateDirectory(tmp / "sub");
    Engine::File::WriteAllText(tmp / "sub" / "inner", "x");
    ASSERT_EQ(::symlink((tmp / "five").c_str(), (tmp / "link").c_str()), 0);
    ASSERT_EQ(::symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str()), 0);

    const Engine::Directory::OpenFolder opened(tmp.path());
    const Engine::Directory::OpenFolder missing(tmp / "later");
    Engine::Directory::CreateDirectory(tmp / "later");
    Engine::File::WriteAllText(tmp / "later" / "three", "abc");

    struct Case
    {
        const Engine::Directory::OpenFolder* folder;
        const char* name;
        std::optional<std::int64_t> length;
    };
    const Case cases[] = {
        {&opened, "five", 5},
        {&opened, "empty", 0},
        {&opened, "link", std::nullopt},
        {&opened, "absent", std::nullopt},
        {&opened, "sub", std::nullopt},
        {&opened, "", std::nullopt},
        {&opened, "dangling", std::nullopt},
        {&missing, "three", 3},
        {&missing, "absent", std::nullopt},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.folder->FileLength(c.name), c.length);
    }

    const std::vector<std::string> expected = {"empty", "five", "link"};
    std::vector<std::string> listed;
    for (const auto& path : Engine::Directory::GetFiles(tmp.path()))
        listed.push_back(path.filename().string());
    EXPECT_EQ(listed, expected);
    std::vector<std::string> others;
    std::vector<std::string> names = opened.FileNames(&others);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
    std::sort(others.begin(), others.end());
    EXPECT_EQ(others, (std::vector<std::string>{"dangling", "later", "sub"}));
    EXPECT_EQ(missing.FileNames(), std::vector<std::string>{"three"});
    others.clear();
    Engine::Directory::CreateDirectory(tmp / "later" / "deeper");
    EXPECT_EQ(missing.FileNames(&others), std::vector<std::string>{"three"});
    EXPECT_EQ(others, std::vector<std::string>{"deeper"});
    EXPECT_THROW(Engine::Directory::OpenFolder(tmp / "absent").FileNames(), Engine::IOException);
}

TEST(Files, TextDecodingHonoursByteOrderMarks)
{
    TempFolder tmp;
    struct Case
    {
        std::vector<uint8_t> bytes;
        std::string text;
    };
    const Case cases[] = {
        {{0xEF, 0xBB, 0xBF, 'h', 'i'}, "hi"},
        {{0xFF, 0xFE, 'h', 0, 0xE9, 0}, "h\xC3\xA9"},
        {{0xFE, 0xFF, 0, 'h', 0xD8, 0x3D, 0xDE, 0x00}, "h\xF0\x9F\x98\x80"},
        {{'a', 0xFF, 'b'},
         "a\xEF\xBF\xBD"
         "b"},
        {{}, ""},
    };
    for (const auto& c : cases)
    {
        Engine::File::WriteAllBytes(tmp / "t", c.bytes);
        EXPECT_EQ(Engine::File::ReadAllText(tmp / "t"), c.text);
    }
}

TEST(Files, FailuresHaveKinds)
{
    TempFolder tmp;
    EXPECT_EQ(KindOf([&] { Engine::File::ReadAllBytes(tmp / "missing"); }), IOErrorKind::NotFound);
    EXPECT_EQ(KindOf([&] { Engine::File::WriteAllText(tmp / "no" / "folder.txt", "x"); }),
              IOErrorKind::NotFound);
    EXPECT_EQ(KindOf([&] { Engine::File::Length(tmp / "missing"); }), IOErrorKind::NotFound);
    EXPECT_EQ(KindOf([&] { Engine::File::ReadAllBytes(tmp.path()); }), IOErrorKind::IO);
    if (::geteuid() != 0)
    {
        Engine::File::WriteAllText(tmp / "secret", "x");
        ::chmod((tmp / "secret").c_str(), 0);
        EXPECT_EQ(KindOf([&] { Engine::File::ReadAllBytes(tmp / "secret"); }), IOErrorKind::AccessDenied);
    }
    // A target name longer than the file system takes fails as IOException too (not as a
    // std::filesystem error), leaving the source and no temporary file.
    Engine::File::WriteAllText(tmp / "source", "x");
    const fs::path tooLong = tmp / std::string(NAME_MAX + 1, 'n');
    EXPECT_THROW(Engine::File::Copy(tmp / "source", tooLong), IOException);
    EXPECT_THROW(Engine::File::Move(tmp / "source", tooLong), IOException);
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "source"), "x");
    for (const auto& file : Engine::Directory::GetFiles(tmp.path()))
    {
        EXPECT_FALSE(Engine::File::IsAtomicWriteLeftover(file)) << file;
    }
    EXPECT_NO_THROW(Engine::File::Delete(tmp / "missing"));
    EXPECT_EQ(Engine::ClassifyError(Engine::FormatException("x")), IOErrorKind::Serialization);
    EXPECT_EQ(Engine::ClassifyError(std::runtime_error("x")), IOErrorKind::Other);
}

// A name as long as the file system takes is written, replaced and copied like any other: the
// temporary file beside it was named by the whole name and a mark, which made it too long.
TEST(Files, ANameOfTheLongestLengthIsWrittenAtomically)
{
    for (const size_t length : {size_t{NAME_MAX} - 20, size_t{NAME_MAX}})
    {
        SCOPED_TRACE(length);
        TempFolder tmp;
        const fs::path file = tmp / std::string(length, 'n');
        Engine::File::WriteAllText(file, "first");
        Engine::File::WriteAllText(file, "second");
        EXPECT_EQ(Engine::File::ReadAllText(file), "second");
        const fs::path copy = tmp / std::string(length, 'c');
        Engine::File::Copy(file, copy);
        EXPECT_EQ(Engine::File::ReadAllText(copy), "second");
        EXPECT_EQ(Engine::Directory::GetFiles(tmp.path()).size(), 2u);  // no temporary file left
    }
}

TEST(Files, CopyAndMoveRespectOverwrite)
{
    TempFolder tmp;
    Engine::File::WriteAllText(tmp / "a", "A");
    Engine::File::WriteAllText(tmp / "b", "B");
    EXPECT_THROW(Engine::File::Copy(tmp / "a", tmp / "b"), IOException);
    Engine::File::Copy(tmp / "a", tmp / "b", true);
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "b"), "A");
    Engine::File::WriteAllText(tmp / "b", "B");
    EXPECT_THROW(Engine::File::Move(tmp / "a", tmp / "b"), IOException);
    Engine::File::Move(tmp / "a", tmp / "c");
    EXPECT_FALSE(Engine::File::Exists(tmp / "a"));
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "c"), "A");
    Engine::File::Move(tmp / "c", tmp / "b", true);
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "b"), "A");

    std::string big(300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
    {
        big[i] = static_cast<char>(i * 7);
    }
    Engine::File::WriteAllText(tmp / "big", big);
    Engine::File::Copy(tmp / "big", tmp / "big2");
    const auto copied = Engine::File::ReadAllBytes(tmp / "big2");
    EXPECT_EQ(copied, std::vector<uint8_t>(big.begin(), big.end()));
    EXPECT_THROW(Engine::File::Copy(tmp / "missing", tmp / "x"), IOException);
}

// A file written again keeps the permission bits it had: the new content is written beside it
// and renamed over it, and that new file was made with the default mode, so a file that only its
// owner could read (0600) became readable by everyone at its next save. A new file still gets the
// default mode.
TEST(Files, AReplacedFileKeepsItsPermissions)
{
    TempFolder tmp;
    auto mode = [](const fs::path& path)
    {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const fs::path file = tmp / "private.json";
    Engine::File::WriteAllText(file, "first");
    const int defaultMode = mode(file);
    Engine::File::WriteAllText(tmp / "source", "copied");
    for (const int kept : {0600, 0640, 0444, 0755})
    {
        SCOPED_TRACE(kept);
        ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(kept)), 0);
        Engine::File::WriteAllText(file, "second");
        EXPECT_EQ(Engine::File::ReadAllText(file), "second");
        EXPECT_EQ(mode(file), kept);
        Engine::File::Copy(tmp / "source", file, true);
        EXPECT_EQ(Engine::File::ReadAllText(file), "copied");
        EXPECT_EQ(mode(file), kept);
    }
    Engine::File::WriteAllText(tmp / "new.json", "x");
    EXPECT_EQ(mode(tmp / "new.json"), defaultMode);
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path()).size(), 3u);  // no temporary file left
}

// A copy to a new name takes the permission bits of the file it copies, and a move keeps them
// also where it is a copy and a delete (to another file system), as a rename keeps them: made
// with the default mode, a copy of a file only its owner could read was readable by everyone.
TEST(Files, ACopyToANewNameOrAMoveKeepsTheSourcesPermissions)
{
    TempFolder tmp;
    auto mode = [](const fs::path& path)
    {
        struct stat st
        {
        };
        return ::stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 07777) : -1;
    };
    const OtherFileSystemFolder otherFolder(tmp.path(), "zorv-mode");
    const bool otherFileSystem = static_cast<bool>(otherFolder);
    const fs::path& other = otherFolder.path();
    for (const int kept : {0600, 0640, 0444, 0755})
    {
        SCOPED_TRACE(kept);
        const fs::path source = tmp / ("source-" + std::to_string(kept));
        Engine::File::WriteAllText(source, "private");
        ASSERT_EQ(::chmod(source.c_str(), static_cast<mode_t>(kept)), 0);
        Engine::File::Copy(source, tmp / ("copy-" + std::to_string(kept)));
        EXPECT_EQ(mode(tmp / ("copy-" + std::to_string(kept))), kept);
        if (otherFileSystem)
        {
            for (const bool overwrite : {false, true})
            {
                const fs::path moved = tmp / ("moved-" + std::to_string(kept));
                Engine::File::Copy(source, moved);
                const fs::path target = other / ("moved-" + std::to_string(kept));
                if (overwrite)
                {
                    Engine::File::WriteAllText(target, "old");  // the default mode
                }
                Engine::File::Move(moved, target, overwrite);
                EXPECT_EQ(Engine::File::ReadAllText(target), "private");
                EXPECT_EQ(mode(target), kept) << overwrite;
                Engine::File::Delete(target);
            }
        }
    }
}

TEST(Files, CopyWithoutOverwriteKeepsAFileThatAppearedMeanwhile)
{
    // Another writer (a second save of a picture under the same name) creates the target while
    // the copy is being written: the copy fails and the other writer's file stays.
    TempFolder tmp;
    Engine::File::WriteAllText(tmp / "a.png", "A");
    Engine::File::SetBeforeReplaceHookForTests([](const fs::path& target)
                                               { std::ofstream(target, std::ios::binary) << "B"; });
    EXPECT_EQ(KindOf([&] { Engine::File::Copy(tmp / "a.png", tmp / "b.png"); }), IOErrorKind::IO);
    Engine::File::SetBeforeReplaceHookForTests(nullptr);
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "b.png"), "B");
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path()).size(), 2u);  // no temporary file left

    Engine::File::Copy(tmp / "a.png", tmp / "c.png");
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "c.png"), "A");
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path()).size(), 3u);
}

// A move to another file system is a copy and a delete: without overwrite, a file that appears at
// the target while the copy is written stays, and so does the file being moved.
TEST(Files, MoveWithoutOverwriteToAnotherFileSystemKeepsAFileThatAppearedMeanwhile)
{
    TempFolder tmp;
    const OtherFileSystemFolder otherFolder(tmp.path(), "zorv-move");
    if (!otherFolder)
    {
        GTEST_SKIP() << "no second file system to move to";
    }
    const fs::path& other = otherFolder.path();
    Engine::File::WriteAllText(tmp / "a.png", "A");
    Engine::File::SetBeforeReplaceHookForTests([](const fs::path& target)
                                               { std::ofstream(target, std::ios::binary) << "B"; });
    EXPECT_EQ(KindOf([&] { Engine::File::Move(tmp / "a.png", other / "b.png"); }), IOErrorKind::IO);
    Engine::File::SetBeforeReplaceHookForTests(nullptr);
    EXPECT_EQ(Engine::File::ReadAllText(other / "b.png"), "B");
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "a.png"), "A");
    EXPECT_EQ(Engine::Directory::GetFiles(other).size(), 1u);  // no temporary file left

    Engine::File::Move(tmp / "a.png", other / "c.png");
    EXPECT_EQ(Engine::File::ReadAllText(other / "c.png"), "A");
    EXPECT_FALSE(Engine::File::Exists(tmp / "a.png"));
}

TEST(Files, CrashBeforeReplaceKeepsOldContent)
{
    TempFolder tmp;
    Engine::File::WriteAllText(tmp / "data.json", "old");
    Engine::File::SetBeforeReplaceHookForTests([](const fs::path&) { throw std::runtime_error("crash"); });
    EXPECT_THROW(Engine::File::WriteAllText(tmp / "data.json", "new"), std::runtime_error);
    Engine::File::SetBeforeReplaceHookForTests(nullptr);
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "data.json"), "old");
    const auto files = Engine::Directory::GetFiles(tmp.path());
    ASSERT_EQ(files.size(), 2u);  // the target and the leftover temporary file
    EXPECT_TRUE(Engine::File::IsAtomicWriteLeftover(files[0]) !=
                Engine::File::IsAtomicWriteLeftover(files[1]));
}

TEST(Folders, CreateListDelete)
{
    TempFolder tmp;
    Engine::Directory::CreateDirectory(tmp / "a/b/c");
    Engine::Directory::CreateDirectory(tmp / "a/b/c");  // existing is fine
    Engine::File::WriteAllText(tmp / "a/one.json", "1");
    Engine::File::WriteAllText(tmp / "a/two.txt", "2");
    Engine::File::WriteAllText(tmp / "a/b/three.json", "3");
    Engine::File::WriteAllText(tmp / "a/b/c/four.JSON", "4");

    auto names = [&](const std::vector<fs::path>& paths)
    {
        std::vector<std::string> out;
        for (const auto& p : paths)
        {
            out.push_back(p.lexically_relative(tmp / "a").generic_string());
        }
        return out;
    };
    struct Case
    {
        const char* pattern;
        bool recursive;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"*.json", false, {"one.json"}},
        {"*.json", true, {"b/three.json", "one.json"}},
        {"*", true, {"b/c/four.JSON", "b/three.json", "one.json", "two.txt"}},
        {"t?o.*", false, {"two.txt"}},
        {"*.*", false, {"one.json", "two.txt"}},
        {"none*", true, {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(names(Engine::Directory::GetFiles(tmp / "a", c.pattern, c.recursive)), c.files)
            << c.pattern;
    }
    EXPECT_EQ(names(Engine::Directory::GetDirectories(tmp / "a", "*", true)),
              (std::vector<std::string>{"b", "b/c"}));
    EXPECT_THROW(Engine::Directory::GetFiles(tmp / "missing"), IOException);

    EXPECT_THROW(Engine::Directory::Delete(tmp / "a"), IOException);  // not empty
    Engine::Directory::Move(tmp / "a", tmp / "moved");
    EXPECT_TRUE(Engine::File::Exists(tmp / "moved/b/three.json"));
    Engine::Directory::Delete(tmp / "moved", true);
    EXPECT_FALSE(Engine::Directory::Exists(tmp / "moved"));
    EXPECT_NO_THROW(Engine::Directory::Delete(tmp / "moved", true));
}

// A '?' stands for one character of the name, however many bytes its UTF-8 takes ("?.json" was
// not matched by "é.json", and "??.json" was).
TEST(Folders, QuestionMarkMatchesOneCharacterOfANonAsciiName)
{
    const struct
    {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"\xC3\xA9.json", "?.json", true},  // é
        {"\xC3\xA9.json", "??.json", false},
        {"\xE6\x97\xA5\xE6\x9C\xAC", "??", true},  // two three-byte characters
        {"\xE6\x97\xA5\xE6\x9C\xAC", "???", false},
        {"\xF0\x9F\x98\x80x", "?x", true},        // a four-byte character
        {"a\xC3\xA9\x62", "*?b", true},           // "a\u00E9b"
        {"a\xC3\xA9\x62", "a*?\xA9\x62", false},  // '*' and '?' keep to whole characters
        {"\xC3\xA9", "*??", false},
        {"\xFF.json", "?.json", true},  // a byte that is no UTF-8 counts as one
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Directory::MatchesPattern(c.name, c.pattern), c.matches)
            << c.name << " " << c.pattern;
    }
    TempFolder tmp;
    Engine::File::WriteAllText(tmp / "\xC3\xA9.json", "1");
    Engine::File::WriteAllText(tmp / "ab.json", "2");
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path(), "?.json"),
              std::vector<fs::path>{tmp / "\xC3\xA9.json"});
}

// A '*' or '?' in the pattern is a wildcard also where the name holds that very character: a '*'
// taken as the name's own '*' matched it alone and gave up at the next character ("*a.json" was not
// among "*.json").
TEST(Folders, WildcardsMatchNamesHoldingWildcardCharacters)
{
    const struct
    {
        const char* name;
        const char* pattern;
        bool matches;
    } cases[] = {
        {"*a.json", "*.json", true},
        {"a*b", "a*", true},
        {"x*y*z", "x*z", true},
        {"**", "*?", true},
        {"?b", "?", false},
        {"?b", "??", true},
        {"a*", "a*b", false},
        {"plain.json", "*.json", true},
        {"plain.txt", "*.json", false},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Engine::Directory::MatchesPattern(c.name, c.pattern), c.matches)
            << c.name << " " << c.pattern;
    }
    TempFolder tmp;
    Engine::File::WriteAllText(tmp / "*a.json", "1");
    Engine::File::WriteAllText(tmp / "b.json", "2");
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path(), "*.json").size(), 2u);
}

TEST(FileLocks, ExclusiveLockAndReadSharing)
{
    TempFolder tmp;
    const fs::path file = tmp / "entry.bin";
    EXPECT_TRUE(Engine::File::IsLocked(file));  // missing counts as locked
    Engine::File::WriteAllText(file, "data");
    EXPECT_FALSE(Engine::File::IsLocked(file));
    {
        Engine::ReadStream a(file);
        Engine::ReadStream b(file);  // readers share
        EXPECT_TRUE(Engine::File::IsLocked(file));
        EXPECT_EQ(a.Length(), 4);
        auto bytes = b.ReadToEnd();
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "data");
    }
    EXPECT_FALSE(Engine::File::IsLocked(file));
    {
        auto lock = Engine::FileLock::TryAcquire(file);
        ASSERT_TRUE(lock.has_value());
        EXPECT_TRUE(Engine::File::IsLocked(file));
        EXPECT_THROW(Engine::ReadStream{file}, IOException);
    }
    EXPECT_FALSE(Engine::File::IsLocked(file));
}

// A file the process may read but not write is free when nobody holds it: the lock test must not
// need write access (a read-only content file would otherwise count as in use for ever, and the
// disk cache would never remove or evict it). Root ignores permission bits, so as root the test
// runs in a child that has given up root.
TEST(FileLocks, AReadOnlyFileIsLockedOnlyWhileHeld)
{
    TempFolder tmp;
    const fs::path file = tmp / "entry.bin";
    Engine::File::WriteAllText(file, "data");
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);  // an unprivileged child must reach the file

    // Whether IsLocked says the file is locked, asked without root.
    auto lockedWithoutRoot = [&]
    {
        return ZorvTesting::RunUnprivileged(
            [&] {
                if (::access(file.c_str(), R_OK) != 0)
                    return ZorvTesting::NoUnprivilegedUser;
                return Engine::File::IsLocked(file) ? 1 : 0;
            });
    };

    struct Case
    {
        const char* holder;
        bool locked;
    };
    const Case cases[] = {{"nobody", false}, {"a reader", true}, {"an exclusive lock", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.holder);
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);  // writable while the holder opens it
        std::optional<Engine::ReadStream> reader;
        std::optional<Engine::FileLock> lock;
        if (c.holder == std::string("a reader"))
        {
            reader.emplace(file);
        }
        else if (c.holder == std::string("an exclusive lock"))
        {
            lock = Engine::FileLock::TryAcquire(file);
            ASSERT_TRUE(lock.has_value());
        }
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        const int result = lockedWithoutRoot();
        if (result == ZorvTesting::NoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user can read " << file;
        EXPECT_EQ(result, c.locked ? 1 : 0);
    }
}

// A lock that cannot be taken for another reason than someone holding it says so: a folder
// without read permission was taken for one held by another process, and the disk cache over
// it waited out its whole wait and then blamed that process. Missing stays "no lock" (nullopt).
// Root ignores permission bits, so as root the cases run in a child that has given up root.
TEST(FileLocks, ALockThatCannotBeOpenedIsAnErrorNotAHeldLock)
{
    TempFolder tmp;
    ASSERT_EQ(::chmod(tmp.path().c_str(), 0755), 0);  // an unprivileged child must reach inside
    struct Case
    {
        const char* what;
        const char* name;
        bool made;     // a folder at the name, of that mode, owned by the unprivileged user
        mode_t mode;
        int expected;  // 0 a lock, 1 nullopt, 2 an IOException naming the permission
    };
    const Case cases[] = {
        {"a folder that may be read", "readable", true, 0500, 0},
        {"a folder without read permission", "unreadable", true, 0300, 2},
        {"a folder without any permission", "closed", true, 0000, 2},
        {"a missing folder", "missing", false, 0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const fs::path folder = tmp / c.name;
        if (c.made)
        {
            ASSERT_TRUE(fs::create_directory(folder));
            if (::geteuid() == 0)
            {
                ASSERT_EQ(::chown(folder.c_str(), ZorvTesting::UnprivilegedUser, ZorvTesting::UnprivilegedUser), 0);
            }
            ASSERT_EQ(::chmod(folder.c_str(), c.mode), 0);
        }
        auto attempt = [&]() -> int
        {
            try
            {
                return Engine::FileLock::TryAcquire(folder) ? 0 : 1;
            }
            catch (const IOException& e)
            {
                return std::string_view(e.what()).find("ermission denied") != std::string_view::npos ? 2 : 3;
            }
        };
        const int result = ZorvTesting::RunUnprivileged(attempt);
        if (result == ZorvTesting::NoUnprivilegedUser)
            GTEST_SKIP() << "no unprivileged user to run as";
        EXPECT_EQ(result, c.expected);
    }
    // Held by another lock: nullopt, as before.
    const fs::path held = tmp / "held";
    ASSERT_TRUE(fs::create_directory(held));
    auto first = Engine::FileLock::TryAcquire(held);
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(Engine::FileLock::TryAcquire(held).has_value());
}

// A path holding a NUL byte names no file: the system takes a path as text that ends at its first
// NUL, so "a\0b" read, wrote, deleted or locked "a", and a recursive delete of "d\0x" deleted "d"
// with all it held. Each call fails (or answers "no such file") and leaves "a" and "d" alone.
TEST(Files, APathHoldingANulByteNamesNoFile)
{
    TempFolder tmp;
    Engine::File::WriteAllText(tmp / "a", "A");
    Engine::Directory::CreateDirectory(tmp / "d");
    Engine::File::WriteAllText(tmp / "d" / "x", "X");
    const fs::path a = tmp / std::string("a\0b", 3);
    const fs::path d = tmp / std::string("d\0x", 3);
    const fs::path c = tmp / std::string("c\0c", 3);
    const uint8_t byte = 1;
    const std::pair<const char*, std::function<void()>> failing[] = {
        {"ReadAllBytes", [&] { Engine::File::ReadAllBytes(a); }},
        {"ReadAllText", [&] { Engine::File::ReadAllText(a); }},
        {"WriteAllText", [&] { Engine::File::WriteAllText(a, "B"); }},
        {"WriteOutputFile", [&] { Engine::File::WriteOutputFile(a, std::span(&byte, 1)); }},
        {"AppendAllText", [&] { Engine::File::AppendAllText(a, "B"); }},
        {"Sync", [&] { Engine::File::Sync(a); }},
        {"Delete", [&] { Engine::File::Delete(a); }},
        {"Copy from", [&] { Engine::File::Copy(a, tmp / "c"); }},
        {"Copy to", [&] { Engine::File::Copy(tmp / "a", c); }},
        {"Move from", [&] { Engine::File::Move(a, tmp / "c"); }},
        {"Move to", [&] { Engine::File::Move(tmp / "a", c); }},
        {"Length", [&] { Engine::File::Length(a); }},
        {"GetLastWriteTimeUtc", [&] { Engine::File::GetLastWriteTimeUtc(a); }},
        {"SetLastWriteTimeUtc", [&] { Engine::File::SetLastWriteTimeUtc(a, Engine::DateTime::UnixEpoch()); }},
        {"ReadStream", [&] { Engine::ReadStream stream(a); }},
        {"ReadStream of a regular file", [&] { Engine::ReadStream stream(a, true); }},
        {"FileLock", [&] { Engine::FileLock::TryAcquire(a); }},
        {"Directory::CreateDirectory",
         [&] { Engine::Directory::CreateDirectory(tmp / std::string("e\0f", 3)); }},
        {"Directory::Delete", [&] { Engine::Directory::Delete(d, true); }},
        {"Directory::Move", [&] { Engine::Directory::Move(d, tmp / "m"); }},
        {"Directory::GetFiles", [&] { Engine::Directory::GetFiles(d); }},
        {"Directory::GetDirectories", [&] { Engine::Directory::GetDirectories(d, "*", true); }},
    };
    for (const auto& [name, call] : failing)
    {
        EXPECT_THROW(call(), IOException) << name;
    }
    EXPECT_FALSE(Engine::File::Exists(a));
    EXPECT_FALSE(Engine::File::TruncateRegularFile(a, 0));
    EXPECT_TRUE(Engine::File::IsLocked(a));  // cannot be opened
    int error = 0;
    EXPECT_EQ(Engine::File::OpenRegularFile(a, O_RDONLY, error), -1);
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(Engine::Directory::Exists(d));
    EXPECT_EQ(Engine::Directory::OpenFolder(tmp.path()).FileLength(std::string("a\0b", 3)), std::nullopt);

    EXPECT_EQ(Engine::File::ReadAllText(tmp / "a"), "A");
    EXPECT_EQ(Engine::File::ReadAllText(tmp / "d" / "x"), "X");
    EXPECT_EQ(Engine::Directory::GetFiles(tmp.path()), std::vector<fs::path>{tmp / "a"});
    EXPECT_EQ(Engine::Directory::GetDirectories(tmp.path()), std::vector<fs::path>{tmp / "d"});
}

TEST(Paths, SafeJoinKeepsOutsideNamesInside)
{
    const fs::path base = "/data/cache";
    struct Case
    {
        const char* name;
        bool ok;
    };
    const Case single[] = {{"file.json", true}, {"..", false},      {".", false},
                           {"", false},         {"a/b", false},     {"a\\b", false},
                           {"/etc", false},     {"..hidden", true}, {"x..", true}};
    for (const auto& c : single)
    {
        EXPECT_EQ(Engine::Path::IsSafeFileName(c.name), c.ok) << c.name;
        if (c.ok)
        {
            EXPECT_EQ(Engine::Path::SafeJoin(base, c.name), base / c.name);
        }
        else
        {
            EXPECT_THROW(Engine::Path::SafeJoin(base, c.name), Engine::UnsafePathException) << c.name;
        }
    }
    EXPECT_FALSE(Engine::Path::IsSafeFileName(std::string_view("a\0b", 3)));

    const Case relative[] = {
        {"Skus/123/a.json", true}, {"a//b/", true}, {"../x", false}, {"a/../../x", false}, {"/abs", false},
        {"a\\..\\x", false},       {"./a", false},  {"", false},     {"//", false}};
    for (const auto& c : relative)
    {
        auto joined = Engine::Path::TrySafeJoinRelative(base, c.name);
        EXPECT_EQ(joined.has_value(), c.ok) << c.name;
        if (joined)
        {
            EXPECT_TRUE(Engine::Path::IsInside(base, *joined)) << c.name;
        }
    }
    EXPECT_EQ(Engine::Path::CleanFileName(std::string_view("a/b\0c", 5)), "a_b_c");
    EXPECT_FALSE(Engine::Path::IsInside("/data/cache", "/data/cache2/x"));
    EXPECT_TRUE(Engine::Path::IsInside("/data/cache/", "/data/cache/x/../y"));
    // An empty folder names none: nothing is inside it (every path was).
    EXPECT_FALSE(Engine::Path::IsInside("", "/etc/passwd"));
    EXPECT_FALSE(Engine::Path::IsInside("", "x"));
    EXPECT_FALSE(Engine::Path::IsInside("", ""));
    EXPECT_EQ(Engine::Path::GetFullPath("/a/b/../c"), "/a/c");
}
