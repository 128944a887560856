// Runs `cryvault-cli cloud ...` against an rclone "local" remote written into
// the service's token file in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>
#include <vector>

#ifndef CRYVAULT_CLI_PATH
#error "CRYVAULT_CLI_PATH must name the cryvault-cli binary"
#endif

namespace fs = std::filesystem;

namespace {

// err holds standard error, which cloud() sends to a file and reads back after the process ends.
struct CliRun {
    int status;
    std::string out;
    std::string err;
};

std::string quoted(const std::string& arg)
{
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

class CloudCli : public ::testing::Test {
protected:
    // Each test gets a fresh base folder. "start" is the configuration folder, and "remote" is the
    // folder that the local backend writes into.
    void SetUp() override
    {
        ASSERT_EQ(std::system("command -v rclone >/dev/null"), 0)
            << "rclone is not installed: run scripts/install-deps.sh (Debian package \"rclone\")";
        char pattern[] = "/tmp/cryvault-cloud-cli-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // mkdtemp filled in the pattern in place, so it now names the created folder.
        m_base = pattern;
        fs::create_directories(m_base / "start");
        fs::create_directories(m_base / "remote");
        // A local remote's top is the folder rclone runs in.
        m_previous = fs::current_path();
        fs::current_path(m_base / "remote");
        // A token file named after the service, whose TOKENS section declares type local, points
        // "dropbox" at rclone's local backend.
        writeFile(m_base / "start" / "dropbox.ini", "[TOKENS]\ntype = local\n");
    }

    void TearDown() override
    {
        // The working directory is restored before the folder is removed, so the process never
        // sits in a deleted directory.
        fs::current_path(m_previous);
        fs::remove_all(m_base);
    }

    // environment: assignments for the shell to put before the command.
    CliRun cloud(const std::vector<std::string>& args, const std::string& service = "dropbox",
                 const std::string& environment = "")
    {
        // environment is placed before the command unchanged, so it must end with a space, as the
        // PATH assignment below does.
        std::string command = environment + quoted(CRYVAULT_CLI_PATH) + " cloud";
        for (const auto& arg : args)
            command += " " + quoted(arg);
        command += " --service " + quoted(service) + " --config-dir " + quoted((m_base / "start").string());
        // Every call overwrites the same stderr file, and it is read back only after pclose, once
        // the process has finished writing.
        command += " 2>" + quoted((m_base / "stderr").string());
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe)
            return {-1, {}, {}};
        std::string out;
        std::array<char, 4096> chunk{};
        std::size_t got = 0;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0)
            out.append(chunk.data(), got);
        const int raw = pclose(pipe);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, out, readFile(m_base / "stderr")};
    }

    fs::path m_base;
    fs::path m_previous;
};

TEST_F(CloudCli, FolderUploadListDownloadDelete)
{
    EXPECT_EQ(cloud({"mkdir", "backups/2024"}).status, 0);
    EXPECT_TRUE(fs::is_directory(m_base / "remote" / "backups" / "2024"));

    // The bytes follow i*7+3 modulo 256, so a shifted, truncated or zero-filled copy would not
    // compare equal.
    std::string payload(200000, '\0');
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<char>(i * 7 + 3);
    const fs::path local = m_base / "report.enc";
    writeFile(local, payload);
    const utimbuf times{1715000000, 1715000000}; // 2024-05-06T12:53:20Z
    // The fixed modification time makes the timestamp in the listing predictable for the
    // exact-line checks below.
    ASSERT_EQ(utime(local.c_str(), &times), 0);
    const CliRun upload = cloud({"upload", "--in", local.string(), "backups/2024", "--progress"});
    EXPECT_EQ(upload.status, 0) << upload.err;
    // Progress is written to stderr and must reach the full 200000 bytes at 100%.
    EXPECT_NE(upload.err.find("report.enc: 200000 of 200000 bytes (100%)"), std::string::npos) << upload.err;
    EXPECT_EQ(readFile(m_base / "remote" / "backups" / "2024" / "report.enc"), payload);

    const CliRun listing = cloud({"ls"});
    EXPECT_EQ(listing.status, 0) << listing.err;
    // Each listing line gives the kind (f or d), the size, the time and the full path. Folders are
    // listed with size 0.
    EXPECT_NE(listing.out.find("f 200000 2024-05-06T12:53:20Z backups/2024/report.enc\n"), std::string::npos)
        << listing.out;
    EXPECT_NE(listing.out.find("d 0 "), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find(" backups/2024\n"), std::string::npos) << listing.out;
    const CliRun sub = cloud({"ls", "backups/2024"});
    EXPECT_EQ(sub.out, "f 200000 2024-05-06T12:53:20Z backups/2024/report.enc\n");

    const fs::path copy = m_base / "copy.enc";
    EXPECT_EQ(cloud({"download", "backups/2024/report.enc", "--out", copy.string()}).status, 0);
    EXPECT_EQ(readFile(copy), payload);

    EXPECT_EQ(cloud({"delete", "backups/2024/report.enc"}).status, 0);
    EXPECT_FALSE(fs::exists(m_base / "remote" / "backups" / "2024" / "report.enc"));
    // Deleting "backups" must also remove the "2024" folder that is still inside it.
    EXPECT_EQ(cloud({"delete", "backups"}).status, 0);
    EXPECT_FALSE(fs::exists(m_base / "remote" / "backups"));
}

