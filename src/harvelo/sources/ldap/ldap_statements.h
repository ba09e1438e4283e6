#pragma once
// The statements the LDAP source sends to the directory (the provider's SQL dialect, see
// platform/directory/adsi_statement.h), built from the job's settings. Pure functions.
//
// Texts the program puts inside quotes (the tab captions, the letters) have every "'" doubled, so they stay
// one value; the job's filter (FLdapFilter) is the administrator's condition and goes in as written.
#include <string>
#include <vector>

namespace harvelo::engine {
struct JobState;
}

namespace harvelo::ldapsource {

inline constexpr const char* kDefaultFilter = "WHERE objectCategory = 'person'";

// Text inside single quotes: every "'" doubled.
std::string QuotedValue(const std::string& text);

// The fifteen attribute fields in the order name, info1..3, tel1..7, mail, fax, refcode, image; empty ones left
// out; joined by "," ("" when all are empty).
std::string AttributeList(const engine::JobState& job);

// The statement of the opening: "select <list> from '<base>' <filter>"; with letter blocks restricted to the
// names beginning with "a" (" and <name> = 'a*'", " where " in place of " and " when the filter is blank);
// " order by <name>" when the name attribute is set.
std::string OpenLdapStatement(const engine::JobState& job);

// The statement of one letter block of the run ("a" to "z"): "select <list> from '<base>' <filter> and
// <name> = '<letter>*'" (" where <name> ..." with a blank filter), then " order by <name>".
std::string LetterBlockStatement(const engine::JobState& job, char letter);

// The last block of the run: the entries whose name begins with none of the letters a to z (digits,
// umlauts, other scripts) and those without a name: "... and not (<name> = 'a*' or ... or <name> = 'z*')".
std::string RestBlockStatement(const engine::JobState& job);

// The statement of the run without letter blocks when the opening's result is not at hand:
// "select <list> from '<base>'", " <filter>" when it is not blank, " order by <name>" when set.
std::string SingleStatement(const engine::JobState& job);

// The template's attributes: name field 1, name field 2, line field, line number field, tab field, order
// field, empty ones left out, joined by ",".
std::string TemplateAttributeList(const engine::JobState& job);

// The statement of the opening in template mode: "select <list> from '<base>' <filter>", " order by <order>"
// when set; no tab restriction.
std::string OpenTemplateStatement(const engine::JobState& job);

// The statement of one tab pass. captions: the job's Tab<1..tab_count> as read. pass 0 and 1..c restrict to
// the caption of Tab<pass> (trimmed; none when empty or pass 0); the rest pass (rest == true) excludes every
// caption.
std::string TemplatePassStatement(const engine::JobState& job, const std::vector<std::string>& captions, int pass,
                                  bool rest);

}  // namespace harvelo::ldapsource
