// make_dbase_phonebook TABLE.dbf: writes an empty dBase phone book in the standard layout (with its memo
// file and production index) for a dBase destination. examples/dbase-phonebook/ holds one written by it.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "harvelo/phonebook_tables/dbase_phonebook.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s TABLE.dbf\n  writes an empty dBase phone book (TABLE.dbf, .dbt, .mdx)\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dbf = argv[1];
  if (std::filesystem::exists(dbf)) {
    std::fprintf(stderr, "%s exists already; remove it (and its .dbt and .mdx) first\n", dbf.c_str());
    return 1;
  }
  try {
    harvelo::phonebook::createDbasePhoneBook(dbf);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
