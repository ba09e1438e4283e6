#include "common/registry/reg_document.h"

#include <gtest/gtest.h>

namespace harvelo::registry {
namespace {

const RegValue& valueOf(const RegDocument& doc, std::string_view key, std::string_view name) {
  auto index = doc.findKey(splitKeyPath(key));
  if (!index) throw std::runtime_error("key missing: " + std::string(key));
  const RegValue* value = doc.keys[*index].findValue(name);
  if (value == nullptr) throw std::runtime_error("value missing: " + std::string(name));
  return *value;
}

TEST(RegDocument, ReadsStringsDwordsAndDefaultValueWithEscapes) {
  RegDocument doc = parseRegText(
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Telephony\\Locations]\r\n"
      "\"CurrentID\"=dword:0000001F\r\n"
      "@=\"default\"\r\n"
      "\"Path\"=\"C:\\\\Program Files\\\\\"\r\n"
      "\"Quote \\\"q\\\"\"=\"say \\\"hi\\\"\"\r\n"
      "\"Umlaut\"=\"M\xC3\xBCller\"\r\n",
      RegistryRoot::LocalMachine);
  EXPECT_TRUE(doc.problems.empty());
  EXPECT_EQ(valueOf(doc, "software\\telephony\\LOCATIONS", "currentid").dword, 0x1Fu);
  EXPECT_EQ(valueOf(doc, "SOFTWARE\\Telephony\\Locations", "").text, "default");
  EXPECT_EQ(valueOf(doc, "SOFTWARE\\Telephony\\Locations", "Path").text, "C:\\Program Files\\");
  EXPECT_EQ(valueOf(doc, "SOFTWARE\\Telephony\\Locations", "Quote \"q\"").text, "say \"hi\"");
  EXPECT_EQ(valueOf(doc, "SOFTWARE\\Telephony\\Locations", "Umlaut").text, "M\xC3\xBCller");
}

TEST(RegDocument, FormatThenParseKeepsEveryValue) {
  RegDocument doc;
  auto& key = doc.keys[doc.ensureKey(splitKeyPath("Software\\Norvel\\Harvelo\\Forms"))];
  key.values.push_back({"Form1", ValueKind::String, "1 1 -1 -1 -1 -1 -1920 10 -1000 600 ", 0, {}, {}});
  key.values.push_back({"Back\\slash \"quoted\"", ValueKind::String, "a\\b\"c\"\\", 0, {}, {}});
  key.values.push_back({"Lines", ValueKind::String, "first\r\nsecond\nthird \xE2\x82\xAC", 0, {}, {}});
  key.values.push_back({"Number", ValueKind::Dword, {}, 0xFFFFFFFFu, {}, {}});
  key.values.push_back({"", ValueKind::String, "", 0, {}, {}});

  std::string text = formatRegText(doc, RegistryRoot::CurrentUser);
  RegDocument back = parseRegText(text, RegistryRoot::CurrentUser);
  ASSERT_TRUE(back.problems.empty()) << back.problems[0].message;
  const char* path = "Software\\Norvel\\Harvelo\\Forms";
  for (const auto& original : key.values) {
    const RegValue& read = valueOf(back, path, original.name);
    EXPECT_EQ(read.kind, original.kind) << original.name;
    EXPECT_EQ(read.text, original.text) << original.name;
    EXPECT_EQ(read.dword, original.dword) << original.name;
  }
  // Parents get sections of their own, as in an export.
  EXPECT_TRUE(back.findKey(splitKeyPath("Software")));
  EXPECT_TRUE(back.findKey(splitKeyPath("Software\\Norvel")));
  EXPECT_EQ(formatRegText(back, RegistryRoot::CurrentUser), text);
}

TEST(RegDocument, ReadsWindowsExportInUtf16WithHexValues) {
  std::string utf8 =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\Software\\A]\r\n"
      "\"Sz\"=hex(1):48,00,69,00,00,00\r\n"
      "\"Expand\"=hex(2):25,00,50,00,\\\r\n"
      "  25,00,00,00\r\n"
      "\"Binary\"=hex:01,02,ff\r\n";
  std::string utf16 = "\xFF\xFE";
  for (char c : utf8) {
    utf16 += c;
    utf16 += '\0';
  }
  RegDocument doc = parseRegText(utf16, RegistryRoot::CurrentUser);
  ASSERT_TRUE(doc.problems.empty()) << doc.problems[0].message;
  EXPECT_EQ(valueOf(doc, "Software\\A", "Sz").text, "Hi");
  EXPECT_EQ(valueOf(doc, "Software\\A", "Expand").kind, ValueKind::Other);
  EXPECT_EQ(expandableStringText(valueOf(doc, "Software\\A", "Expand").raw), "%P%");
  EXPECT_EQ(valueOf(doc, "Software\\A", "Binary").raw, "hex:01,02,ff");
  // Values of other types are written back as they were read.
  std::string out = formatRegText(doc, RegistryRoot::CurrentUser);
  EXPECT_NE(out.find("\"Binary\"=hex:01,02,ff\n"), std::string::npos);
  EXPECT_NE(out.find("\"Expand\"=hex(2):25,00,50,00,25,00,00,00\n"), std::string::npos);
}

