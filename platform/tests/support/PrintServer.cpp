#include "platform/tests/support/PrintServer.h"

#include <cups/cups.h>

#include <cstdlib>

#include "platform/tests/support/TestSupport.h"

namespace testsupport {

PrintServerOverride::PrintServerOverride(const std::string& server) : before_(Env("CUPS_SERVER")) {
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(nullptr);  // the client reads the variable again
}

PrintServerOverride::~PrintServerOverride() {
    if (before_.empty()) {
        ::unsetenv("CUPS_SERVER");
    } else {
        ::setenv("CUPS_SERVER", before_.c_str(), 1);
    }
    cupsSetServer(nullptr);
}

}  // namespace testsupport
