/*
 * Builds groupware jobs for tests and reads back what they did. Settings become job-file text
 * through JobText. GroupwareJob starts the job from that text, sets the store variable to <job
 * folder>/store and attaches a PostgreSQL database or a TurboDB table as the destination, which
 * tests then query directly. Log checks go through a mark: MarkLog records the current line count,
 * and the later readers look only past it. PhoneBookJobTest picks the destination from its bool
 * parameter so that its SQL helpers hit the table the job writes, and
 * ExpectTheRunToStopAtTheLostServer kills a server from the UI's pending-messages hook.
 */
#include "groupware_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

#include <sqlite3.h>

#include "db/postgres/pg_connection.h"
#include "harvelo/phonebook_tables/phone_book_tables.h"
#include "harvelo/run/run_values.h"
#include "pg_test_connection.h"
#include "db/turbodb/turbo_table.h"
#include "sample_pictures.h"
#include "sqlite_test_file.h"
#include "test_env.h"
#include "test_files.h"

namespace harvelo::test {

// Groups keys by the text before the first dot. std::map sorts both sections and keys, so
// {"Ziel.TableName": "phone", "Defaults.log": "1"} gives
// "[Defaults]\nlog=1\n[Ziel]\nTableName=phone\n". A key with no dot becomes both the section and
// the key name, because substr(0, npos) is the whole key and npos + 1 wraps to 0.
std::string JobText(const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> sections;
  for (const auto& [key, value] : settings) {
    const auto dot = key.find('.');
    sections[key.substr(0, dot)] += key.substr(dot + 1) + "=" + value + "\n";
  }
  std::string text;
  for (const auto& [section, lines] : sections) text += "[" + section + "]\n" + lines;
  return text;
}

namespace {

// Red rises with x and green with y, each from 0 up to just below 255 (x * 255 / width for x <
// width). Blue is seed * 37 cut to 8 bits, so seed 7 gives 259 and a blue of 3.
pictures::RgbImage Gradient(int width, int height, unsigned seed) {
  pictures::RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.set(x, y, {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                       static_cast<std::uint8_t>(seed * 37)});
    }
  }
  return image;
}

}  // namespace

std::string PictureBytes(PictureFormat format, int width, int height, unsigned seed) {
  namespace samples = pictures::samples;
  // Jpeg, Png and Bmp encode the same gradient, and Png goes through samples::opaque first. Text,
  // and any value not listed, falls out of the switch to the plain-text bytes at the end.
  switch (format) {
    case PictureFormat::Jpeg: return samples::writeJpeg(Gradient(width, height, seed));
    case PictureFormat::Png: return samples::writePng(samples::opaque(Gradient(width, height, seed)));
    case PictureFormat::Bmp: return samples::writeBmp(Gradient(width, height, seed));
    case PictureFormat::Gif: {
      // A two-colour palette image whose pixels alternate between indexes 0 and 1 in a
      // checkerboard. An odd seed swaps the colours: pixel (0,0) is index 1 for seed 1.
      samples::IndexedImage image(width, height, {{255, 0, 0}, {0, 0, 255}});
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) image.at(x, y) = static_cast<std::uint8_t>((x + y + seed) % 2);
      }
      return samples::writeGif(image);
    }
    case PictureFormat::Text: break;
  }
  return "no picture, only text\n";
}

std::string HugePngHeader(int width, int height) {
  // The eight-byte signature that every PNG file starts with.
  std::string png("\x89PNG\r\n\x1a\n", 8);
  // Appends v big-endian, most significant byte first, as PNG stores every chunk length and CRC.
  const auto be32 = [&png](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(static_cast<char>((v >> shift) & 0xFF));
  };
  // Writes one chunk as length, type, data and CRC. The length counts the data only, and start
  // marks where the type begins, so the CRC covers the type and data but not the length.
  const auto chunk = [&](const char* type, const std::string& data) {
    be32(static_cast<std::uint32_t>(data.size()));
    const std::size_t start = png.size();
    png += type;
    png += data;
    std::uint32_t crc = 0xFFFFFFFFu;  // CRC-32 of the chunk type and data
    for (std::size_t i = start; i < png.size(); ++i) {
      crc ^= static_cast<unsigned char>(png[i]);
      // Bitwise reflected CRC-32. 0u - (crc & 1u) is all ones when the low bit is set and zero
      // otherwise, so the polynomial is XORed in only for a set bit, without a branch.
      for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    be32(crc ^ 0xFFFFFFFFu);
  };
  std::string header;
  // The IHDR data begins with width and then height as big-endian 32-bit values; a width of 100000
  // gives the bytes 00 01 86 A0.
  for (const auto v : {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}) {
    for (int shift = 24; shift >= 0; shift -= 8) header.push_back(static_cast<char>((v >> shift) & 0xFF));
  }
  // The remaining five IHDR bytes, in order: bit depth, colour type, compression, filter and
  // interlace method.
  header += std::string("\x08\x02\x00\x00\x00", 5);
  chunk("IHDR", header);
  chunk("IDAT", std::string(16, '\0'));  // far too little picture data
  chunk("IEND", "");
  return png;
}

// The 1 argument overwrites any existing value. The destructor unsets the variable rather than
// restoring what was there before.
ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) { ::setenv(name, value.c_str(), 1); }
ScopedEnv::~ScopedEnv() { ::unsetenv(name_.c_str()); }

