/*
 * Builds the directory statements as plain text from the job's settings. selectFrom gives the
 * "select <list> from '<base>'" head. restrictionStart adds the filter and picks " where " or "
 * and " for the condition that follows it. The public functions add letter, rest or tab conditions
 * and the order. Blank here means empty or only spaces; no other character counts as white space.
 */
#include "harvelo/sources/ldap/ldap_statements.h"

#include "harvelo/engine/job_state.h"

namespace harvelo::ldapsource {
namespace {

// An empty text is blank too.
bool isBlank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string trimmedBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Only spaces are trimmed; tabs and other characters stay.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string joinNonEmpty(const std::vector<const std::string*>& names) {
  std::string list;
  for (const std::string* name : names) {
    if (!name->empty()) list += *name + ",";
  }
  // Drops the trailing comma. Example: name "cn", info1 "" and tel1 "tel" give "cn,tel".
  if (!list.empty()) list.pop_back();
  return list;
}

std::string selectFrom(const std::string& list, const engine::JobState& job) {
  // The search base has its apostrophes doubled; the attribute list goes in unquoted.
  return "select " + list + " from '" + QuotedValue(job.FLdapSearchBase) + "'";
}

// " and " after a filter, " where " when the filter is blank; the statement gets the filter first.
std::string restrictionStart(const engine::JobState& job, std::string& statement) {
  if (isBlank(job.FLdapFilter)) return " where ";
  // Side effect: the filter is appended here, so the caller puts the returned joiner right after
  // it.
  statement += " " + job.FLdapFilter;
  return " and ";
}

std::string orderBy(const std::string& attribute) { return attribute.empty() ? "" : " order by " + attribute; }

std::string nameBeginsWith(const engine::JobState& job, char letter) {
  // Uses FLdapAttrName without checking it; "*" after the letter is the wildcard of the pattern.
  return job.FLdapAttrName + " = '" + std::string(1, letter) + "*'";
}

}  // namespace

std::string QuotedValue(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Example: "O'Brien" becomes "O''Brien".
    out += c;
    if (c == '\'') out += '\'';
  }
  return out;
}

std::string AttributeList(const engine::JobState& job) {
  return joinNonEmpty({&job.FLdapAttrName, &job.FLdapAttrInfo1, &job.FLdapAttrInfo2, &job.FLdapAttrInfo3,
                       &job.FLdapAttrTel1, &job.FLdapAttrTel2, &job.FLdapAttrTel3, &job.FLdapAttrTel4,
                       &job.FLdapAttrTel5, &job.FLdapAttrTel6, &job.FLdapAttrTel7, &job.FLdapAttrMail,
                       &job.FLdapAttrFax, &job.FLdapAttrRefcode, &job.FLdapAttrImage});
}

std::string OpenLdapStatement(const engine::JobState& job) {
  // The filter goes in even when it is blank.
  std::string statement = selectFrom(AttributeList(job), job) + " " + job.FLdapFilter;
  if (job.FLdapLetterBlocks) {
    // Example with the default filter and name attribute cn: "... WHERE objectCategory = 'person'
    // and cn = 'a*' order by cn".
    statement += (isBlank(job.FLdapFilter) ? " where " : " and ") + nameBeginsWith(job, 'a');
  }
  return statement + orderBy(job.FLdapAttrName);
}

std::string LetterBlockStatement(const engine::JobState& job, char letter) {
  std::string statement = selectFrom(AttributeList(job), job);
  const std::string start = restrictionStart(job, statement);
  statement += start + nameBeginsWith(job, letter);
  if (!job.FLdapAttrName.empty()) statement += " order by " + job.FLdapAttrName;
  return statement;
}

std::string RestBlockStatement(const engine::JobState& job) {
  std::string statement = selectFrom(AttributeList(job), job);
  const std::string start = restrictionStart(job, statement);
  statement += start + "not (";
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    if (letter != 'a') statement += " or ";
    // Joins all 26 letters: "not (cn = 'a*' or cn = 'b*' or ... or cn = 'z*')".
    statement += nameBeginsWith(job, letter);
  }
  statement += ")";
  if (!job.FLdapAttrName.empty()) statement += " order by " + job.FLdapAttrName;
  return statement;
}

std::string SingleStatement(const engine::JobState& job) {
  std::string statement = selectFrom(AttributeList(job), job);
  if (!isBlank(job.FLdapFilter)) statement += " " + job.FLdapFilter;
  if (!job.FLdapAttrName.empty()) statement += " order by " + job.FLdapAttrName;
  return statement;
}

std::string TemplateAttributeList(const engine::JobState& job) {
  return joinNonEmpty({&job.FTemplateNameField1, &job.FTemplateNameField2, &job.FTemplateLineField,
                       &job.FTemplateBueroField, &job.FTemplateTabField, &job.FTemplateOrderBy});
}

std::string OpenTemplateStatement(const engine::JobState& job) {
  // Unlike TemplatePassStatement, the filter is added without a blank check.
  return selectFrom(TemplateAttributeList(job), job) + " " + job.FLdapFilter + orderBy(job.FTemplateOrderBy);
}

std::string TemplatePassStatement(const engine::JobState& job, const std::vector<std::string>& captions, int pass,
                                  bool rest) {
  std::string statement = selectFrom(TemplateAttributeList(job), job);
  const bool blankFilter = isBlank(job.FLdapFilter);
  if (!blankFilter) statement += " " + job.FLdapFilter;
  if (!isBlank(job.FTemplateTabField)) {
    std::string restriction;
    if (rest) {
      // Starts with a space, then adds one " and <tab> <> '<caption>'" per caption, untrimmed;
      // with no captions only the space remains.
      restriction = " ";
      for (const std::string& caption : captions) {
        restriction += " and " + job.FTemplateTabField + " <> '" + QuotedValue(caption) + "'";
      }
    } else {
      const std::size_t index = static_cast<std::size_t>(pass);
      // Passes count from 1, so pass 2 takes captions[1]. Pass 0, or a pass beyond the list, gives
      // no caption and no restriction.
      const std::string caption = pass >= 1 && index <= captions.size() ? trimmedBlanks(captions[index - 1]) : "";
      if (!caption.empty()) restriction = " and " + job.FTemplateTabField + " = '" + QuotedValue(caption) + "'";
    }
    if (blankFilter) {
      const std::size_t first = restriction.find(" and ");
      // Example: blank filter, tab field "ou", captions {"A","B"}, rest pass. "  and ou <> 'A' and
      // ou <> 'B'" becomes "  where ou <> 'A' and ou <> 'B'".
      if (first != std::string::npos) restriction.replace(first, 5, " where ");
    }
    statement += restriction;
  }
  // Checked for emptiness only, unlike the filter and the tab field, which are checked for
  // blankness.
  if (!job.FTemplateOrderBy.empty()) statement += " order by " + job.FTemplateOrderBy;
  return statement;
}

}  // namespace harvelo::ldapsource
