#pragma once
// The LDAP source as the program wires it in: the connection form (created once per process, at start-up or
// at the reload), the statements of the opening, the check before a run, the two runs and the closing of the
// connection.
namespace harvelo::engine {
struct JobPhases;
}
namespace harvelo::opening {
struct SourceOpeners;
}
namespace harvelo::run {
struct RunHooks;
}

namespace harvelo::ldapsource {

// Fills the LDAP parts of the start-up phases, the openers and the run hooks; they share one connection form.
void AddLdapSource(engine::JobPhases& phases, opening::SourceOpeners& openers, run::RunHooks& hooks);

}  // namespace harvelo::ldapsource
