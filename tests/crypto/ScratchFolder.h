#pragma once

// A folder of the test process's own under the system's temporary folder,
// emptied when made and removed when the test ends.
#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix)
        : m_dir(std::filesystem::temp_directory_path() / (prefix + std::to_string(::getpid())))
    {
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    ~ScratchFolder() { std::filesystem::remove_all(m_dir); }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& dir() const { return m_dir; }
    std::filesystem::path path(const std::string& name) const { return m_dir / name; }
    // Every name in the folder (hidden ones included), sorted.
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::filesystem::path m_dir;
};
