#pragma once
// Switches the process to a German locale (decimal comma), as a Qt program takes it from its user, while
// the object lives. Where the system has no such locale it is built into the given folder; active() is
// false where that is not possible either.
#include <filesystem>

namespace harvelo::test {

class GermanLocale {
 public:
  explicit GermanLocale(const std::filesystem::path& folder);
  ~GermanLocale();
  GermanLocale(const GermanLocale&) = delete;
  GermanLocale& operator=(const GermanLocale&) = delete;

  bool active() const { return active_; }

 private:
  bool active_ = false;
};

}  // namespace harvelo::test
