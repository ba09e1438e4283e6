#pragma once
// The lookup by key of the SQL destinations (ODBC and PostgreSQL): "select * from <[Ziel] TableName>
// where <[Ziel] Schluessel> = <the key as a parameter>", table and key column read from the job file at
// every lookup.
#include <string>

namespace harvelo::engine {
class Job;
}

namespace harvelo::destinations {

// The statement without its parameter mark; the names are checked by the identifier rules.
std::string LookupStatement(const engine::Job& job);

// Runs the lookup the query was set up for, with the key as its parameter; returns the number of hits,
// the cursor on the first one.
template <typename Query>
int RunLookup(Query& query, const std::string& key) {
  query.setParams({key});
  query.open();
  const int hits = static_cast<int>(query.recordCount());
  if (hits > 0) query.first();
  return hits;
}

}  // namespace harvelo::destinations
