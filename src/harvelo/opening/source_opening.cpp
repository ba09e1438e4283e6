// Opening of the source, by its kind.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "common/ini/job_file_keys.h"
#include "db/dbase/dbase_dataset.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/log/program_log.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/opening/logins.h"
#include "harvelo/opening/opening.h"
#include "harvelo/opening/staging_source.h"
#include "platform/dbase/table_files.h"
#include "platform/notes/notes_objects.h"
#include "platform/notes/notes_session_factory.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using engine::Control;
using engine::TSourceKind;
using jobfile::read;

namespace {

constexpr const char* kNotesProgramId = "Lotus.Notessession";

std::string ReadQueryFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Cannot open file \"" + path.string() + "\": " + std::strerror(errno));
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw std::runtime_error("Cannot read file \"" + path.string() + "\"");
  return text.str();
}

void OpenOdbcSource(engine::Job& job) {
  db::OdbcQuery& query = PrepareQuery1(job);
  try {
    query.setSql({});
    query.setSql(ReadQueryFile(jobfile::sourceQueryFile(*job.FJobIni, job.ProgramFolder())));
    if (!query.connection().isConnected()) Hdbc1BeforeConnect(job);
    query.open();
  } catch (const std::exception& e) {
    job.ShowOrLog("Could not open source " + job.Hdbc1.DataSource + "\r" + e.what());
    job.ShowOrLog(query.sql());
    return;
  }
  Query1AfterOpen(job);
}

// Where the opening looked for the index [Quelle] IndexName names, for the message when it found none: a tag
// of that name in the table's production index, else a tag whose key is that field list.
std::string IndexLookedFor(const db::DbaseDataSet& table, const std::string& indexName) {
  const std::filesystem::path mdx = dbase::familyPath(table.tablePath(), "mdx");
  std::error_code error;
  const std::string where = "the tag " + indexName + " (or a tag on the fields " + indexName +
                            ") in the production index " + mdx.string();
  if (!std::filesystem::exists(mdx, error)) return "Looked for " + where + ": that file does not exist";
  return "Looked for " + where + ": it has no such tag";
}

void OpenTableSource(engine::Job& job) {
  db::DbaseDataSet& table = PrepareTable1(job);
  if (table.isOpen()) return;
  Database1Login(job);
  const std::string indexName = read(*job.FJobIni, keys::Quelle::IndexName);
  try {
    OpenWithFieldListFallback(table, indexName);
  } catch (const db::DbaseDataSetError& e) {
    std::string message = "Could not open source " + job.Table1.Path() + "\r" + e.what();
    // The last try takes the name as a field list, which may fail on a field as well as on the index.
    const bool indexMissing = e.code() == dbase::ErrorCode::NoSuchIndex || e.code() == dbase::ErrorCode::NoSuchField;
    const bool indexFileMissing = e.code() == dbase::ErrorCode::FileNotFound;
    if ((indexMissing || indexFileMissing) && OpenStagingTableWithoutItsIndex(job, table, indexName)) {
      Table1AfterOpen(job);
      return;
    }
    if (indexMissing && !indexName.empty()) message += "\r" + IndexLookedFor(table, indexName);
    job.ShowOrLog(message);
    return;
  } catch (const std::exception& e) {
    job.ShowOrLog("Could not open source " + job.Table1.Path() + "\r" + e.what());
    return;
  }
  Table1AfterOpen(job);
}

// A source that brings its own objects: its initialisation says whether it is ready.
bool InitSource(engine::Job& job, const std::function<bool(engine::Job&)>& init, const char* name) {
  if (!init) {
    job.ShowOrLog(std::string("The ") + name + " source is not available in this build of harvelo");
    return false;
  }
  return init(job);
}

std::shared_ptr<notes::NotesSession> CreateNotesSession(const SourceOpeners& openers) {
  if (openers.createNotesSession) return openers.createNotesSession();
  return notes::createNotesSession(kNotesProgramId);
}

void InitialiseNotesSession(engine::Job& job, const SourceOpeners& openers) {
  try {
    std::shared_ptr<notes::NotesSession> session = CreateNotesSession(openers);
    if (!session) throw std::runtime_error("no session object");
    const std::string password = jobfile::readPassword(*job.FJobIni, keys::QuelleNotes::NotesPassword);
    job.Log().addSecret(password);
    session->initialize(password);
    if (openers.notesInitialiseWait.count() > 0) std::this_thread::sleep_for(openers.notesInitialiseWait);
    job.Data.FNotesSession = std::move(session);
    job.LogLine("Lotus.NotesSession initialized success", "dom");
  } catch (const std::exception& e) {
    // A session that could not be created or initialised is not kept: the next opening tries again.
    job.Data.FNotesSession.reset();
    job.LogLine("Could not initialize Lotus.NotesSession", "dom");
    job.LogLine(e.what(), "err");  // why: no store configured (HARVELO_NOTES_STORE), a store unreadable, ...
  } catch (...) {
    job.Data.FNotesSession.reset();
    job.LogLine("Could not initialize Lotus.NotesSession", "dom");
  }
}

