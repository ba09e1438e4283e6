#pragma once
// Where the LDAP run writes its rows: the ldap table on PostgreSQL or the TurboDB destination table. A run
// replaces the rows of its source as one unit of work: Begin removes the old rows, Add writes the entries,
// and Finish keeps all of it only when the directory was read completely; otherwise nothing changes.
// The LDAP run does not go through the destination objects (harvelo/destinations), whose records are
// looked up one key at a time: it replaces whole rows in tables of its own layout, so it picks its writer,
// and whether rows carry pictures (PostgreSQL only), by the destination kind itself.
#include <memory>
#include <string>

#include "harvelo/sources/ldap/ldap_entry_values.h"

namespace harvelo::engine {
class Job;
}

namespace harvelo::ldapsource {

struct LdapEntryRow {
  std::string dn;  // the entry's DN, which names it in messages
  LdapRow values;
  std::string picture;    // the normalised JPEG; empty without one
  std::string lineValue;  // the entry's name-list line value
};

class LdapRowSink {
 public:
  virtual ~LdapRowSink() = default;
  // Starts the unit of work and removes the old rows. Throws when that fails.
  virtual void Begin() = 0;
  // Writes an entry (possibly later, with others). A row the destination refuses is logged ("err", "The
  // entry <dn> was not written: <reason>"), not counted as written and counted as refused.
  virtual void Add(LdapEntryRow row) = 0;
  // Rows the destination has taken so far.
  virtual int Written() const = 0;
  // Rows the destination has refused so far.
  int Refused() const { return refused_; }
  // Ends the unit of work: keep == true writes what is pending and keeps everything; false undoes the removal
  // and every row. Throws when keeping fails (nothing is kept then).
  virtual void Finish(bool keep) = 0;

 protected:
  int refused_ = 0;
};

// The "err" line of an entry that was not written: "The entry <dn> was not written: <reason>".
inline std::string NotWrittenLine(const std::string& dn, const std::string& reason) {
  return "The entry " + dn + " was not written: " + reason;
}

// The sink of the job's destination: the PostgreSQL ldap table ([Ziel] TableName, default "ldap") on the
// destination connection, or the TurboDB table Table4. Throws for a table or source-name column whose name
// breaks the identifier rules.
std::unique_ptr<LdapRowSink> MakeLdapRowSink(engine::Job& job);

}  // namespace harvelo::ldapsource
