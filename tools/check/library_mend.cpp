// The checker's mends: each file is mended in memory, read again with the game's
// reader, and written through a temporary file and a rename only when it then
// reads without error and nothing in it was left unmendable.
#include "check/library_mend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

#include "check/check_text.h"
#include "check/library_walk.h"
#include "library/item_reader.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

namespace {

const std::string byteOrderMark = "\xEF\xBB\xBF";

std::string where(const std::string& name, const std::string& bytes, size_t offset) {
    return formatPlace(placeIn(ItemFile{bytes, 0, name}, offset));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// UTF-8 characters to their code page 437 bytes; a refusal when a byte of the
// upper half is not UTF-8, or a character has no such byte.
std::optional<std::string> mendUtf8(FileMend& mend, std::string& text) {
    const LineIndex lines = indexLines(text);
    const auto at = [&](size_t offset) { return formatPlace(placeIn(lines, mend.name, offset)); };
    std::string out;
    // Each character once, where it is first met, with how often it is written.
    struct Written {
        std::string sequence, firstAt;
        uint8_t single = 0;
        size_t count = 0;
    };
    std::vector<Written> written;
    std::optional<size_t> stray;
    for (size_t i = 0; i < text.size();) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code < 0x80) {
            out += text[i++];
            continue;
        }
        const auto character = utf8CharacterAt(text, i);
        if (!character) {
            if (!stray) stray = i;
            out += text[i++];
            continue;
        }
        const std::string sequence = text.substr(i, character->length);
        const auto single = codePage437Byte(character->codePoint);
        if (!single) {
            return "\"" + sequence + "\" at " + at(i) +
                   " has no code page 437 byte; write it another way";
        }
        auto known = std::find_if(written.begin(), written.end(),
                                  [&](const Written& w) { return w.sequence == sequence; });
        if (known == written.end())
            known = written.insert(written.end(), {sequence, at(i), *single});
        ++known->count;
        out += char(*single);
        i += character->length;
    }
    if (written.empty()) return std::nullopt;
    if (stray) {
        return "it mixes UTF-8 with other bytes above 127 (the first at " + at(*stray) +
               "), so which is meant cannot be told";
    }
    text = out;
    for (const Written& w : written) {
        std::string hex;
        for (char c : w.sequence) hex += (hex.empty() ? "" : " ") + hexByte(c);
        mend.changes.push_back(w.firstAt + ": fixed: \"" + w.sequence + "\" (UTF-8 " + hex +
                               ") written as the code page 437 byte " + hexByte(char(w.single)) +
                               timesFirstHere(w.count));
    }
    return std::nullopt;
}

void mendLineEnds(FileMend& mend, std::string& text) {
    const std::vector<size_t> lone = loneLineFeeds(text);
    if (lone.empty()) return;
    std::string out;
    size_t from = 0;
    for (const size_t at : lone) {
        out.append(text, from, at - from) += '\r';
        from = at;
    }
    out.append(text, from);
    mend.changes.push_back(where(mend.name, text, lone.front()) +
                           ": fixed: " + std::to_string(lone.size()) +
                           (lone.size() == 1 ? " line end" : " line ends") +
                           " of LF alone written as CR LF (the first here)");
    text = out;
}

// Cuts what follows the line end behind the last item: empty lines and blanks.
void mendBlankEnd(FileMend& mend, std::string& text, bool isIndex) {
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank);
    if (last == text.rend()) return;
    const size_t lineEnd = text.find('\n', size_t(text.rend() - last));
    if (lineEnd == std::string::npos || lineEnd + 1 == text.size()) return;
    const size_t lines = size_t(std::count(text.begin() + long(lineEnd) + 1, text.end(), '\n')) +
                         (text.back() == '\n' ? 0 : 1);
    mend.changes.push_back(where(mend.name, text, lineEnd + 1) + ": fixed: removed " +
                           std::to_string(lines) + (lines == 1 ? " blank line" : " blank lines") +
                           " after the last " + (isIndex ? "name" : "pair"));
    text.erase(lineEnd + 1);
}

// The pairs as the board would show them, for telling whether a mend kept them.
std::vector<std::string> pairTexts(const ReadAlone& read) {
    std::vector<std::string> texts;
    for (size_t k = 0; k < read.library.categoryList.size(); ++k) {
        texts.push_back(read.library.phraseList[k] + '\0' + read.library.categoryList[k]);
    }
    while (!texts.empty() && texts.back() == std::string(1, '\0')) texts.pop_back();
    return texts;
}

