// libsaal's last-error text as a string, for the tests' messages and assertions.
#pragma once

#include <string>

#include "saal/DllMain.h"

namespace saal_test {

inline std::string last_error() {
  char buf[513];
  GetLastErrMsg(buf);
  return buf;
}

}  // namespace saal_test
