#pragma once
// The job's live data-access components, named as on the main window: the opening creates and opens them,
// the run and its phases use them, the reload and the end of a scheduled or unattended run close them.
// A component that the job's kinds do not use stays empty.
#include <memory>

#include "db/dataset/dataset.h"
#include "db/odbc/odbc_connection.h"
#include "db/odbc/odbc_query.h"
#include "db/postgres/pg_connection.h"
#include "db/postgres/pg_query.h"
#include "db/postgres/pg_table.h"

namespace harvelo::notes {
class NotesSession;
class NotesDatabase;
class NotesView;
class NotesDocument;
class NotesAttachment;
}  // namespace harvelo::notes

namespace harvelo::engine {

struct OpenComponents {
  std::unique_ptr<db::TableDataSet> Table1;  // dBase table source, also the Excel/CSV staging table
  std::unique_ptr<db::OdbcConnection> Hdbc1;  // ODBC source connection
  std::unique_ptr<db::OdbcQuery> Query1;      // ODBC source query

  std::unique_ptr<db::TableDataSet> Table2;   // dBase destination
  std::unique_ptr<db::TableDataSet> Table4;   // TurboDB destination
  std::unique_ptr<db::OdbcConnection> Hdbc2;  // ODBC destination connection
  std::unique_ptr<db::OdbcQuery> Query2;      // ODBC destination query (view and per-record lookups)
  std::unique_ptr<db::PgConnection> PSQLDatabase1;  // PostgreSQL destination connection
  std::unique_ptr<db::PgQuery> PSQLQuery1;          // PostgreSQL destination query (view and lookups)
  std::unique_ptr<db::PgTable> PSQLTable2;          // PostgreSQL destination table of the Tobit/GroupWise runs

  // Notes source: the session lives until the window closes and is reused by every opening; database,
  // view and document are fresh for every opening.
  std::shared_ptr<notes::NotesSession> FNotesSession;
  std::shared_ptr<notes::NotesDatabase> FNotesDatabase;
  std::shared_ptr<notes::NotesView> FNotesView;
  std::shared_ptr<notes::NotesDocument> FNotesDocument;
  std::shared_ptr<notes::NotesAttachment> FNotesAttachment;

  OpenComponents();
  ~OpenComponents();
  OpenComponents(OpenComponents&&) noexcept;
  OpenComponents& operator=(OpenComponents&&) noexcept;
};

}  // namespace harvelo::engine
