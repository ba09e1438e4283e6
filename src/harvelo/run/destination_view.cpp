#include "harvelo/run/destination_view.h"

#include <type_traits>

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/engine/job.h"

namespace harvelo::run {

namespace keys = jobfile::keys;

bool IsTurboDbDestination(const engine::Job& job) {
  return !job.FDestOdbc && !job.FDestPostgres && job.FDestTurboDb;
}

bool IsDbaseDestination(const engine::Job& job) {
  return !job.FDestOdbc && !job.FDestPostgres && !job.FDestTurboDb;
}

bool AnySourceUsable(const engine::Job& job) {
  return (job.Data.Table1 && job.Data.Table1->isOpen()) || (job.Data.Query1 && job.Data.Query1->isOpen()) ||
         job.FNotesOpen || job.FLdapOpen || job.FOutlookReady || job.FTobitReady || job.FGroupwiseReady;
}

namespace {

std::string ViewStatement(const engine::Job& job) {
  const IniFile& ini = *job.FJobIni;
  if (job.FDestPostgres && job.FTemplateMode) {
    return "select * from " + jobfile::read(ini, keys::WendrixTemplate::dest_TableName) + " order by ini_name";
  }
  return "select * from " + jobfile::read(ini, keys::Ziel::TableName) + " order by " +
         jobfile::read(ini, keys::Ziel::indexName);
}

// Table and order fields of the view statement must be plain names.
void RequireViewNames(const engine::Job& job) {
  const IniFile& ini = *job.FJobIni;
  if (job.FDestPostgres && job.FTemplateMode) {
    db::requireTableName(jobfile::read(ini, keys::WendrixTemplate::dest_TableName),
                         "[WendrixTemplate] dest_TableName");
    return;
  }
  db::requireTableName(jobfile::read(ini, keys::Ziel::TableName), "[Ziel] TableName");
  db::parseIndexFieldList(jobfile::read(ini, keys::Ziel::indexName), "[Ziel] IndexName");
}

template <typename Query>
void ReopenView(engine::Job& job, Query& query) {
  const std::string statement = ViewStatement(job);
  try {
    query.close();
    RequireViewNames(job);
    query.setSql(statement);
    query.setParams({});
    // The grid reads a large PostgreSQL view in portions, as after the opening.
    if constexpr (std::is_same_v<Query, db::PgQuery>) query.setFetchSize(opening::kViewFetchRows);
    query.open();
    if (AnySourceUsable(job)) job.Ui().SetEnabled(engine::Control::BitBtn2, true);
  } catch (const std::exception& e) {
    job.ShowOrLog(std::string(e.what()) + "\r" + "Can not open destination " +
                  jobfile::read(*job.FJobIni, keys::Ziel::TableName));
    job.ShowOrLog(statement);
  }
}

template <typename T>
void Quietly(T&& action) noexcept {
  try {
    action();
  } catch (...) {
    // Closing goes on with the next component.
  }
}

}  // namespace

void RefreshDestinationView(engine::Job& job) {
  auto& data = job.Data;
  if (job.FDestOdbc) {
    if (data.Query2) ReopenView(job, *data.Query2);
  } else if (job.FDestPostgres) {
    if (data.PSQLQuery1) {
      data.PSQLQuery1->setPrepared(false);
      ReopenView(job, *data.PSQLQuery1);
    }
  } else if (job.FDestTurboDb) {
    if (data.Table4) {
      data.Table4->clearRange();
      data.Table4->refresh();
      data.Table4->first();
    }
  } else if (data.Table2) {
    data.Table2->refresh();
    data.Table2->first();
  }
}

std::string DestinationCaption(const engine::Job& job) {
  const std::string table = jobfile::read(*job.FJobIni, keys::Ziel::TableName);
  if (job.FDestPostgres) {
    return "Destination --> " + job.PSQLDatabase1.Host + " " + job.PSQLDatabase1.DatabaseName + "\\" + table;
  }
  if (job.FDestOdbc) return "Destination --> " + job.Hdbc2.DataSource + "\\" + table;
  const bool turbo = job.FDestTurboDb;
  const auto& component = turbo ? job.Table4 : job.Table2;
  const auto& live = turbo ? job.Data.Table4 : job.Data.Table2;
  const std::int64_t count = live && live->isOpen() ? live->recordCount() : 0;
  return "Destination " + std::to_string(count) + " rec --> " + component.DatabaseName + "\\" +
         component.TableName;
}

void CloseDataComponents(engine::Job& job) {
  auto& data = job.Data;
  if (data.Table1) Quietly([&] { data.Table1->close(); });
  if (data.Query1) Quietly([&] { data.Query1->close(); });
  if (data.Hdbc1) Quietly([&] { data.Hdbc1->disconnect(); });
  if (data.Table2) Quietly([&] { data.Table2->close(); });
  if (data.Table4) Quietly([&] { data.Table4->close(); });
  if (data.PSQLQuery1) Quietly([&] { data.PSQLQuery1->close(); });
  if (data.Query2) Quietly([&] { data.Query2->close(); });
  if (data.Hdbc2) Quietly([&] { data.Hdbc2->disconnect(); });
  if (data.PSQLDatabase1) Quietly([&] { data.PSQLDatabase1->disconnect(); });
}

}  // namespace harvelo::run
