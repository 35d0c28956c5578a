// libFuzzer target of the JSON records content brings (built with clang and -DZORV_FUZZ=ON): a
// product recipe, a franchise theme and the elements data. Any bytes must end in a record or an
// exception, never in a crash.
// Run: fuzz_json_records -max_total_time=15 samples/content
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "platform/loading/DataModels/ElementsData.h"
#include "platform/loading/DataModels/FranchiseData.h"
#include "platform/loading/DataModels/ProductRecipe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try
    {
        (void)ZORVPlatform::ProductRecipe::Parse(text);
    }
    catch (const std::exception&)
    {
    }
    try
    {
        (void)ZORVPlatform::FranchiseData::FromJson(text);
    }
    catch (const std::exception&)
    {
    }
    try
    {
        (void)ZORVPlatform::ParseElementsData(std::string(text));
    }
    catch (const std::exception&)
    {
    }
    return 0;
}
