#include <gtest/gtest.h>

#include "../../db/postgres/pg_test_connection.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "test_env.h"

using harvelo::db::PgConnection;
using harvelo::phonebook::PhoneBookTables;
using harvelo::phonebook::TableLayout;
using harvelo::test::pgSettingsOf;

namespace {

struct LogLine {
  std::string text, category;
  bool operator==(const LogLine&) const = default;
};
std::ostream& operator<<(std::ostream& os, const LogLine& l) { return os << "(" << l.category << ") " << l.text; }

class PhoneBookTablesTest : public harvelo::test::PgDatabaseFixture {
 protected:
  void SetUp() override {
    PgDatabaseFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    tables_ = std::make_unique<PhoneBookTables>(
        *connection_, [this](const std::string& text, const std::string& category) { log_.push_back({text, category}); });
    tables_->setRandomSource([] { return 4711; });
  }
  // "name type" per column in table order, as the catalog reports them.
  std::string catalogColumns(const std::string& table) {
    return scalar(
        "select string_agg(column_name || ' ' || case when data_type = 'character varying' then 'varchar(' || "
        "character_maximum_length || ')' else data_type end || coalesce(' default ' || column_default, ''), ', ' "
        "order by ordinal_position) from information_schema.columns where table_name = '" + table + "'");
  }
  // "index: definition" per index.
  std::string catalogIndexes(const std::string& table) {
    return scalar("select string_agg(indexname || ': ' || indexdef, E'\\n' order by indexname) from pg_indexes "
                  "where tablename = '" + table + "'");
  }
  static std::string expectedColumns(const TableLayout& layout, const std::string& table) {
    std::string out;
    for (const auto& c : layout.columns) {
      std::string type = c.type;
      if (type == "bool DEFAULT false") type = "boolean default false";
      if (type == "timestamp") type = "timestamp without time zone";
      out += c.name + " " + type + ", ";
    }
    return out + "uid integer default nextval('" + table + "_uid_seq'::regclass)";
  }
  static std::string expectedIndexes(const TableLayout& layout, const std::string& table, const std::string& r) {
    std::vector<std::string> lines = {table + "_pkey: CREATE UNIQUE INDEX " + table + "_pkey ON public." + table +
                                      " USING btree (uid)"};
    for (const auto& index : layout.indexes) {
      const std::string name = table + r + index.suffix;
      lines.push_back(name + ": CREATE INDEX " + name + " ON public." + table + " USING btree (" + index.columns + ")");
    }
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += (out.empty() ? "" : "\n") + l;
    return out;
  }
  void expectOwnerAndGrants(const std::string& table) {
    EXPECT_EQ(scalar("select tableowner from pg_tables where tablename = '" + table + "'"), "postgres");
    for (const char* role : {"postgres", "morvane", "mobile"})
      for (const char* right : {"SELECT", "INSERT", "UPDATE", "DELETE", "TRUNCATE", "REFERENCES", "TRIGGER"})
        EXPECT_EQ(scalar(std::string("select has_table_privilege('") + role + "', '" + table + "', '" + right + "')"), "t")
            << role << " " << right;
  }

