#pragma once
// The LDAP connection form of the synchronisation program (AdoForm, never shown): the directory connection
// (ADOConnection1), the statement text (ADOCommand1) and the open result (AdoDataset1), with the events that
// keep the job's FLdapOpen, the Start button and the source caption in step with the result, and the query
// step every LDAP statement goes through.
#include <memory>
#include <string>

#include "platform/directory/directory_connection.h"
#include "platform/directory/directory_record_set.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::ldapsource {

class TAdoForm {
 public:
  // Entries per page of a directory search.
  static constexpr int kPageSize = 100;

  // FormCreate: the job's FAdoFormCreated is set.
  explicit TAdoForm(engine::Job& job);
  ~TAdoForm();  // the job is left alone: the form may outlive it
  TAdoForm(const TAdoForm&) = delete;
  TAdoForm& operator=(const TAdoForm&) = delete;

  directory::DirectoryConnection ADOConnection1;
  std::string CommandText;  // ADOCommand1's statement

  bool DatasetOpen() const { return dataset_ != nullptr; }
  // The open result; null when closed.
  directory::DirectoryRecordSet* AdoDataset1() { return dataset_.get(); }

  // Closes the result (its closing event runs when it was open). Never throws.
  void CloseDataset();
  // Closes the result and the connection.
  void CloseAll();

  // The query step: logs "Executing ADO LDAP Query. This may take a little time. Please wait....", lets the
  // window work, runs CommandText with pages of kPageSize entries and opens the result (events: before open,
  // after open). A failure closes the result and is thrown.
  void QueryStep();

  // The statement of the opening (OpenLdapQuery); a failure is logged with the statement ("err").
  void OpenLdapQuery();

 private:
  engine::Job& job_;
  std::unique_ptr<directory::DirectoryRecordSet> dataset_;

  void AdoDataset1BeforeOpen();
  void ADOQuery1AfterOpen();
  void ADOQuery1AfterClose();
};

}  // namespace harvelo::ldapsource
