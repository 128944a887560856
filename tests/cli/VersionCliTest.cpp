// cryvault-cli --version: the version the build was made as, for scripts and
// bug reports.
#include "CliRunner.h"

#include <gtest/gtest.h>

#include <regex>

TEST(CliVersion, PrintsTheProjectVersionAndSucceeds)
{
    const CliRun result = run({"--version"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, std::string("cryvault-cli ") + CRYVAULT_PROJECT_VERSION + "\n");
    EXPECT_TRUE(std::regex_match(std::string(CRYVAULT_PROJECT_VERSION), std::regex(R"(\d+\.\d+\.\d+)")));
}

TEST(CliVersion, HelpMentionsIt)
{
    const CliRun result = run({"--help"});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("cryvault-cli --version"), std::string::npos);
}
