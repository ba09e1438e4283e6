#pragma once
// A value passed to or returned from a late-bound Notes call: empty, text, number, Boolean, an array of
// values, or an object of the session.
#include <concepts>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace harvelo::notes {

class NotesObject;
using NotesObjectPtr = std::shared_ptr<NotesObject>;

class NotesValue {
 public:
  using Array = std::vector<NotesValue>;

  NotesValue() = default;
  NotesValue(std::string text) : value_(std::move(text)) {}
  NotesValue(const char* text) : value_(std::string(text)) {}
  NotesValue(double number) : value_(number) {}
  template <std::integral Integer>
    requires(!std::same_as<Integer, bool>)
  NotesValue(Integer number) : value_(static_cast<double>(number)) {}
  NotesValue(bool flag) : value_(flag) {}
  NotesValue(Array values) : value_(std::move(values)) {}
  NotesValue(NotesObjectPtr object);

  bool isEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  bool isText() const { return std::holds_alternative<std::string>(value_); }
  bool isNumber() const { return std::holds_alternative<double>(value_); }
  bool isBool() const { return std::holds_alternative<bool>(value_); }
  bool isArray() const { return std::holds_alternative<Array>(value_); }
  bool isObject() const { return std::holds_alternative<NotesObjectPtr>(value_); }

  // Typed access; each throws NotesError when the value holds another kind.
  const std::string& text() const;
  double number() const;
  bool flag() const;
  const Array& array() const;
  const NotesObjectPtr& object() const;

  // Text form: empty gives "", text itself, numbers by harvelo::numberToText, Booleans "True"/"False".
  // Arrays and objects have no text form (NotesError).
  std::string toText() const;

  // Name of the kind held, for error messages ("empty", "text", "number", ...).
  const char* kindName() const;

 private:
  std::variant<std::monostate, std::string, double, bool, Array, NotesObjectPtr> value_;
};

}  // namespace harvelo::notes
