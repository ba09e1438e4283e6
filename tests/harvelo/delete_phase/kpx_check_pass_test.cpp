// The KPX check pass over real TurboDB and dBase tables, with the dialling location of the job.
#include <gtest/gtest.h>

#include "common/registry/registry_store.h"
#include "delete_phase_test_support.h"
#include "harvelo/delete_phase/delete_phase.h"
#include "harvelo/numbers/tapi_line.h"
#include "harvelo/engine/job.h"
#include "platform/telephony/location_store.h"
#include "platform/telephony/registry_telephony.h"
#include "test_env.h"

namespace harvelo::deletephase {
namespace {

using harvelo::test::StartedJob;
using test::DestRow;
using test::TableDestination;
using test::TableKind;

class KpxCheck : public ::testing::TestWithParam<TableKind> {
 protected:
  // A job with outside-line code 0 and own area code 711, at the Stuttgart location of the example store.
  void Start(const std::string& defaultsLines = "AKZ=0\nVorwahl=711\n") {
    started_ = std::make_unique<StartedJob>(
        test::JobText(GetParam() == TableKind::TurboDb ? "DESTINATION_TurboDB" : "DESTINATION_dbase", "",
                      defaultsLines));
    engine::Job& job = started_->job();
    const auto registry = started_->programFolder() / "registry";
    std::filesystem::create_directories(registry);
    std::filesystem::copy_file(harvelo::test::fixturePath("telephony/HKEY_LOCAL_MACHINE.reg"),
                               registry / "HKEY_LOCAL_MACHINE.reg", std::filesystem::copy_options::overwrite_existing);
    RegistryStore(RegistryRoot::LocalMachine, registry)
        .writeDword(telephony::kLocationsKey, telephony::kCurrentIdValue, 1);
    job.FTapi.reset();
    job.FTelephony = std::make_unique<telephony::RegistryTelephony>(RegistryStore(RegistryRoot::LocalMachine, registry));
    job.FTapi = std::make_unique<numbers::TapiLine>(*job.FTelephony);
    job.FTapi->InitTapi();
    ASSERT_NE(job.FTapi->FLineApp(), 0u);
  }
  engine::Job& job() { return started_->job(); }

  std::unique_ptr<StartedJob> started_;
  std::unique_ptr<TableDestination> destination_;
};

TEST_P(KpxCheck, FillsTheFourKpxNumbersAndCountsLockedRecords) {
  Start();
  ASSERT_EQ(job().FAreaCode, "711");
  destination_ = std::make_unique<TableDestination>(
      GetParam(), *started_,
      std::vector<DestRow>{
          {"k1", "Abel", "", "", "0711 / 123-45", "+49 30 123456", "030 123456", ""},
          {"k2", "Berg", "", "", "", "0172 555", "123", "+49 (711) 12345"},
          {"k3", "Cramer", "", "", "0711 999", "", "", ""},
      });
  auto& table = destination_->table();
  ASSERT_TRUE(table.findKey({"k2"}));
  table.edit();
  table.setText("BUERO_NR", "stale");  // an empty number empties its KPX number
  table.post();

  auto lock = destination_->LockRecord("k3");
  job().FErrorCount = 5;
  KpxCheckPass(job());
  EXPECT_EQ(job().FErrorCount, 1);  // its own count, not added to the run's
  EXPECT_TRUE(job().FHadErrors);
  EXPECT_EQ(started_->ui().statusPanels[1], "KPX-Check finished");
  struct Expected {
    const char* key;
    const char* field;
    const char* value;
  };
  const Expected expected[] = {
      {"k1", "BUERO_NR", "12345"},       // outside-line code and own area code cut off
      {"k1", "MOBIL_NR", "0030123456"},  // "+": dialable from the job's location
      {"k1", "ALTERN_NR", "0030123456"}, // another area: the outside-line code in front
      {"k1", "PRIVAT_NR", ""},
      {"k2", "BUERO_NR", ""},
      {"k2", "MOBIL_NR", "00172555"},
      {"k2", "ALTERN_NR", "123"},
      {"k2", "PRIVAT_NR", "0071112345"},
      {"k3", "BUERO_NR", ""},  // locked: left as it was
  };
  for (const Expected& e : expected)
    EXPECT_EQ(destination_->Value(e.key, e.field), e.value) << e.key << " " << e.field;

  lock.reset();
  job().FHadErrors = false;
  KpxCheckPass(job());
  EXPECT_EQ(job().FErrorCount, 0);
  EXPECT_FALSE(job().FHadErrors);
  EXPECT_EQ(destination_->Value("k3", "BUERO_NR"), "999");
  EXPECT_TRUE(test::ContainsRun(test::LogLines(*started_), {"(inf): 1 KPX-Nr. Error"}));
  EXPECT_EQ(test::LogLines(*started_).back(), "(inf): 0 KPX-Nr. Errors");
}

TEST_P(KpxCheck, NumbersOfTheOwnAreaGetTheOutsideLineCodeWithoutAnAreaCode) {
  Start("AKZ=0\n");  // no own area code ("999")
  destination_ = std::make_unique<TableDestination>(
      GetParam(), *started_, std::vector<DestRow>{{"k1", "Abel", "", "", "0711 / 123-45", "", "", ""}});
  KpxCheckPass(job());
  EXPECT_EQ(destination_->Value("k1", "BUERO_NR"), "0071112345");
  EXPECT_EQ(job().FErrorCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KpxCheck, ::testing::Values(TableKind::TurboDb, TableKind::Dbase),
                         [](const auto& info) { return test::KindName(info.param); });

}  // namespace
}  // namespace harvelo::deletephase
