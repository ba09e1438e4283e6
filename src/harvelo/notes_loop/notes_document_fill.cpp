#include "harvelo/notes_loop/notes_document_fill.h"

#include "db/dataset/dataset.h"
#include "harvelo/engine/job.h"
#include "harvelo/notes_loop/notes_contact_picture.h"
#include "platform/notes/notes_objects.h"

namespace harvelo::notesloop {

void FillContactPicture(engine::Job& job, db::DataSet& destination, const NotesDocumentRecord& record) {
  job.Data.FNotesAttachment.reset();
  if (job.FNotesPhotoItem.empty()) return;
  job.Data.FNotesAttachment = record.document.getAttachment(job.FNotesPhotoItem);
  if (!job.Data.FNotesAttachment) return;
  const auto file = NotesPictureFile(job.FWorkDir, record.universalId);
  if (!file) {
    job.LogLine("Document " + std::to_string(record.position) +
                    " of the view: its universal id is not 32 hexadecimal digits, the picture is not stored",
                "err");
    return;
  }
  LoadImageColumn(destination, ExtractContactPicture(*job.Data.FNotesAttachment, *file));
}

void FillOriginColumns(db::DataSet& destination, const NotesDocumentRecord& record, bool appended) {
  destination.setText("info1", record.universalId);
  destination.setText("refcode", record.origin.database);
  destination.setText("info2", record.origin.database);
  if (appended) destination.setText("info3", record.recordKey);
  destination.setText("info4", record.origin.view);
}

}  // namespace harvelo::notesloop
