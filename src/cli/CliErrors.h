#pragma once

#include <stdexcept>
#include <string>

namespace cli {

// Exit statuses of cryvault-cli.
enum ExitStatus : int {
    ExitSuccess = 0,
    ExitFailure = 1, // an engine or file error
    ExitUsage = 2,   // unknown option, missing or bad value
    ExitVerificationFailed = 3,
};

// A command line that does not fit the command's usage.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace cli
