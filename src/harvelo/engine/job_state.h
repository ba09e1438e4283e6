#pragma once
// The job state of the synchronisation program: one instance per process, built at start-up from the command
// line and the job file and shared by opening, run, record loops and the directory and groupware sources.
// Field names follow the main form's fields; everything is public because those parts read and write it.
#include <array>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db/postgres/pg_connection_settings.h"
#include "harvelo/engine/data_components.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/engine/open_components.h"
#include "harvelo/namelist/name_list_state.h"

namespace harvelo {
class IniFile;
class RegistryStore;
namespace telephony {
class Telephony;
}
namespace numbers {
class TapiLine;
}
}  // namespace harvelo

namespace harvelo::engine {

// Field mappings run from 1 to FFieldCount; slot 0 is never used.
inline constexpr int kMaxFieldMappings = 39;
template <typename T>
using FieldMapSlots = std::array<T, kMaxFieldMappings + 1>;

// Outside-line code default and "no own area code".
inline constexpr const char* kNoAreaCode = "999";

// The marker value the record loops of table, ODBC and Notes runs write into the marker field
// ([Ziel] Merkerfeld) of every destination record they see; the delete phase removes the records without it.
inline constexpr const char* kMarkerValue = "nicht_l";

struct JobState {
  // --- Program and job file
  std::filesystem::path FProgramPath;  // the running executable
  std::string FJobFile;                // path of the job file
  bool FJobFileFromIni = false;        // the path came from /INI:
  std::unique_ptr<IniFile> FJobIni;    // open for the life of the process
  std::string FSourceName;  // program base name + upper-cased job base name (when /INI: was given)
  std::string FVersionText;  // "a.b.c.d" followed by "b"
  std::filesystem::path FWorkDir;  // <program folder>/WorkDir
  bool FLogOpen = false;

  // --- Modes
  bool FAutoRun = false;          // /AUTO
  bool FStartMinimized = false;   // /MIN
  bool FAutomode = false;         // scheduled: [Defaults] Auto not empty (only without /AUTO)

  // --- Kinds (see job_kinds.h)
  bool FSourceNotes = false;
  bool FSourceLdap = false;
  bool FSourceOutlook = false;
  bool FSourceTobit = false;
  bool FSourceGroupwise = false;
  bool FSourceOdbc = false;
  bool FTemplateMode = false;
  // The destination is one kind (exactly one of the main form's four destination flags is ever on): the
  // destination factory (harvelo/destinations) makes the job's destination object from it, and the flags are
  // read from it. Code outside the factory and the kinds' folders that tests the kind says why.
  TDestinationKind FDestinationKind = TDestinationKind::dkPostgres;
  bool FDestTurboDb() const { return FDestinationKind == TDestinationKind::dkTurboDb; }
  bool FDestPostgres() const { return FDestinationKind == TDestinationKind::dkPostgres; }
  bool FDestOdbc() const { return FDestinationKind == TDestinationKind::dkOdbc; }
  bool FDestDbase() const { return FDestinationKind == TDestinationKind::dkDbase; }

  // --- Data-access components (settings; the opening makes them live)
  TableComponent Table1;     // table source, also the Excel/CSV staging table
  TableComponent Table2;     // dBase destination
  TableComponent Table4;     // TurboDB destination
  DatabaseComponent Database1;
  OdbcConnectionComponent Hdbc1;
  OdbcQueryComponent Query1;
  OdbcConnectionComponent Hdbc2;
  OdbcQueryComponent Query2;
  db::PgConnectionSettings PSQLDatabase1;  // the password decrypted; never logged or shown
  SourceView FSourceView = SourceView::None;
  OpenComponents Data;  // the live components built from the settings above
  DestinationView FDestinationView = DestinationView::None;

