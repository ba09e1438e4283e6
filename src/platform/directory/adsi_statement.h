#pragma once
// The statements of the directory source, in the SQL dialect of the directory provider:
//
//   SELECT attr[,attr...] FROM 'ADsPath' [WHERE condition] [ORDER BY attr [ASC|DESC][, ...]]
//
// Keywords and attribute names compare without regard to case. A condition compares an attribute with a
// value (=, <>, !=, <, >, <=, >=) and combines comparisons with AND, OR, NOT and parentheses. Values are
// written in single quotes ('' stands for one quote inside), or bare (numbers, TRUE, FALSE). In an = or <>
// comparison a "*" in the value is a wildcard ('*' alone asks whether the attribute is present, 'a*' for
// values beginning with a); every other character is taken literally.
//
// The statement becomes a subtree search below the ADsPath's DN with an LDAP filter (RFC 4515, every literal
// character escaped, so values never change the filter's structure), the selected attributes and the order,
// which the record set applies after the search.
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory/ads_path.h"

namespace harvelo::directory {

struct SortKey {
  std::string attribute;
  bool descending = false;
};

struct DirectorySearch {
  AdsPath source;
  std::vector<std::string> attributes;  // as written; never empty
  std::string filter;                   // "(objectClass=*)" without a WHERE clause
  std::vector<SortKey> order;
};

// Throws DirectoryError with a message that says what is wrong and where (the statement is not repeated: the
// caller logs it).
DirectorySearch ParseAdsiStatement(std::string_view statement);

// One value escaped for an LDAP filter (RFC 4515): "*", "(", ")", "\" and NUL as \2a, \28, \29, \5c, \00.
std::string EscapeFilterValue(std::string_view value);

// True for an attribute name the directory accepts: a letter followed by letters, digits and hyphens, or an
// object identifier (digits separated by dots).
bool IsValidAttributeName(std::string_view name);

}  // namespace harvelo::directory