TEST_F(CloudCli, FailuresAndUsage)
{
    writeFile(m_base / "remote" / "here.txt", "x");
    struct Case {
        std::vector<std::string> args;
        std::string service;
        int status;
        std::string inMessage;
    };
    // Every case must also leave stdout empty and put the given text on stderr. The "box" service
    // has no token file, so its error names that file.
    const Case cases[] = {
        // Service and file errors: status 1 and a message.
        {{"download", "nothing.bin", "--out", (m_base / "n.bin").string()}, "dropbox", 1, "not found"},
        {{"delete", "nothing.bin"}, "dropbox", 1, "not found"},
        {{"ls", "nofolder"}, "dropbox", 1, "not found"},
        {{"link", "here.txt"}, "dropbox", 1, "public links"},
        {{"upload", "--in", (m_base / "missing.bin").string(), ""}, "dropbox", 1, "no such file"},
        {{"ls"}, "box", 1, "boxnetdrive.ini"},
        // Usage errors: status 2.
        {{"ls"}, "boxnet", 2, "unknown service"},
        {{"list"}, "dropbox", 2, "unknown verb"},
        {{"mkdir"}, "dropbox", 2, "missing PATH"},
        {{"download", "here.txt"}, "dropbox", 2, "missing --out"},
        {{"upload", "here"}, "dropbox", 2, "missing --in"},
        {{"ls", "--out", "x"}, "dropbox", 2, "--out goes with download"},
    };
    for (const Case& c : cases) {
        const CliRun r = cloud(c.args, c.service);
        std::string shown = c.service + ":";
        for (const auto& a : c.args)
            shown += " " + a;
        EXPECT_EQ(r.status, c.status) << shown << "\n" << r.err;
        EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
    }
    // A download that failed must not leave an output file behind.
    EXPECT_FALSE(fs::exists(m_base / "n.bin"));
}

// A name is whatever anyone who shares a folder with the user chose: ls
// shows each item on one line of its own, and nothing in a name reaches the
// terminal as a control. rclone's local backend shows a control character
// of a file name as its Unicode control picture (U+240A for a newline), so
// a stand-in for rclone turns the pictures back into the characters, as a
// service whose names may hold them (Dropbox, Google Drive) lists them.
TEST_F(CloudCli, ListingEscapesHostileNames)
{
    const fs::path bin = m_base / "bin";
    fs::create_directories(bin);
    std::array<char, 4096> real{};
    // The real rclone path is found before PATH changes, so the wrapper does not call itself. Only
    // the first line of the output is used.
    FILE* which = popen("command -v rclone", "r");
    ASSERT_NE(which, nullptr);
    const std::string rclone(real.data(), std::fread(real.data(), 1, real.size(), which));
    pclose(which);
    writeFile(bin / "rclone",
              "#!/bin/sh\n"
              "listing=$("
                  + quoted(rclone.substr(0, rclone.find('\n')))
                  + " \"$@\")\n"
                    "status=$?\n"
                    "printf '%s\\n' \"$listing\" | sed -e 's/\u240a/\\\\n/g' -e 's/\u241b/\\\\u001b/g' "
                    "-e 's/\u2407/\\\\u0007/g'\n"
                    "exit $status\n");
    // owner_all sets the execute bit, which the shell needs to run the script.
    fs::permissions(bin / "rclone", fs::perms::owner_all);
    fs::create_directories(m_base / "remote" / "shared");
    // The first name holds a newline followed by text shaped like a listing line, and the second
    // holds terminal escape sequences.
    writeFile(m_base / "remote" / "shared" / "x\nf 1 2024-01-01T00:00:00Z forged.txt", "a");
    writeFile(m_base / "remote" / "shared" / "\x1b]0;owned\x07\x1b[2Jtitle.txt", "b");

    const CliRun listing = cloud({"ls", "shared"}, "dropbox", "PATH=" + quoted(bin.string()) + ":\"$PATH\" ");
    EXPECT_EQ(listing.status, 0) << listing.err;
    EXPECT_EQ(std::count(listing.out.begin(), listing.out.end(), '\n'), 2) << listing.out;
    for (const char control : {'\x1b', '\x07'})
        EXPECT_EQ(listing.out.find(control), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find(" shared/x\\u000af 1 2024-01-01T00:00:00Z forged.txt\n"), std::string::npos)
        << listing.out;
    EXPECT_NE(listing.out.find(" shared/\\u001b]0;owned\\u0007\\u001b[2Jtitle.txt\n"), std::string::npos)
        << listing.out;
}

} // namespace