FileMend planMend(const ReadFile& file) {
    FileMend mend{file.name, file.path, file.bytes, {}, {}};
    const size_t end = readableEnd(file.bytes);
    std::string text = file.bytes.substr(0, end);
    const std::string rest = file.bytes.substr(end);
    const bool hadLoneLineFeeds = !loneLineFeeds(text).empty();
    // Line ends first: writing a CR before an LF moves no other character's line or column.
    mendLineEnds(mend, text);
    if (!file.isIndex) mend.refusal = mendUtf8(mend, text);
    if (mend.refusal) return mend;
    if (text.rfind(byteOrderMark, 0) == 0) {
        text.erase(0, byteOrderMark.size());
        mend.changes.push_back(file.name + ":1:1: fixed: removed the UTF-8 byte order mark");
    }
    mendBlankEnd(mend, text, file.isIndex);
    if (mend.changes.empty()) return mend;
    mend.bytes = text + rest;

    const ReadAlone after = readAlone(mend.bytes, file.isIndex);
    if (after.stop) {
        mend.refusal = "mended, it would still stop the game with \"" + *after.stop +
                       "\"; mend that by hand first";
        return mend;
    }
    // Without lone LFs the mends may change no item but the UTF-8 letters.
    if (!hadLoneLineFeeds && !file.isIndex) {
        FileMend utf8Only{file.name, file.path, file.bytes, {}, {}};
        std::string original = file.bytes;
        mendUtf8(utf8Only, original);
        if (pairTexts(readAlone(original, false)) != pairTexts(after)) {
            mend.refusal =
                "mending it would change the text of its pairs (is a closing quote "
                "missing?)";
        }
    }
    return mend;
}

bool writable(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return false;
    if ((status.st_mode & 0222) == 0) return false;
    // The superuser writes anything; for anyone else the bits of others count too.
    return geteuid() == 0 || access(path.c_str(), W_OK) == 0;
}

}  // namespace

std::vector<FileMend> planMends(const fs::path& folder) {
    const LibraryWalk walk = walkLibrary(folder);
    std::vector<FileMend> mends;
    std::set<fs::path> planned;
    for (const ReadFile& file : walk.files) {
        if (!planned.insert(file.path.lexically_normal()).second) continue;
        FileMend mend = planMend(file);
        if (!mend.changes.empty() || mend.refusal) mends.push_back(std::move(mend));
    }
    return mends;
}

std::optional<std::string> replaceFile(const fs::path& path, const std::string& bytes) {
    std::error_code error;
    const fs::path target = fs::canonical(path, error);
    if (error) return error.message();
    struct stat status {};
    if (stat(target.c_str(), &status) != 0) return std::strerror(errno);
    std::string temporary =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temporary.data());
    if (fd < 0) return std::strerror(errno);
    const auto fail = [&](int code) {
        close(fd);
        unlink(temporary.c_str());
        return std::optional<std::string>(std::strerror(code));
    };
    for (size_t written = 0; written < bytes.size();) {
        const ssize_t now = write(fd, bytes.data() + written, bytes.size() - written);
        if (now < 0) return fail(errno);
        written += size_t(now);
    }
    if (fchmod(fd, status.st_mode & 07777) != 0 || fsync(fd) != 0) return fail(errno);
    // The superuser mending another's file keeps its owner.
    if (geteuid() == 0 && fchown(fd, status.st_uid, status.st_gid) != 0) return fail(errno);
    if (close(fd) != 0) {
        unlink(temporary.c_str());
        return std::strerror(errno);
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int code = errno;
        unlink(temporary.c_str());
        return std::strerror(code);
    }
    return std::nullopt;
}

std::vector<std::string> mendLibrary(const fs::path& folder) {
    std::vector<std::string> lines;
    for (const FileMend& mend : planMends(folder)) {
        if (mend.refusal) {
            lines.push_back(mend.name + ": not changed: " + *mend.refusal);
            continue;
        }
        const fs::path path = folder / mend.path;
        std::error_code error;
        const fs::path target = fs::canonical(path, error);
        if (!writable(target)) {
            lines.push_back(mend.name + ": not changed: the file is read-only");
            continue;
        }
        if (!writable(target.parent_path())) {
            lines.push_back(mend.name + ": not changed: its folder is read-only");
            continue;
        }
        if (const auto failure = replaceFile(path, mend.bytes)) {
            lines.push_back(mend.name + ": not changed: writing it failed (" + *failure +
                            "); the file is as it was");
            continue;
        }
        lines.insert(lines.end(), mend.changes.begin(), mend.changes.end());
    }
    return lines;
}
