#pragma once
// The front door of the instruction library: a model file in, a finished building
// experience (or a model of bricks only) out.
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "instructions/Exceptions.h"
#include "instructions/Internal/DerivedDataGenerator.h"
#include "instructions/Model/Model.h"

namespace VEXO::QUIBLib
{
class BuildingExperienceFactory
{
public:
    using Options = BuildingExperienceOptions;

    // Reads the stream, runs the reader of its version and the derived-data pass.
    // Throws VersionException for an unsupported version and FormatException for
    // anything else that goes wrong (logged with Log::Fatal first).
    static std::unique_ptr<BuildingExperience> Create(std::istream& stream, Options options);
    // The same; `version` receives (major, minor) on success only.
    static std::unique_ptr<BuildingExperience> Create(std::istream& stream, std::pair<int32_t, int32_t>& version,
                                                      Options options);
    // The same from the bytes of a file.
    static std::unique_ptr<BuildingExperience> Create(std::string_view bytes, std::pair<int32_t, int32_t>& version,
                                                      Options options);
    // The same, parsing inside `bytes` (taken over; no copy of the text is made).
    static std::unique_ptr<BuildingExperience> Create(std::string&& bytes, std::pair<int32_t, int32_t>& version,
                                                      Options options);

    // The bytes of a model file, for Create. A file larger than `maxBytes` (by default the
    // XML layer's bound) is refused with a FormatException before anything is read; a file
    // without a size (a pipe, a device) is read up to one byte past the bound. Throws
    // std::runtime_error when the file cannot be opened or read.
    static std::string ReadFile(const std::string& path, std::size_t maxBytes = DefaultMaxBytes());
    static std::size_t DefaultMaxBytes();
};

class ModelFactory
{
public:
    // Bricks, configurations and bags only; no derived-data pass.
    static std::unique_ptr<Model> Create(std::istream& stream);
    static std::unique_ptr<Model> Create(std::string_view bytes);
    static std::unique_ptr<Model> Create(std::string&& bytes);
};
}  // namespace VEXO::QUIBLib
