#include "harvelo/engine/job_kinds.h"

#include "harvelo/engine/job_state.h"

namespace harvelo::engine {

bool IsTableOrOdbcJob(const KindSwitches& s) {
  return !s.notes && !s.ldap && !s.outlook && !s.tobit && !s.groupwise;
}

void DeriveSourceKind(const KindSwitches& s, JobState& job) {
  if (IsTableOrOdbcJob(s)) {
    const bool tableSource = !s.sourceSql && s.sourceTableNameHasDot;
    job.FSourceOdbc = !tableSource;
  }
  job.FSourceNotes = s.notes;
  if (!job.FSourceNotes) job.FSourceLdap = s.ldap;
  if (job.FSourceLdap) job.FTemplateMode = s.templateActive;
  if (!job.FSourceLdap) job.FSourceOutlook = s.outlook;
  if (!job.FSourceOutlook) job.FSourceTobit = s.tobit;
  if (!job.FSourceTobit) job.FSourceGroupwise = s.groupwise;
}

void DeriveDestinationKind(const KindSwitches& s, JobState& job) {
  job.FDestTurboDb = s.destTurboDb;
  if (!job.FDestTurboDb) job.FDestPostgres = s.destPostgres;
  if (!job.FDestTurboDb && !job.FDestPostgres) job.FDestOdbc = s.destSql;
  if (!job.FDestTurboDb && !job.FDestPostgres && !job.FDestOdbc) job.FDestDbase = s.destDbase;
  if (!job.FDestTurboDb && !job.FDestPostgres && !job.FDestOdbc && !job.FDestDbase) job.FDestPostgres = true;
}

TSourceKind SourceKindOf(const JobState& job) {
  if (job.FSourceNotes) return TSourceKind::skNotes;
  if (job.FSourceLdap) return TSourceKind::skLdap;
  if (job.FSourceOutlook) return TSourceKind::skOutlook;
  if (job.FSourceTobit) return TSourceKind::skTobit;
  if (job.FSourceGroupwise) return TSourceKind::skGroupwise;
  if (job.FSourceOdbc) return TSourceKind::skOdbc;
  return TSourceKind::skTable;
}

TDestinationKind DestinationKindOf(const JobState& job) {
  if (job.FDestTurboDb) return TDestinationKind::dkTurboDb;
  if (job.FDestPostgres) return TDestinationKind::dkPostgres;
  if (job.FDestOdbc) return TDestinationKind::dkOdbc;
  return TDestinationKind::dkDbase;
}

bool HasDirectoryOrGroupwareSource(const JobState& job) {
  return job.FSourceLdap || job.FSourceOutlook || job.FSourceTobit || job.FSourceGroupwise;
}

std::vector<std::string> CombinationProblems(const JobState& job) {
  std::vector<std::string> problems;
  const bool postgres = job.FDestPostgres;
  const bool postgresOrTurboDb = job.FDestPostgres || job.FDestTurboDb;
  if (job.FSourceLdap && job.FTemplateMode && !postgres) {
    problems.emplace_back("If LDAP source to Wendrix Template destination must be postgreSQL");
  }
  if (job.FSourceLdap && !job.FTemplateMode && !postgresOrTurboDb) {
    problems.emplace_back("If LDAP source destination must be postgreSQL or TurboDB");
  }
  if (job.FSourceOutlook && !postgres) {
    problems.emplace_back("If Outlook source destination must be postgreSQL");
  }
  if ((job.FSourceTobit || job.FSourceGroupwise) && !postgresOrTurboDb) {
    problems.emplace_back("If Tobit or Groupwise source destination must be postgreSQL or TurboDB");
  }
  return problems;
}

}  // namespace harvelo::engine
