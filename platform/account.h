// Who is running k10: the name of the account, as a mark that k10 saves
// says who made it.
#ifndef K10_PLATFORM_ACCOUNT_H_
#define K10_PLATFORM_ACCOUNT_H_

#include <string>

// The name of the account running k10, in UTF-8 (the login name on POSIX
// systems, the user name on Windows); its number, as "uid 1000", when it has
// no name.
std::string account_name();

#endif  // K10_PLATFORM_ACCOUNT_H_
