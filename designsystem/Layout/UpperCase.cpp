// Apart from the UI headers: the engine's text-culture namespace shares its name with the UI
// text element.
#include "designsystem/Layout/UpperCase.h"

#include "engine/io/TextCulture.h"

namespace Mosskit
{

std::string UpperCase(std::string_view text) { return Engine::Text::ToUpperInvariant(text); }

}  // namespace Mosskit
