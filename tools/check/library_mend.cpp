// The checker's mends: each file is mended in memory, read again with the game's
// reader, and written through a temporary file and a rename only when it then
// reads without error and nothing in it was left unmendable.
#include "check/library_mend.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>

#include "check/check_text.h"
#include "check/entry_reach.h"
#include "check/library_walk.h"
#include "check/line_reading.h"
#include "check/safe_write.h"
#include "library/item_reader.h"
#include "library/library_files.h"
#include "platform/utf8.h"

namespace fs = std::filesystem;

namespace {

// Shared by the warning in leftoverFindings and the lines of mendLibrary. Each puts its own ending
// behind it, so it carries no closing punctuation.
const std::string leftoverText =
    "a temporary copy left by a vextrel-check --fix that ended before renaming it; the "
    "library needs nothing in it";

// `offset` must count in the very `bytes` passed here: once a mend has inserted or cut something,
// an older offset would name another place.
std::string where(const std::string& name, const std::string& bytes, size_t offset) {
    return formatPlace(placeIn(ItemFile{bytes, 0, name}, offset));
}

// Spelled out instead of std::isspace, which must not be given a negative char, and bytes above
// 127 can be negative here.
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// UTF-8 characters to their code page 437 bytes; a refusal when a byte of the
// upper half is not UTF-8, or a character has no such byte.
// A byte order mark at the start is left for its own mend.
std::optional<std::string> mendUtf8(FileMend& mend, std::string& text) {
    // Indexed once because a place may be needed for many characters. The offsets are those of
    // `text` as passed in, which stays untouched until the whole scan has succeeded.
    const LineIndex lines = indexLines(text);
    const auto at = [&](size_t offset) { return formatPlace(placeIn(lines, mend.name, offset)); };
    std::string out;
    // Each character once, where it is first met, with how often it is written.
    struct Written {
        std::string sequence, firstAt;
        uint8_t single = 0;
        size_t count = 0;
    };
    // Kept in the order first met, so the change lines come out in file order.
    std::vector<Written> written;
    std::optional<size_t> stray;
    // Without this skip the mark's three bytes would be decoded as a character of their own, one
    // that code page 437 lacks, and the mend would be refused.
    const size_t from = text.rfind(byteOrderMark, 0) == 0 ? byteOrderMark.size() : 0;
    out.assign(text, 0, from);
    for (size_t i = from; i < text.size();) {
        const auto code = static_cast<unsigned char>(text[i]);
        if (code < 0x80) {
            out += text[i++];
            continue;
        }
        const auto character = utf8CharacterAt(text, i);
        if (!character) {
            // Noted but not refused yet: a file whose upper bytes are all strays is plain code
            // page 437 already and needs no mend. It matters when real UTF-8 turns up as well.
            if (!stray) stray = i;
            out += text[i++];
            continue;
        }
        // For example, the bytes C3 A9 are U+00E9, which code page 437 holds as 82, so two bytes
        // become one and `i` moves on by two.
        const std::string sequence = text.substr(i, character->length);
        const auto single = codePage437Byte(character->codePoint);
        if (!single) {
            return "\"" + sequence + "\" at " + at(i) +
                   " has no code page 437 byte; write it another way";
        }
        auto known = std::find_if(written.begin(), written.end(),
                                  [&](const Written& w) { return w.sequence == sequence; });
        // The insertion may move the vector's storage, so `known` is set anew from what insert
        // returns before it is counted up.
        if (known == written.end())
            known = written.insert(written.end(), {sequence, at(i), *single});
        ++known->count;
        out += char(*single);
        i += character->length;
    }
    // Nothing was converted, so `text` stays as it is, strays included, and no change is noted.
    if (written.empty()) return std::nullopt;
    if (stray) {
        return "it mixes UTF-8 with other bytes above 127 (the first at " + at(*stray) +
               "), so which is meant cannot be told";
    }
    // All or nothing: every refusal has returned above, so `text` is never left half converted.
    text = out;
    for (const Written& w : written) {
        std::string hex;
        for (char c : w.sequence) hex += (hex.empty() ? "" : " ") + hexByte(c);
        mend.changes.push_back(w.firstAt + ": fixed: \"" + w.sequence + "\" (UTF-8 " + hex +
                               ") written as the code page 437 byte " + hexByte(char(w.single)) +
                               timesFirstHere(w.count));
    }
    // Said once: the file no longer reads as UTF-8 in an editor that assumes it.
    mend.changes.push_back(mend.name +
                           ": note: the file is now in code page 437, as the game reads it; "
                           "to read it as UTF-8: iconv -f CP437 -t UTF-8 " +
                           mend.name +
                           "; to edit it, open it with the encoding set to code page 437 "
                           "(IBM437, CP437 or DOS Latin US in an editor's encodings)");
    return std::nullopt;
}

// Puts a CR before each lone LF. Each round copies up to the LF, adds the CR and leaves the LF to
// open the next piece: "a\nb\r\nc\n" has lone LFs at 1 and 6 and is joined from "a\r",
// "\nb\r\nc\r" and "\n".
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
    // The place has to be taken before `text` is replaced, since the offsets in `lone` belong to
    // the old text.
    mend.changes.push_back(where(mend.name, text, lone.front()) +
                           ": fixed: " + std::to_string(lone.size()) +
                           (lone.size() == 1 ? " line end" : " line ends") +
                           " of LF alone written as CR LF (the first here)");
    text = out;
}

