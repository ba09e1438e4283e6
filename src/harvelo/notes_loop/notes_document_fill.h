#pragma once
// What a Notes document writes into its destination record besides the field map: the contact picture (every
// destination kind) and, on TurboDB and PostgreSQL destinations, the columns that tell where it came from.
#include <string>

#include "harvelo/destinations/base/record_destination.h"
#include "harvelo/notes_loop/notes_record_key.h"

namespace harvelo::engine {
class Job;
}
namespace harvelo::notes {
class NotesDocument;
}
namespace harvelo::db {
class DataSet;
}

namespace harvelo::notesloop {

// The document in work and what its record is written with.
struct NotesDocumentRecord {
  notes::NotesDocument& document;
  int position = 0;  // 1 for the first document of the view
  std::string universalId;
  NotesOrigin origin;
  std::string recordKey;
};

// The contact picture: the attachment named by FNotesPhotoItem (none looked up when that is empty) is
// extracted and normalised, and loaded into the image column. FNotesAttachment holds the attachment while
// the record is written. A document without that attachment, or whose universal id is not one, gets no new
// picture. Throws when extracting or normalising fails.
void FillContactPicture(engine::Job& job, db::DataSet& destination, const NotesDocumentRecord& record);

// For destinations that take a Notes record's origin (RecordDestination::TakesNotesOrigin: TurboDB and
// PostgreSQL): info1 := universal id, refcode and info2 := the database, info4 := the view, and for appended
// records info3 := the record key. Throws for a missing column.
void FillOriginColumns(db::DataSet& destination, const NotesDocumentRecord& record, bool appended);

}  // namespace harvelo::notesloop
