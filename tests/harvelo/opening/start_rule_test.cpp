// The Start button's rule: enabled exactly when the source is usable and the destination kind's own data
// set is open (each kind as the destination factory makes it).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harvelo/destinations/destination_factory.h"
#include "harvelo/opening/start_rule.h"

namespace harvelo::opening {
namespace {

using engine::TDestinationKind;

bool DestinationUsable(TDestinationKind kind, const OpenStates& states) {
  return destinations::MakeDestination(kind)->Usable(states);
}

bool StartButtonEnabled(TDestinationKind kind, const OpenStates& states) {
  return opening::StartButtonEnabled(*destinations::MakeDestination(kind), states);
}

using Flag = bool OpenStates::*;

struct Named {
  const char* name;
  Flag flag;
};

const Named kSourceFlags[] = {{"Table1", &OpenStates::Table1},          {"Query1", &OpenStates::Query1},
                              {"FNotesOpen", &OpenStates::FNotesOpen},   {"FLdapOpen", &OpenStates::FLdapOpen},
                              {"FOutlookReady", &OpenStates::FOutlookReady}, {"FTobitReady", &OpenStates::FTobitReady},
                              {"FGroupwiseReady", &OpenStates::FGroupwiseReady}};

const Named kDestinationSets[] = {{"PSQLQuery1", &OpenStates::PSQLQuery1}, {"PSQLTable2", &OpenStates::PSQLTable2},
                                  {"Query2", &OpenStates::Query2},         {"Table2", &OpenStates::Table2},
                                  {"Table4", &OpenStates::Table4}};

// Which open data set makes each destination kind usable.
struct DestinationRow {
  TDestinationKind kind;
  const char* name;
  std::vector<std::string> usableWith;
};

const DestinationRow kDestinations[] = {
    {TDestinationKind::dkPostgres, "PostgreSQL", {"PSQLQuery1", "PSQLTable2"}},
    {TDestinationKind::dkOdbc, "ODBC", {"Query2"}},
    {TDestinationKind::dkTurboDb, "TurboDB", {"Table4"}},
    {TDestinationKind::dkDbase, "dBase", {"Table2", "Table4"}},
};

TEST(StartRule, EveryUsableSourceWithEachDestinationDataSet) {
  for (const DestinationRow& destination : kDestinations) {
    for (const Named& set : kDestinationSets) {
      const bool usable = std::find(destination.usableWith.begin(), destination.usableWith.end(), set.name) !=
                          destination.usableWith.end();
      OpenStates nothingFromSource;
      nothingFromSource.*set.flag = true;
      EXPECT_FALSE(StartButtonEnabled(destination.kind, nothingFromSource)) << destination.name << " " << set.name;
      EXPECT_EQ(DestinationUsable(destination.kind, nothingFromSource), usable) << destination.name << " " << set.name;
      for (const Named& source : kSourceFlags) {
        OpenStates states = nothingFromSource;
        states.*source.flag = true;
        EXPECT_EQ(StartButtonEnabled(destination.kind, states), usable)
            << destination.name << " with " << set.name << ", source " << source.name;
      }
    }
  }
}

TEST(StartRule, NothingOpenMeansNoStart) {
  for (const DestinationRow& destination : kDestinations) {
    EXPECT_FALSE(StartButtonEnabled(destination.kind, OpenStates{})) << destination.name;
  }
  OpenStates onlySources;
  for (const Named& source : kSourceFlags) onlySources.*source.flag = true;
  EXPECT_TRUE(SourceUsable(onlySources));
  for (const DestinationRow& destination : kDestinations) {
    EXPECT_FALSE(StartButtonEnabled(destination.kind, onlySources)) << destination.name;
  }
}

}  // namespace
}  // namespace harvelo::opening
