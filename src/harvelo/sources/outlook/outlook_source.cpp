/*
 * Drives the Outlook source against its PostgreSQL destination: InitOutlook starts Outlook and
 * logs on to MAPI, SyncOutlook runs one refill, and ReleaseOutlook lets the session go. Each
 * SyncOutlook builds a fresh OutlookRun, which reads the [OutlookShared] settings, deletes every
 * row inside one transaction and restarts the uid sequence. It then walks each configured folder,
 * inserting one row per contact and optionally updating that row's picture. Failures that must
 * keep the old rows become IncompleteRead and end the run before commit, a missing folder only
 * clears success_, and a lost server connection leaves through run::RecordLoopStopped.
 */
#include "harvelo/sources/outlook/outlook_source.h"

#include <optional>
#include <stdexcept>

#include "common/ini/job_file_keys.h"
#include "common/registry/registry_store.h"
#include "common/text/ascii_case.h"
#include "db/dataset/sql_identifiers.h"
#include "db/postgres/pg_connection.h"
#include "harvelo/engine/job.h"
#include "harvelo/namelist/name_list_entry.h"
#include "harvelo/run/lost_connection.h"
#include "harvelo/run/run_values.h"
#include "harvelo/sources/groupware/contact_picture.h"
#include "harvelo/sources/outlook/outlook_contact_row.h"
#include "pictures/picture_error.h"
#include "platform/outlook/outlook_factory.h"
#include "platform/outlook/outlook_objects.h"
#include "platform/outlook/outlook_registry.h"
#include "platform/outlook/security_manager.h"

namespace harvelo::sources {

namespace keys = jobfile::keys;
namespace o = keys::OutlookShared;
using engine::Control;
using jobfile::read;

namespace {

constexpr int kProbeFolder = 4;  // the default folder the probe reads

// A failure after which the refill must not be committed; `what` says what could not be read or written.
struct IncompleteRead : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Any failure of the registry lookup yields an empty profile name, which logon then receives as it
// is.
std::string UserProfileFallback() {
  try {
    return outlook::GetDefaultOutlookProfile(RegistryStore(RegistryRoot::CurrentUser));
  } catch (const std::exception&) {
    return {};
  }
}

class OutlookRun {
 public:
  explicit OutlookRun(engine::Job& job) : job_(job), ui_(job.Ui()) {}

  // False when the run ended with "Error in Outlook Public Reload". Throws run::RecordLoopStopped when the
  // connection to the destination's server was lost (the table keeps its rows).
  bool Execute() {
    // Prompt suppression is switched on around the whole run and switched off again on each way
    // out, including just before RecordLoopStopped is thrown.
    SetPromptSuppression(true);
    try {
      Steps();
    } catch (const std::exception& e) {
      // A lost connection is the only exception passed on, and the name-list lines gathered so far
      // are dropped with it. Any other exception, such as a closed destination or a bad table
      // name, is logged and marks the run as failed.
      if (auto lost = run::LostConnectionLine(job_, e)) {
        SetPromptSuppression(false);
        job_.FNameLines.clear();
        throw run::RecordLoopStopped(*lost);
      }
      job_.LogLine(e.what(), "err");
      success_ = false;
    }
    if (!success_) job_.LogLine("Error in Outlook Public Reload", "err");
    SetPromptSuppression(false);
    return success_;
  }

 private:
  engine::Job& job_;
  engine::UserInterface& ui_;
  OutlookRowSettings settings_;
  bool pictures_ = false;
  bool success_ = true;
  int contacts_ = 0;
  std::string table_;

  void SetPromptSuppression(bool on) {
    if (job_.FOutlook64 && job_.Data.OlSecurityManager1) job_.Data.OlSecurityManager1->setSuppressPrompts(on);
  }

