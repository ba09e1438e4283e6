#pragma once
// An ODBC destination: the table [Ziel] TableName of the data source [Ziel] DataBaseName, reached through the
// connection Hdbc2 and shown and looked up through the query Query2.
//   - Opening: the view statement of sql_view.h, the login of the connection at its first use.
//   - Checks: none; run lock: none (a data source offers no lock that every driver keeps).
//   - Records: a select by key, the key a statement parameter in which every single quote became "%"; the
//     record loop writes the KPX numbers.
//   - Delete phase: one delete and one reset statement on the server, then the view again; "<n> records
//     deleted" is logged as soon as the delete statement has ended.
//   - A failure that says the link to the server is gone (db::odbcConnectionLost), in the record loop or in a
//     statement of the delete phase, ends the run with one line that names the data source.
#include "harvelo/destinations/base/destination.h"

namespace harvelo::destinations {

class OdbcDestination : public Destination {
 public:
  void Open(engine::Job& job) override;
  std::string SettingsRefusal(const engine::Job& job) const override;
  bool Usable(const opening::OpenStates& states) const override;
  void RefreshView(engine::Job& job) override;
  std::string Caption(const engine::Job& job) const override;

  std::unique_ptr<RecordDestination> Records(engine::Job& job) override;

  deletephase::SweepFailures Sweep(engine::Job& job) override;
  deletephase::TaskCount ResetMarkers(engine::Job& job) override;
};

}  // namespace harvelo::destinations
