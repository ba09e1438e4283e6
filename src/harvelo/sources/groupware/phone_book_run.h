#pragma once
// What the Tobit and GroupWise runs share: their frame (settings and log lines first, then the reading under
// a guard that logs its error, then the end with "Ready. Total <n>"), the outside-line code of phone
// numbers, the key list, the removal of records whose keys the run did not produce, which is left out
// after any incomplete read, and the replacement of the whole destination, which is kept only after a run
// without errors.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "harvelo/sources/groupware/groupware_numbers.h"
#include "harvelo/sources/groupware/phone_book_destination.h"

namespace harvelo::engine {
class Job;
class UserInterface;
}  // namespace harvelo::engine

namespace harvelo::sources {

class PhoneBookRun {
 public:
  // `workFolder`: the folder below WorkDir that receives the source's pictures.
  PhoneBookRun(engine::Job& job, const char* workFolder);
  virtual ~PhoneBookRun();
  PhoneBookRun(const PhoneBookRun&) = delete;
  PhoneBookRun& operator=(const PhoneBookRun&) = delete;

  // Prepare(), then Read() with the busy cursor; an error that ends the reading is logged ("err"). At the
  // end the destination table is closed, the status panels cleared and "Ready. Total <n>" logged. Returns
  // whether the run ended without errors: false after an error that ended the reading and after anything
  // noted by Incomplete (a source not read to its end, a record not written, an abort). When the connection
  // to the PostgreSQL destination was lost, the reading stops at that failure, nothing is removed or
  // replaced, no further err line is written, and Execute throws run::RecordLoopStopped with the line that
  // names the server.
  bool Execute();

 protected:
  // Settings and log lines before the reading.
  virtual void Prepare() = 0;
  // Opens the destination (OpenDestination) and reads the source.
  virtual void Read() = 0;

  void ClearStatusPanels();
  // Reads [Defaults] AKZ into FAkz and logs "Using LKZ <lkz>" and "Using AKZ <akz>" ("inf"); keeps the
  // source's extern_id and extern_ab for PhoneNumber.
  void ReadNumberSettings(const std::string& lkz, std::string externId, int externAb);
  // Creates the working folder when missing and empties it.
  void PrepareWorkFolder();
  void OpenDestination();
  // A phone value as stored: with the outside-line code in front of external numbers when FAkz is not empty.
  std::string PhoneNumber(const std::string& text) const;

  // Notes the first reason why records may not be removed after this run.
  void Incomplete(const std::string& why);
  // Empties the destination as the start of one unit of work that takes every record of the run. Execute
  // keeps it only when the run ended without errors; otherwise the destination keeps every record it had
  // and an "err" line says why. Throws (nothing changed) when the emptying fails.
  void ReplaceDestination();
  // Whether the reading is to stop: the run was aborted, the connection to the destination was lost, or it
  // replaces the destination and something failed already (nothing of it would be kept).
  bool Stopped() const;
  // Throws run::RecordLoopStopped when `failure` means that the connection to the destination was lost (the
  // first thing each failure handler of the reading does); returns for any other failure.
  void StopOnLostConnection(const std::exception& failure);
  // Drops the pending change of a record whose entry failed.
  void CancelPending();
  // Deletes every record whose info3 is not in the key list, after logging `announce` ("ext") when it is
  // not empty; after an incomplete read it logs "<what> was left out because <reason>; no record of the
  // destination was deleted" ("err") instead.
  void RemoveUnseen(const std::string& what, const std::string& announce,
                    const std::function<void(int visited)>& visited);

  engine::Job& job_;
  engine::UserInterface& ui_;
  DialableFn dialable_;
  std::filesystem::path workFolder_;
  std::unique_ptr<PhoneBookDestination> destination_;
  std::unordered_set<std::string> keys_;
  int total_ = 0;

 private:
  std::string externId_;
  int externAb_ = 0;
  std::optional<std::string> incomplete_;
  std::optional<std::string> lost_;  // the line that names the server whose connection was lost
  bool replacing_ = false;

  // Notes that the connection to the destination was lost (the first line that says so is kept).
  void Lost(const std::string& line);

  void EndReplacement();
};

}  // namespace harvelo::sources
