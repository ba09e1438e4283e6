#pragma once
// Events of the job's data sets: whoever opens or closes Table1, Query1, Table2 or Table4 calls the
// matching event, which sets the Start button and the caption above the grid and lets the grids show the
// data sets afresh.
namespace harvelo::engine {
class Job;
}

namespace harvelo::opening {

// Table1 (table source) opened: Start by the source and the destination's data sets; Label1
// "Source <count> rec --> <folder>\<table>".
void Table1AfterOpen(engine::Job& job);
// Table1 closed: Start disabled (unless the source is Notes); Label1 "Source".
void Table1AfterClose(engine::Job& job);
// Query1 (ODBC source) opened: Start as for Table1; Label1 "Source <count> rec --> <DSN>\<SQL file>".
void Query1AfterOpen(engine::Job& job);
// Table2 or Table4 opened, as the destination takes it (Destination::TableOpened): for TurboDB and dBase
// destinations Start and Label2 "Destination <count> rec --> <folder>\<table>"; nothing for ODBC and
// PostgreSQL destinations.
void Table2AfterOpen(engine::Job& job);
// Table2 or Table4 closed (Destination::TableClosed): for TurboDB and dBase destinations Start disabled and
// Label2 "Destination".
void Table2AfterClose(engine::Job& job);

}  // namespace harvelo::opening