  void Steps() {
    const IniFile& ini = *job_.FJobIni;
    settings_.lkz = read(ini, o::LKZ);
    job_.LogLine("Using LKZ " + settings_.lkz, "inf");
    job_.FAkz = read(ini, keys::Defaults::AKZ);
    job_.LogLine("Using AKZ " + job_.FAkz, "inf");
    pictures_ = read(ini, o::picture);
    job_.LogLine(pictures_ ? "Import of pictures is on" : "Import of pictures is off", "inf");
    // Read once for the run: the job file is read from disk at every read, and it does not change during it.
    settings_.saveAs = read(ini, o::save_as);
    settings_.assistant = read(ini, o::assistant);

    // Checked before the transaction opens, so a bad table name or a closed destination leaves the
    // table untouched and reaches Execute's handler.
    table_ = db::requireTableName(read(ini, keys::Ziel::TableName_outlook), "[Ziel] TableName");
    if (!job_.Data.PSQLDatabase1) throw std::runtime_error("The PostgreSQL destination of the job is not open");
    db::PgConnection& connection = *job_.Data.PSQLDatabase1;
    // Every return before commit leaves the refill uncommitted, so the DELETE and all inserts are
    // undone together.
    db::PgTransaction transaction(connection);
    try {
      Empty(connection);
      job_.LogLine("Loading Outlook. Please wait...", "inf");
      const int folders = read(ini, o::folder_count);
      // A folder that is not found only clears success_, so the remaining folders are still read;
      // their rows are then discarded by the check below.
      for (int n = 0; n < folders; ++n) ReadFolder(connection, n);
      ui_.ProcessPendingMessages();
    } catch (const IncompleteRead& e) {
      success_ = false;
      // Name-list lines from a discarded refill are dropped as well, so the name list matches the
      // table that stays.
      job_.FNameLines.clear();
      job_.LogLine(std::string("Nothing in ") + table_ + " was replaced: " + e.what() +
                       "; the table keeps the rows of the last complete run",
                   "err");
      return;  // the transaction rolls back
    }
    if (!success_) {
      job_.FNameLines.clear();
      job_.LogLine(std::string("Nothing in ") + table_ +
                       " was replaced because a folder could not be found; the table keeps the rows of the last "
                       "complete run",
                   "err");
      return;
    }
    transaction.commit();
    job_.LogLine("Ready. Total " + std::to_string(contacts_), "inf");
  }

  void Empty(db::PgConnection& connection) {
    try {
      connection.exec("DELETE FROM " + table_);
    } catch (const std::exception& e) {
      run::StopOnLostConnection(job_, e);
      job_.LogLine(e.what(), "err");
      throw IncompleteRead("the table could not be emptied");
    }
    // The row ids start at 1 again; a table without that sequence keeps its numbering.
    connection.exec("SAVEPOINT restart_uid");
    try {
      connection.exec("ALTER SEQUENCE " + table_ + "_uid_seq RESTART WITH 1");
      connection.exec("RELEASE SAVEPOINT restart_uid");
    } catch (const std::exception&) {
      connection.exec("ROLLBACK TO SAVEPOINT restart_uid");
    }
  }

  void ReadFolder(db::PgConnection& connection, int n) {
    const IniFile& ini = *job_.FJobIni;
    const std::string name = read(ini, o::folder, n);
    try {
      job_.LogLine("Processing " + name, "inf");
      const std::string entryId = read(ini, o::entryID, n);
      const std::string storeId = read(ini, o::storeID, n);
      try {
        // Namespace() throws when Outlook is not logged on; that failure lands here too and is
        // logged as a folder not found, not as an incomplete read.
        job_.Data.FOutlookFolder = Namespace().getFolderFromId(entryId, storeId);
      } catch (const std::exception& e) {
        job_.LogLine("Folder \"" + name + "\" was not found: " + e.what(), "err");
        success_ = false;
        return;
      }
      const outlook::Folder& folder = *job_.Data.FOutlookFolder;
      for (int i = 1; i <= folder.items()->count(); ++i) {
        ReadContact(connection, folder, i, n, name, storeId, entryId);
      }
    } catch (const IncompleteRead&) {
      throw;
    } catch (const std::exception& e) {
      run::StopOnLostConnection(job_, e);
      job_.LogLine(e.what(), "err");
      throw IncompleteRead("folder \"" + name + "\" could not be read to its end");
    }
  }

  outlook::Namespace& Namespace() {
    if (!job_.Data.FOutlookNamespace) throw std::runtime_error("Outlook is not logged on");
    return *job_.Data.FOutlookNamespace;
  }

  std::shared_ptr<outlook::ContactItem> Item(const outlook::Folder& folder, int i) {
    // On 64-bit Outlook the item is read directly. Otherwise it is wrapped in a safe contact item
    // of the configured store, and any failure to create or fill that wrapper falls back to the
    // direct item.
    if (job_.FOutlook64) return folder.items()->item(i);
    try {
      auto safe = outlook::createSafeContactItem(outlook::kSafeContactItemId, outlook::configuredOutlookStore());
      safe->setItem(folder.items()->item(i));
      return safe;
    } catch (const std::exception&) {
      return folder.items()->item(i);
    }
  }

