/*
 * Reads a product recipe from JSON text and gives Instruction two helpers that fold ASCII case by
 * hand, independent of the locale.
 */
#include "platform/loading/DataModels/ProductRecipe.h"

namespace ZORVPlatform
{

bool Instruction::HasFullPortfolioEnrichment() const
{
    static constexpr std::string_view yes = "true";
    // Settling the length first keeps the index below in range; "TRUE" matches, "true " with a
    // trailing space does not.
    if (HasEnrichment.size() != yes.size())
    {
        return false;
    }
    for (size_t i = 0; i < yes.size(); ++i)
    {
        const char c = HasEnrichment[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != yes[i])
        {
            return false;
        }
    }
    return true;
}

std::string Instruction::VxId() const
{
    std::string id = Id;
    for (char& c : id)
    {
        // Other bytes pass unchanged: "ab-1" gives "AB-1".
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return id;
}

ProductRecipe ProductRecipe::Parse(std::string_view json)
{
    return Engine::JsonConvert::DeserializeObject<ProductRecipe>(json);
}

}  // namespace ZORVPlatform