// started_ is declared before storeVariable_, so this object sets the store variable only after
// the job has started and its program folder is known.
GroupwareJob::GroupwareJob(const std::map<std::string, std::string>& settings, const char* storeVariable)
    : started_(JobText(settings)), storeVariable_(storeVariable, (started_.programFolder() / "store").string()) {
  // A job that asks to end while starting makes the constructor throw with its end reason, so a
  // test never holds a job that did not start.
  if (started_.job().EndRequested()) throw std::runtime_error("the job did not start: " + started_.job().EndReason());
}

void GroupwareJob::Rewrite(const std::map<std::string, std::string>& settings) {
  writeFile(started_.jobFile(), JobText(settings));
}

PgTestDatabase& GroupwareJob::UsePostgres() {
  // Replaces any earlier test database, so database_ and PSQLDatabase1 both name the newest one.
  // PgScalar needs one of the UsePostgres overloads to have run first, since database_ starts
  // empty.
  database_ = std::make_unique<PgTestDatabase>();
  job().Data.PSQLDatabase1 = std::make_unique<db::PgConnection>(pgSettingsOf(*database_));
  return *database_;
}

PgTestDatabase& GroupwareJob::UsePostgres(const PgSettings& server) {
  database_ = std::make_unique<PgTestDatabase>(server, "UTF8");
  job().Data.PSQLDatabase1 = std::make_unique<db::PgConnection>(pgSettingsOf(*database_));
  return *database_;
}

std::filesystem::path GroupwareJob::UseTurboDb() {
  // The schema from docs/turbodb-phonebook.sql is run into phonebook.tdb as an SQLite file, and
  // the table is then opened by directory, table name and index. TurboScalar reads that same file
  // directly, so both depend on this path.
  const std::filesystem::path dir = folder() / "turbodb";
  std::filesystem::create_directories(dir);
  runSqliteScript(dir / "phonebook.tdb", readFile(sourceDir() / "docs/turbodb-phonebook.sql"));
  auto table = std::make_unique<turbodb::TurboTable>();
  table->setDatabaseName(dir.string());
  table->setTableName("phonebook");
  table->setIndexName("id");
  table->open();
  job().Data.Table4 = std::move(table);
  return dir / "phonebook.tdb";
}

std::string GroupwareJob::PgScalar(const std::string& sql) { return database_->scalar(sql); }

std::string GroupwareJob::TurboScalar(const std::string& sql) {
  return sqliteScalar(folder() / "turbodb" / "phonebook.tdb", sql);
}

std::vector<std::string> GroupwareJob::LogLines() const {
  std::vector<std::string> lines;
  // Reads the whole log on every call, so each call sees lines written since the one before.
  std::istringstream log(started_.maskedLog());
  for (std::string line; std::getline(log, line);) {
    // Drops a trailing CR so that lines written with CR LF compare equal to the expected text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Everything before the first " (" is cut off, keeping the category and the text: "12:00
    // (inf): Ready" becomes "(inf): Ready". A line without " (" is kept whole.
    const auto at = line.find(" (");
    lines.push_back(at == std::string::npos ? line : line.substr(at + 1));
  }
  return lines;
}

void GroupwareJob::MarkLog() { logMark_ = LogLines().size(); }

std::vector<std::string> GroupwareJob::LogSinceMark() const {
  std::vector<std::string> lines = LogLines();
  // The mark is clamped to the line count, so a log now shorter than at MarkLog yields no lines
  // instead of erasing past the end.
  lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(std::min(logMark_, lines.size())));
  return lines;
}

bool GroupwareJob::Logged(const std::string& line) const {
  for (const auto& logged : LogSinceMark()) {
    if (logged == line) return true;
  }
  return false;
}

std::vector<std::string> GroupwareJob::Errors() const {
  std::vector<std::string> errors;
  for (const auto& line : LogSinceMark()) {
    // rfind at position 0 tests for the "(err): " prefix, and its 7 characters are removed, so
    // "(err): Init Groupwise error" gives "Init Groupwise error".
    if (line.rfind("(err): ", 0) == 0) errors.push_back(line.substr(7));
  }
  return errors;
}

