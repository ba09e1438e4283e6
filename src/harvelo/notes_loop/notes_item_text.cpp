#include "harvelo/notes_loop/notes_item_text.h"

#include "harvelo/engine/text_rules.h"
#include "platform/notes/notes_objects.h"

namespace harvelo::notesloop {

std::string NotesItemText(const notes::NotesDocument& document, const std::string& item) {
  const notes::NotesValue::Array values = document.getItemValue(item);
  if (values.empty()) return {};
  return engine::TrimBlanks(values.front().toText());
}

}  // namespace harvelo::notesloop
