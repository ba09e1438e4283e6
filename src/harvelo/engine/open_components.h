#pragma once
// The job's live data-access components, named as on the main window: the opening creates and opens them,
// the run and its phases use them, the reload and the end of a scheduled or unattended run close them.
// A component that the job's kinds do not use stays empty.
//
// The engine only declares the component types: each component is destroyed by the code of the library
// that created it, so that the display-free engine, and everything that includes the job, needs neither
// the PostgreSQL nor the ODBC client library. Whoever uses a component includes its header.
#include <memory>

namespace harvelo::db {
class TableDataSet;
class OdbcConnection;
class OdbcQuery;
class PgConnection;
class PgQuery;
class PgTable;
}  // namespace harvelo::db

namespace harvelo::destinations {
class Destination;
}

namespace harvelo::outlook {
class Application;
class Namespace;
class Folder;
class SecurityManager;
}  // namespace harvelo::outlook
namespace harvelo::tobit {
class Api;
class Session;
class User;
}  // namespace harvelo::tobit
namespace harvelo::groupwise {
class Session;
class Account;
}  // namespace harvelo::groupwise
namespace harvelo::notes {
class NotesSession;
class NotesDatabase;
class NotesView;
class NotesDocument;
class NotesAttachment;
}  // namespace harvelo::notes

namespace harvelo::engine {

// Deletes a component through the function its creator supplied. It is made from the creator's
// std::default_delete, so `slot = std::make_unique<Concrete>(...)` works where Concrete is complete.
template <typename T>
class ComponentDeleter {
 public:
  ComponentDeleter() = default;
  template <typename U>
  ComponentDeleter(std::default_delete<U>) noexcept  // NOLINT: converts implicitly, as unique_ptr's own
      : destroy_([](T* component) { delete static_cast<U*>(component); }) {}
  void operator()(T* component) const noexcept { destroy_(component); }

 private:
  void (*destroy_)(T*) = nullptr;
};

template <typename T>
using OwnedComponent = std::unique_ptr<T, ComponentDeleter<T>>;

struct OpenComponents {
  OwnedComponent<db::TableDataSet> Table1;  // dBase table source, also the Excel/CSV staging table
  OwnedComponent<db::OdbcConnection> Hdbc1;  // ODBC source connection
  OwnedComponent<db::OdbcQuery> Query1;      // ODBC source query

  OwnedComponent<db::TableDataSet> Table2;   // dBase destination
  OwnedComponent<db::TableDataSet> Table4;   // TurboDB destination
  OwnedComponent<db::OdbcConnection> Hdbc2;  // ODBC destination connection
  OwnedComponent<db::OdbcQuery> Query2;      // ODBC destination query (view and per-record lookups)
  OwnedComponent<db::PgConnection> PSQLDatabase1;  // PostgreSQL destination connection
  OwnedComponent<db::PgQuery> PSQLQuery1;          // PostgreSQL destination query (view and lookups)
  OwnedComponent<db::PgTable> PSQLTable2;          // PostgreSQL destination table of the Tobit/GroupWise runs
  // What the runner asks of the destination, by its kind (destinations/base/destination.h): made by the
  // destination factory at the first opening and again when the reload reads the kind anew.
  OwnedComponent<destinations::Destination> Destination;

  // Notes source: the session lives until the window closes and is reused by every opening; database,
  // view and document are fresh for every opening.
  std::shared_ptr<notes::NotesSession> FNotesSession;
  std::shared_ptr<notes::NotesDatabase> FNotesDatabase;
  std::shared_ptr<notes::NotesView> FNotesView;
  std::shared_ptr<notes::NotesDocument> FNotesDocument;
  std::shared_ptr<notes::NotesAttachment> FNotesAttachment;

  // Outlook source: application, namespace and security manager live until the window closes and are reused
  // by every opening; FOutlookFolder is the folder read last.
  std::shared_ptr<outlook::Application> FOutlookApp;
  std::shared_ptr<outlook::Namespace> FOutlookNamespace;
  std::shared_ptr<outlook::Folder> FOutlookFolder;
  std::shared_ptr<outlook::SecurityManager> OlSecurityManager1;

  // Tobit David source: the automation object, its session and user, from the first successful opening on.
  std::shared_ptr<tobit::Api> FTobitApi;
  std::shared_ptr<tobit::Session> FTobitSession;
  std::shared_ptr<tobit::User> FTobitUser;

  // GroupWise source: the automation object and the logged-in account, from the first successful opening on.
  std::shared_ptr<groupwise::Session> FGroupwiseApp;
  std::shared_ptr<groupwise::Account> FGroupwiseAccount;
};

}  // namespace harvelo::engine
