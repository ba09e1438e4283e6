#include "notes_loop_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "common/ini/job_file_keys.h"
#include "harvelo/log/program_log.h"
#include "harvelo/notes_loop/notes_record_loop.h"
#include "platform/notes/notes_objects.h"
#include "platform/notes/notes_session_factory.h"
#include "log_lines.h"
#include "sample_pictures.h"

namespace harvelo::test {

namespace {

pictures::RgbImage Gradient(int width, int height, unsigned n) {
  pictures::RgbImage image(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.set(x, y, {static_cast<std::uint8_t>(x * 255 / width), static_cast<std::uint8_t>(y * 255 / height),
                       static_cast<std::uint8_t>(n * 37)});
    }
  }
  return image;
}

std::string PictureBytes(PictureFormat format, int width, int height, unsigned n) {
  namespace samples = pictures::samples;
  switch (format) {
    case PictureFormat::Png: return samples::writePng(samples::opaque(Gradient(width, height, n)));
    case PictureFormat::Jpeg: return samples::writeJpeg(Gradient(width, height, n));
    case PictureFormat::Bmp: return samples::writeBmp(Gradient(width, height, n));
    case PictureFormat::Text: return "no picture, only text\n";
    case PictureFormat::None: break;
  }
  return {};
}

}  // namespace

NotesTestDocument PersonDocument(unsigned n, PictureFormat picture, int width, int height) {
  NotesTestDocument document;
  document.universalId = UniversalIdOf(n);
  document.items = {{"LastName", "  Name" + std::to_string(n) + "  "},
                    {"FirstName", "First" + std::to_string(n)},
                    {"OfficePhoneNumber", "030 " + std::to_string(1000 + n)},
                    {"MobilePhoneNumber", nlohmann::json::array({"0170 " + std::to_string(n), "unused"})}};
  if (picture != PictureFormat::None) document.attachments["photo.jpg"] = PictureBytes(picture, width, height, n);
  return document;
}

std::string KeyOf(const std::string& universalId) { return "/names.nsf/People/" + universalId; }

std::string NotesJobText(const std::map<std::string, std::string>& settings) {
  std::map<std::string, std::string> all{
      {"Defaults.NOTES", "1"},
      {"Defaults.DESTINATION_postgres", "1"},
      {"Defaults.Loesche_nicht_vorhandene", "0"},
      {"Defaults.Bestaetige_Loeschen", "0"},
      {"Defaults.Frage_bei_Mehreren", "0"},
      {"Defaults.Generiere_KPX", "0"},
      {"Defaults.location_index", "1"},
      {"Defaults.log", "1"},
      {"QuelleNotes.NotesServer", ""},
      {"QuelleNotes.NotesDataBase", "names.nsf"},
      {"QuelleNotes.NotesView", "People"},
      {"QuelleNotes.photo", "photo.jpg"},
      {"QuelleNotes.q1", "LastName"},
      {"QuelleNotes.q2", "FirstName"},
      {"QuelleNotes.q3", "OfficePhoneNumber"},
      {"QuelleNotes.q4", "MobilePhoneNumber"},
      {"Quelle.Anzahl", "4"},
      {"Ziel.TableName", "phone"},
      {"Ziel.IndexName", "id"},
      {"Ziel.Schluessel", "id"},
      {"Ziel.Merkerfeld", "merker"},
      {"Ziel.z1", "name"},
      {"Ziel.z2", "vorname"},
      {"Ziel.z3", "buero"},
      {"Ziel.z4", "mobil"},
  };
  for (const auto& [key, value] : settings) all[key] = value;
  std::map<std::string, std::string> sections;
  for (const auto& [key, value] : all) {
    if (value == "<none>") continue;
    const auto dot = key.find('.');
    sections[key.substr(0, dot)] += key.substr(dot + 1) + "=" + value + "\n";
  }
  std::string text;
  for (const auto& [section, lines] : sections) text += "[" + section + "]\n" + lines;
  return text;
}

NotesLoopFixture::NotesLoopFixture(const std::map<std::string, std::string>& settings) {
  const std::filesystem::path jobFile = dir_ / "job.ini";
  std::ofstream(jobFile) << NotesJobText(settings);
  job_ = std::make_unique<engine::Job>(ui_);
  engine::StartupContext context;
  context.programPath = dir_ / "harvelo";
  context.parameters.push_back("/INI:" + jobFile.string());
  context.errorStream = &errors_;
  context.machineRegistryFolder = dir_ / "registry";
  job_->FormCreate(context);
  if (job_->EndRequested()) throw std::runtime_error("job did not start: " + job_->EndReason());
}

void NotesLoopFixture::OpenNotes() {
  store_.Write(dir_ / "store");
  auto& data = job_->Data;
  if (!data.FNotesSession) {
    data.FNotesSession = notes::createNotesSession("Lotus.NotesSession", dir_ / "store");
    data.FNotesSession->initialize("");
  }
  data.FNotesDatabase = data.FNotesSession->getDatabase("", "names.nsf");
  if (!data.FNotesDatabase->isOpen()) throw std::runtime_error("the test database does not open");
  data.FNotesView = data.FNotesDatabase->getView("People");
  if (!data.FNotesView) throw std::runtime_error("the test view does not open");
  job_->FNotesOpen = data.FNotesView->entryCount() > 0;
  job_->FNotesPhotoItem = jobfile::read(*job_->FJobIni, jobfile::keys::QuelleNotes::photo);
}

void NotesLoopFixture::Run() {
  run::RunHooks hooks = run::DefaultRunHooks();
  notesloop::AddNotesRunHooks(hooks);
  hooks.closingWait = [](engine::Job&) {};
  logStart_ = logMark(job_->Log().filePath());
  ui_.yesNoAnswers.push_back(true);
  run::BitBtn2Click(*job_, hooks);
}

std::vector<std::string> NotesLoopFixture::RunLog() const { return logLinesSince(job_->Log().filePath(), logStart_); }

bool NotesLoopFixture::Logged(const std::string& line) const {
  const auto lines = RunLog();
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace harvelo::test
