#pragma once
// The TurboDB destination table as the LDAP run's sink: every row of the table is removed (whatever source
// wrote it) and the entries are appended, all in one transaction of the table file that is kept only when the
// directory was read completely. Values are written in full; no refcode, picture or source name.
#include <array>
#include <functional>
#include <string>

#include "harvelo/sources/ldap/ldap_row_sink.h"

namespace harvelo::turbodb {
class TurboTable;
}

namespace harvelo::ldapsource {

struct TurboLdapFields {
  // Which columns the job fills: a column is written only when its attribute key is set.
  bool name = false, info1 = false, info2 = false, info3 = false, mail = false, fax = false;
  std::array<bool, 7> tel{};
};

class TurboLdapRows : public LdapRowSink {
 public:
  using LogFn = std::function<void(const std::string& text, const std::string& category)>;
  // open: runs before the emptying; opens the table when it is closed (with the events of its opening).
  TurboLdapRows(turbodb::TurboTable& table, TurboLdapFields fields, std::function<void()> open, LogFn log);
  ~TurboLdapRows() override;

  void Begin() override;
  void Add(LdapEntryRow row) override;
  int Written() const override { return written_; }
  void Finish(bool keep) override;

 private:
  turbodb::TurboTable& table_;
  TurboLdapFields fields_;
  std::function<void()> open_;
  LogFn log_;
  bool begun_ = false;
  int written_ = 0;
};

}  // namespace harvelo::ldapsource