  void ReadContact(db::PgConnection& connection, const outlook::Folder& folder, int i, int n, const std::string& name,
                   const std::string& storeId, const std::string& entryId) {
    std::shared_ptr<outlook::ContactItem> contact;
    try {
      contact = Item(folder, i);
    } catch (const std::exception& e) {
      throw IncompleteRead("item " + std::to_string(i) + " of folder \"" + name + "\" could not be read: " + e.what());
    }
    ++contacts_;
    std::array<std::string, kOutlookColumnCount> row;
    try {
      AddNameListEntry(*contact);
      row = OutlookRow(*contact, settings_, storeId, entryId, JobDialable(job_));
    } catch (const std::exception& e) {
      throw IncompleteRead("contact " + std::to_string(i) + " of folder \"" + name +
                           "\" could not be read: " + e.what());
    }
    Insert(connection, row);
    // Runs after Insert because StorePicture finds the row by its entry id (column 31).
    Picture(connection, *contact, row[31]);
    ui_.SetStatusPanel(1, "");
    // Example: the fifth item of the first folder shows "1/5", since folders count from n + 1 and
    // items from 1.
    ui_.SetStatusPanel(0, std::to_string(n + 1) + "/" + std::to_string(i));
    ui_.ProcessPendingMessages();
  }

  void AddNameListEntry(const outlook::ContactItem& contact) {
    if (!job_.FNameList.FNamesMode) return;
    namelist::ReadNameListValues(job_.FNameList,
                                 [&contact](const std::string& field) { return OutlookKeywordValue(contact, field); });
    namelist::AddNameListEntry(job_.FNameList, job_.FNameLines);
  }

  void Insert(db::PgConnection& connection, const std::array<std::string, kOutlookColumnCount>& row) {
    // Built once per process because the column list never changes; only the table name is put in
    // front at each call. The result reads " (person, name, ..., merker) VALUES ($1, $2, ...,
    // $35)", one parameter per row element.
    static const std::string sql = [] {
      std::string columns;
      std::string values;
      for (std::size_t c = 0; c < kOutlookColumnCount; ++c) {
        columns += (c ? ", " : "") + std::string(kOutlookColumns[c]);
        values += (c ? ", $" : "$") + std::to_string(c + 1);
      }
      return " (" + columns + ") VALUES (" + values + ")";
    }();
    db::PgParams params(row.begin(), row.end());
    try {
      connection.queryPrepared("INSERT INTO " + table_ + sql, params);
    } catch (const std::exception& e) {
      run::StopOnLostConnection(job_, e);
      job_.LogLine(e.what(), "err");
      throw IncompleteRead("the row of contact " + row[31] + " could not be written");
    }
  }

  // The contact's picture into the image column of its row; a picture that fails switches pictures off for
  // the following contacts.
  void Picture(db::PgConnection& connection, const outlook::ContactItem& contact, const std::string& entry) {
    if (!pictures_) return;
    try {
      if (!contact.hasPicture()) return;
      const auto attachments = contact.attachments();
      for (int j = 1; j <= attachments->count(); ++j) {
        const auto attachment = attachments->item(j);
        const std::string shown = text::asciiUpper(attachment->displayName());
        // The display name is compared in upper case, so "ContactPicture.jpg" matches too. Every
        // match is saved to the same working file, overwriting the previous one.
        if (shown != "CONTACTPHOTO" && shown != "CONTACTPICTURE.JPG") continue;
        const std::filesystem::path file = job_.FWorkDir / kOutlookPictureFile;
        attachment->saveAsFile(file);
        StorePicture(connection, file, entry);
        // StorePicture clears pictures_ after a failure, and the remaining attachments are then
        // skipped. Otherwise a later matching attachment replaces the image just stored.
        if (!pictures_) return;
      }
    } catch (const std::exception& e) {
      run::StopOnLostConnection(job_, e);
      // Any other failure of the picture step leaves the row without its picture.
    }
  }