TEST(RegDocument, DamagedLinesAreReportedAndKeptInPlace) {
  const std::string text =
      "; locations defined by the administrator\n"
      "[HKCU\\Software\\A]\n"
      "\"Good\"=\"1\"\n"
      "\"Broken\"=\"no end\n"
      "\"Dword\"=dword:123456789\n"
      "garbage line\n"
      "\"Later\"=dword:2\n"
      "[HKEY_LOCAL_MACHINE\\Software\\B]\n"
      "\"InWrongRoot\"=\"x\"\n"
      "[-HKEY_CURRENT_USER\\Software\\C]\n"
      "[HKEY_CURRENT_USER\\Software\\D]\n"
      "\"Deleted\"=-\n"
      "\"Unknown\"=qword:1\n";
  RegDocument doc = parseRegText(text, RegistryRoot::CurrentUser);

  std::vector<std::size_t> lines;
  for (const auto& p : doc.problems) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<std::size_t>{4, 5, 6, 8, 10, 12, 13}));
  EXPECT_EQ(valueOf(doc, "Software\\A", "Good").text, "1");
  EXPECT_EQ(valueOf(doc, "Software\\A", "Later").dword, 2u);
  EXPECT_FALSE(doc.keyExists(splitKeyPath("Software\\B")));
  EXPECT_TRUE(doc.keyExists(splitKeyPath("Software\\D")));

  // Writing the document keeps every unreadable line and the comment, in order.
  std::string out = formatRegText(doc, RegistryRoot::CurrentUser);
  std::size_t last = 0;
  for (const char* kept : {"; locations defined by the administrator", "\"Broken\"=\"no end", "garbage line",
                           "[HKEY_LOCAL_MACHINE\\Software\\B]", "\"InWrongRoot\"=\"x\"",
                           "[-HKEY_CURRENT_USER\\Software\\C]", "\"Deleted\"=-", "\"Unknown\"=qword:1"}) {
    std::size_t at = out.find(kept);
    ASSERT_NE(at, std::string::npos) << kept;
    EXPECT_GT(at, last) << kept;
    last = at;
  }
  RegDocument again = parseRegText(out, RegistryRoot::CurrentUser);
  EXPECT_EQ(again.problems.size(), doc.problems.size());
}

TEST(RegDocument, LaterDuplicateWinsAndSectionsMerge) {
  RegDocument doc = parseRegText(
      "[HKEY_CURRENT_USER\\K]\n\"v\"=\"first\"\n[HKEY_CURRENT_USER\\k]\n\"V\"=\"second\"\n\"w\"=dword:1\n",
      RegistryRoot::CurrentUser);
  ASSERT_EQ(doc.keys.size(), 1u);
  ASSERT_EQ(doc.keys[0].values.size(), 2u);
  EXPECT_EQ(valueOf(doc, "K", "v").text, "second");
  EXPECT_EQ(valueOf(doc, "K", "v").name, "v");
}

