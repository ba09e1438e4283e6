#include "opening_fixture.h"


#include <algorithm>

#include "db/dbase/dbase_dataset.h"
#include "platform/dbase/table_operations.h"
#include "platform/notes/json_notes_session.h"
#include "harvelo/opening/reload.h"
#include "test_env.h"

namespace harvelo::test {

opening::SourceOpeners FixtureOpeners() {
  opening::SourceOpeners openers;
  openers.createNotesSession = [] {
    return std::make_shared<notes::JsonNotesSession>(fixturePath("notes/store"));
  };
  openers.notesInitialiseWait = std::chrono::milliseconds(0);
  return openers;
}

JobText& JobText::set(const std::string& section, const std::string& key, const std::string& value) {
  auto it = std::find_if(sections_.begin(), sections_.end(), [&](const auto& s) { return s.first == section; });
  if (it == sections_.end()) it = sections_.insert(sections_.end(), {section, {}});
  std::vector<std::string>& lines = it->second;
  const std::string prefix = key + "=";
  auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  if (line != lines.end()) {
    *line = prefix + value;
  } else {
    lines.push_back(prefix + value);
  }
  return *this;
}

std::string JobText::text() const {
  std::string text;
  for (const auto& [section, lines] : sections_) {
    text += "[" + section + "]\n";
    for (const std::string& line : lines) text += line + "\n";
  }
  return text;
}

JobText& PostgresDestination(JobText& job, const PgTestDatabase& database, const std::string& table,
                             const std::string& index, const std::string& password) {
  const PgSettings& s = database.settings();
  job.set("Defaults", "DESTINATION_postgres", "1")
      .set("Defaults", "DESTINATION_postgres_host", s.host)
      .set("Defaults", "DESTINATION_postgres_port", s.port)
      .set("Defaults", "DESTINATION_DBUSER", s.user)
      .set("Defaults", "DESTINATION_DBPW", password.empty() ? s.password : password)
      .set("Ziel", "DataBaseName", s.database)
      .set("Ziel", "IndexName", index);
  if (!table.empty()) job.set("Ziel", "TableName", table);
  return job;
}

JobText& NotesSource(JobText& job, const std::string& view) {
  return job.set("Defaults", "notes", "1").set("QuelleNotes", "NotesDatabase", "names.nsf").set("QuelleNotes", "NotesView", view);
}

void CreateDbaseSource(const std::filesystem::path& folder, const std::string& file) {
  dbase::createTable(folder / file, {{"NAME", 'C', 20, 0}, {"VORNAME", 'C', 15, 0}, {"BUERO", 'C', 20, 0}},
                     {{"NAME", "NAME", "", false, false}, {"NAMEVOR", "NAME+VORNAME", "", false, false}});
  db::DbaseDataSet table;
  table.setDatabaseName(folder.string());
  table.setTableName(file);
  table.open();
  for (const char* name : {"Berger", "Abel", "Zander"}) {
    table.append();
    table.setText("NAME", name);
    table.setText("VORNAME", "Eva");
    table.post();
  }
}

OpeningJob::OpeningJob(const std::string& jobText, opening::SourceOpeners openers) {
  StartOptions options;
  options.phases.opening = opening::OpeningPhase(openers);
  options.phases.reload = opening::ReloadPhase(openers);
  options.phases.openTable2 = &opening::OpenTable2;
  started_ = std::make_unique<StartedJob>(jobText, std::move(options));
  ui().SetEnabled(engine::Control::BitBtn2, false);
}

std::string OpeningJob::everything() const {
  std::string text;
  for (const std::string& m : started_->ui().messages) text += m + "\n";
  for (const std::string& m : started_->ui().memo) text += m + "\n";
  return text;
}

}  // namespace harvelo::test
