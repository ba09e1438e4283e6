#pragma once
// The name list's entry per source record: "<line>=<first name part>[ <second name part>]".
//
// Rule, applied to every source record before it is looked up in the destination and whatever then happens
// to it: a record with an empty first name part or an empty line gives no entry; otherwise the line is
// reduced to its digits (when FNamesLineDigitsOnly), cut to its last FNamesLineSize characters (when that is
// greater than 0) and gets FNamesLinePrefix in front; a line that is still not empty gives the entry.
// Duplicates stay in the list, in the order the records were read.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harvelo/namelist/name_list_state.h"

namespace harvelo::db {
class DataSet;
}

namespace harvelo::namelist {

// The line as the entry shows it: reduced to its digits (when FNamesLineDigitsOnly), cut to its last
// FNamesLineSize characters (when that is greater than 0), with FNamesLinePrefix in front.
std::string NameListLine(const NameListState& state, const std::string& line);

// The entry for one record's values, or nothing when the record gives none.
std::optional<std::string> NameListEntry(const NameListState& state, const std::string& name1,
                                         const std::string& name2, const std::string& line);

// Reads FNamesName1Value, FNamesName2Value and FNamesLineValue from the current record of a table or ODBC
// source, each as the field's text unchanged. A field that cannot be read (no field of that name, an empty
// field name, NULL) leaves its value empty; nothing is reported.
void ReadNameListValues(NameListState& state, const db::DataSet& source);

// The same for a source that reads its values in its own way (the Notes loop: the item's first value as text,
// trimmed). readField is called once per configured field name; a failure (an exception) or an empty field
// name leaves that value empty.
void ReadNameListValues(NameListState& state, const std::function<std::string(const std::string& field)>& readField);

// Appends the entry of the current values (FNames*Value) to nameLines when the list is on and the record gives
// one. Returns whether an entry was added.
bool AddNameListEntry(const NameListState& state, std::vector<std::string>& nameLines);

}  // namespace harvelo::namelist
