/*
 * Imports GroupWise address books into the phone book. InitGroupwise logs into the account once
 * per job, using the [Groupwise] user and password or no credentials at all. SyncGroupwise then
 * runs GroupwiseRun, which lists the system book and the user books named in the job file. It
 * writes each entry of the accepted types that has a non-blank display name as one record keyed by
 * mobile, office numbers and display name. The mapped columns of each record are cleared and then
 * refilled from the entry's MAPI properties, with phone values given the outside-line code and the
 * KPX numbers derived last. Failures of a book or entry are logged and mark the run incomplete,
 * while a lost destination connection stops it.
 */
#include "harvelo/sources/groupwise/groupwise_source.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "common/ini/job_file_keys.h"
#include "db/dataset/dataset.h"
#include "harvelo/engine/job.h"
#include "harvelo/log/program_log.h"
#include "harvelo/sources/groupware/contact_picture.h"
#include "harvelo/sources/groupware/phone_book_run.h"
#include "platform/groupwise/groupwise_factory.h"
#include "platform/groupwise/groupwise_objects.h"
#include "platform/variant/variant.h"
#include "platform/variant/variant_text.h"

namespace harvelo::sources {

namespace keys = jobfile::keys;
namespace g = keys::Groupwise;
using engine::Control;
using jobfile::read;

namespace {

// These tags are used only by EntryKey; the same tags also feed the buero and mobil columns
// through kFieldMap.
constexpr std::uint32_t kMobileTag = 0x3A1C001E;    // PR_MOBILE_TELEPHONE_NUMBER
constexpr std::uint32_t kBusinessTag = 0x3A08001E;  // PR_BUSINESS_TELEPHONE_NUMBER

// Each rule maps one MAPI property to a phone-book column. phone marks values that pass through
// PhoneNumber.
struct FieldRule {
  std::uint32_t tag;
  const char* field;
  bool phone = false;
};

// The MAPI string properties read into the phone book.
constexpr std::array<FieldRule, 17> kFieldMap{{
    {0x3A11001E, "name"},              // PR_SURNAME
    {0x3A06001E, "vorname"},           // PR_GIVEN_NAME
    {0x3A08001E, "buero", true},       // PR_BUSINESS_TELEPHONE_NUMBER
    {0x3A09001E, "privat", true},      // PR_HOME_TELEPHONE_NUMBER
    {0x3A1C001E, "mobil", true},       // PR_MOBILE_TELEPHONE_NUMBER
    {0x3A21001E, "alternativ", true},  // PR_PAGER_TELEPHONE_NUMBER
    {0x3003001E, "email"},             // PR_EMAIL_ADDRESS
    {0x3A16001E, "firma"},             // PR_COMPANY_NAME
    {0x3A26001E, "land"},              // PR_COUNTRY
    {0x3A27001E, "ort"},               // PR_LOCALITY
    {0x3A29001E, "strasse"},           // PR_STREET_ADDRESS
    {0x3A2A001E, "plz"},               // PR_POSTAL_CODE
    {0x3A23001E, "telefax"},           // PR_PRIMARY_FAX_NUMBER
    {0x3A17001E, "anrede"},            // PR_TITLE
    {0x3004001E, "info"},              // PR_COMMENT
    {0x3A50001E, "info1"},             // PR_PERSONAL_HOME_PAGE
    {0x3A18001E, "abteilung"},         // PR_DEPARTMENT_NAME
}};

// This is also true for the empty string, as find_first_not_of then returns npos.
bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

// The key in info3: mobile number, "/" and each office number, "/" and the display name.
std::string EntryKey(const groupwise::AddressBookEntry& entry) {
  // Example: mobile "0170 1", offices "030 2" and "030 3" and display name "Sales" give "0170
  // 1/030 2/030 3/Sales". Without a mobile number the key starts with "/".
  std::string mobile;
  std::string offices;
  const auto fields = entry.fields();
  for (int i = 1; i <= fields->count(); ++i) {
    const auto field = fields->item(i);
    if (field->fieldId() == kMobileTag) mobile = VariantToText(field->value());
    // A later mobile field overwrites an earlier one, while every office field is appended in
    // field order.
    if (field->fieldId() == kBusinessTag) offices += "/" + VariantToText(field->value());
  }
  return mobile + offices + "/" + entry.displayName();
}

class GroupwiseRun : public PhoneBookRun {
 public:
  explicit GroupwiseRun(engine::Job& job) : PhoneBookRun(job, kGroupwiseWorkFolder) {}

 private:
  void Prepare() override {
    const IniFile& ini = *job_.FJobIni;
    // The folder is emptied before any picture of this run is saved into it.
    PrepareWorkFolder();
    ClearStatusPanels();
    job_.LogLine(read(ini, g::delete_) ? "Deleting no more existings is on" : "Deleting no more existings is off",
                 "inf");
    ReadNumberSettings(read(ini, g::LKZ), read(ini, g::extern_id), read(ini, g::extern_ab));
  }

