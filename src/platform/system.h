// What the launchers and tools ask of the operating system beyond the standard
// library: the command line and environment in UTF-8, paths from UTF-8 text, the
// running program's file, and the console. posix_system.cpp and
// windows_system.cpp answer for their systems.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
inline constexpr bool onWindows = true;
#else
inline constexpr bool onWindows = false;
#endif

// The arguments after the program's name, in UTF-8 (on Windows from the wide
// command line, whatever the code page), with the console, where there is one,
// set to show UTF-8 output.
std::vector<std::string> commandLineArguments(int argc, char** argv);
// An environment variable's value in UTF-8; nothing when it is not set.
std::optional<std::string> environmentVariable(const char* name);
// The path that UTF-8 text names (on POSIX systems the bytes as they are).
std::filesystem::path pathFromText(const std::string& text);
// The running program's file, absolute; empty when unknown.
std::filesystem::path runningProgram();
// For a window program started from a console: its output goes to that console
// unless it was sent elsewhere. Elsewhere nothing happens.
void attachParentConsole();
