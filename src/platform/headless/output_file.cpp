// Writes an output file over the old one in place, cutting off the old tail.
#include "platform/headless/output_file.h"

#include <stdexcept>
#include <system_error>

OutputFile::OutputFile(std::filesystem::path where) : path(std::move(where)) {
    // Reading too is how a stream opens an existing file without truncating it.
    file.open(path, std::ios::in | std::ios::out | std::ios::binary);
    if (!file.is_open()) file.open(path, std::ios::out | std::ios::binary);
    if (!file.is_open()) throw std::runtime_error("cannot write " + path.string());
}

OutputFile::~OutputFile() {
    if (file.is_open()) close();
}

bool OutputFile::close() {
    if (!file.is_open()) return false;
    // -1 on a pipe or a terminal, which have no length to cut.
    const std::streamoff end = file.tellp();
    bool written = bool(file.flush());
    file.close();
    written = written && !file.fail();
    std::error_code error;
    if (written && end >= 0 && std::filesystem::is_regular_file(path, error)) {
        const uintmax_t size = std::filesystem::file_size(path, error);
        if (!error && size > uintmax_t(end)) {
            std::filesystem::resize_file(path, uintmax_t(end), error);
        }
        written = !error;
    }
    return written;
}
