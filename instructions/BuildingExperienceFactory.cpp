/*
 * Turns XML documents into building experiences or bare models, from a stream, borrowed bytes or a
 * string given away. Every route ends in one of two readers, which parse the text, find the KORDL
 * root, let the loader factory choose a reader for it and build the objects. An experience then
 * gets its derived data, a model does not. Failures on the way are logged and leave as version or
 * format errors. Reading a file into memory is a separate step with its own size limit, and its
 * open and read failures are plain runtime errors.
 */
#include "instructions/BuildingExperienceFactory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "engine/core/LargeBlocks.h"
#include "engine/xml/Xml.h"
#include "instructions/Internal/XmlExtensions.h"
#include "instructions/Loader/LoaderFactory.h"
#include "instructions/Log.h"

namespace VEXO::QUIBLib
{
namespace
{
// A size of 0 means that it isn't known, as for a stream cut off at the limit, and leaves it out
// of the message.
[[noreturn]] void TooLarge(std::size_t maxBytes, std::size_t size = 0)
{
    throw FormatException("XML document " + (size ? "of " + std::to_string(size) + " bytes " : std::string()) +
                          "exceeds the limit of " + std::to_string(maxBytes) + " bytes");
}

// At most one byte past the bound, so that a stream without end is refused, not swallowed.
std::string ReadAll(std::istream& stream, std::size_t maxBytes = BuildingExperienceFactory::DefaultMaxBytes())
{
    std::string bytes;
    constexpr std::size_t kChunk = 64 * 1024;
    while (stream && bytes.size() <= maxBytes)
    {
        const std::size_t old = bytes.size();
        // With a limit of 100 bytes the first request is for 101: if the 101st byte arrives, the
        // input is too long, and no more is read to find that out.
        bytes.resize(old + std::min(kChunk, maxBytes + 1 - old));
        stream.read(bytes.data() + old, static_cast<std::streamsize>(bytes.size() - old));
        // Cuts the buffer back to what really came. A short read also puts the stream in a failed
        // state, which ends the loop.
        bytes.resize(old + static_cast<std::size_t>(stream.gcount()));
    }
    if (bytes.size() > maxBytes)
        TooLarge(maxBytes);
    return bytes;
}

// The document of the bytes: parsed inside `owned` when given (then `bytes` is its text).
Engine::XmlDocument Parse(std::string_view bytes, std::string* owned)
{
    try
    {
        // Parsing in place takes over the caller's string, so its text isn't held twice; borrowed
        // bytes go through the other call.
        return owned ? Engine::XmlDocument::ParseInPlace(std::move(*owned)) : Engine::XmlDocument::Parse(bytes);
    }
    catch (const Engine::XmlException& e)
    {
        throw FormatException(e.what(), std::current_exception());
    }
}

std::unique_ptr<BuildingExperience> ReadExperience(std::string_view bytes, std::string* owned,
                                                   std::pair<int32_t, int32_t>& version,
                                                   BuildingExperienceFactory::Options options);
std::unique_ptr<Model> ReadModel(std::string_view bytes, std::string* owned);

// Logs and passes on version and format errors; turns any other error into a format
// error with the same message.
template <class F>
auto Guarded(const char* logText, F&& body) -> decltype(body())
{
    // The two specific catches must stay above the general one, or version errors would be turned
    // into format errors. `throw;` passes on the original object, and the last branch keeps the
    // original as the cause of the new error.
    try
    {
        return body();
    }
    catch (const VersionException& e)
    {
        Log::Fatal(std::string(logText) + Engine::ExceptionText(e));
        throw;
    }
    catch (const FormatException& e)
    {
        Log::Fatal(std::string(logText) + Engine::ExceptionText(e));
        throw;
    }
    catch (const std::exception& e)
    {
        Log::Fatal(std::string(logText) + Engine::ExceptionText(e));
        throw FormatException(e.what(), std::current_exception());
    }
}
}  // namespace

std::unique_ptr<BuildingExperience> BuildingExperienceFactory::Create(std::istream& stream, Options options)
{
    std::pair<int32_t, int32_t> version;
    return Create(stream, version, options);
}

std::unique_ptr<BuildingExperience> BuildingExperienceFactory::Create(std::istream& stream,
                                                                      std::pair<int32_t, int32_t>& version,
                                                                      Options options)
{
    // Reading the stream is the read's first step: its failures are logged and raised as the
    // read's own.
    std::string bytes = Guarded("Failed to load building experience: ", [&] { return ReadAll(stream); });
    // Moving the string picks the overload that parses in place. This call has its own guard, so
    // it stays outside the one above; otherwise a failure would be logged twice.
    return Create(std::move(bytes), version, options);
}

std::unique_ptr<BuildingExperience> BuildingExperienceFactory::Create(std::string_view bytes,
                                                                      std::pair<int32_t, int32_t>& version,
                                                                      Options options)
{
    return ReadExperience(bytes, nullptr, version, options);
}

std::unique_ptr<BuildingExperience> BuildingExperienceFactory::Create(std::string&& bytes,
                                                                      std::pair<int32_t, int32_t>& version,
                                                                      Options options)
{
    // The view and the pointer name the same string. Once parsing has moved from it, the view must
    // not be used any more.
    return ReadExperience(bytes, &bytes, version, options);
}

namespace
{
// The model's objects as read. The document and the reader are gone when this returns (the
// model keeps nothing of either), so that they never take memory together with the derived data.
std::pair<std::unique_ptr<BuildingExperience>, Internal::KordlVersion> ReadObjects(std::string_view bytes,
                                                                                  std::string* owned)
{
    Engine::XmlDocument document = Parse(bytes, owned);
    Internal::XmlNode root =
        Internal::XmlExtensions::SelectRequiredNode(Internal::XmlNode(document.AsNode()), "KORDL");
    auto reader = Internal::Loader::LoaderFactory::Create(root);
    // Has to be asked for before the objects are created, as that call is what reads the sections.
    reader->ReleaseSectionsOnceRead();
    return reader->CreateBuildingExperience(root);
}

std::unique_ptr<BuildingExperience> ReadExperience(std::string_view bytes, std::string* owned,
                                                   std::pair<int32_t, int32_t>& version,
                                                   BuildingExperienceFactory::Options options)
{
    return Guarded("Failed to load building experience: ", [&] {
        auto [experience, fileVersion] = ReadObjects(bytes, owned);
        // Runs after ReadObjects has returned, when the document and the reader are already
        // destroyed.
        Internal::DerivedDataGenerator::Finish(*experience, fileVersion, options);
        // Set last, so a failed read leaves the caller's version untouched.
        version = {fileVersion.Major, fileVersion.Minor};
        // A structured binding isn't moved on return by itself, and a unique_ptr can't be copied,
        // so the move must be written out.
        return std::move(experience);
    });
}

std::unique_ptr<Model> ReadModel(std::string_view bytes, std::string* owned)
{
    return Guarded("Failed to load model: ", [&] {
        Engine::XmlDocument document = Parse(bytes, owned);
        Internal::XmlNode root =
            Internal::XmlExtensions::SelectRequiredNode(Internal::XmlNode(document.AsNode()), "KORDL");
        auto reader = Internal::Loader::LoaderFactory::Create(root);
        reader->ReleaseSectionsOnceRead();
        // Takes the model out of the returned pair; the file's version beside it is dropped, as
        // the model calls have no way to return it.
        return std::move(reader->CreateModel(root).first);
    });
}
}  // namespace

std::size_t BuildingExperienceFactory::DefaultMaxBytes()
{
    // Taken from the parser's own default, so that reading and parsing stop at the same size.
    return Engine::XmlParseOptions{}.maxBytes;
}

std::string BuildingExperienceFactory::ReadFile(const std::string& path, std::size_t maxBytes)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
    // Closes the descriptor on every way out, the throwing ones included.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info{};
    // Only a regular file with a size above zero is trusted to know its length; a pipe, or a file
    // that reports 0, is read until its end.
    const bool sized = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
    if (sized && static_cast<std::size_t>(info.st_size) > maxBytes)
        TooLarge(maxBytes, static_cast<std::size_t>(info.st_size));
    // A regular file in one read (more only if the kernel returns less); anything else in
    // chunks up to one byte past the bound.
    std::string bytes;
    std::size_t filled = 0;
    // One byte more than the size lets the end be found without growing the buffer. A file of
    // 1,000 bytes gets 1,001: the first read fills 1,000, the second returns 0, and the text is
    // cut to 1,000.
    const std::size_t first = sized ? static_cast<std::size_t>(info.st_size) + 1 : std::min<std::size_t>(maxBytes + 1, 64 * 1024);
    Engine::LargeBlocks::ReserveText(bytes, first);
    bytes.resize(first);
    for (;;)
    {
        // A full buffer means that there may be more. It doubles, 64 KiB to 128 KiB and so on, but
        // never past one byte over the limit; a full buffer of that size proves the input too
        // long. Growing first also keeps the read below from asking for 0 bytes, which would look
        // like the end.
        if (filled == bytes.size())
        {
            if (bytes.size() > maxBytes)
                TooLarge(maxBytes);
            bytes.resize(std::min(maxBytes + 1, bytes.size() * 2));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        // A signal can interrupt the read before any data came; that is no failure, so it is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw std::runtime_error("cannot read " + path + ": " + std::strerror(errno));
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > maxBytes)
        TooLarge(maxBytes);
    bytes.resize(filled);
    return bytes;
}

std::unique_ptr<Model> ModelFactory::Create(std::istream& stream)
{
    // Only the reading is guarded here, since the parsing that follows has its own guard with the
    // same log text.
    std::string bytes = Guarded("Failed to load model: ", [&] { return ReadAll(stream); });
    return Create(std::move(bytes));
}

std::unique_ptr<Model> ModelFactory::Create(std::string_view bytes)
{
    return ReadModel(bytes, nullptr);
}

std::unique_ptr<Model> ModelFactory::Create(std::string&& bytes)
{
    return ReadModel(bytes, &bytes);
}
}  // namespace VEXO::QUIBLib
