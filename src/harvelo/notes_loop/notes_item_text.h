#pragma once
// The value of a document item as the Notes loop uses it: the first value of the item, as text, without
// blanks at either end.
#include <string>

namespace harvelo::notes {
class NotesDocument;
}

namespace harvelo::notesloop {

// Element 0 of getitemvalue for the item, converted to text and trimmed. An item that the document lacks,
// or one without values, reads as "". Throws NotesError for a first value without a text form.
std::string NotesItemText(const notes::NotesDocument& document, const std::string& item);

}  // namespace harvelo::notesloop
