#pragma once
// The destination view: the destination table in the lower grid and its caption (Label2). The opening,
// the reload, the refresh after a run and the delete phase all go through here, so that they build the
// same statement and report the same failures.
//
// ODBC and PostgreSQL destinations show "select * from <[Ziel] TableName> order by <[Ziel] IndexName>"
// (a Wendrix template job on PostgreSQL: "select * from <[WendrixTemplate] dest_TableName> order by
// ini_name"). The fields of the index field list are joined with ", "; an empty IndexName leaves the
// statement ending in " order by ", which the server rejects like any other statement it cannot run. A
// name that breaks the identifier rules is refused before any statement, with a message naming its key.
// A view that cannot be opened is reported through ShowOrLog: the error, CR, "Can not open destination
// <table>", then the statement.
#include <string>

namespace harvelo::engine {
class Job;
}

namespace harvelo::opening {

// [Ziel] TableName as the job's source reads it (default "ldap" for an LDAP source, "outlook_shared" for
// an Outlook source, empty otherwise).
std::string DestinationTableName(const engine::Job& job);

// The view statement of an ODBC or PostgreSQL destination, checked against the identifier rules.
struct ViewStatement {
  std::string sql;
  std::string tableName;  // [Ziel] TableName, named in the failure messages
  std::string refusal;    // not empty: a name was refused, and nothing may be run
};
ViewStatement BuildViewStatement(const engine::Job& job);

// The opening and the reload: opens the view of an ODBC or PostgreSQL destination on the components the
// job's settings describe. Start is enabled when the source is usable; a refused name is reported and
// disables Start.
void OpenDestinationView(engine::Job& job, const ViewStatement& view);

// After a run or the delete phase: TurboDB lets go of its range, reads again and goes to the first record;
// dBase reads again and goes to the first record; ODBC and PostgreSQL open their view again on the query
// they have, enabling Start when a source is usable. Failures are reported; nothing is thrown.
void RefreshDestinationView(engine::Job& job);

// Label2: "Destination --> <host> <database>\<table>" (PostgreSQL), "Destination --> <data
// source>\<table>" (ODBC), "Destination <records> rec --> <folder>\<table>" (TurboDB, dBase).
std::string DestinationCaption(const engine::Job& job);

}  // namespace harvelo::opening
