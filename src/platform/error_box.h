// The message box that shows a library error to a player who started the game
// from a menu, where nobody reads stderr.
#pragma once
#include <string>

#include "platform/services.h"

struct ErrorBox {
    std::string title;
    std::string text;
};

// The box for the report `message` at `place`, in the library folder `folder`:
// the file, line and column, the message, and the checker's command line.
ErrorBox libraryErrorBox(const std::string& message, const FilePlace& place,
                         const std::string& folder);
// `word` as one word of a POSIX shell command line: as it is when it holds only
// characters that need no quoting, else in single quotes.
std::string shellWord(const std::string& word);
// `word` as one word of a Windows command line (cmd or PowerShell): in double
// quotes unless it holds only characters that need none. A Windows path holds no
// double quote.
std::string windowsCommandWord(const std::string& word);
