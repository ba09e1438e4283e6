#pragma once
// A Notes job on real data: a Notes store written by the test, the session, database and view opened over
// it, a destination the test opens and hands to the job, a job file written from settings, and a scripted
// person who answers Yes to the start question.
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harvelo/run/job_run.h"
#include "harvelo/engine/job.h"
#include "notes_store_builder.h"
#include "scripted_ui.h"
#include "temp_dir.h"

namespace harvelo::test {

// Pictures of the generated documents, by the document's number.
enum class PictureFormat { None, Png, Jpeg, Bmp, Text };

// The document number n: a universal id from n, the items LastName (with blanks around it), FirstName,
// OfficePhoneNumber and MobilePhoneNumber, and the attachment photo.jpg in the given format (w x h pixels).
NotesTestDocument PersonDocument(unsigned n, PictureFormat picture = PictureFormat::None, int width = 90,
                                 int height = 60);

// The key a document of the local database names.nsf and the view People is stored under.
std::string KeyOf(const std::string& universalId);

// Job file of a Notes source: map LastName, FirstName, OfficePhoneNumber, MobilePhoneNumber into name,
// vorname, buero, mobil; key column id, marker merker, picture attachment photo.jpg. Settings override
// ("Section.key" -> value, "<none>" removes a key).
std::string NotesJobText(const std::map<std::string, std::string>& settings);

class NotesLoopFixture {
 public:
  explicit NotesLoopFixture(const std::map<std::string, std::string>& settings);

  engine::Job& job() { return *job_; }
  ScriptedUi& ui() { return ui_; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  NotesStoreBuilder& store() { return store_; }

  // Writes the store and opens session, database and view as the opening does.
  void OpenNotes();
  // Runs the job once (the person answers Yes to the start question).
  void Run();
  // Lines of the log file written by the last run, as "(<category>): <text>".
  std::vector<std::string> RunLog() const;
  bool Logged(const std::string& line) const;

 private:
  TempDir dir_;
  ScriptedUi ui_;
  std::ostringstream errors_;
  std::unique_ptr<engine::Job> job_;
  NotesStoreBuilder store_;
  std::uintmax_t logStart_ = 0;
};

}  // namespace harvelo::test
