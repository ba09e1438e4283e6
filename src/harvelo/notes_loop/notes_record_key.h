#pragma once
// The record key of a Notes document: server, database and view of the job ([QuelleNotes] NotesServer,
// NotesDataBase, NotesView) and the document's universal id, joined by "/".
#include <string>

namespace harvelo {
class IniFile;
}

namespace harvelo::notesloop {

// Where the documents come from, as the job file names it at the moment of reading.
struct NotesOrigin {
  std::string server;
  std::string database;
  std::string view;
};

// Reads [QuelleNotes] NotesServer (default ""), NotesDataBase (default "names.nsf") and NotesView (default
// "People") from the job file.
NotesOrigin ReadNotesOrigin(const IniFile& jobIni);

// server + "/" + database + "/" + view + "/" + universal id: "/names.nsf/People/<id>" for a local database.
std::string NotesPlainKey(const NotesOrigin& origin, const std::string& universalId);

// The key a document is looked up and stored under. With the key conversion on, a key whose digits form an
// integer of at most 2147483647 becomes that integer; every other key (with a universal id of 32 hexadecimal
// digits practically every key) stays the plain key, so that a document is looked up under the same key it
// was stored under, in this run and in every later one.
std::string NotesRecordKey(const std::string& plainKey, bool keyDigitsOnly);

}  // namespace harvelo::notesloop
