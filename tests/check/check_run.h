// Runs vextrel-check as a child process and splits what it printed.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

struct CheckRun {
    int status = -1;
    std::vector<std::string> findings;  // the lines before "library: "
    std::vector<std::string> summary;   // "library: ..." and the lines after it
    std::string errors;                 // stderr
};

// Runs `vextrel-check ARGS` in `folder`; `environment` is prefixed as NAME=VALUE words.
CheckRun runCheck(const std::filesystem::path& folder, const std::vector<std::string>& args,
                  const std::string& environment = "");

// The bytes of a file.
std::string contentsOf(const std::filesystem::path& path);
