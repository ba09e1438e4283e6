#include "harvelo/sources/tobit/tobit_source.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <unordered_set>

#include "common/ini/job_file_keys.h"
#include "common/text/ascii_case.h"
#include "db/dataset/dataset.h"
#include "harvelo/engine/job.h"
#include "harvelo/sources/groupware/contact_picture.h"
#include "harvelo/sources/groupware/phone_book_run.h"
#include "harvelo/sources/values/value_helpers.h"
#include "platform/automation/store_files.h"
#include "platform/tobit/tobit_factory.h"
#include "platform/tobit/tobit_objects.h"
#include "platform/variant/variant.h"
#include "platform/variant/variant_text.h"

namespace harvelo::sources {

namespace keys = jobfile::keys;
namespace t = keys::Tobit;
using engine::Control;
using jobfile::read;

namespace {

// One row of the field map: the phone-book field, its key among t::kFieldKeys, and the entry's property read
// when getfield fails (nullptr: none).
struct FieldRule {
  const char* field;
  std::size_t key;
  const char* property;
  bool phone = false;
  bool testWithCompany = false;  // the key is tested with the default "company" and fetched with its own
};

constexpr std::array<FieldRule, 28> kFieldMap{{
    {"name", 0, "LastName"},
    {"vorname", 1, "FirstName"},
    {"anrede", 2, "salutation"},
    {"abteilung", 3, nullptr},
    {"standort", 4, nullptr},
    {"funktion", 5, nullptr},
    {"vertreter", 6, nullptr},
    {"firma", 7, "company"},
    {"firma2", 8, nullptr, false, true},
    {"plz", 9, nullptr, false, true},
    {"bes_plz", 10, "zipcode"},
    {"ort", 11, "city"},
    {"ortsteil", 12, nullptr},
    {"strasse", 13, "street"},
    {"postfach", 14, nullptr},
    {"land", 15, "country"},
    {"buero", 16, "phoneoffice", true},
    {"mobil", 17, "phonemobile", true},
    {"alternativ", 18, nullptr, true},
    {"privat", 19, "phoneprivate", true},
    {"telefax", 20, "faxnumber"},
    {"email", 21, "email"},
    {"email2", 22, "altemail"},
    {"stichwort", 23, nullptr},
    {"branche", 24, nullptr},
    {"info1", 25, "website"},
    {"info2", 26, nullptr},
    {"info4", 28, nullptr},
}};

constexpr std::array<const char*, 5> kPictureTypes = {"jpg", "bmp", "gif", "tif", "png"};

// An entry whose values no record can hold; the entry is left out and the run goes on with the next one.
struct UnwritableEntry : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Every carriage-return and line-feed pair becomes one blank.
std::string JoinLines(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 1)) {
    text.replace(at, 2, " ");
  }
  return text;
}

class TobitRun : public PhoneBookRun {
 public:
  explicit TobitRun(engine::Job& job) : PhoneBookRun(job, kTobitWorkFolder) {}

 private:
  bool backwardsCheck_ = true;
  bool pictures_ = true;
  // For each row of the field map, the Tobit field name, or nothing when the field is switched off.
  std::array<std::optional<std::string>, kFieldMap.size()> fieldNames_;
  std::string lastPath_;

  void Prepare() override {
    ClearStatusPanels();
    const IniFile& ini = *job_.FJobIni;
    ReadNumberSettings(read(ini, t::LKZ), read(ini, t::extern_id), read(ini, t::extern_ab));
    backwardsCheck_ = !read(ini, t::empty);
    // The field map and the picture switch are read once for the run (the job file is read from disk at
    // every read, which would cost more than the entry itself).
    pictures_ = read(ini, t::tobit_pictures);
    for (std::size_t i = 0; i < kFieldMap.size(); ++i) fieldNames_[i] = FieldName(kFieldMap[i]);
    job_.LogLine(backwardsCheck_ ? "Backwards check is on" : "Destination will be emptied", "inf");
    PrepareWorkFolder();
  }

