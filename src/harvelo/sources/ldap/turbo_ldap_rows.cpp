/*
 * Writes LDAP rows into a TurboDB table as one write batch. Begin opens the table, starts the
 * batch and empties the table. Add appends one record per entry, counting written and refused
 * rows, and Finish either ends the batch to keep the rows or cancels it. The destructor cancels a
 * batch that was never finished.
 */
#include "harvelo/sources/ldap/turbo_ldap_rows.h"

#include <limits>

#include "db/turbodb/turbo_table.h"

namespace harvelo::ldapsource {

TurboLdapRows::TurboLdapRows(turbodb::TurboTable& table, TurboLdapFields fields, std::function<void()> open,
                             LogFn log)
    : table_(table), fields_(fields), open_(std::move(open)), log_(std::move(log)) {}

TurboLdapRows::~TurboLdapRows() {
  try {
    Finish(false);
  } catch (...) {
    // closing the table ends its transaction
  }
}

void TurboLdapRows::Begin() {
  open_();
  // The batch size is unlimited so the batch never ends on its own; emptying the table after the
  // batch starts keeps the removal in the same unit as the inserts.
  table_.beginWriteBatch(std::numeric_limits<std::size_t>::max());
  begun_ = true;
  table_.emptyTable();
}

void TurboLdapRows::Add(LdapEntryRow row) {
  const LdapRow& v = row.values;
  try {
    table_.append();
    const std::pair<bool, const std::string*> texts[] = {{fields_.name, &v.name},   {fields_.info1, &v.info1},
                                                         {fields_.info2, &v.info2}, {fields_.info3, &v.info3},
                                                         {fields_.mail, &v.mail},   {fields_.fax, &v.fax}};
    const char* const names[] = {"NAME", "INFO1", "INFO2", "INFO3", "MAIL", "FAX"};
    for (std::size_t i = 0; i < std::size(texts); ++i) {
      if (texts[i].first) table_.setText(names[i], *texts[i].second);
    }
    for (std::size_t n = 0; n < v.tel.size(); ++n) {
      // Phone columns are set only for configured fields with a non-empty shown number, and RAWTEL
      // is set together with TEL.
      if (!fields_.tel[n] || v.tel[n].shown.empty()) continue;
      table_.setText("TEL" + std::to_string(n + 1), v.tel[n].shown);
      table_.setText("RAWTEL" + std::to_string(n + 1), v.tel[n].dialable);
    }
    table_.post();
    ++written_;
  } catch (const std::exception& e) {
    try {
      // The pending append is cancelled so a refused row leaves nothing behind while later rows go
      // on.
      table_.cancel();
    } catch (...) {
      // nothing pending
    }
    log_(NotWrittenLine(row.dn, e.what()), "err");
    ++refused_;
  }
}

void TurboLdapRows::Finish(bool keep) {
  if (!begun_) return;
  // Clearing begun_ first makes the destructor's Finish(false) do nothing after any finish,
  // including one that threw.
  begun_ = false;
  if (keep) {
    try {
      table_.endWriteBatch();
    } catch (...) {
      table_.cancelWriteBatch();
      // Nothing was kept, so the written count drops to zero.
      written_ = 0;
      throw;
    }
  } else {
    table_.cancelWriteBatch();
  }
}

}  // namespace harvelo::ldapsource