// Cuts what follows the line end behind the last item: empty lines and blanks.
void mendBlankEnd(FileMend& mend, std::string& text, bool isIndex) {
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank);
    // A text of nothing but blanks has no last item to cut behind and is left alone.
    if (last == text.rend()) return;
    // The reverse distance is the index just past the last character that is not blank, so the
    // search finds the LF ending that character's line. Blanks before that LF stay.
    const size_t lineEnd = text.find('\n', size_t(text.rend() - last));
    if (lineEnd == std::string::npos || lineEnd + 1 == text.size()) return;
    // A last line without an LF counts too: behind the last item's line, "\r\n  " holds one LF and
    // ends in a blank, which makes two lines.
    const size_t lines = size_t(std::count(text.begin() + long(lineEnd) + 1, text.end(), '\n')) +
                         (text.back() == '\n' ? 0 : 1);
    mend.changes.push_back(where(mend.name, text, lineEnd + 1) + ": fixed: removed " +
                           std::to_string(lines) + (lines == 1 ? " blank line" : " blank lines") +
                           " after the last " + (isIndex ? "name" : "pair"));
    // The line end of the last item itself is kept.
    text.erase(lineEnd + 1);
}

// The pairs as the board would show them, for telling whether a mend kept them.
std::vector<std::string> pairTexts(const ReadAlone& read) {
    // The NUL between phrase and category keeps "ab" with "c" apart from "a" with "bc". Pairs
    // empty in both parts are dropped from the end, so two readings that differ just in those
    // compare equal.
    std::vector<std::string> texts;
    for (size_t k = 0; k < read.library.categoryList.size(); ++k) {
        texts.push_back(read.library.phraseList[k] + '\0' + read.library.categoryList[k]);
    }
    while (!texts.empty() && texts.back() == std::string(1, '\0')) texts.pop_back();
    return texts;
}

