#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/DateTime.h"

namespace Engine::File
{

// Every function below throws Engine::IOException (kinds NotFound, AccessDenied, IO) on failure.

bool Exists(const std::filesystem::path& path);  // a regular file (not a folder)

std::vector<uint8_t> ReadAllBytes(const std::filesystem::path& path);
// The file's text as UTF-8: a byte-order mark (UTF-8, UTF-16 LE/BE) is honoured and removed.
std::string ReadAllText(const std::filesystem::path& path);

// Replace the file's content atomically: the data goes to a temporary file in the same folder,
// which is flushed to disk and then renamed over the target, so readers and crashes only ever see
// the old or the new content. A file replaced keeps its permission bits. The folder must exist.
void WriteAllBytes(const std::filesystem::path& path, std::span<const uint8_t> data);
void WriteAllText(const std::filesystem::path& path, std::string_view utf8Text);  // no BOM
// Writes each file at its relative path under root, making the folders; false when one fails.
bool WriteFilesUnder(const std::filesystem::path& root,
                     const std::map<std::string, std::vector<uint8_t>>& files);
// A file that a person named to receive output (a picture, a bundle, a value): replaced as
// WriteAllBytes does, but a device, FIFO or socket at the name (a link followed to one, such as
// /dev/stdout) is written into instead of being replaced by a regular file.
void WriteOutputFile(const std::filesystem::path& path, std::span<const uint8_t> data);
// Appends to a regular file, created when missing; a link at the name is not followed, and
// anything else there (a folder, a FIFO) fails with IOException without waiting.
// Returns where the text went: the file's length when it was written (an append goes to the end
// the file has then, which another process may have changed since it was last looked at).
uint64_t AppendAllText(const std::filesystem::path& path, std::string_view utf8Text);
// Cuts the regular file at `path` to `length` bytes; false when that fails, when the file is
// already shorter (it is never grown) or when something else is there (a link is not followed, a
// FIFO not waited on).
bool TruncateRegularFile(const std::filesystem::path& path, uint64_t length);
// Flushes the file's (or folder's) data to the storage device; IOException when that fails.
void Sync(const std::filesystem::path& path);

// Deleting a missing file is not an error.
void Delete(const std::filesystem::path& path);
// Fails when the target exists unless `overwrite`. A copy to a new name takes its source's
// permission bits (a file it replaces keeps its own); a moved file keeps its bits.
void Copy(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite = false);
void Move(const std::filesystem::path& from, const std::filesystem::path& to, bool overwrite = false);

int64_t Length(const std::filesystem::path& path);
DateTime GetLastWriteTimeUtc(const std::filesystem::path& path);
void SetLastWriteTimeUtc(const std::filesystem::path& path, DateTime utc);

// Test hook: called after the temporary file of an atomic write is complete and flushed, right before
// it is renamed over the target. A hook that throws simulates a crash at that point (the temporary
// file is left behind, the target keeps its old content). Pass nullptr to remove.
void SetBeforeReplaceHookForTests(std::function<void(const std::filesystem::path& target)> hook);
// Test hook: called after each successful Sync (and each flush of an atomic write's temporary file),
// with the path flushed; a power-loss test keeps what was flushed and drops the rest. nullptr removes.
void SetSyncHookForTests(std::function<void(const std::filesystem::path& path)> hook);

// Opens `path` with the `open` flags given (O_CLOEXEC added) only when it is a regular file: a
// link is not followed and a FIFO is not waited on (O_NOFOLLOW | O_NONBLOCK, kept: they change
// nothing for a regular file). The descriptor, or -1 with `error` set (EINVAL for another kind of
// file). Does not throw.
int OpenRegularFile(const std::filesystem::path& path, int flags, int& error);

// Whether a file name is a leftover temporary file of an atomic write.
bool IsAtomicWriteLeftover(const std::filesystem::path& path);

}  // namespace Engine::File