  void Read() override {
    OpenDestination();
    if (!backwardsCheck_) {
      job_.LogLine("Backwards check is switched off", "inf");
      try {
        ReplaceDestination();
      } catch (const std::exception& e) {
        StopOnLostConnection(e);
        job_.LogLine(e.what(), "err");
        job_.LogLine("Could not empty table, Backwards check is switched on again", "err");
        backwardsCheck_ = true;
      }
    }
    const tobit::Session& session = Session();
    const IniFile& ini = *job_.FJobIni;
    const int folders = read(ini, t::folder_count);
    int number = 0;
    for (int i = -2; i < folders && !Stopped(); ++i) {
      ++number;
      try {
        std::shared_ptr<tobit::AddressBook> book;
        bool wanted = true;
        if (i == -2) {
          book = session.personalAddressBook();
          (void)book->archive();
          wanted = read(ini, t::personal);
        } else if (i == -1) {
          book = session.globalAddressBook();
          (void)book->archive();
          wanted = read(ini, t::global);
        } else {
          const std::string id = VariantToText(Variant::string(read(ini, t::folder, i)));
          book = session.archiveFromId(id)->addressBook();
        }
        if (wanted) ReadArchive(*book, number);
      } catch (const std::exception& e) {
        StopOnLostConnection(e);
        job_.LogLine(e.what(), "err");
        Incomplete("archive " + std::to_string(number) + " could not be read to its end");
        CancelPending();
      }
    }
    if (backwardsCheck_) BackwardsCheck();
  }

  const tobit::Session& Session() {
    if (!job_.Data.FTobitSession) throw std::runtime_error("Tobit David is not logged on");
    return *job_.Data.FTobitSession;
  }

  void ReadArchive(const tobit::AddressBook& book, int number) {
    const auto archive = book.archive();
    const std::string path = archive->fullPath();
    const std::string archiveId = VariantToText(archive->id());
    lastPath_ = path;
    int count = 0;
    job_.LogLine("Processing Tobit Archive: " + path + "/" + std::to_string(number), "ext");
    for (int index = 0; index < book.count(); ++index) {
      const auto entry = book.item(index)->addressItem();
      ++count;
      ++total_;
      ui_.SetStatusPanel(1, path + ": " + std::to_string(index));
      ui_.SetStatusPanel(0, std::to_string(count) + "/" + std::to_string(number));
      ui_.ProcessPendingMessages();
      if (Stopped()) return;
      try {
        WriteEntry(*entry, archiveId, count);
      } catch (const UnwritableEntry& e) {
        job_.LogLine("The entry " + archiveId + "\\" + std::to_string(entry->id().integer()) + " of archive " +
                         std::to_string(number) + " was not written: " + e.what(),
                     "err");
        Incomplete("an entry could not be written");
      }
    }
    job_.LogLine("Contacts processed in Archive " + std::to_string(number) + ": " + std::to_string(count), "ext");
  }

  std::string RecordKey(const tobit::AddressEntry& entry, const std::string& archiveId) const {
    const Variant id = entry.id();
    const std::string key = archiveId + "\\" + std::to_string(id.integer());
    // The groupware phone book tests the kind itself (phone_book_destination.h); so does its key's quoting.
    return destination_->fitted(kKeyColumn, job_.FDestTurboDb() ? key : SqlEscape(key));
  }

  void WriteEntry(const tobit::AddressEntry& entry, const std::string& archiveId, int count) {
    const std::string key = RecordKey(entry, archiveId);
    // Every value first: an entry with a value no record can hold changes nothing.
    std::array<std::string, kFieldMap.size()> values;
    for (std::size_t i = 0; i < kFieldMap.size(); ++i) {
      values[i] = FieldValue(entry, kFieldMap[i], fieldNames_[i]);
      if (values[i].find('\0') != std::string::npos) {
        throw UnwritableEntry("the value of " + std::string(kFieldMap[i].field) + " holds a NUL character");
      }
    }
    if (backwardsCheck_) {
      destination_->editOrAppend(key);
      keys_.insert(key);
    } else {
      destination_->append();
    }
    Picture(entry, count, key);
    for (std::size_t i = 0; i < kFieldMap.size(); ++i) destination_->setText(kFieldMap[i].field, values[i]);
    destination_->setText(kKeyColumn, key);
    SetKpxNumbers(*destination_, dialable_);
    destination_->post();
  }

