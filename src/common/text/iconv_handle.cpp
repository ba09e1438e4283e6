#include "common/text/iconv_handle.h"

namespace harvelo::text {

IconvHandle::IconvHandle(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}

IconvHandle::~IconvHandle() {
  if (valid()) ::iconv_close(cd_);
}

}  // namespace harvelo::text
