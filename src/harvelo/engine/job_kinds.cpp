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

TDestinationKind DestinationKindOf(const KindSwitches& s) {
  if (s.destTurboDb) return TDestinationKind::dkTurboDb;
  if (s.destPostgres) return TDestinationKind::dkPostgres;
  if (s.destSql) return TDestinationKind::dkOdbc;
  if (s.destDbase) return TDestinationKind::dkDbase;
  return TDestinationKind::dkPostgres;
}

bool IsFileTableDestination(TDestinationKind kind) {
  return kind == TDestinationKind::dkTurboDb || kind == TDestinationKind::dkDbase;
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

bool HasDirectoryOrGroupwareSource(const JobState& job) {
  return job.FSourceLdap || job.FSourceOutlook || job.FSourceTobit || job.FSourceGroupwise;
}

std::vector<std::string> CombinationProblems(const JobState& job) {
  std::vector<std::string> problems;
  const bool postgres = job.FDestPostgres();
  const bool postgresOrTurboDb = job.FDestPostgres() || job.FDestTurboDb();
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
