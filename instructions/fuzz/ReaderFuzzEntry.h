#pragma once
// One fuzz input for the model-format readers: any bytes must end in a finished model
// or a format or version error, never in a crash or another kind of error.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "instructions/BuildingExperienceFactory.h"
#include "instructions/ModelDump.h"

namespace VEXO::QUIBLib::Fuzz
{
inline void ReadInstructionFile(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try
    {
        std::pair<int32_t, int32_t> version;
        auto experience = BuildingExperienceFactory::Create(bytes, version, BuildingExperienceFactory::Options::None);
        // Walk the finished model as a consumer would.
        (void)ModelDump::ToJson(*experience, version);
    }
    catch (const VersionException&)
    {
    }
    catch (const FormatException&)
    {
    }
    try
    {
        // The model through the in-place parse (bytes handed over).
        (void)ModelDump::ToJson(*ModelFactory::Create(std::string(bytes)));
    }
    catch (const VersionException&)
    {
    }
    catch (const FormatException&)
    {
    }
}
}  // namespace VEXO::QUIBLib::Fuzz
