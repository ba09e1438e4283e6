#pragma once
// A value as the automation stand-ins (directory, Tobit, GroupWise) hand it to the engine, shaped like an
// automation VARIANT: a type code and its value. Arrays keep the low bound of their dimension; a byte array
// (a binary value such as a picture) is kept as one block of bytes.
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace harvelo {

class Variant;

// An automation object held in a variant. Its value is its default property read as text; reading it may
// fail (an exception).
class VariantObject {
 public:
  virtual ~VariantObject() = default;
  virtual std::string valueText() const = 0;
};

class Variant {
 public:
  enum class Type {
    Empty,
    Null,
    Int16,
    Int32,
    Byte,
    Error,     // an error code (SCODE)
    Single,
    Double,
    Currency,  // fixed point, four decimals
    Date,      // days since 1899-12-30, the time as the fraction of a day
    String,
    Object,
    Bool,
    Array,      // elements of any type from a low bound on
    ByteArray,  // a binary value, low bound 0
    Other,      // any type the engine does not read (references, records, ...)
  };

  struct Array {
    long lowBound = 0;
    std::vector<Variant> elements;  // index lowBound + i holds elements[i]
  };

  Variant() = default;  // Empty

  static Variant null();
  static Variant int16(std::int16_t value);
  static Variant int32(std::int32_t value);
  static Variant byte(std::uint8_t value);
  static Variant error(std::int32_t code);
  static Variant single(float value);
  static Variant real(double value);
  static Variant currency(std::int64_t tenThousandths);
  static Variant date(double oleDate);
  static Variant string(std::string text);
  static Variant object(std::shared_ptr<const VariantObject> value);
  static Variant boolean(bool value);
  static Variant array(long lowBound, std::vector<Variant> elements);
  static Variant bytes(std::string bytes);
  static Variant other();

  Type type() const { return type_; }
  bool isEmpty() const { return type_ == Type::Empty; }
  bool isNull() const { return type_ == Type::Null; }
  bool isArray() const { return type_ == Type::Array || type_ == Type::ByteArray; }

  // Typed access; each throws std::logic_error when the variant holds another type.
  std::int64_t integer() const;  // Int16, Int32, Byte, Error, Currency (in ten-thousandths)
  double floating() const;       // Single, Double, Date
  const std::string& text() const;  // String
  const std::string& bytes() const;  // ByteArray
  bool flag() const;                // Bool
  const VariantObject& object() const;
  const Array& array() const;

  // Number of elements of an Array or ByteArray.
  std::size_t elementCount() const;
  // Element `index` (from the low bound) of an Array or ByteArray (a byte as Byte); std::out_of_range when
  // the index lies outside the bounds.
  Variant element(long index) const;

 private:
  using Value = std::variant<std::monostate, std::int64_t, double, std::string, bool,
                             std::shared_ptr<const VariantObject>, std::shared_ptr<const Array>>;
  Variant(Type type, Value value) : type_(type), value_(std::move(value)) {}

  Type type_ = Type::Empty;
  Value value_;
};

}  // namespace harvelo
