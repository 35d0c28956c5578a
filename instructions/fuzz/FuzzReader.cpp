// libFuzzer target of the model-format readers (built with clang and -DZORV_FUZZ=ON).
// Run: fuzz_instruction_reader -max_total_time=60 instructions/tests/fixtures
#include "instructions/Log.h"
#include "instructions/fuzz/ReaderFuzzEntry.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Failed reads are the normal case here: keep them out of the console.
    VEXO::QUIBLib::Log::Delegate.push_back([](VEXO::QUIBLib::Log::Severity, const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    VEXO::QUIBLib::Fuzz::ReadInstructionFile(data, size);
    return 0;
}