  void StorePicture(db::PgConnection& connection, const std::filesystem::path& file, const std::string& entry) {
    connection.exec("SAVEPOINT picture");
    try {
      const db::PgResult row =
          connection.queryPrepared("SELECT uid FROM " + table_ + " WHERE entry = $1 ORDER BY uid LIMIT 1", {entry});
      if (row.rowCount() > 0) {
        const NormalisedPicture picture = NormaliseContactPicture(file);
        // A refused picture is logged with the normaliser's reason and leaves pictures switched
        // on; only an exception switches them off.
        if (picture.jpeg.empty()) {
          job_.LogLine("The picture of contact " + entry + " was not stored: it " + picture.refusal, "err");
        } else {
          connection.queryPrepared("UPDATE " + table_ + " SET image = $1 WHERE uid = $2",
                                   {db::PgParam(picture.jpeg, true), db::PgParam(std::string(row.text(0, 0)))});
        }
      }
      connection.exec("RELEASE SAVEPOINT picture");
    } catch (const std::exception& e) {
      run::StopOnLostConnection(job_, e);
      // Rolling back to the savepoint undoes only this picture update and clears the aborted
      // state, so the inserts already made can still be committed.
      connection.exec("ROLLBACK TO SAVEPOINT picture");
      job_.LogLine(std::string(e.what()) + " 1 - Switching Picture import off", "err");
      pictures_ = false;
    }
  }
};

}  // namespace

bool InitOutlook(engine::Job& job) {
  engine::UserInterface& ui = job.Ui();
  engine::OpenComponents& data = job.Data;
  ui.SetVisible(Control::DBGrid1, false);
  ui.SetText(Control::Label1, "Outlook");
  // An existing namespace is reused when listing the probe folder's items works; a failure falls
  // through to a new start and logon.
  if (data.FOutlookNamespace) {
    try {
      data.FOutlookNamespace->getDefaultFolder(kProbeFolder)->items();
      return true;
    } catch (const std::exception&) {
      // Not usable: start and log on again.
    }
  }
  const std::optional<std::filesystem::path> store = outlook::configuredOutlookStore();
  if (!outlook::isRegistered(outlook::kApplicationId, store)) {
    // Outlook counts as not installed; the opening that fails says why.
    job.LogLine(std::string("Outlook is not installed: the store variable ") + outlook::kOutlookStoreVariable +
                    " is not set (docs/groupware-stores.md)",
                "err");
    return false;
  }
  // Without a location registry Outlook is taken as 32-bit, so neither the security manager nor
  // prompt suppression is used.
  job.FOutlook64 = job.FLocationRegistry ? outlook::IsOutlook64(*job.FLocationRegistry) : false;
  job.LogLine(job.FOutlook64 ? "Trying to Init Oulook 64 bit" : "Trying to Init Oulook 32 bit", "inf");
  try {
    ui.ProcessPendingMessages();
    data.FOutlookApp = outlook::createApplication(outlook::kApplicationId, store);
    if (job.FOutlook64) {
      try {
        // The security manager is created once and kept in Data; a failure to connect it is logged
        // but does not stop the opening.
        if (!data.OlSecurityManager1) data.OlSecurityManager1 = std::make_shared<outlook::SecurityManager>();
        data.OlSecurityManager1->connectTo(data.FOutlookApp);
      } catch (const std::exception& e) {
        job.LogLine(e.what(), "err");
      }
    }
    data.FOutlookNamespace = data.FOutlookApp->getNamespace("MAPI");
  } catch (const std::exception& e) {
    job.LogLine(e.what(), "err");
    return false;
  }
  try {
    std::string profile = read(*job.FJobIni, o::Profile);
    if (profile.empty()) profile = UserProfileFallback();
    data.FOutlookNamespace->logon(profile, "", true, false);
    job.LogLine("Outlook Init success", "inf");
    return true;
  } catch (const std::exception& e) {
    job.LogLine(e.what(), "err");
    return false;
  }
}

bool SyncOutlook(engine::Job& job) { return OutlookRun(job).Execute(); }

void ReleaseOutlook(engine::Job& job) {
  engine::OpenComponents& data = job.Data;
  try {
    if (job.FOutlook64 && data.OlSecurityManager1) data.OlSecurityManager1->disconnect();
  } catch (const std::exception&) {
    // The namespace and the application are released all the same.
  }
  // Released even when disconnecting failed; the namespace goes before the application.
  data.FOutlookNamespace.reset();
  data.FOutlookApp.reset();
}

}  // namespace harvelo::sources
