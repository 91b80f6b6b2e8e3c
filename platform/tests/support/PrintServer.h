// Points the print-service client of this process at another scheduler (CUPS_SERVER) for as long as
// the object lives, then back where it was.
#pragma once

#include <string>

namespace testsupport {

class PrintServerOverride {
public:
    explicit PrintServerOverride(const std::string& server);
    ~PrintServerOverride();
    PrintServerOverride(const PrintServerOverride&) = delete;
    PrintServerOverride& operator=(const PrintServerOverride&) = delete;

private:
    std::string before_;
};

}  // namespace testsupport
