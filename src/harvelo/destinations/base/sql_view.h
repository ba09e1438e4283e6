#pragma once
// The destination view of the SQL destinations (ODBC and PostgreSQL): the destination table in the lower
// grid. The opening, the reload, the refresh after a run and the delete phase all go through here, so that
// they build the same statement and report the same failures.
//
// The view is "select * from <[Ziel] TableName> order by <[Ziel] IndexName>" (a Wendrix template job on
// PostgreSQL: "select * from <[WendrixTemplate] dest_TableName> order by ini_name"). The fields of the
// index field list are joined with ", "; an empty IndexName is refused, like a name that breaks the
// identifier rules, and so is an empty table name, before any statement, with a message naming its key. A
// view that cannot be opened is reported as a failure (ShowOrLogError): the error, CR, "Can not open
// destination <table>" (the table the view shows), then the statement (ShowOrLog).
#include <string>

#include "harvelo/delete_phase/marker_rules.h"

namespace harvelo::engine {
class Job;
}
namespace harvelo::db {
class OdbcQuery;
class PgQuery;
}  // namespace harvelo::db

namespace harvelo::destinations {

// [Ziel] TableName as the job's source reads it (default "ldap" for an LDAP source, "outlook_shared" for
// an Outlook source, empty otherwise).
std::string DestinationTableName(const engine::Job& job);

// The statements of the delete phase on the destination table, for the job's marker and source-name fields.
deletephase::SqlMarkerStatements MarkerStatementsOf(const engine::Job& job, deletephase::Placeholders placeholders);

// The view statement, checked against the identifier rules; `templateTable`: the Wendrix template's table.
struct ViewStatement {
  std::string sql;
  std::string tableName;  // [Ziel] TableName
  std::string shownTable;  // the table the view shows, named in the failure messages: tableName, or the
                           // template's table ([WendrixTemplate] dest_TableName)
  std::string refusal;  // not empty: a name was refused, and nothing may be run
};
ViewStatement BuildViewStatement(const engine::Job& job, bool templateTable);

// A refused view: Start disabled, the refusal reported.
void RefuseView(engine::Job& job, const ViewStatement& view);

// Opens the view on the query; Start is enabled when the source is usable. Failures are reported.
void OpenView(engine::Job& job, db::PgQuery& query, const ViewStatement& view);
void OpenView(engine::Job& job, db::OdbcQuery& query, const ViewStatement& view);

}  // namespace harvelo::destinations
