// The system's description of an error number, for one-line messages.
#ifndef K10_PLATFORM_SYSTEM_REASON_H_
#define K10_PLATFORM_SYSTEM_REASON_H_

#include <cstring>
#include <string>

inline std::string system_reason(int error_number) {
  return error_number != 0 ? std::strerror(error_number) : "unknown error";
}

#endif  // K10_PLATFORM_SYSTEM_REASON_H_
