/*
 * Names the effective user, not the real one, from the password database or by number.
 */
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "platform/account.h"

std::string account_name() {
  const uid_t uid = geteuid();
  if (const passwd* user = getpwuid(uid)) {
    if (user->pw_name != nullptr && *user->pw_name != '\0') return user->pw_name;
  }
  return "uid " + std::to_string(uid);
}
