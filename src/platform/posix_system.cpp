// The operating system's side of system.h on POSIX systems, where text and paths
// are the same bytes.
#include <algorithm>
#include <cstdlib>

#include "platform/system.h"

std::vector<std::string> commandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + std::min(argc, 1), argv + argc);
}

std::optional<std::string> environmentVariable(const char* name) {
    const char* value = std::getenv(name);
    if (!value) return std::nullopt;
    return std::string(value);
}

std::filesystem::path pathFromText(const std::string& text) { return text; }

std::filesystem::path runningProgram() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) program.clear();
    return program;
}

void attachParentConsole() {}