  void Read() override {
    OpenDestination();
    std::vector<std::shared_ptr<groupwise::AddressBook>> books;
    try {
      // A failure to list leaves books empty, so nothing is written. The incomplete mark then
      // keeps RemoveUnseen from deleting.
      books = Books();
    } catch (const std::exception& e) {
      job_.LogLine(e.what(), "err");
      Incomplete("the address books of the account could not be listed");
    }
    // Stopped is checked before each book, so an abort or a failed replacement skips the remaining
    // books.
    for (std::size_t b = 0; b < books.size() && !Stopped(); ++b) {
      const int number = static_cast<int>(b) + 1;
      try {
        ReadBook(*books[b], number);
      } catch (const std::exception& e) {
        // This throws on a lost connection before anything is logged, so no err line is written
        // for it.
        StopOnLostConnection(e);
        job_.LogLine(e.what(), "err");
        Incomplete("address book " + std::to_string(number) + " could not be read to its end");
      }
    }
    // The removal step runs even after failures, because RemoveUnseen itself declines to delete
    // when the run is incomplete.
    if (read(*job_.FJobIni, g::delete_)) {
      RemoveUnseen("Deleting no more existing records", "", [this](int visited) {
        ui_.SetStatusPanel(1, "Cleanup...");
        ui_.SetStatusPanel(0, std::to_string(visited));
      });
    }
  }

  // The system address book (with [Groupwise] global) and the user's books named by folder<N>, once for
  // every name that names them.
  std::vector<std::shared_ptr<groupwise::AddressBook>> Books() {
    if (!job_.Data.FGroupwiseAccount) throw std::runtime_error("GroupWise is not logged in");
    const IniFile& ini = *job_.FJobIni;
    const auto all = job_.Data.FGroupwiseAccount->addressBooks();
    std::vector<std::shared_ptr<groupwise::AddressBook>> books;
    for (int k = 1; k <= all->count(); ++k) {
      try {
        const auto book = all->item(k);
        const int type = book->objType();
        if (type == groupwise::kSystemBook && read(ini, g::global)) books.push_back(book);
        // folder_count is read again for every book. With a count of 0 no user book is taken.
        const int folders = read(ini, g::folder_count);
        if (type == groupwise::kUserBook && folders >= 1) {
          const std::string name = book->name();
          // Each folder<N> equal to the book's name adds the book once more, so a name listed
          // twice makes the book read twice.
          for (int n = 0; n < folders; ++n) {
            const std::string wanted = read(ini, g::folder, n);
            if (!wanted.empty() && wanted == name) books.push_back(book);
          }
        }
      } catch (const std::exception& e) {
        job_.LogLine(e.what(), "err");
        // A book that fails here is skipped. k is its position in the account's list, not the
        // number that ReadBook logs.
        Incomplete("address book " + std::to_string(k) + " of the account could not be examined");
      }
    }
    return books;
  }

  void ReadBook(const groupwise::AddressBook& book, int number) {
    const auto entries = book.addressBookEntries();
    const std::string name = book.name();
    try {
      // The header line is optional: a failure to count or log it is logged but does not mark the
      // run incomplete.
      job_.LogLine("Addressbook " + name + " " + std::to_string(entries->count()) + " entries", "inf");
    } catch (const std::exception& e) {
      job_.LogLine(e.what(), "err");
    }
    int count = 0;
    for (int k = 1; k <= entries->count(); ++k) {
      try {
        const auto entry = entries->item(k);
        const int type = entry->objType();
        // Skipped entries are not counted. count and total_ include every entry that reaches
        // WriteEntry, even one whose write then fails.
        if ((type != 1 && type != 3) || IsBlank(entry->displayName())) continue;
        ++count;
        ++total_;
        ui_.SetStatusPanel(1, name + ": " + std::to_string(k));
        ui_.SetStatusPanel(0, std::to_string(count));
        WriteEntry(*entry);
      } catch (const std::exception& e) {
        StopOnLostConnection(e);
        job_.LogLine("Entry " + std::to_string(k) + " of address book " + name + " was not read: " + e.what(), "err");
        Incomplete("an entry of address book " + std::to_string(number) + " could not be read");
        // This drops the half-set record, so the next entry does not start from its pending
        // values.
        CancelPending();
      }
      // The interface gets to handle an abort request between entries. Stopped then ends this book
      // before its closing count line.
      ui_.ProcessPendingMessages();
      if (Stopped()) return;
    }
    job_.LogLine("Contacts processed in Archive " + std::to_string(number) + ": " + std::to_string(count), "ext");
  }

