/*
 * Picks the row writer for the LDAP run by the destination kind. For PostgreSQL it gathers the
 * checked table and column names, the source name and the picture options into PgLdapRowsSettings
 * on the prepared destination connection. Otherwise it marks which fields have configured
 * attributes and wraps the TurboDB table Table4 with an opening step that TurboLdapRows calls.
 */
#include "harvelo/sources/ldap/ldap_row_sink.h"

#include "common/ini/job_file_keys.h"
#include "db/dataset/sql_identifiers.h"
#include "harvelo/engine/job.h"
#include "harvelo/opening/dataset_events.h"
#include "harvelo/opening/live_components.h"
#include "harvelo/sources/ldap/pg_ldap_rows.h"
#include "harvelo/sources/ldap/turbo_ldap_rows.h"

namespace harvelo::ldapsource {

std::unique_ptr<LdapRowSink> MakeLdapRowSink(engine::Job& job) {
  auto log = [&job](const std::string& text, const std::string& category) { job.LogLine(text, category); };
  // The LDAP run's own writers, by the destination kind (ldap_row_sink.h says why).
  if (job.FDestPostgres()) {
    PgLdapRowsSettings settings;
    // The table name is checked against the identifier rules before it goes into SQL text; a bad
    // name throws before the connection is prepared.
    settings.table =
        db::requireTableName(jobfile::read(*job.FJobIni, jobfile::keys::Ziel::TableName_ldap), "[Ziel] TableName");
    if (!job.FSourceNameField.empty()) {
      settings.sourceNameField = db::requireColumnName(job.FSourceNameField, "[Ziel] Quellenfeld");
    }
    settings.sourceName = job.FSourceName;
    settings.withImage = !job.FLdapAttrImage.empty();
    // Pictures also go to the picture table, but only in name-list mode with that table marked
    // usable (FPictureTableOk).
    if (settings.withImage && job.FNameList.FNamesMode && job.FNameList.FPictureTableOk) {
      settings.pictureTable = db::requireTableName(job.FNameList.FPictureTable, "picture table");
    }
    db::PgConnection& connection = opening::PreparePSQLDatabase1(job);
    return std::make_unique<PgLdapRows>(connection, std::move(settings), log);
  }
  TurboLdapFields fields;
  // Each flag marks a field whose attribute is configured; refcode has no flag here.
  fields.name = !job.FLdapAttrName.empty();
  fields.info1 = !job.FLdapAttrInfo1.empty();
  fields.info2 = !job.FLdapAttrInfo2.empty();
  fields.info3 = !job.FLdapAttrInfo3.empty();
  fields.mail = !job.FLdapAttrMail.empty();
  fields.fax = !job.FLdapAttrFax.empty();
  const std::string* tel[] = {&job.FLdapAttrTel1, &job.FLdapAttrTel2, &job.FLdapAttrTel3, &job.FLdapAttrTel4,
                              &job.FLdapAttrTel5, &job.FLdapAttrTel6, &job.FLdapAttrTel7};
  for (std::size_t i = 0; i < fields.tel.size(); ++i) fields.tel[i] = !tel[i]->empty();
  turbodb::TurboTable& table = opening::PrepareTable4(job);
  // Holds job and table by reference, so the sink must not outlive either. A table that is already
  // open is reused, and Table2AfterOpen runs only after this lambda opened the table itself.
  auto open = [&job, &table] {
    job.SetStatus("deleting old data in ldap.dat ...");
    if (table.isOpen()) return;
    table.open();
    opening::Table2AfterOpen(job);
  };
  return std::make_unique<TurboLdapRows>(table, fields, open, log);
}

}  // namespace harvelo::ldapsource
