#pragma once
// The destination view: the destination table in the lower grid and its caption (Label2), as the job's
// destination kind shows them (Destination::RefreshView, Destination::Caption). The run and the data-set
// events go through here; before the first opening there is no destination, nothing to refresh and the
// caption is "Destination".
#include <string>

namespace harvelo::engine {
class Job;
}

namespace harvelo::opening {

// After a run or the delete phase: TurboDB lets go of its range, reads again and goes to the first record;
// dBase reads again and goes to the first record; ODBC and PostgreSQL open their view again on the query
// they have, enabling Start when a source is usable. Failures are reported; nothing is thrown.
void RefreshDestinationView(engine::Job& job);

// Label2: "Destination --> <host> <database>\<table>" (PostgreSQL), "Destination --> <data
// source>\<table>" (ODBC), "Destination <records> rec --> <folder>\<table>" (TurboDB, dBase).
std::string DestinationCaption(const engine::Job& job);

}  // namespace harvelo::opening
