#pragma once
// "Reload Source and Destination": closes everything that is open, reads the job's definition again
// (kinds, connection settings, field map, keys), opens source and destination again and writes the
// configuration summary into the log. It starts no run and does not end the program when the opening
// fails; only a failing Outlook, Tobit or GroupWise combination check (or an LDAP connection form that
// cannot be created) ends it.
#include <functional>

#include "harvelo/opening/opening.h"

namespace harvelo::opening {

void Reload(engine::Job& job, const SourceOpeners& openers);

std::function<void(engine::Job&)> ReloadPhase(SourceOpeners openers);

}  // namespace harvelo::opening
