#include "harvelo/notes_loop/notes_record_loop.h"

#include <filesystem>
#include <stdexcept>

#include "harvelo/destinations/destination_factory.h"
#include "harvelo/engine/job.h"
#include "harvelo/namelist/name_list_entry.h"
#include "harvelo/notes_loop/notes_contact_picture.h"
#include "harvelo/notes_loop/notes_document_fill.h"
#include "harvelo/notes_loop/notes_item_text.h"
#include "harvelo/notes_loop/notes_record_key.h"
#include "harvelo/run/record_sync.h"
#include "platform/notes/notes_objects.h"

namespace harvelo::notesloop {

namespace {

notes::NotesView& OpenView(engine::Job& job) {
  if (!job.Data.FNotesView) throw std::runtime_error("The Notes view of the job is not open");
  return *job.Data.FNotesView;
}

void SyncDocument(engine::Job& job, run::RunValues& values, destinations::RecordDestination& destination,
                  bool deleteOption, notes::NotesDocument& document) {
  const run::FieldTextReader read = [&document](const std::string& item) { return NotesItemText(document, item); };
  NotesDocumentRecord record{document, values.progressCount, document.universalId(),
                             ReadNotesOrigin(*job.FJobIni), {}};
  record.recordKey = NotesRecordKey(NotesPlainKey(record.origin, record.universalId), job.FKeyDigitsOnly);
  if (job.FNameList.FNamesMode) {
    namelist::ReadNameListValues(job.FNameList, read);
    namelist::AddNameListEntry(job.FNameList, job.FNameLines);
  }
  run::RecordSyncOptions options;
  options.deleteOption = deleteOption;
  options.guardPostgresAppendPost = false;
  options.extraFill = [&job, &record, takesOrigin = destination.TakesNotesOrigin()](db::DataSet& data, bool appended) {
    FillContactPicture(job, data, record);
    if (takesOrigin) FillOriginColumns(data, record, appended);
  };
  run::SyncKeyedRecord(job, values, destination, record.recordKey, read, options);
}

}  // namespace

void SyncNotesRecords(engine::Job& job, run::RunValues& values) {
  notes::NotesView& view = OpenView(job);
  const auto destination = destinations::DestinationOf(job).Records(job);
  const bool deleteOption = job.Ui().IsChecked(engine::Control::CheckBox1);
  std::error_code ignored;
  std::filesystem::create_directories(NotesWorkFolder(job.FWorkDir), ignored);

  struct Release {
    engine::Job& job;
    ~Release() {
      job.Data.FNotesDocument.reset();
      job.Data.FNotesAttachment.reset();
    }
  } release{job};
  for (job.Data.FNotesDocument = view.getFirstDocument(); job.Data.FNotesDocument;
       job.Data.FNotesDocument = view.getNextDocument(*job.Data.FNotesDocument)) {
    if (!run::BeginSourceRecord(job, values)) break;
    SyncDocument(job, values, *destination, deleteOption, *job.Data.FNotesDocument);
  }
}

int NotesEntryCount(const engine::Job& job) {
  return job.Data.FNotesView ? static_cast<int>(job.Data.FNotesView->entryCount()) : 0;
}

void AddNotesRunHooks(run::RunHooks& hooks) {
  hooks.notesEntryCount = NotesEntryCount;
  hooks.syncNotesRecords = SyncNotesRecords;
}

}  // namespace harvelo::notesloop
