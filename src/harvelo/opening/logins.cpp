#include "harvelo/opening/logins.h"

#include "common/ini/job_file_keys.h"
#include "harvelo/engine/job.h"
#include "harvelo/log/program_log.h"
#include "harvelo/opening/live_components.h"

namespace harvelo::opening {

namespace keys = jobfile::keys;
using jobfile::read;

namespace {

void Login(engine::Job& job, db::OdbcConnection& connection, const jobfile::StringKey& userKey,
           const jobfile::PasswordKey& passwordKey) {
  db::OdbcConnectSettings settings = connection.settings();
  settings.user = read(*job.FJobIni, userKey);
  settings.password = jobfile::readPassword(*job.FJobIni, passwordKey);
  job.Log().addSecret(settings.password);
  connection.setSettings(std::move(settings));
}

}  // namespace

void Hdbc1BeforeConnect(engine::Job& job) {
  Login(job, SourceConnection(job), keys::Defaults::DBUser, keys::Defaults::DBPW);
}

void Hdbc2BeforeConnect(engine::Job& job) {
  Login(job, DestinationConnection(job), keys::Defaults::DESTINATION_DBUSER_odbc, keys::Defaults::DESTINATION_DBPW);
}

std::vector<std::string> Database1Login(engine::Job& job) {
  std::vector<std::string> parameters;
  const std::string user = read(*job.FJobIni, keys::Defaults::DBUser);
  const std::string password = jobfile::readPassword(*job.FJobIni, keys::Defaults::DBPW);
  job.Log().addSecret(password);
  if (!user.empty()) parameters.push_back("USER NAME=" + user);
  if (!password.empty()) parameters.push_back("PASSWORD=" + password);
  return parameters;
}

}  // namespace harvelo::opening
