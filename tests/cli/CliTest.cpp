// The command line's general frame and its conversion verbs, run for real.
#include "CliRunner.h"

#include <gtest/gtest.h>

TEST(Cli, ConvertAndItsErrors)
{
    struct Case { std::vector<std::string> args; int status; std::string out; };
    const Case cases[] = {
        {{"convert", "--from", "base64", "--to", "hexa", "QUJD"}, 0, "414243\n"},
        {{"convert", "--to", "base32", "--from", "hexa", "414243"}, 0, "IFBEG===\n"},
        {{"convert", "--from", "base64url", "--to", "base64", "-_8"}, 0, "+/8=\n"},
        {{"convert", "--from", "hexa", "--to", "base64url", "--", "fbff"}, 0, "-_8=\n"},
        {{"convert", "--reverse-bytes", "0A0B0C"}, 0, "0C0B0A\n"},
        {{"convert", "--reverse-bytes", "--format", "base64", "CgsM"}, 0, "DAsK\n"},
        // Engine errors: the message on stderr, status 1.
        {{"convert", "--from", "base32", "--to", "hexa", "ie======"}, 1, ""},
        // Usage errors: status 2.
        {{"convert", "--from", "base64", "QUJD"}, 2, ""},
        {{"convert", "--from", "base64", "--to", "hexa"}, 2, ""},
        {{"convert", "--from", "base64", "--to"}, 2, ""},
        {{"convert", "--from", "base65", "--to", "hexa", "QUJD"}, 2, ""},
        {{"convert", "--from", "raw", "--to", "hexa", "A"}, 2, ""},
        {{"convert", "--from", "hexa", "--to", "hexa", "--bogus", "41"}, 2, ""},
        {{"convert", "--from", "hexa", "--to", "hexa", "41", "42"}, 2, ""},
        {{}, 2, ""},
        {{"nosuchcommand"}, 2, ""},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        std::string shown;
        for (const auto& a : c.args)
            shown += a + " ";
        EXPECT_EQ(r.status, c.status) << shown;
        EXPECT_EQ(r.out, c.out) << shown;
    }
}

TEST(Cli, HelpGoesToStdoutWithSuccess)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"convert", "--help"},
                                               {"random", "--help"}}) {
        const CliRun r = run(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: cryvault-cli"), std::string::npos);
    }
}

TEST(Cli, RandomBytesInEachForm)
{
    struct Case { std::vector<std::string> args; std::size_t length; };
    const Case cases[] = {
        {{"random", "--len", "16"}, 32},
        {{"random", "--len", "16", "--format", "base64"}, 24},
        {{"random", "--len", "5", "--format", "base32"}, 8},
        {{"random", "--len", "0"}, 0},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.out.size(), c.length + 1);
        EXPECT_EQ(r.out.back(), '\n');
    }
    EXPECT_NE(run({"random", "--len", "16"}).out, run({"random", "--len", "16"}).out);
    for (const std::vector<std::string>& bad : {std::vector<std::string>{"random"}, {"random", "--len", "-1"},
                                              {"random", "--len", "x"}, {"random", "--len", "4", "--format", "b"}})
        EXPECT_EQ(run(bad).status, 2);
}
