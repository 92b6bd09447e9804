// The command line of k10 void.
#ifndef K10_APP_VOID_COMMAND_LINE_H_
#define K10_APP_VOID_COMMAND_LINE_H_

#include <string>
#include <string_view>
#include <vector>

#include "interview/void_command.h"

// The arguments after "void" into `request`; the usage error, if any.
std::string parse_void(const std::vector<std::string_view>& args, void_request* request);

#endif  // K10_APP_VOID_COMMAND_LINE_H_
