#include "platform/spreadsheet/xml_stream.h"

#include <cstring>

#include <expat.h>

#include "platform/spreadsheet/spreadsheet_error.h"

namespace harvelo::spreadsheet {

namespace {

constexpr char kNamespaceSeparator = '|';
constexpr int kChunkBytes = 64 * 1024;

std::string_view localName(const char* name) {
  const char* separator = std::strrchr(name, kNamespaceSeparator);
  return separator == nullptr ? std::string_view(name) : std::string_view(separator + 1);
}

}  // namespace

const char* xmlAttribute(const char** attributes, std::string_view name) {
  for (const char** a = attributes; a != nullptr && a[0] != nullptr; a += 2) {
    if (localName(a[0]) == name) return a[1];
  }
  return nullptr;
}

XmlStream::XmlStream(std::unique_ptr<ZipPartReader> source, XmlHandler& handler)
    : source_(std::move(source)), handler_(handler), parser_(XML_ParserCreateNS(nullptr, kNamespaceSeparator)) {
  if (parser_ == nullptr) throw SpreadsheetError("out of memory creating an XML parser");
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &XmlStream::onStart, &XmlStream::onEnd);
  XML_SetCharacterDataHandler(parser_, &XmlStream::onText);
  XML_SetStartDoctypeDeclHandler(parser_, &XmlStream::onDoctype);
}

XmlStream::~XmlStream() { XML_ParserFree(parser_); }

void XmlStream::pause() {
  if (!suspended_ && XML_StopParser(parser_, XML_TRUE) == XML_STATUS_OK) suspended_ = true;
}

void XmlStream::finish() {
  finished_ = true;
  XML_StopParser(parser_, XML_FALSE);
}

void XmlStream::fail(std::exception_ptr error) {
  if (!handlerError_) handlerError_ = std::move(error);
  XML_StopParser(parser_, XML_FALSE);
}

// Callbacks run inside expat (C code): nothing may be thrown through it, so errors are kept and rethrown
// once expat has returned.
void XmlStream::onStart(void* self, const char* name, const char** attributes) {
  auto* stream = static_cast<XmlStream*>(self);
  try {
    stream->handler_.startElement(localName(name), attributes);
  } catch (...) {
    stream->fail(std::current_exception());
  }
}

void XmlStream::onEnd(void* self, const char* name) {
  auto* stream = static_cast<XmlStream*>(self);
  try {
    stream->handler_.endElement(localName(name));
  } catch (...) {
    stream->fail(std::current_exception());
  }
}

void XmlStream::onText(void* self, const char* text, int length) {
  auto* stream = static_cast<XmlStream*>(self);
  try {
    stream->handler_.characters(std::string_view(text, static_cast<std::size_t>(length)));
  } catch (...) {
    stream->fail(std::current_exception());
  }
}

void XmlStream::onDoctype(void* self, const char*, const char*, const char*, int) {
  auto* stream = static_cast<XmlStream*>(self);
  stream->fail(std::make_exception_ptr(
      SpreadsheetError(stream->source_->partName() + " holds a document type declaration, which is not allowed")));
}

void XmlStream::throwParseError() {
  if (handlerError_) std::rethrow_exception(handlerError_);
  throw SpreadsheetError(source_->partName() + " is not well-formed XML (line " +
                         std::to_string(XML_GetCurrentLineNumber(parser_)) + "): " +
                         XML_ErrorString(XML_GetErrorCode(parser_)));
}

bool XmlStream::parse() {
  if (finished_) return false;
  XML_Status status = XML_STATUS_OK;
  if (suspended_) {
    suspended_ = false;
    status = XML_ResumeParser(parser_);
  }
  for (;;) {
    if (status == XML_STATUS_ERROR) {
      if (finished_ && !handlerError_) return false;
      throwParseError();
    }
    if (status == XML_STATUS_SUSPENDED) return true;
    if (finalFed_) {
      finished_ = true;
      return false;
    }
    void* buffer = XML_GetBuffer(parser_, kChunkBytes);
    if (buffer == nullptr) throw SpreadsheetError("out of memory parsing " + source_->partName());
    const std::size_t got = source_->read(static_cast<char*>(buffer), kChunkBytes);
    finalFed_ = got == 0;
    status = XML_ParseBuffer(parser_, static_cast<int>(got), finalFed_ ? XML_TRUE : XML_FALSE);
  }
}

void XmlStream::parseToEnd() {
  while (parse()) {
  }
}

}  // namespace harvelo::spreadsheet
