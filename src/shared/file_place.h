// A place in a library file, shared by the library reader, the fatal report and
// the checker.
#pragma once
#include <string>

// Where in a file reading stopped: lines counted as editors count them (each LF
// ends one), columns in bytes, both from 1; line 0 for the file as a whole.
struct FilePlace {
    std::string file;
    int line = 0;
    int column = 0;
};