// Works in memory and writes nothing. No changes and no refusal means the file needs no mend; a
// refusal means it must not be written, even when `changes` already has lines in it.
FileMend planMend(const ReadFile& file) {
    FileMend mend{file.name, file.path, file.bytes, file.bytes, {}, {}};
    if (file.cutShort) {
        mend.refusal = "it is larger than the " + std::to_string(libraryFileByteLimit >> 20) +
                       " MiB the game reads, and --fix writes only a file it read whole";
        return mend;
    }
    // The mends see just what the reader reads. The first Ctrl-Z and all behind it are set aside
    // in `rest` and put back byte for byte.
    const size_t end = readableEnd(file.bytes);
    std::string text = file.bytes.substr(0, end);
    const std::string rest = file.bytes.substr(end);
    const bool hadLoneLineFeeds = !loneLineFeeds(text).empty();
    const bool marked = text.rfind(byteOrderMark, 0) == 0;
    if (marked)
        mend.changes.push_back(printableName(file.name) +
                               ":1:1: fixed: removed the UTF-8 byte order mark");
    // Line ends first: writing a CR before an LF moves no other character's line or column.
    mendLineEnds(mend, text);
    // Names in the index are not converted: they have to go on matching the files they name.
    if (!file.isIndex) mend.refusal = mendUtf8(mend, text);
    if (mend.refusal) return mend;
    if (marked) text.erase(0, byteOrderMark.size());
    mendBlankEnd(mend, text, file.isIndex);
    if (mend.changes.empty()) return mend;
    mend.bytes = text + rest;

    const ReadAlone after = readAlone(mend.bytes, file.isIndex);
    if (after.stop) {
        mend.refusal = "mended, it would still stop the game with \"" + *after.stop + "\"";
        const std::vector<LineTrouble> troubles =
            file.isIndex ? std::vector<LineTrouble>{}
                         : lineTroubles(writtenLines(mend.bytes), mend.bytes);
        if (troubles.empty()) {
            *mend.refusal += "; mend that by hand first";
        } else {
            *mend.refusal += "; edit by hand, then run vextrel-check --fix again:";
            // Each trouble is added with a semicolon behind it, and the last one is then taken
            // off: two troubles read " A; B".
            for (const LineTrouble& trouble : troubles) *mend.refusal += " " + trouble.text + ";";
            mend.refusal->pop_back();
        }
        return mend;
    }
    // Without lone LFs the mends may change no item but the UTF-8 letters.
    if (!hadLoneLineFeeds && !file.isIndex) {
        // A scratch mend with the letters converted and nothing else done; its change lines are
        // thrown away. If its pairs differ from those of the full mend, another step cut into a
        // pair's text.
        FileMend utf8Only{file.name, file.path, file.bytes, file.bytes, {}, {}};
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

// Why a file the game reads is not one --fix may write: it lies outside the
// library folder, or it is the index reached through a symbolic link.
std::optional<std::string> outOfReach(const fs::path& folder, const ReadFile& file) {
    // A phrase file reached through a link that stays inside the folder passes, since writeMend
    // resolves the link and replaces the file behind it. The index is refused when it is a link at
    // all.
    const auto reach = reachOfEntry(file.name, folder, file.path);
    if (!reach) return "where it leads cannot be told";
    if (reach->way != EntryReach::Way::inside) {
        return "it leads out of the library's folder " + reachWords(reach->way) + ", to \"" +
               printableName(reach->leadsTo.string()) +
               "\"; --fix writes only inside the library's folder";
    }
    std::error_code error;
    // With an error code given, is_symlink answers false on failure instead of throwing.
    if (file.isIndex && fs::is_symlink(folder / file.path, error)) {
        return "it is a symbolic link (to \"" + printableName(reach->leadsTo.string()) +
               "\"); --fix does not write through a linked index";
    }
    return std::nullopt;
}

// The folders, inside the library, where the files the game reads lie.
std::vector<fs::path> foldersRead(const fs::path& folderReal, const LibraryWalk& walk) {
    // The set holds a folder once however many files lie in it, and starts with the library's own
    // folder, so that is searched even when no file resolves.
    std::set<fs::path> folders{folderReal};
    for (const ReadFile& file : walk.files) {
        std::error_code error;
        const fs::path real = fs::canonical(folderReal / file.path, error);
        if (!error && liesWithin(real, folderReal)) folders.insert(real.parent_path());
    }
    return {folders.begin(), folders.end()};
}

std::vector<FileMend> planWalked(const fs::path& folder, const LibraryWalk& walk) {
    std::vector<FileMend> mends;
    std::set<fs::path> planned;
    for (const ReadFile& file : walk.files) {
        std::error_code error;
        const fs::path real = fs::canonical(folder / file.path, error);
        // An index may name one file twice or by two paths. The resolved path tells them apart, or
        // the tidied one ("./a" becomes "a") if resolving fails, so a file is planned and written
        // once.
        if (!planned.insert(error ? file.path.lexically_normal() : real).second) continue;
        FileMend mend = planMend(file);
        // Files needing nothing are dropped before their reach is looked at, so one lying outside
        // the folder is not reported without cause.
        if (mend.changes.empty() && !mend.refusal) continue;
        if (const auto why = outOfReach(folder, file)) mend.refusal = why;
        mends.push_back(std::move(mend));
    }
    return mends;
}

// Works on the path's text alone without asking the disk, so both paths must already be resolved
// the same way.
std::string fromLibrary(const fs::path& path, const fs::path& folderReal) {
    return path.lexically_relative(folderReal).string();
}

}  // namespace

std::vector<FileMend> planMends(const fs::path& folder) {
    return planWalked(folder, walkLibrary(folder));
}

// Returns nothing on success, else why the file was not written. It does not look at
// `mend.refusal`; the caller must.
std::optional<std::string> writeMend(const fs::path& folder, const FileMend& mend,
                                     const std::function<void()>& beforeRename) {
    std::error_code error;
    const fs::path folderReal = fs::canonical(folder, error);
    // Resolved so that the rename replaces the real file and not a link leading to it.
    const fs::path target = fs::canonical(folder / mend.path, error);
    if (error) return "finding it failed (" + error.message() + "); the file is as it was";
    // Asked explicitly because a rename needs leave from the folder, not from the file, and would
    // replace a read-only file all the same.
    if (!writable(target)) return "the file is read-only";
    if (!writable(target.parent_path())) return "its folder is read-only";
    if (appendOnly(target.parent_path())) return "its folder is append-only";
    return replaceWithin(folderReal, target, mend.original, mend.bytes, beforeRename);
}

std::vector<Finding> leftoverFindings(const fs::path& folder, const LibraryWalk& walk) {
    std::error_code error;
    const fs::path folderReal = fs::canonical(folder, error);
    std::vector<Finding> findings;
    if (error) return findings;
    for (const fs::path& left : leftoverTemporaries(foldersRead(folderReal, walk))) {
        // `entry` stays 0, so the finding is listed with the index and not with a named file.
        findings.push_back({Severity::warning, FilePlace{fromLibrary(left, folderReal)},
                            leftoverText + "; delete it" + mendHint});
    }
    return findings;
}

std::vector<std::string> mendLibrary(const fs::path& folder,
                                     const std::function<void(const FileMend&)>& beforeRename) {
    std::vector<std::string> lines;
    // One walk serves both the search for leftovers and the plan. Leftovers are dealt with first,
    // before any mend here makes a temporary file of its own.
    const LibraryWalk walk = walkLibrary(folder);
    std::error_code error;
    const fs::path folderReal = fs::canonical(folder, error);
    if (!error) {
        for (const fs::path& left : leftoverTemporaries(foldersRead(folderReal, walk))) {
            const std::string name = fromLibrary(left, folderReal);
            if (const auto failure = removeLeftover(left)) {
                lines.push_back(printableName(name) + ": not changed: " + leftoverText +
                                ", but removing it " + "failed (" + *failure + ")");
            } else {
                lines.push_back(printableName(name) + ": fixed: removed " + leftoverText);
            }
        }
    }
    for (const FileMend& mend : planWalked(folder, walk)) {
        if (mend.refusal) {
            lines.push_back(printableName(mend.name) + ": not changed: " + *mend.refusal);
            continue;
        }
        // Binds the current mend to the callback. An empty std::function would throw when called,
        // hence the test.
        const auto hook = [&] {
            if (beforeRename) beforeRename(mend);
        };
        if (const auto failure = writeMend(folder, mend, hook)) {
            lines.push_back(printableName(mend.name) + ": not changed: " + *failure);
            continue;
        }
        // The "fixed" lines are reported once the write has succeeded. A refusal or failure gives
        // its own line instead, and the remaining files are still tried.
        lines.insert(lines.end(), mend.changes.begin(), mend.changes.end());
    }
    return lines;
}
