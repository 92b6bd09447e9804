#include <windows.h>

#include <string>

#include "platform/account.h"

std::string account_name() {
  // 256 characters is the longest user name Windows allows, and one for the end.
  wchar_t wide[257];
  DWORD size = sizeof wide / sizeof wide[0];
  if (!GetUserNameW(wide, &size) || size < 2) return "unknown user";
  const int length = static_cast<int>(size - 1);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return "unknown user";
  std::string name(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, length, name.data(), bytes, nullptr, nullptr);
  return name;
}