  void WriteEntry(const groupwise::AddressBookEntry& entry) {
    // The key is cut to the info3 width before use, so the lookup, keys_ and the stored value
    // agree. Two keys that differ only past that width map to one record.
    const std::string key = destination_->fitted(kKeyColumn, EntryKey(entry));
    destination_->editOrAppend(key);
    // The key is inserted before the post, so a record whose post fails is still kept from
    // removal.
    keys_.insert(key);
    destination_->setText(kKeyColumn, key);
    // Every mapped column is cleared first, so a property the entry no longer has empties the
    // value an earlier run stored.
    for (const FieldRule& rule : kFieldMap) destination_->setText(rule.field, "");
    Picture(entry);
    const auto fields = entry.fields();
    for (int i = 1; i <= fields->count(); ++i) {
      const auto field = fields->item(i);
      // Each field is matched against every rule; when a tag occurs more than once in the entry,
      // the last value stays.
      for (const FieldRule& rule : kFieldMap) {
        if (rule.tag != field->fieldId()) continue;
        const std::string text = VariantToText(field->value());
        destination_->setText(rule.field, rule.phone ? PhoneNumber(text) : text);
      }
    }
    // name was just cleared, so this falls back to the display name when the entry has no surname
    // or an empty one.
    if (destination_->table().text("name").empty()) destination_->setText("name", entry.displayName());
    // This runs after every phone column is set, since SetKpxNumbers reads those values back from
    // the pending record.
    SetKpxNumbers(*destination_, dialable_);
    try {
      destination_->post();
    } catch (const std::exception& e) {
      // The record is cancelled before StopOnLostConnection may throw, so either way no pending
      // change is left in the table.
      destination_->table().cancel();
      StopOnLostConnection(e);
      job_.LogLine("The record of " + entry.displayName() + " was not written: " + e.what(), "err");
      Incomplete("a record was refused by the destination");
    }
  }

  // The entry's thumbnail into image; without one (or when it cannot be saved) image keeps its value.
  void Picture(const groupwise::AddressBookEntry& entry) {
    if (!entry.hasThumbnailImage()) return;
    // Every entry's thumbnail uses the same file name in the work folder.
    const std::filesystem::path file = workFolder_ / kGroupwisePictureFile;
    try {
      entry.saveThumbnailImageToJpgFile(file);
    } catch (const std::exception&) {
      // A thumbnail that cannot be saved is passed silently, unlike one that cannot be normalised.
      return;
    }
    try {
      const NormalisedPicture picture = NormaliseContactPicture(file);
      // An empty jpeg means the picture was refused, and refusal completes the logged sentence
      // after "it".
      if (picture.jpeg.empty()) {
        job_.LogLine("The thumbnail of " + entry.displayName() + " was not loaded: it " + picture.refusal, "err");
        return;
      }
      destination_->table().loadBlob("image", picture.jpeg);
    } catch (const std::exception& e) {
      job_.LogLine("The thumbnail of " + entry.displayName() + " was not loaded: " + e.what(), "err");
    }
  }
};

}  // namespace

bool InitGroupwise(engine::Job& job) {
  // This returns at once when the job marks GroupWise as ready; FGroupwiseReady is not set here.
  if (job.FGroupwiseReady) return true;
  job.Ui().SetText(Control::Label1, "Groupwise");
  job.Ui().SetVisible(Control::DBGrid1, false);
  engine::OpenComponents& data = job.Data;
  try {
    // An account from an earlier call is reused; only the multi-login address book support is set
    // again.
    if (!data.FGroupwiseAccount) {
      data.FGroupwiseApp = groupwise::createSession(groupwise::kSessionId, groupwise::configuredGroupwiseStore());
      const IniFile& ini = *job.FJobIni;
      const std::string user = read(ini, g::User);
      if (!user.empty()) {
        const std::string password = jobfile::readPassword(ini, g::Passwort);
        // The password is registered with the log as a secret before the login can fail and its
        // message be logged.
        job.Log().addSecret(password);
        data.FGroupwiseAccount = read(ini, g::multilogin) ? data.FGroupwiseApp->multiLogin(user, password)
                                                          : data.FGroupwiseApp->login(user, password);
      } else {
        data.FGroupwiseAccount = data.FGroupwiseApp->login("", "");
      }
    }
    data.FGroupwiseAccount->setMultiLoginAddressBookSupport(true);
    job.LogLine("Init Groupwise success", "inf");
    return true;
  } catch (const std::exception& e) {
    // A failure is reported as two err lines and false. A session created before the failure stays
    // in data.
    job.LogLine("Init Groupwise error", "err");
    job.LogLine(e.what(), "err");
    return false;
  }
}

// The run object lives only for this call, and Execute closes its destination before returning.
bool SyncGroupwise(engine::Job& job) { return GroupwiseRun(job).Execute(); }

}  // namespace harvelo::sources
