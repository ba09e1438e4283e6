#include "platform/notes/safe_names.h"

namespace harvelo::notes {

bool isUniversalId(std::string_view text) { return text.size() == 32 && automation::isHexText(text); }

}  // namespace harvelo::notes
