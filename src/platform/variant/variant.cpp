#include "platform/variant/variant.h"

#include <stdexcept>

namespace harvelo {

Variant Variant::null() { return {Type::Null, {}}; }
Variant Variant::int16(std::int16_t value) { return {Type::Int16, std::int64_t{value}}; }
Variant Variant::int32(std::int32_t value) { return {Type::Int32, std::int64_t{value}}; }
Variant Variant::byte(std::uint8_t value) { return {Type::Byte, std::int64_t{value}}; }
Variant Variant::error(std::int32_t code) { return {Type::Error, std::int64_t{code}}; }
Variant Variant::single(float value) { return {Type::Single, double{value}}; }
Variant Variant::real(double value) { return {Type::Double, value}; }
Variant Variant::currency(std::int64_t tenThousandths) { return {Type::Currency, tenThousandths}; }
Variant Variant::date(double oleDate) { return {Type::Date, oleDate}; }
Variant Variant::string(std::string text) { return {Type::String, std::move(text)}; }
Variant Variant::boolean(bool value) { return {Type::Bool, value}; }
Variant Variant::other() { return {Type::Other, {}}; }

Variant Variant::object(std::shared_ptr<const VariantObject> value) {
  if (!value) return null();
  return {Type::Object, std::move(value)};
}

Variant Variant::array(long lowBound, std::vector<Variant> elements) {
  return {Type::Array, std::make_shared<const Array>(Array{lowBound, std::move(elements)})};
}

Variant Variant::bytes(std::string bytes) { return {Type::ByteArray, std::move(bytes)}; }

namespace {
[[noreturn]] void wrongType(const char* wanted) { throw std::logic_error(std::string("variant holds no ") + wanted); }
}  // namespace

std::int64_t Variant::integer() const {
  switch (type_) {
    case Type::Int16:
    case Type::Int32:
    case Type::Byte:
    case Type::Error:
    case Type::Currency: return std::get<std::int64_t>(value_);
    default: wrongType("integer");
  }
}

double Variant::floating() const {
  if (type_ != Type::Single && type_ != Type::Double && type_ != Type::Date) wrongType("floating-point value");
  return std::get<double>(value_);
}

const std::string& Variant::text() const {
  if (type_ != Type::String) wrongType("string");
  return std::get<std::string>(value_);
}

const std::string& Variant::bytes() const {
  if (type_ != Type::ByteArray) wrongType("byte array");
  return std::get<std::string>(value_);
}

bool Variant::flag() const {
  if (type_ != Type::Bool) wrongType("Boolean");
  return std::get<bool>(value_);
}

const VariantObject& Variant::object() const {
  if (type_ != Type::Object) wrongType("object");
  return *std::get<std::shared_ptr<const VariantObject>>(value_);
}

const Variant::Array& Variant::array() const {
  if (type_ != Type::Array) wrongType("array");
  return *std::get<std::shared_ptr<const Array>>(value_);
}

std::size_t Variant::elementCount() const {
  if (type_ == Type::ByteArray) return bytes().size();
  return array().elements.size();
}

Variant Variant::element(long index) const {
  if (type_ == Type::ByteArray) {
    const std::string& data = bytes();
    if (index < 0 || static_cast<std::size_t>(index) >= data.size()) throw std::out_of_range("array index out of bounds");
    return byte(static_cast<std::uint8_t>(data[static_cast<std::size_t>(index)]));
  }
  const Array& a = array();
  const long offset = index - a.lowBound;
  if (offset < 0 || static_cast<std::size_t>(offset) >= a.elements.size()) {
    throw std::out_of_range("array index out of bounds");
  }
  return a.elements[static_cast<std::size_t>(offset)];
}

}  // namespace harvelo
