#pragma once
// Checks that keep names coming from a Notes store from steering file paths.
#include <string_view>

#include "platform/automation/store_files.h"

namespace harvelo::notes {

// True for a Notes universal id: exactly 32 hexadecimal digits. Only such ids are ever used in a path.
bool isUniversalId(std::string_view text);

using automation::pathInside;
using automation::safeBaseName;

}  // namespace harvelo::notes
