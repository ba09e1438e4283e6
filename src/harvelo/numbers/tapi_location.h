#pragma once
// The machine-wide current dialling location: read at program start, switched for a job's run and back.
#include <functional>
#include <string>

#include "common/registry/registry_store.h"

namespace harvelo::numbers {

// Writes a message to the job's log with category "err".
using ErrorLog = std::function<void(const std::string& message)>;

// Makes location `Index` the current dialling location by writing the dword CurrentID of the locations
// key of `FLocationRegistry` (the HKEY_LOCAL_MACHINE store). When the locations key does not exist,
// nothing happens (it is not created). A failure, such as a store this user may not write, is passed to
// `logError` with its reason; the function never throws.
void SetTapiLocation(int Index, RegistryStore& FLocationRegistry, const ErrorLog& logError);

// The current location at program start (FStartLocation): CurrentID of the locations key, 1 when the
// key does not exist. When the key exists but CurrentID cannot be read, the reason goes to `logError`
// and the result is 1.
int ReadStartLocation(const RegistryStore& FLocationRegistry, const ErrorLog& logError);

}  // namespace harvelo::numbers
