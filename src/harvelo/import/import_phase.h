#pragma once
// The import button of the main window (Button1Click): refills the staging table, the job's dBase source
// table, from a CSV file ([CSV] aktiv) or an Excel worksheet ([Excel] aktiv; CSV wins when both are on),
// then recreates the table's indexes and, in unattended and scheduled runs, starts the job run through the
// Start button.
//
// Every message goes to the log. The job run is started only after a complete import: when the file or
// workbook could not be opened or read to its end, or the staging table could not be emptied, no run starts;
// an unattended run (/AUTO) then ends the program with exit status 1.
#include "harvelo/engine/job.h"
#include "harvelo/import/import_context.h"

namespace harvelo::import {

void Button1Click(engine::Job& job, const ImportOptions& options = {});

// The phase for JobPhases::import.
inline std::function<void(engine::Job&)> ImportPhase(ImportOptions options = {}) {
  return [options](engine::Job& job) { Button1Click(job, options); };
}

}  // namespace harvelo::import
