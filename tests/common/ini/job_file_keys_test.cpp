#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "common/cipher/stored_password.h"
#include "common/ini/ini_value_rules.h"
#include "common/ini/job_file_catalogue.h"
#include "common/ini/job_file_keys.h"
#include "ini_test_files.h"
#include "temp_dir.h"
#include "test_env.h"

namespace harvelo::jobfile {
namespace {

using test::TempDir;
using Strings = std::vector<std::string>;
using test::writeBytes;
namespace k = keys;

class JobFileReads : public ::testing::Test {
 protected:
  IniFile jobWith(std::string_view text) {
    writeBytes(dir_ / "job.ini", text);
    return IniFile(dir_ / "job.ini");
  }
  TempDir dir_;
};

TEST_F(JobFileReads, MissingKeysGiveTheProgramDefaults) {
  const IniFile ini = jobWith("[Dummy]\nDummy=\n");
  EXPECT_TRUE(read(ini, k::Defaults::log));
  EXPECT_TRUE(read(ini, k::Defaults::Bestaetige_Loeschen));
  EXPECT_FALSE(read(ini, k::Defaults::Loesche_nicht_vorhandene));
  EXPECT_EQ(read(ini, k::Defaults::Vorwahl), "999");
  EXPECT_EQ(read(ini, k::Defaults::DESTINATION_postgres_port), 5432);
  EXPECT_EQ(read(ini, k::Defaults::DESTINATION_DBUSER), "morvane");
  EXPECT_EQ(read(ini, k::Defaults::DESTINATION_DBUSER_odbc), "");
  EXPECT_EQ(read(ini, k::Ziel::ID), "uid");
  EXPECT_EQ(read(ini, k::Ziel::TableName_outlook), "outlook_shared");
  EXPECT_EQ(read(ini, k::Tobit::folder, 0), "noname");
  EXPECT_EQ(read(ini, k::importColumnKey(k::Excel::kSection, "NAME")), 1);
  EXPECT_EQ(read(ini, k::importColumnKey(k::CSV::kSection, "MOBIL")), -1);
  EXPECT_EQ(read(ini, k::CSV::delimiter), ";");
  EXPECT_EQ(read(ini, k::QuelleNotes::NotesDatabase), "names.nsf");
  EXPECT_EQ(sourceQueryFile(ini, "/opt/harvelo"), std::filesystem::path("/opt/harvelo/query.sql"));
}

TEST_F(JobFileReads, ValuesFollowTheJobFileRules) {
  const IniFile ini = jobWith(
      "[DEFAULTS]\nnotes=1\nlog=yes\nVorwahl=\nDESTINATION_postgres_port=\nGeneriere_KPX=0x0\n"
      "Frage_bei_Mehreren=2\n"
      "[Ziel]\nID=\n"
      "[quelle]\nAnzahl=3\nq1=name\nq2=\"vorname\"\nq3=" + std::string(60, 'f') + "\nq4=x\nq5=y\nsql=\n"
      "[CSV]\ntextmarker=\"\n");
  EXPECT_TRUE(read(ini, k::Defaults::notes)) << "section names ignore case";
  EXPECT_TRUE(read(ini, k::Defaults::log)) << "\"yes\" is not numeric: the default applies";
  EXPECT_TRUE(read(ini, k::Defaults::Frage_bei_Mehreren));
  EXPECT_FALSE(read(ini, k::Defaults::Generiere_KPX));
  EXPECT_EQ(read(ini, k::Defaults::Vorwahl), "999");
  EXPECT_EQ(read(ini, k::Defaults::DESTINATION_postgres_port), 5432);
  EXPECT_EQ(read(ini, k::Ziel::ID), "") << "present but empty is empty";
  EXPECT_EQ(sourceQueryFile(ini, "/opt/harvelo"), std::filesystem::path());
  EXPECT_EQ(read(ini, k::CSV::textmarker), "\"");
  const int count = read(ini, k::Quelle::Anzahl);
  EXPECT_EQ(readList(ini, k::Quelle::q, 1, count),
            (std::vector<std::string>{"name", "vorname", std::string(kFieldNameLength, 'f')}));
}

TEST_F(JobFileReads, NumberedListsSkipEmptyValuesWhereTheListSaysSo) {
  const IniFile ini = jobWith(
      "[QuelleLDAP]\nldap_rawtel1_list_count=3\nldap_rawtel1_list_1=49\nldap_rawtel1_list_2=\n"
      "ldap_rawtel1_list_3=0049\n[OutlookShared]\nfolder_count=2\nfolder0=A\nentryID1=E1\n");
  const int n = read(ini, k::QuelleLdap::ldap_rawtel1_list_count);
  EXPECT_EQ(readList(ini, k::QuelleLdap::ldap_rawtel1_list_, 1, n), (std::vector<std::string>{"49", "0049"}));
  EXPECT_EQ(readList(ini, k::OutlookShared::folder, 0, 2), (std::vector<std::string>{"A", ""}));
  EXPECT_EQ(read(ini, k::OutlookShared::entryID, 1), "E1");
}

TEST_F(JobFileReads, PasswordsAreDecryptedAndPlainValuesAccepted) {
  ::setenv("HARVELO_PASSWORD_KEY", "test key", 1);
  IniFile ini = jobWith("[Defaults]\nDBPW=plain secret\n");
  EXPECT_EQ(readPassword(ini, k::Defaults::DBPW), "plain secret");
  EXPECT_EQ(readPassword(ini, k::Defaults::DESTINATION_DBPW), "");

  writePassword(ini, k::Defaults::DESTINATION_DBPW, "s3cret");
  const std::string stored = readStoredPassword(ini, k::Defaults::DESTINATION_DBPW);
  EXPECT_EQ(stored.find("s3cret"), std::string::npos) << "never stored in the clear";
  EXPECT_EQ(readPassword(ini, k::Defaults::DESTINATION_DBPW), "s3cret");

  writePassword(ini, k::LDS::password, "bind");
  EXPECT_EQ(DecryptLdsPassword(readStoredPassword(ini, k::LDS::password)), "bind");
  EXPECT_EQ(readPassword(ini, k::LDS::password), "bind");
  ::unsetenv("HARVELO_PASSWORD_KEY");
}

TEST_F(JobFileReads, WritesUseTheKeySpellingAndKeepOtherSpellings) {
  IniFile ini = jobWith("[Excel]\ncontinue=5\n");
  write(ini, k::Excel::CONTINUE, 6);
  write(ini, k::Quelle::q, 2, "vorname");
  write(ini, k::Quelle::AKZ, 17, true);
  EXPECT_EQ(test::readBytes(dir_ / "job.ini"), "[Excel]\ncontinue=6\n\n[Quelle]\nq2=vorname\nAKZ17=1\n");
}

// The catalogue and the typed constants must describe the same vocabulary.
TEST(JobFileCatalogue, EveryKeyOnceWithConsistentDefaults) {
  std::set<std::string> seen;
  for (const auto& d : jobFileKeys()) {
    const std::string id = ini_detail::foldName(d.section) + "/" + ini_detail::foldName(d.key);
    EXPECT_TRUE(seen.insert(id).second) << "listed twice: " << id;
    EXPECT_EQ(d.readMoments == 0, !d.programDefault.has_value()) << id << ": read moments and program default";
    if (d.type == ValueType::Bool) {
      EXPECT_TRUE(d.programDefault.value_or("0") == "0" || d.programDefault == "1") << id;
      EXPECT_TRUE(d.editorDefault.value_or("0") == "0" || d.editorDefault == "1") << id;
    }
  }
  EXPECT_EQ(jobFileSections(),
            (std::vector<std::string>{"Dummy", "Defaults", "Excel", "CSV", "QuelleNotes", "OutlookShared", "Tobit",
                                      "Groupwise", "QuelleLdap", "Quelle", "Ziel", "WendrixNames", "WendrixTemplate",
                                      "LDS"}));
}

TEST(JobFileCatalogue, DescriptorsMatchTheTypedConstants) {
  const auto check = [](std::string_view section, std::string_view key, ValueType type, std::string_view program,
                        std::optional<std::string> editor, std::string_view moments) {
    const auto d = findJobFileKey(section, key);
    ASSERT_TRUE(d.has_value()) << section << " " << key;
    EXPECT_EQ(d->type, type) << key;
    EXPECT_EQ(d->programDefault.value_or("-"), program) << key;
    EXPECT_EQ(d->editorDefault, editor) << key;
    EXPECT_EQ(readMomentCodes(d->readMoments), moments) << key;
  };
  check("DEFAULTS", "SOURCE_SQL", ValueType::Bool, "0", "0", "S R");
  check("defaults", "log", ValueType::Bool, "1", "1", "L");
  check("Defaults", "Bestaetige_Loeschen", ValueType::Bool, "1", "0", "S");
  check("Defaults", "Auto", ValueType::String, "", std::nullopt, "S R T");
  check("Defaults", "DESTINATION_DBPW", ValueType::Password, "", "", "S R C");
  check("Defaults", "DESTINATION_DBUSER", ValueType::String,
        "morvane for the PostgreSQL destination, empty for the ODBC destination login", "morvane", "S R C");
  check("Ziel", "TableName", ValueType::String,
        "empty; ldap in the opening and run of an LDAP source, outlook_shared in those of an Outlook source", "",
        "S R O J");
  check("Excel", "continue", ValueType::Integer, "1", "1", "I");
  check("Excel", "EMAIL2", ValueType::Integer, "-1", "", "I");
  check("OutlookShared", "extern_ab", ValueType::Integer, "3", "0", "J");
  check("Tobit", "folder12", ValueType::String, "noname", "", "J");
  check("Tobit", "a_info3", ValueType::String, "-", "_id", "E");
  check("QuelleNotes", "q7", ValueType::String, "", "assistent", "S R");
  check("QuelleNotes", "AKZ18", ValueType::Bool, "0", "1", "S R");
  check("QuelleNotes", "AKZ3", ValueType::Bool, "0", std::nullopt, "S R");
  check("QuelleLDAP", "ldap_rawtel1_list_4", ValueType::String, "", "", "S R");
  check("Quelle", "q29", ValueType::String, "", "info4", "S R");
  check("Quelle", "q30", ValueType::String, "", "", "S R");
  check("Quelle", "convert5", ValueType::Bool, "0", std::nullopt, "S R");
  check("ziel", "z1", ValueType::String, "", "name", "S R");
  check("Ziel", "ID", ValueType::String, "uid", std::nullopt, "S R");
  check("WendrixTemplate", "Tab3", ValueType::String, "", "", "J");
  check("WendrixTemplate", "template_name", ValueType::String, "wendrixtemplate", "wx_template1", "S R");
  check("LDS", "password", ValueType::PasswordWithoutMarker, "-", "", "E");
  check("LDS", "aktiv", ValueType::Bool, "0", "0", "S R J");
  EXPECT_FALSE(findJobFileKey("Quelle", "q32").has_value());

  // Other spellings of list members come from their list.
  const auto spellings = [](std::string_view section, std::string_view key) {
    const auto d = findJobFileKey(section, key);
    return d ? std::pair{d->otherSpellings, d->otherSectionSpellings} : std::pair<Strings, Strings>{};
  };
  EXPECT_EQ(spellings("Tobit", "folder2"), (std::pair<Strings, Strings>{{}, {"tobit"}}));
  EXPECT_EQ(spellings("Tobit", "folder_count"), (std::pair<Strings, Strings>{{}, {"tobit"}}));
  EXPECT_EQ(spellings("WendrixTemplate", "tab3"), (std::pair<Strings, Strings>{{"Tab3"}, {}}));
  EXPECT_EQ(spellings("QuelleLdap", "ldap_rawtel1_list_2"), (std::pair<Strings, Strings>{{}, {"QuelleLDAP"}}));
  EXPECT_EQ(spellings("Ziel", "z4"), (std::pair<Strings, Strings>{{}, {"ziel"}}));
  const auto zList = std::find_if(jobFileNumberedLists().begin(), jobFileNumberedLists().end(),
                                  [](const NumberedListDescriptor& l) { return l.prefix == "z"; });
  ASSERT_NE(zList, jobFileNumberedLists().end());
  EXPECT_EQ(zList->otherSectionSpellings, Strings{"ziel"});
  EXPECT_FALSE(findJobFileKey("Tobit", "folderX").has_value());
}


// docs/job-file-keys.md, the administrator's list of every key, names each key of the catalogue under its
// section, with read moments that include the catalogue's ("q1 .. q31" stands for the whole list).
TEST(JobFileCatalogue, TheKeyReferencePageListsEveryKey) {
  std::ifstream page(test::sourceDir() / "docs" / "job-file-keys.md");
  ASSERT_TRUE(page) << "docs/job-file-keys.md";
  std::map<std::string, std::string> listed;  // folded "section/key" -> read codes of its row
  std::vector<std::string> sections;
  const std::regex name("`([A-Za-z_0-9]+)`");
  const std::regex range("`([A-Za-z_]+)([0-9]+)` \\.\\. `[A-Za-z_]+([0-9]+)`");
  const auto allFrom = [](const std::string& text, const std::regex& re, int group) {
    std::vector<std::string> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it) {
      out.push_back((*it)[group]);
    }
    return out;
  };
  for (std::string line; std::getline(page, line);) {
    if (line.starts_with("## ")) {
      sections = allFrom(line, std::regex("\\[([A-Za-z]+)\\]"), 1);
      continue;
    }
    if (!line.starts_with("| ") || line.starts_with("| key") || line.starts_with("|--")) continue;
    std::vector<std::string> cells;  // the text between the bars
    for (std::size_t at = 1, bar; (bar = line.find('|', at)) != std::string::npos; at = bar + 1) {
      cells.push_back(line.substr(at, bar - at));
    }
    ASSERT_EQ(cells.size(), 4u) << line;
    std::vector<std::string> rowSections = sections;
    if (const auto own = allFrom(cells[0], std::regex("^\\[([A-Za-z]+)\\]"), 1); !own.empty()) rowSections = own;
    std::vector<std::string> keys = allFrom(cells[0], name, 1);
    for (auto it = std::sregex_iterator(cells[0].begin(), cells[0].end(), range); it != std::sregex_iterator(); ++it) {
      for (int n = std::stoi((*it)[2]); n <= std::stoi((*it)[3]); ++n) keys.push_back((*it)[1].str() + std::to_string(n));
    }
    for (const auto& section : rowSections) {
      for (const auto& key : keys) listed[ini_detail::foldName(section) + "/" + ini_detail::foldName(key)] = cells[2];
    }
  }
  for (const auto& d : jobFileKeys()) {
    const std::string id = ini_detail::foldName(d.section) + "/" + ini_detail::foldName(d.key);
    const auto found = listed.find(id);
    if (found == listed.end()) {
      ADD_FAILURE() << "docs/job-file-keys.md does not list [" << d.section << "] " << d.key;
      continue;
    }
    if (found->second.find('`') != std::string::npos) continue;  // a row whose keys are read at different moments
    for (const char code : readMomentCodes(d.readMoments)) {
      if (code == ' ') continue;
      EXPECT_NE(found->second.find(code), std::string::npos) << "[" << d.section << "] " << d.key;
    }
  }
}

}  // namespace
}  // namespace harvelo::jobfile