void ExpectTheRunToStopAtTheLostServer(GroupwareJob& job, PrivatePostgres& server, int killAt,
                                       const std::function<void()>& run) {
  // The hook counts every pending-messages call. It kills the server only on call number killAt,
  // because the count only grows past it.
  int calls = 0;
  bool killed = false;
  job.ui().onPendingMessages = [&] {
    if (++calls != killAt) return;
    server.kill();
    killed = true;
  };
  std::string stopped;
  try {
    // Only RecordLoopStopped is caught, and its message is what the checks below read. A run that
    // ends normally leaves the message empty, so the prefix check fails.
    run();
  } catch (const run::RecordLoopStopped& e) {
    stopped = e.what();
  }
  // The hook captures this function's locals by reference, so it is cleared before they go out of
  // scope.
  job.ui().onPendingMessages = nullptr;
  // The server is started again only if it was killed, which leaves it usable for the rest of the
  // test.
  if (killed) server.start();
  EXPECT_TRUE(killed) << "the run ended before the server was killed, after " << calls << " calls";
  const std::string named = "The connection to the PostgreSQL server 127.0.0.1:" + server.settings().port +
                            " (database " + job.job().Data.PSQLDatabase1->settings().database + ") was lost: ";
  EXPECT_EQ(stopped.rfind(named, 0), 0u) << stopped;
  EXPECT_NE(stopped.find(". The run stops here and deletes nothing"), std::string::npos) << stopped;
  const std::vector<std::string> errors = job.Errors();
  // gtest evaluates the streamed message only when the expectation fails, so errors.front() runs
  // only on a non-empty vector.
  EXPECT_TRUE(errors.empty()) << errors.size() << " err lines, the first: " << errors.front();
}

std::map<std::string, std::string> PhoneBookJobTest::AllSettings() const {
  std::map<std::string, std::string> settings = settings_;
  // These keys override the job's own settings_, while Settings can still override them, as a test
  // passing Defaults.AKZ does.
  settings["Defaults.log"] = "1";
  settings["Defaults.AKZ"] = "";
  if (GetParam()) {
    settings["Defaults.DESTINATION_postgres"] = "1";
    settings["Ziel.TableName"] = "phone";
  } else {
    settings["Defaults.DESTINATION_TurboDB"] = "1";
  }
  return settings;
}

void PhoneBookJobTest::SetUp() {
  if (GetParam()) HARVELO_REQUIRE_ENV("HARVELO_TEST_PG_PORT");
  job = std::make_unique<GroupwareJob>(AllSettings(), storeVariable_);
  if (GetParam()) {
    job->UsePostgres();
    // The phone table is made here with a callback that ignores both of its string arguments, and
    // SetUp fails the test if the table cannot be made.
    phonebook::PhoneBookTables tables(*job->job().Data.PSQLDatabase1, [](const std::string&, const std::string&) {});
    ASSERT_TRUE(tables.EnsurePhoneBookTable("phone"));
  } else {
    job->UseTurboDb();
  }
}

void PhoneBookJobTest::Settings(const std::map<std::string, std::string>& settings) {
  auto all = AllSettings();
  // Later keys win: the call's settings replace AllSettings entries of the same name.
  for (const auto& [key, value] : settings) all[key] = value;
  job->Rewrite(all);
}

std::string PhoneBookJobTest::Scalar(const std::string& sql) {
  return GetParam() ? job->PgScalar(sql) : job->TurboScalar(sql);
}

void PhoneBookJobTest::Exec(const std::string& sql) {
  if (GetParam()) {
    // The statement's result is discarded; PgScalar serves only to execute it.
    job->PgScalar(sql);
  } else {
    sqliteExec(job->folder() / "turbodb" / "phonebook.tdb", sql);
  }
}

void PhoneBookJobTest::RefuseName(const std::string& name) {
  // The name is put between single quotes as given, so it must not contain a quote. PostgreSQL
  // gets a check constraint phone_refuses and TurboDB a before-insert trigger aborting with
  // phonebook_refuses, so both errors contain "_refuses".
  Exec(GetParam() ? "alter table phone add constraint phone_refuses check (name <> '" + name + "')"
                  : "create trigger phonebook_refuses before insert on phonebook when new.name = '" + name +
                        "' begin select raise(abort, 'phonebook_refuses " + name + "'); end");
}

std::string PhoneBookJobTest::Count(const std::string& where) {
  // The default condition "1 = 1" counts every row.
  return Scalar("select count(*) from " + Table() + " where " + where);
}

std::string PhoneBookJobTest::Row(const std::string& columns, const std::string& where) {
  return Scalar("select " + columns + " from " + Table() + " where " + where);
}

}  // namespace harvelo::test