  std::unique_ptr<PhoneBookTables> tables_;
  std::vector<LogLine> log_;
};

TEST_F(PhoneBookTablesTest, MissingPhoneBookIsCreatedWithTheLayoutOwnerGrantsAndIndexes) {
  ASSERT_TRUE(tables_->EnsurePhoneBookTable("Telefonbuch"));
  // Unquoted: the mixed-case name means the lower-case table every later statement reaches.
  EXPECT_EQ(catalogColumns("telefonbuch"), expectedColumns(harvelo::phonebook::phoneBookLayout(), "telefonbuch"));
  EXPECT_EQ(catalogIndexes("telefonbuch"), expectedIndexes(harvelo::phonebook::phoneBookLayout(), "telefonbuch", "4711"));
  EXPECT_EQ(scalar("select count(*) from pg_indexes where tablename = 'telefonbuch'"), "22");
  expectOwnerAndGrants("telefonbuch");
  EXPECT_EQ(log_, (std::vector<LogLine>{{"Checking table Telefonbuch", "ext"},
                                        {"create table Telefonbuch", "ext"},
                                        {"\"Telefonbuch\" created", "ext"}}));
  EXPECT_NO_THROW(connection_->query("select * from Telefonbuch where uid = 0"));
}

TEST_F(PhoneBookTablesTest, LdapAndOutlookTablesGetTheirLayouts) {
  ASSERT_TRUE(tables_->EnsureLdapTable("ldap"));
  EXPECT_EQ(catalogColumns("ldap"), expectedColumns(harvelo::phonebook::ldapLayout(), "ldap"));
  EXPECT_EQ(catalogIndexes("ldap"), expectedIndexes(harvelo::phonebook::ldapLayout(), "ldap", "4711"));
  expectOwnerAndGrants("ldap");

  ASSERT_TRUE(tables_->EnsureOutlookTable("outlook_shared", *connection_));
  EXPECT_EQ(catalogColumns("outlook_shared"), expectedColumns(harvelo::phonebook::outlookLayout(), "outlook_shared"));
  EXPECT_EQ(catalogIndexes("outlook_shared"),
            expectedIndexes(harvelo::phonebook::outlookLayout(), "outlook_shared", "4711"));
  EXPECT_EQ(scalar("select count(*) from pg_indexes where tablename = 'outlook_shared'"), "17");
  expectOwnerAndGrants("outlook_shared");

  EXPECT_EQ(log_, (std::vector<LogLine>{{"create table ldap", "ext"},
                                        {"ldap created", "ext"},
                                        {"create table outlook_shared", "inf"},
                                        {"outlook_shared created", "inf"}}));
}

TEST_F(PhoneBookTablesTest, PictureTableWithFixedIndexNames) {
  ASSERT_TRUE(tables_->EnsurePictureTable("wxpictures_salesteam2"));
  EXPECT_EQ(catalogColumns("wxpictures_salesteam2"),
            expectedColumns(harvelo::phonebook::pictureLayout(), "wxpictures_salesteam2"));
  EXPECT_EQ(catalogIndexes("wxpictures_salesteam2"),
            "wxpictures_salesteam2_line_name: CREATE UNIQUE INDEX wxpictures_salesteam2_line_name ON "
            "public.wxpictures_salesteam2 USING btree (line_name)\n"
            "wxpictures_salesteam2_picture_id: CREATE INDEX wxpictures_salesteam2_picture_id ON "
            "public.wxpictures_salesteam2 USING btree (picture_id)\n"
            "wxpictures_salesteam2_pkey: CREATE UNIQUE INDEX wxpictures_salesteam2_pkey ON "
            "public.wxpictures_salesteam2 USING btree (uid)");
  expectOwnerAndGrants("wxpictures_salesteam2");
  EXPECT_TRUE(log_.empty());
  EXPECT_TRUE(tables_->EnsurePictureTable("wxpictures_salesteam2"));
  EXPECT_FALSE(tables_->EnsurePictureTable(""));
}

TEST_F(PhoneBookTablesTest, ExistingTablesAreLeftAlone) {
  database_->exec("create table phone (name text, uid serial primary key); insert into phone (name) values ('kept');"
                  "create table ldap (uid int); create table outlook_shared (uid int); create table wxpictures_x (a int)");
  EXPECT_TRUE(tables_->EnsurePhoneBookTable("PHONE"));
  EXPECT_TRUE(tables_->EnsureLdapTable("ldap"));
  EXPECT_TRUE(tables_->EnsureOutlookTable("outlook_shared", *connection_));
  EXPECT_TRUE(tables_->EnsurePictureTable("wxpictures_x"));
  EXPECT_EQ(log_, (std::vector<LogLine>{{"Checking table PHONE", "ext"}}));
  EXPECT_EQ(catalogColumns("phone"), "name text, uid integer default nextval('phone_uid_seq'::regclass)");
  EXPECT_EQ(scalar("select name from phone"), "kept");
  EXPECT_EQ(scalar("select count(*) from pg_indexes where tablename = 'phone'"), "1");
}

TEST_F(PhoneBookTablesTest, NamesOutsideTheRulesAreRefusedAndNothingIsCreated) {
  for (const std::string bad : {"phone; drop table x", "a\"b", "x.y.z", "2phone"}) {
    log_.clear();
    EXPECT_FALSE(tables_->EnsurePhoneBookTable(bad));
    EXPECT_FALSE(tables_->EnsureLdapTable(bad));
    EXPECT_FALSE(tables_->EnsureOutlookTable(bad, *connection_));
    EXPECT_FALSE(tables_->EnsurePictureTable(bad));
    ASSERT_EQ(log_.size(), 5u) << bad;
    EXPECT_EQ(log_[0], (LogLine{"Checking table " + bad, "ext"}));
    for (std::size_t i = 1; i < log_.size(); ++i) {
      EXPECT_EQ(log_[i].category, "err");
      EXPECT_NE(log_[i].text.find("\"" + bad + "\""), std::string::npos) << log_[i].text;
    }
  }
  EXPECT_EQ(scalar("select count(*) from pg_tables where schemaname = 'public'"), "0");
}

TEST_F(PhoneBookTablesTest, TableWithoutUidFailsTheCreationWithBothLines) {
  database_->exec("create table old_phone (name text)");
  EXPECT_FALSE(tables_->EnsurePhoneBookTable("old_phone"));
  ASSERT_EQ(log_.size(), 4u);
  EXPECT_EQ(log_[1], (LogLine{"create table old_phone", "ext"}));
  EXPECT_EQ(log_[2].category, "err");
  EXPECT_EQ(log_[2].text.rfind("PgError: ERROR:  relation \"old_phone\" already exists", 0), 0u) << log_[2].text;
  EXPECT_EQ(log_[3], (LogLine{"\"old_phone\" creating error", "err"}));
}

// Another program creates the table between the probe and the creation: its table is used, without the
// creation's error lines; one it made without a uid column is still an error.
TEST_F(PhoneBookTablesTest, ATableCreatedMeanwhileByAnotherProgramIsUsed) {
  tables_->setBeforeCreate([this](const std::string& table) {
    database_->exec(table == "phone" ? "create table phone (name text, uid serial primary key)"
                                     : "create table " + table + " (name text)");
  });
  EXPECT_TRUE(tables_->EnsurePhoneBookTable("phone"));
  EXPECT_EQ(log_, (std::vector<LogLine>{{"Checking table phone", "ext"},
                                        {"create table phone", "ext"},
                                        {"\"phone\" was created by another program meanwhile", "ext"}}));
  log_.clear();
  EXPECT_FALSE(tables_->EnsureOutlookTable("outlook_shared", *connection_));
  ASSERT_EQ(log_.size(), 3u);
  EXPECT_EQ(log_[1].text.rfind("PgError: ERROR:  relation \"outlook_shared\" already exists", 0), 0u) << log_[1].text;
  EXPECT_EQ(log_[2], (LogLine{"outlook_shared creating error", "err"}));
}

TEST_F(PhoneBookTablesTest, OtherProbeFailuresCreateNothing) {
  database_->exec("create schema locked; create table locked.phone (uid int); revoke all on schema locked from public;"
                  "create role outsider login password 'outsider-pw'");
  auto settings = pgSettingsOf(*database_);
  settings.user = "outsider";
  settings.password = "outsider-pw";
  PgConnection outsider(settings);
  PhoneBookTables tables(outsider, [this](const std::string& t, const std::string& c) { log_.push_back({t, c}); });
  EXPECT_FALSE(tables.EnsureLdapTable("locked.phone"));  // permission denied: not "does not exist"
  EXPECT_TRUE(log_.empty());
  database_->exec("drop role outsider");
}

TEST(MissingTableError, RecognisedBySqlStateOrByEnglishOrGermanText) {
  using harvelo::phonebook::isMissingTableError;
  EXPECT_TRUE(isMissingTableError("whatever", "42P01"));
  EXPECT_TRUE(isMissingTableError("ERROR:  relation \"x\" does not exist", ""));
  EXPECT_TRUE(isMissingTableError("FEHLER:  Relation »x« existiert nicht", "XX000"));
  EXPECT_TRUE(isMissingTableError("ERROR:  column \"uid\" does not exist", "42703"));
  EXPECT_FALSE(isMissingTableError("ERROR:  permission denied for table x", "42501"));
  EXPECT_FALSE(isMissingTableError("zero-length delimited identifier", "42601"));
}

// The layouts written out as the telephony product's clients expect them, independent of how the code builds
// them: "name type" per column in order, then "suffix(columns)" per index in creation order.
std::string Described(const TableLayout& layout) {
  std::string out;
  for (const auto& c : layout.columns) out += c.name + " " + c.type + "; ";
  out += "|";
  for (const auto& i : layout.indexes) out += " " + i.suffix + "(" + i.columns + ")";
  return out;
}

TEST(TableLayouts, ColumnsAndIndexesOfEveryLayout) {
  using namespace harvelo::phonebook;
  struct Case {
    const char* name;
    const TableLayout& layout;
    std::string expected;
  };
  const Case cases[] = {
      {"phone book", phoneBookLayout(),
       "name varchar(50); vorname varchar(50); anrede varchar(50); abteilung varchar(50); standort varchar(50); "
       "funktion varchar(50); vertreter varchar(50); firma varchar(100); firma2 varchar(100); plz varchar(15); "
       "bes_plz varchar(15); ort varchar(100); ortsteil varchar(50); strasse varchar(100); postfach varchar(15); "
       "land varchar(50); buero varchar(30); mobil varchar(30); alternativ varchar(30); privat varchar(30); "
       "telefax varchar(30); email varchar(50); email2 varchar(50); stichwort varchar(60); branche varchar(50); "
       "info1 varchar(255); info2 varchar(255); info3 varchar(255); info4 varchar(255); buero_nr varchar(30); "
       "mobil_nr varchar(30); altern_nr varchar(30); privat_nr varchar(30); kpx bool DEFAULT false; info text; "
       "id varchar(50); image bytea; merker varchar(255); refcode varchar(255); datevid varchar(80); "
       "sourcefield varchar(80); | name(name, vorname) vorname(vorname) firma(firma, name) "
       "abteilung(abteilung, name) standort(standort) ort(ort) anrede(anrede) funktion(funktion) "
       "vertreter(vertreter) info1(info1) info2(info2) info3(info3) buero_nr(buero_nr) mobil_nr(mobil_nr) "
       "altern_nr(altern_nr) privat_nr(privat_nr) refcode(refcode) merker(merker) datevid(datevid) "
       "datevtyp(info1, refcode) id(id)"},
      {"ldap", ldapLayout(),
       "name varchar(50); tel1 varchar(35); tel2 varchar(35); tel3 varchar(35); tel4 varchar(35); "
       "tel5 varchar(35); tel6 varchar(35); tel7 varchar(50); mail varchar(50); fax varchar(35); "
       "info1 varchar(50); info2 varchar(50); info3 varchar(50); rawtel1 varchar(50); rawtel2 varchar(50); "
       "rawtel3 varchar(50); rawtel4 varchar(50); rawtel5 varchar(50); rawtel6 varchar(50); rawtel7 varchar(50); "
       "merker varchar(255); refcode varchar(255); sourcefield varchar(255); image bytea; | name(name) "
       "info1(info1) merker(merker) refcode(refcode) rawtel1(rawtel1) rawtel2(rawtel2) rawtel3(rawtel3) "
       "rawtel4(rawtel4) rawtel5(rawtel5) rawtel6(rawtel6) rawtel7(rawtel7)"},
      {"outlook_shared", outlookLayout(),
       "person varchar(100); name varchar(100); vorname varchar(100); ort varchar(100); firma varchar(100); "
       "abteilung varchar(100); telefax varchar(100); email varchar(100); web varchar(100); "
       "geschaeft_no varchar(100); geschaeft2_no varchar(100); mobil_no varchar(100); privat_no varchar(100); "
       "privat2_no varchar(100); alternativ_no varchar(100); haupt_no varchar(100); auto_no varchar(100); "
       "isdn_no varchar(100); sekretariat_no varchar(100); firma_no varchar(100); geschaeft_kpx varchar(100); "
       "geschaeft2_kpx varchar(100); mobil_kpx varchar(100); privat_kpx varchar(100); privat2_kpx varchar(100); "
       "alternativ_kpx varchar(100); haupt_kpx varchar(100); auto_kpx varchar(100); isdn_kpx varchar(100); "
       "sekretariat_kpx varchar(100); firma_kpx varchar(100); image bytea; entry text; store text; "
       "folder_entry text; merker varchar(50); sourcefield varchar(80); | name(person, firma, abteilung) "
       "firma(firma, person) merker(merker) abteilung(abteilung, person) ort(ort) geschaeft_kpx(geschaeft_kpx) "
       "geschaeft2_kpx(geschaeft2_kpx) mobil_kpx(mobil_kpx) privat_kpx(privat_kpx) privat2_kpx(privat2_kpx) "
       "alternativ_kpx(alternativ_kpx) haupt_kpx(haupt_kpx) auto_kpx(auto_kpx) isdn_kpx(isdn_kpx) "
       "sekretariat_kpx(sekretariat_kpx) firma_kpx(firma_kpx)"},
      {"picture", pictureLayout(),
       "picture_id varchar(100); line_name varchar(150); path varchar(150); source varchar(150); "
       "modified timestamp; image bytea; |"},
  };
  for (const Case& c : cases) EXPECT_EQ(Described(c.layout), c.expected) << c.name;

  const std::string picture = createPictureTableScript("wxpictures_team");
  EXPECT_NE(picture.find("uid serial NOT NULL,\n  PRIMARY KEY (uid)\n)\nWITHOUT OIDS;"), std::string::npos);
  EXPECT_NE(picture.find("CREATE INDEX wxpictures_team_picture_id ON wxpictures_team USING btree (picture_id);"),
            std::string::npos);
  EXPECT_NE(picture.find("CREATE unique INDEX wxpictures_team_line_name ON wxpictures_team USING btree (line_name);"),
            std::string::npos);
}

TEST(TableLayouts, IndexNamesUseTheTableWithoutItsSchema) {
  const std::string script = harvelo::phonebook::createTableScript(harvelo::phonebook::ldapLayout(), "crm.ldap", 17);
  EXPECT_NE(script.find("CREATE INDEX ldap17rawtel7 ON crm.ldap USING btree (rawtel7);"), std::string::npos);
  EXPECT_NE(script.find("ALTER TABLE crm.ldap OWNER TO postgres;"), std::string::npos);
}

}  // namespace