void OpenNotesSource(engine::Job& job, const SourceOpeners& openers) {
  engine::OpenComponents& data = job.Data;
  const bool destinationWasUsable = DestinationUsable(job);
  job.Ui().SetVisible(Control::DBGrid1, false);
  if (!data.FNotesSession) InitialiseNotesSession(job, openers);

  data.FNotesDocument.reset();
  data.FNotesView.reset();
  data.FNotesDatabase.reset();
  job.FNotesOpen = false;

  if (data.FNotesSession) {
    const std::string server = read(*job.FJobIni, keys::QuelleNotes::NotesServer);
    const std::string database = read(*job.FJobIni, keys::QuelleNotes::NotesDatabase);
    try {
      data.FNotesDatabase = data.FNotesSession->getDatabase(server, database);
    } catch (const std::exception& e) {
      job.ShowOrLog(e.what());
    }
    if (!data.FNotesDatabase || !data.FNotesDatabase->isOpen()) {
      job.Ui().SetText(Control::Label1, "Notes: ");
      job.LogLine("Notes open Database error", "err");
    } else {
      job.LogLine("Notes open Database OK", "dom");
      const std::string viewName = read(*job.FJobIni, keys::QuelleNotes::NotesView);
      try {
        data.FNotesView = data.FNotesDatabase->getView(viewName);
      } catch (const std::exception& e) {
        job.LogLine(e.what(), "err");
      }
      if (!data.FNotesView) {
        job.ShowOrLog("Unable to load Notes view");
      } else {
        const long entries = data.FNotesView->entryCount();
        job.LogLine(std::to_string(entries) + " in view", "dom");
        job.Ui().SetText(Control::Label1, "Notes: " + server + " " + database + "\\" + viewName + " (" +
                                              std::to_string(entries) + ")");
        job.FNotesOpen = entries > 0;
      }
    }
  }
  SetStart(job, job.FNotesOpen && destinationWasUsable);
  job.FNotesPhotoItem = read(*job.FJobIni, keys::QuelleNotes::photo);
  if (!data.FNotesDatabase || !data.FNotesDatabase->isOpen()) job.ShowOrLog("Unable to load Notes source");
  job.Ui().ProcessPendingMessages();
}

void ReadLdapAttributes(engine::Job& job) {
  const IniFile& ini = *job.FJobIni;
  namespace l = keys::QuelleLdap;
  job.FLdapAttrName = read(ini, l::name);
  job.FLdapAttrInfo1 = read(ini, l::info1);
  job.FLdapAttrInfo2 = read(ini, l::info2);
  job.FLdapAttrInfo3 = read(ini, l::info3);
  job.FLdapAttrTel1 = read(ini, l::tel1);
  job.FLdapAttrTel2 = read(ini, l::tel2);
  job.FLdapAttrTel3 = read(ini, l::tel3);
  job.FLdapAttrTel4 = read(ini, l::tel4);
  job.FLdapAttrTel5 = read(ini, l::tel5);
  job.FLdapAttrTel6 = read(ini, l::tel6);
  job.FLdapAttrTel7 = read(ini, l::tel7);
  job.FLdapAttrMail = read(ini, l::mail);
  job.FLdapAttrFax = read(ini, l::fax);
  job.FLdapAttrRefcode = read(ini, l::refcode);
  job.FLdapAttrImage = read(ini, l::image);
  job.FLdapLetterBlocks = read(ini, l::Bloecke_Anfangsbuchstaben);
  job.FLdapCountryCode = read(ini, l::LKZ);
  job.FLdapExternAb = read(ini, l::extern_ab);
}

void OpenLdapSource(engine::Job& job, const SourceOpeners& openers, const std::string& failure) {
  job.Ui().SetVisible(Control::DBGrid1, false);
  try {
    // The login goes to the directory layer as two values, never pasted into a connection string.
    LdapLogin login{read(*job.FJobIni, keys::QuelleLdap::User),
                    jobfile::readPassword(*job.FJobIni, keys::QuelleLdap::Passwort)};
    job.Log().addSecret(login.password);
    job.FLdapSearchBase = read(*job.FJobIni, keys::QuelleLdap::Suchbasis);
    job.FLdapFilter = read(*job.FJobIni, keys::QuelleLdap::Suchstring);
    if (!job.FTemplateMode) ReadLdapAttributes(job);
    const auto& open = job.FTemplateMode ? openers.openTemplateQuery : openers.openLdapQuery;
    if (!open) throw std::runtime_error("the LDAP source is not available in this build of harvelo");
    open(job, login);
  } catch (const std::exception& e) {
    job.ShowOrLog(std::string("Error init ADO ") + e.what());
    job.FLdapOpen = false;
  }
  if (!job.FLdapOpen) job.ShowOrLog(failure + "\r" + job.FLdapSearchBase + " " + job.FLdapFilter);
  job.Ui().ProcessPendingMessages();
}

}  // namespace

void OpenSource(engine::Job& job, const SourceOpeners& openers, const std::string& ldapFailure) {
  const TSourceKind kind = engine::SourceKindOf(job);
  if (kind == TSourceKind::skNotes) {
    OpenNotesSource(job, openers);
    return;
  }
  if (kind == TSourceKind::skLdap) {
    OpenLdapSource(job, openers, ldapFailure);
    return;
  }
  job.Ui().SetVisible(Control::DBGrid1, true);
  switch (kind) {
    case TSourceKind::skOdbc: OpenOdbcSource(job); break;
    case TSourceKind::skOutlook: job.FOutlookReady = InitSource(job, openers.initOutlook, "Outlook"); break;
    case TSourceKind::skTobit: job.FTobitReady = InitSource(job, openers.initTobit, "Tobit"); break;
    case TSourceKind::skGroupwise:
      job.FGroupwiseReady = InitSource(job, openers.initGroupwise, "Groupwise");
      break;
    default: OpenTableSource(job); break;
  }
}

}  // namespace harvelo::opening