TEST(RegDocument, KeyTreeOperations) {
  RegDocument doc = parseRegText(
      "[HKEY_CURRENT_USER\\Software\\b\\Deep\\Deeper]\n[HKEY_CURRENT_USER\\Other]\n", RegistryRoot::CurrentUser);
  EXPECT_TRUE(doc.keyExists(splitKeyPath("software\\B")));  // implied by a key below it
  EXPECT_FALSE(doc.keyExists(splitKeyPath("Software\\Deep")));

  doc.ensureKey(splitKeyPath("Software\\a"));
  doc.ensureKey(splitKeyPath("Software\\C\\x"));
  EXPECT_EQ(doc.subKeyNames(splitKeyPath("\\SOFTWARE\\")), (std::vector<std::string>{"a", "b", "C"}));
  // New keys join their parent's block; the hand-written key after it stays last.
  EXPECT_EQ(joinKeyPath(doc.keys.back().path), "Other");

  EXPECT_TRUE(doc.removeKey(splitKeyPath("software\\b")));
  EXPECT_FALSE(doc.keyExists(splitKeyPath("Software\\b\\Deep")));
  EXPECT_FALSE(doc.removeKey(splitKeyPath("Software\\b")));
  EXPECT_TRUE(doc.keyExists(splitKeyPath("Software\\C\\X")));
}

TEST(RegDocument, ArbitraryBytesNeverBreakParsing) {
  std::string junk;
  for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
  junk += "\n[HKEY_CURRENT_USER\n\"a\"=hex(1):4\n\"b\"=hex:zz,\\\n";
  RegDocument doc = parseRegText(junk, RegistryRoot::CurrentUser);
  EXPECT_FALSE(doc.problems.empty());
  RegDocument again = parseRegText(formatRegText(doc, RegistryRoot::CurrentUser), RegistryRoot::CurrentUser);
  EXPECT_EQ(again.problems.size(), doc.problems.size());
}

TEST(RegDocument, RewrittenFileReadsTheSame) {
  const std::string inputs[] = {
      // a name with "=" in it before hex data that continues on the next line
      "[HKCU\\K]\n\"a=b\"=hex(2):41,00,\\\n  42,00,00,00\n",
      // a key written twice, the second time after an unreadable key line and a damaged value
      "[HKCU\\K]\n\"v\"=\"1\"\nbad value\n[HKCU\\broken\nmore\n[HKCU\\K]\n\"w\"=\"2\"\n",
      // text with a line break and nulls at its end
      std::string("[HKCU\\K]\n\"v\"=\"x\r\0\0\"\n", 20),
  };
  for (const auto& input : inputs) {
    RegDocument first = parseRegText(input, RegistryRoot::CurrentUser);
    std::string written = formatRegText(first, RegistryRoot::CurrentUser);
    RegDocument second = parseRegText(written, RegistryRoot::CurrentUser);
    EXPECT_EQ(formatRegText(second, RegistryRoot::CurrentUser), written) << input;
    EXPECT_EQ(second.problems.size(), first.problems.size()) << input;
    ASSERT_FALSE(second.keys.empty());
    EXPECT_EQ(second.keys[0].values.size(), first.keys[0].values.size()) << input;
  }
  RegDocument nulls = parseRegText(formatRegText(parseRegText(inputs[2], RegistryRoot::CurrentUser),
                                                 RegistryRoot::CurrentUser),
                                   RegistryRoot::CurrentUser);
  EXPECT_EQ(valueOf(nulls, "K", "v").text, std::string("x\r\0\0", 4));
}

}  // namespace
}  // namespace harvelo::registry
