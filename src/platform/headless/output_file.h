// A file the runner writes, written over in place when it exists already. Opened
// with truncation, an existing file first gives back its blocks, and a file
// system with delayed allocation writes it out before it does (on ext4 with
// `discard` that is a synchronous trim, far dearer than the write itself); in
// place, only the part of a longer old file past the new end is cut off, at close.
#pragma once
#include <filesystem>
#include <fstream>

class OutputFile {
public:
    // Throws std::runtime_error "cannot write PATH" when the file cannot be opened.
    explicit OutputFile(std::filesystem::path where);
    // Closes it as close() does, if that was not done.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    std::ostream& stream() { return file; }
    // Flushes, and ends the file where the stream stands: the old content past it
    // goes. Whether all of it was written.
    bool close();

private:
    std::filesystem::path path;
    std::fstream file;
};
