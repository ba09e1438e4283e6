#pragma once
// Settings of the job's data-access components, as start-up fills them from the job file. The opening of
// source and destination builds the live connections and data sets from these.
#include <filesystem>
#include <string>

namespace harvelo::engine {

// A file table (Table1 source, Table2 dBase destination, Table4 TurboDB destination).
struct TableComponent {
  std::string DatabaseName;  // folder of the table file
  std::string TableName;
  std::string IndexName;

  // Folder and table name joined into one path, as captions and messages show the table.
  std::string Path() const { return (std::filesystem::path(DatabaseName) / TableName).string(); }
};

// The login database of the table source (Database1).
struct DatabaseComponent {
  std::string DatabaseName;
};

// ODBC connection (Hdbc1 source, Hdbc2 destination).
struct OdbcConnectionComponent {
  std::string DataSource;
  int CursorLibrary = 1;  // 1: the driver manager's cursor library; 2: the driver's own cursors
};

// ODBC query (Query1 source, Query2 destination).
struct OdbcQueryComponent {
  bool Cached = false;  // the whole result is read into memory
};

// Which data set a grid shows.
enum class SourceView { None, Table1, Query1 };
enum class DestinationView { None, Table2, Table4, Query2, PSQLQuery1 };

}  // namespace harvelo::engine
