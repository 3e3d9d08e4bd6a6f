// The operating system's side of system.h on Windows: the wide APIs, with text
// in UTF-8 inside the program. <windows.h> stays in this file, where its macros
// clash with nothing.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/system.h"

namespace {

std::string utf8From(const wchar_t* wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 1) return {};
    std::string text(size_t(bytes - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), bytes, nullptr, nullptr);
    return text;
}

std::wstring wideFrom(const std::string& text) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), units);
    return wide;
}

// A standard stream goes to the console unless it already goes to a file or a pipe.
void toConsole(DWORD stream, std::FILE* file, const char* mode) {
    const HANDLE handle = GetStdHandle(stream);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE &&
        GetFileType(handle) != FILE_TYPE_UNKNOWN) {
        return;
    }
    if (std::freopen("CONOUT$", mode, file)) std::setvbuf(file, nullptr, _IONBF, 0);
}

}  // namespace

std::vector<std::string> commandLineArguments(int, char**) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    std::vector<std::string> arguments;
    for (int i = 1; wide && i < count; ++i) arguments.push_back(utf8From(wide.get()[i]));
    SetConsoleOutputCP(CP_UTF8);
    return arguments;
}

std::optional<std::string> environmentVariable(const char* name) {
    const wchar_t* value = _wgetenv(wideFrom(name).c_str());
    if (!value) return std::nullopt;
    return utf8From(value);
}

std::filesystem::path pathFromText(const std::string& text) { return wideFrom(text); }

std::filesystem::path runningProgram() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), DWORD(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

void attachParentConsole() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    toConsole(STD_OUTPUT_HANDLE, stdout, "w");
    toConsole(STD_ERROR_HANDLE, stderr, "w");
}
