#pragma once
// The standard phone-book layout as a dBase table: the columns of the PostgreSQL phone book with dBase field
// types and names of at most 10 characters, a memo file for `info` and `image`, and a production index.
#include <filesystem>
#include <vector>

#include "platform/dbase/dbf_header.h"
#include "platform/dbase/mdx_file.h"

namespace harvelo::phonebook {

// The fields, in the order of the standard layout, without `uid` (dBase destinations are found by their key
// field, not by a row identifier): varchar(n) is C(n) (at most 254), bool is L, text is M, bytea is B; the
// one name longer than 10 characters, `sourcefield`, is SOURCEFLD.
std::vector<dbase::FieldDef> dbasePhoneBookFields();

// The tags of the production index: ID on the key field (what [Ziel] IndexName names), NAME on
// NAME+VORNAME, and one tag per KPX number field for caller identification.
std::vector<dbase::IndexDef> dbasePhoneBookIndexes();

// Creates an empty phone book at `dbf` (with its .dbt and .mdx), dBase IV, Windows-1252. An existing table
// is replaced unless someone has it open.
void createDbasePhoneBook(const std::filesystem::path& dbf);

}  // namespace harvelo::phonebook