  // --- Field map
  int FFieldCount = 0;
  // Why the job file's [Quelle] Anzahl could not be used as written (empty when it could): the runs of the
  // record loops end with errors while it stands.
  std::string FFieldCountProblem;
  FieldMapSlots<std::string> FSourceFields{};  // q<n>, cut to 50 characters
  FieldMapSlots<bool> FConvertDigits{};        // convert<n>
  FieldMapSlots<bool> FAddAkz{};               // AKZ<n>
  FieldMapSlots<std::string> FDestFields{};    // [Ziel] z<n>, cut to 50 characters
  bool FAkzMapped = false;
  std::string FNotesPhotoItem;

  // --- Keys
  std::string FSourceKeyField;
  std::string FSourceKeyField2;
  std::string FSourceKeyField3;
  std::string FSourceKeyField4;
  bool FKeyDigitsOnly = false;
  bool FSourceNameInKey = false;
  std::string FDestKeyField;
  std::string FDestIdField = "uid";
  std::string FMarkerField;
  std::string FVisibleKeyField;
  std::string FSourceNameField;
  bool FAskOnDuplicates = true;

  // --- Numbers and dialling location
  std::string FAkz = "0";
  std::string FAreaCode = kNoAreaCode;
  int FStartLocation = 1;
  int FJobLocation = 1;
  std::unique_ptr<RegistryStore> FLocationRegistry;  // the machine store holding the dialling locations
  std::vector<std::string> FCountryCodes;
  std::unique_ptr<telephony::Telephony> FTelephony;  // the telephony service FTapi talks to
  std::unique_ptr<numbers::TapiLine> FTapi;           // line application and city code (FLineApp, ...)

  // --- LDAP
  int FRawTel1MinLength = 0;
  std::vector<std::string> FRawTel1Prefixes;
  std::string FLdapSearchBase;
  std::string FLdapFilter;
  std::string FLdapAttrName;
  std::string FLdapAttrInfo1, FLdapAttrInfo2, FLdapAttrInfo3;
  std::string FLdapAttrTel1, FLdapAttrTel2, FLdapAttrTel3, FLdapAttrTel4, FLdapAttrTel5, FLdapAttrTel6,
      FLdapAttrTel7;
  std::string FLdapAttrMail;
  std::string FLdapAttrFax;
  std::string FLdapAttrRefcode;
  std::string FLdapAttrImage;
  std::string FLdapCountryCode;
  int FLdapExternAb = 0;
  bool FLdapLetterBlocks = false;
  bool FLdapOpen = false;
  bool FAdoFormCreated = false;

  // --- Wendrix tab template
  std::string FTemplateName;
  std::string FTemplateLineField;
  std::string FTemplateLinePrefix;
  std::string FTemplateTabField;
  std::string FTemplateNameField1;
  std::string FTemplateNameField2;
  std::string FTemplateBueroField;
  std::string FTemplateBueroPrefix;
  std::string FTemplateOrderBy;
  int FTemplateLineSize = 0;
  int FTemplateBueroSize = 0;
  int FTemplateTabCount = 0;
  int FTemplateAllRestTab = 0;
  bool FTemplateLineDigitsOnly = true;
  bool FTemplateBueroDigitsOnly = true;

  // --- Name list (collected during a run)
  std::vector<std::string> FNameLines;
  namelist::NameListState FNameList;  // its settings and the current record's values

  // --- Run counters
  int FProcessedCount = 0;
  int FDeletedCount = 0;
  int FErrorCount = 0;
  int FDuplicateCount = 0;
  bool FHadErrors = false;
  std::set<std::string> FLoggedFailures;  // reasons of failed record changes logged in this run

  // --- Import into the staging table
  // Why the staging table does not hold every line or row of the last import file (lines that failed, a
  // read that stopped early); empty when it does. Every run from it then skips its delete phase.
  std::string FImportIncomplete;

  // --- Readiness of the sources that bring their own objects
  bool FNotesOpen = false;
  bool FOutlook64 = false;
  bool FOutlookReady = false;
  bool FTobitReady = false;
  bool FGroupwiseReady = false;

  JobState();
  ~JobState();
  JobState(JobState&&) noexcept;
  JobState& operator=(JobState&&) noexcept;
};

}  // namespace harvelo::engine
