#include "platform/spreadsheet/xlsx_package.h"

#include <map>

#include "platform/spreadsheet/spreadsheet_error.h"
#include "platform/spreadsheet/xml_stream.h"

namespace harvelo::spreadsheet {

namespace {

struct Relationship {
  std::string type;
  std::string target;
  bool external = false;
};

bool endsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

class RelationshipsHandler : public XmlHandler {
 public:
  std::map<std::string, Relationship> byId;
  void startElement(std::string_view name, const char** attributes) override {
    if (name != "Relationship") return;
    const char* id = xmlAttribute(attributes, "Id");
    const char* type = xmlAttribute(attributes, "Type");
    const char* target = xmlAttribute(attributes, "Target");
    const char* mode = xmlAttribute(attributes, "TargetMode");
    if (id == nullptr || type == nullptr || target == nullptr) return;
    byId.emplace(id, Relationship{type, target, mode != nullptr && std::string_view(mode) == "External"});
  }
  void endElement(std::string_view) override {}
  void characters(std::string_view) override {}
};

class WorkbookHandler : public XmlHandler {
 public:
  struct Sheet {
    std::string name;
    std::string relationshipId;
  };
  std::vector<Sheet> sheets;
  bool date1904 = false;

  void startElement(std::string_view name, const char** attributes) override {
    if (name == "sheet") {
      const char* sheetName = xmlAttribute(attributes, "name");
      const char* id = xmlAttribute(attributes, "id");
      sheets.push_back({sheetName ? sheetName : "", id ? id : ""});
    } else if (name == "workbookPr") {
      const char* flag = xmlAttribute(attributes, "date1904");
      date1904 = flag != nullptr && (std::string_view(flag) == "1" || std::string_view(flag) == "true");
    }
  }
  void endElement(std::string_view) override {}
  void characters(std::string_view) override {}
};

std::map<std::string, Relationship> readRelationships(const ZipArchive& archive, const std::string& partName) {
  RelationshipsHandler handler;
  XmlStream(archive.openPart(partName, archive.limits().maxHeldPartBytes), handler).parseToEnd();
  return std::move(handler.byId);
}

std::string relationshipsPartOf(const std::string& partName) {
  const auto slash = partName.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : partName.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? partName : partName.substr(slash + 1);
  return folder + "_rels/" + file + ".rels";
}

}  // namespace

std::string resolvePartName(const std::string& sourcePart, const std::string& target) {
  std::string joined;
  if (!target.empty() && target.front() == '/') {
    joined = target.substr(1);
  } else {
    const auto slash = sourcePart.rfind('/');
    joined = (slash == std::string::npos ? "" : sourcePart.substr(0, slash + 1)) + target;
  }
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= joined.size()) {
    const auto end = std::min(joined.find('/', start), joined.size());
    const std::string part = joined.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string resolved;
  for (const auto& part : parts) resolved += (resolved.empty() ? "" : "/") + part;
  return resolved;
}

XlsxPackage readXlsxPackage(const ZipArchive& archive) {
  XlsxPackage package;
  package.workbookPart = "xl/workbook.xml";
  if (archive.hasPart("_rels/.rels")) {
    for (const auto& [id, relationship] : readRelationships(archive, "_rels/.rels")) {
      if (!relationship.external && endsWith(relationship.type, "/officeDocument")) {
        package.workbookPart = resolvePartName("", relationship.target);
        break;
      }
    }
  }
  if (!archive.hasPart(package.workbookPart)) {
    throw SpreadsheetError(archive.label() + " holds no workbook part (" + package.workbookPart + ")");
  }

  WorkbookHandler workbook;
  XmlStream(archive.openPart(package.workbookPart, archive.limits().maxHeldPartBytes), workbook).parseToEnd();
  package.date1904 = workbook.date1904;

  std::map<std::string, Relationship> relationships;
  const std::string relationshipsPart = relationshipsPartOf(package.workbookPart);
  if (archive.hasPart(relationshipsPart)) relationships = readRelationships(archive, relationshipsPart);
  for (const auto& [id, relationship] : relationships) {
    if (relationship.external) continue;
    if (endsWith(relationship.type, "/sharedStrings")) {
      package.sharedStringsPart = resolvePartName(package.workbookPart, relationship.target);
    } else if (endsWith(relationship.type, "/styles")) {
      package.stylesPart = resolvePartName(package.workbookPart, relationship.target);
    }
  }
  for (const auto& sheet : workbook.sheets) {
    XlsxSheetEntry entry{sheet.name, "", false};
    const auto found = relationships.find(sheet.relationshipId);
    if (found != relationships.end() && !found->second.external) {
      entry.partName = resolvePartName(package.workbookPart, found->second.target);
      entry.isWorksheet = endsWith(found->second.type, "/worksheet");
    }
    package.sheets.push_back(std::move(entry));
  }
  return package;
}

}  // namespace harvelo::spreadsheet
