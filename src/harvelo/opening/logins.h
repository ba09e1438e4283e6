#pragma once
// Logins of the source and destination connections. The user names and passwords are read from the job
// file at each connection (a changed password takes effect at the next one); passwords are decrypted by
// the stored-password rules and registered with the log, so that no log line, caption or message shows
// them.
#include <string>
#include <vector>

namespace harvelo::engine {
class Job;
}

namespace harvelo::opening {

// Hdbc1 (ODBC source): user [Defaults] DBUser, password [Defaults] DBPW.
void Hdbc1BeforeConnect(engine::Job& job);
// Hdbc2 (ODBC destination): user [Defaults] DESTINATION_DBUSER (empty by default here), password
// [Defaults] DESTINATION_DBPW.
void Hdbc2BeforeConnect(engine::Job& job);
// Login parameters of the table source's database: "USER NAME=<DBUser>" when the user is not empty and
// "PASSWORD=<DBPW>" when the password is not empty. dBase tables are files and need no login; the
// parameters are kept for a database that asks for them.
std::vector<std::string> Database1Login(engine::Job& job);

}  // namespace harvelo::opening
