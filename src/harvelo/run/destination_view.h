#pragma once
// The destination view of the main window after a run (or the delete phase): the table shown again from
// its first record, or the view statement of an ODBC or PostgreSQL destination opened again, and the
// destination caption.
#include <string>

namespace harvelo::engine {
class Job;
}

namespace harvelo::run {

bool IsTurboDbDestination(const engine::Job& job);
bool IsDbaseDestination(const engine::Job& job);

// Whether any source is usable (a source data set open, or a directory or groupware source ready).
bool AnySourceUsable(const engine::Job& job);

// Shows the destination again: TurboDB cancels the range, reads again and goes to the first record; dBase
// reads again and goes to the first record; ODBC and PostgreSQL open their view statement again and enable
// Start when a source is usable. A view that cannot be opened is reported through ShowOrLog (the error and
// "Can not open destination <table>", then the statement); the run goes on.
void RefreshDestinationView(engine::Job& job);

// The caption of the destination (Label2) after a run.
std::string DestinationCaption(const engine::Job& job);

// Closes the source and destination data sets and connections (the end of a scheduled or unattended run);
// failures are ignored.
void CloseDataComponents(engine::Job& job);

}  // namespace harvelo::run
