#pragma once
// Streaming XML parsing of one package part with expat, namespace-aware: handlers see local names
// ("row", "c", "id") whatever prefix the writer used. Parsing can pause after any event and go on later,
// so a worksheet is read row by row without being held whole. Document type declarations are refused.
#include <exception>
#include <memory>
#include <string>
#include <string_view>

#include "platform/spreadsheet/zip_archive.h"

typedef struct XML_ParserStruct* XML_Parser;

namespace harvelo::spreadsheet {

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  // attributes: expat's list of (name, value) pairs, names possibly "namespace|local".
  virtual void startElement(std::string_view localName, const char** attributes) = 0;
  virtual void endElement(std::string_view localName) = 0;
  virtual void characters(std::string_view text) = 0;
};

// The value of the attribute whose local name is `name`, or nullptr.
const char* xmlAttribute(const char** attributes, std::string_view name);

class XmlStream {
 public:
  XmlStream(std::unique_ptr<ZipPartReader> source, XmlHandler& handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Parses until a handler calls pause() (true) or the document ends (false). Throws SpreadsheetError for
  // XML that is not well-formed, a damaged part, or an error raised by a handler.
  bool parse();
  // Parses the whole document.
  void parseToEnd();
  // For handlers: stop after the current event; parse() then returns true.
  void pause();
  // For handlers: stop for good, the rest of the document is not read; parse() then returns false.
  void finish();

 private:
  static void onStart(void* self, const char* name, const char** attributes);
  static void onEnd(void* self, const char* name);
  static void onText(void* self, const char* text, int length);
  static void onDoctype(void* self, const char*, const char*, const char*, int);
  void fail(std::exception_ptr error);
  [[noreturn]] void throwParseError();

  std::unique_ptr<ZipPartReader> source_;
  XmlHandler& handler_;
  XML_Parser parser_;
  bool suspended_ = false;
  bool finalFed_ = false;
  bool finished_ = false;
  std::exception_ptr handlerError_;
};

}  // namespace harvelo::spreadsheet