  // The Tobit field name of the row, or nothing when its key (tested with its test default) is empty.
  std::optional<std::string> FieldName(const FieldRule& rule) const {
    const IniFile& ini = *job_.FJobIni;
    jobfile::StringKey key = t::kFieldKeys[rule.key];
    jobfile::StringKey test = key;
    if (rule.testWithCompany) test.programDefault = t::kFieldTestDefault;
    if (read(ini, test).empty()) return std::nullopt;
    return read(ini, key);
  }

  std::string FieldValue(const tobit::AddressEntry& entry, const FieldRule& rule,
                         const std::optional<std::string>& name) const {
    if (!name) return {};
    // Where getfield fails, the entry's property of that meaning, or nothing.
    std::optional<Variant> value = entry.findField(*name);
    if (!value && rule.property) value = entry.property(rule.property);
    const std::string text = value ? JoinLines(VariantToText(*value)) : std::string();
    return rule.phone ? PhoneNumber(text) : text;
  }

  // The picture of the last attachment that gives one; the image is emptied when none does.
  void Picture(const tobit::AddressEntry& entry, int count, const std::string& key) {
    bool loaded = false;
    if (pictures_) {
      try {
        const auto attachments = entry.attachments();
        for (int j = 0; j < attachments->count(); ++j) {
          try {
            const auto attachment = attachments->item(j);
            const std::string type = text::asciiLower(attachment->fileType());
            if (std::find(kPictureTypes.begin(), kPictureTypes.end(), type) == kPictureTypes.end()) continue;
            // The attachment's name comes from the store: only its base name becomes part of the path.
            const std::string name = std::to_string(count) + "_" + automation::safeBaseName(attachment->fileName());
            attachment->copyOut(workFolder_, name);
            const NormalisedPicture picture = NormaliseContactPicture(workFolder_ / name);
            if (picture.jpeg.empty()) {
              job_.LogLine("Picture " + name + " of " + key + " was not loaded: it " + picture.refusal, "err");
              continue;
            }
            try {
              destination_->table().loadBlob("image", picture.jpeg);
              loaded = true;
            } catch (const std::exception& e) {
              job_.LogLine(e.what(), "err");
            }
          } catch (const std::exception& e) {
            job_.LogLine("An attachment of " + key + " was passed over: " + e.what(), "err");
          }
        }
      } catch (const std::exception& e) {
        job_.LogLine(e.what(), "err");
      }
    }
    if (!loaded) destination_->setNull("image");
  }

  void BackwardsCheck() {
    RemoveUnseen("The backwards check", "Performing backwards check if records in source still exist",
                 [this](int visited) {
                   ui_.SetStatusPanel(1, "Checking " + lastPath_);
                   ui_.SetStatusPanel(0, std::to_string(visited));
                   ui_.ProcessPendingMessages();
                 });
  }
};

}  // namespace

bool InitTobit(engine::Job& job) {
  if (job.FTobitReady) return true;
  job.Ui().SetText(Control::Label1, "Tobit");
  job.Ui().SetVisible(Control::DBGrid1, false);
  engine::OpenComponents& data = job.Data;
  if (data.FTobitApi) return false;
  try {
    // The objects are kept only when the logon worked, so a later opening tries again.
    auto api = tobit::createApi(tobit::kApiId, tobit::configuredTobitStore());
    auto session = api->logon();
    data.FTobitUser = session->user();
    data.FTobitSession = std::move(session);
    data.FTobitApi = std::move(api);
    job.LogLine("Init Tobit success", "inf");
    return true;
  } catch (const std::exception& e) {
    job.LogLine(e.what(), "err");
    return false;
  }
}

bool SyncTobit(engine::Job& job) { return TobitRun(job).Execute(); }

}  // namespace harvelo::sources
