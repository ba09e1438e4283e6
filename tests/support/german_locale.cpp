#include "german_locale.h"

#include <clocale>
#include <cstdlib>
#include <string>

namespace harvelo::test {

GermanLocale::GermanLocale(const std::filesystem::path& folder) {
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) {
    const std::string command =
        "localedef -i de_DE -f UTF-8 " + (folder / "de_DE.UTF-8").string() + " >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      ::setenv("LOCPATH", folder.c_str(), 1);
      std::setlocale(LC_ALL, "de_DE.UTF-8");
    }
  }
  active_ = std::string(std::localeconv()->decimal_point) == ",";
}

GermanLocale::~GermanLocale() {
  std::setlocale(LC_ALL, "C");
  ::unsetenv("LOCPATH");
}

}  // namespace harvelo::test
