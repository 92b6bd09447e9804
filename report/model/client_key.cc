/*
 * Runs append_client_key on an empty string, so both build identical keys.
 */
#include "report/model/client_key.h"

std::string client_key(std::string_view first_name, std::string_view last_name) {
  std::string key;
  append_client_key(&key, first_name, last_name);
  return key;
}
