#pragma once
// Opening of the job's source and destination: the source data set (or the objects of a Notes, LDAP or
// groupware source) made ready to deliver records, the destination data set showing the destination
// table. The Start button is enabled exactly when both are usable; whatever could not be opened is
// reported through ShowOrLog (or the log), and the caller decides what follows (run, close or wait).
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace harvelo::engine {
class Job;
}
namespace harvelo::notes {
class NotesSession;
}

namespace harvelo::opening {

// The LDAP connection's login, from [QuelleLDAP] User and the decrypted [QuelleLDAP] Passwort.
struct LdapLogin {
  std::string user;
  std::string password;  // registered with the log as a secret
};

// What the directory and groupware sources bring along. An empty function means that source is not part
// of this build: its opening fails with a message saying so.
struct SourceOpeners {
  // Opens the LDAP query (or the template query of a Wendrix template job); sets FLdapOpen. Throws on
  // failure.
  std::function<void(engine::Job&, const LdapLogin&)> openLdapQuery;
  std::function<void(engine::Job&, const LdapLogin&)> openTemplateQuery;
  // Closes the LDAP data set, command and connection (reload); errors are ignored by the caller.
  std::function<void(engine::Job&)> closeLdapObjects;
  // Creates the LDAP connection form when it does not exist yet (reload); false when it cannot be created.
  std::function<bool(engine::Job&)> createLdapConnectionForm;
  // Outlook, Tobit and GroupWise: true when the source is ready.
  std::function<bool(engine::Job&)> initOutlook;
  std::function<bool(engine::Job&)> initTobit;
  std::function<bool(engine::Job&)> initGroupwise;
  // Creates the Notes session object ("Lotus.Notessession"); throws when it cannot be created. Empty: the
  // Notes store named by HARVELO_NOTES_STORE.
  std::function<std::shared_ptr<notes::NotesSession>()> createNotesSession;
  // Pause after the Notes session's initialisation (a Notes client needs it to settle).
  std::chrono::milliseconds notesInitialiseWait{1000};
};

// The opening as the timer calls it: disconnects the connections, reads [Defaults] NOTES again, opens the
// source and then the destination.
void Opening(engine::Job& job, const SourceOpeners& openers);

// The source by its kind (Notes, LDAP, ODBC, Outlook, Tobit, GroupWise, table). ldapFailure is the text
// shown, followed by CR, the search base and the filter, when the LDAP source did not open.
void OpenSource(engine::Job& job, const SourceOpeners& openers, const std::string& ldapFailure);
inline constexpr const char* kLdapNotOpened = "Can not open LDAP source";

// The destination by its kind (TurboDB, dBase, PostgreSQL with its table made sure of, ODBC); a destination
// that breaks what the run takes for granted is refused (destination_checks.h).
void OpenDestination(engine::Job& job);

// Opens Table2 (double-click on the destination caption) with its opening event; a failure is thrown to
// the window's error handler.
void OpenTable2(engine::Job& job);

// The phases the program wires into JobPhases.
std::function<void(engine::Job&)> OpeningPhase(SourceOpeners openers);

}  // namespace harvelo::opening
