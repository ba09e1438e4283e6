#include "platform/notes/notes_value.h"

#include "platform/notes/notes_error.h"
#include "platform/notes/notes_objects.h"
#include "platform/number_text/number_text.h"

namespace harvelo::notes {

NotesValue::NotesValue(NotesObjectPtr object) {
  if (object) value_ = std::move(object);
}

namespace {
[[noreturn]] void wrongKind(const NotesValue& value, const char* wanted) {
  throw NotesError(std::string("Notes value holds ") + value.kindName() + ", not " + wanted);
}
}  // namespace

const std::string& NotesValue::text() const {
  if (!isText()) wrongKind(*this, "text");
  return std::get<std::string>(value_);
}

double NotesValue::number() const {
  if (!isNumber()) wrongKind(*this, "a number");
  return std::get<double>(value_);
}

bool NotesValue::flag() const {
  if (!isBool()) wrongKind(*this, "a Boolean");
  return std::get<bool>(value_);
}

const NotesValue::Array& NotesValue::array() const {
  if (!isArray()) wrongKind(*this, "an array");
  return std::get<Array>(value_);
}

const NotesObjectPtr& NotesValue::object() const {
  if (!isObject()) wrongKind(*this, "an object");
  return std::get<NotesObjectPtr>(value_);
}

std::string NotesValue::toText() const {
  if (isEmpty()) return {};
  if (isText()) return text();
  if (isNumber()) return numberToText(number());
  if (isBool()) return flag() ? "True" : "False";
  throw NotesError(std::string("Notes value holds ") + kindName() + ", which has no text form");
}

const char* NotesValue::kindName() const {
  switch (value_.index()) {
    case 0: return "empty";
    case 1: return "text";
    case 2: return "a number";
    case 3: return "a Boolean";
    case 4: return "an array";
    default: return "an object";
  }
}

}  // namespace harvelo::notes
