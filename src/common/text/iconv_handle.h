#pragma once
// Owns one iconv conversion descriptor.
#include <iconv.h>

namespace harvelo::text {

class IconvHandle {
 public:
  // Opens a conversion from `from` to `to` (iconv names); valid() tells whether iconv knows them.
  IconvHandle(const char* to, const char* from);
  ~IconvHandle();
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;

  bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }
  // Returns the descriptor to its initial shift state (after an error, before the next conversion).
  void reset() const { ::iconv(cd_, nullptr, nullptr, nullptr, nullptr); }

 private:
  iconv_t cd_;
};

}  // namespace harvelo::text
