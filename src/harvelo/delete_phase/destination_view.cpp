// The destination view of ODBC and PostgreSQL destinations, opened again after a phase changed the table.
#include <string>

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/engine/job.h"
#include "harvelo/engine/job_kinds.h"
#include "harvelo/delete_phase/phase_parts.h"

namespace harvelo::deletephase {

namespace keys = jobfile::keys;
using engine::Control;
using engine::TDestinationKind;

namespace {

// "select * from <table> order by <index fields>"; without an index no order is asked for.
std::string ViewStatement(const std::string& table, const std::string& indexName) {
  std::string sql = "select * from " + db::requireTableName(table, "[Ziel] TableName");
  if (!indexName.empty()) sql += " order by " + db::joinNames(db::parseIndexFieldList(indexName, "[Ziel] IndexName"));
  return sql;
}

bool AnySourceUsable(const engine::Job& job) {
  return (job.Data.Table1 && job.Data.Table1->isOpen()) || (job.Data.Query1 && job.Data.Query1->isOpen()) ||
         job.FNotesOpen || job.FLdapOpen || job.FOutlookReady || job.FTobitReady || job.FGroupwiseReady;
}

}  // namespace

void RefreshSqlDestinationView(engine::Job& job) {
  const TDestinationKind kind = engine::DestinationKindOf(job);
  if (kind != TDestinationKind::dkOdbc && kind != TDestinationKind::dkPostgres) return;
  const std::string table = DestinationTableName(job);
  std::string sql;
  try {
    if (kind == TDestinationKind::dkPostgres && job.FTemplateMode)
      sql = "select * from " +
            db::requireTableName(jobfile::read(*job.FJobIni, keys::WendrixTemplate::dest_TableName),
                                 "[WendrixTemplate] dest_TableName") +
            " order by ini_name";
    else
      sql = ViewStatement(table, jobfile::read(*job.FJobIni, keys::Ziel::indexName));
    if (kind == TDestinationKind::dkOdbc) {
      if (!job.Data.Query2) throw DeletePhaseError("The ODBC destination query (Query2) is not set up");
      job.Data.Query2->close();
      job.Data.Query2->setSql(sql);
      job.Data.Query2->setParams({});
      job.Data.Query2->open();
    } else {
      if (!job.Data.PSQLQuery1) throw DeletePhaseError("The PostgreSQL destination query (PSQLQuery1) is not set up");
      job.Data.PSQLQuery1->close();
      job.Data.PSQLQuery1->setSql(sql);
      job.Data.PSQLQuery1->setParams({});
      job.Data.PSQLQuery1->open();
    }
    if (AnySourceUsable(job)) job.Ui().SetEnabled(Control::BitBtn2, true);
  } catch (const std::exception& e) {
    job.ShowOrLog(std::string(e.what()) + "\r" + "Can not open destination " + table);
    job.ShowOrLog(sql);
  }
}

}  // namespace harvelo::deletephase
