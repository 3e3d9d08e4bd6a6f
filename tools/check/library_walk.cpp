// The checker's walk through the index with the game's reader and per-file
// loader, and what each error the game would stop with means for the library.
#include "check/library_walk.h"

#include <algorithm>
#include <climits>

#include "check/check_text.h"
#include "check/line_reading.h"
#include "library/library_files.h"

namespace fs = std::filesystem;

namespace {

// Tests the half-open range from `from` to `to`. An empty range counts as blank, and `from` must
// not lie past `to`.
bool onlyBlankLines(const std::string& bytes, size_t from, size_t to) {
    return std::all_of(bytes.begin() + long(from), bytes.begin() + long(to),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

// Skips spaces only, not tabs. Returns the size of `bytes` when nothing else follows, so a caller
// must check before indexing with the result.
size_t skipBlanks(const std::string& bytes, size_t from) {
    while (from < bytes.size() && bytes[from] == ' ') ++from;
    return from;
}

Finding errorAt(const LibraryError& stop, const std::string& explanation) {
    return {Severity::error, stop.place, std::string(stop.what()) + ": " + explanation};
}

// The limits behind the system's "too long" (POSIX's NAME_MAX and PATH_MAX; on
// Windows a name of 255 and a path of MAX_PATH, 260).
#ifdef NAME_MAX
constexpr size_t nameLimit = NAME_MAX;
#else
constexpr size_t nameLimit = 255;
#endif
#ifdef PATH_MAX
constexpr size_t pathLimit = PATH_MAX;
#else
constexpr size_t pathLimit = 260;
#endif

// What the system says of `path` when it is asked to find it, if that is that
// the path is too long: a name in it past nameLimit, or the whole past pathLimit.
std::optional<std::string> pathTooLong(const fs::path& path) {
    // The form with an error code does not throw for a system error. The status itself is dropped,
    // as only the kind of error matters here.
    std::error_code error;
    static_cast<void>(fs::symlink_status(path, error));
    // Any other error, or none, is left for the caller to explain in another way.
    if (error != std::errc::filename_too_long) return std::nullopt;
    size_t longest = 0;
    // Going through a path gives its parts one by one, so this finds the longest single name. With
    // a limit of 255, a name of 300 bytes is blamed itself. If every part fits, the whole path
    // must be what is too long.
    for (const fs::path& part : path) longest = std::max(longest, part.native().size());
    if (longest > nameLimit) {
        return "a name in it has " + std::to_string(longest) + " bytes, more than the " +
               std::to_string(nameLimit) + " a file system takes";
    }
    return "its path has " + std::to_string(path.native().size()) + " bytes, more than the " +
           std::to_string(pathLimit) + " the system takes";
}

std::string kindWords(fs::file_type type) {
    switch (type) {
        case fs::file_type::directory:
            return "a folder";
        case fs::file_type::regular:
            return "a file";
        case fs::file_type::fifo:
            return "a named pipe (FIFO)";
        case fs::file_type::block:
            return "a block device";
        case fs::file_type::character:
            return "a character device";
        case fs::file_type::socket:
            return "a socket";
        default:
            return "an entry of no kind the game reads";
    }
}

// What stands at `path`, following a symbolic link; nothing when nothing does.
std::optional<std::string> entryKind(const fs::path& path) {
    const std::string loop = "a symbolic link that leads round in a loop";
    std::error_code error;
    // Looks at the entry itself without following it, so a link can be told from what it leads to.
    // A loop in a folder on the way shows up here already, a loop of the entry itself only when it
    // is followed below.
    const fs::file_status own = fs::symlink_status(path, error);
    if (error == std::errc::too_many_symbolic_link_levels) return loop;
    if (error || !fs::exists(own)) return std::nullopt;
    if (own.type() != fs::file_type::symlink) return kindWords(own.type());
    const std::string target =
        "a symbolic link to \"" + printableName(fs::read_symlink(path, error).string()) + "\"";
    const fs::file_status led = fs::status(path, error);
    if (error == std::errc::too_many_symbolic_link_levels) return loop;
    // A link that leads nowhere is still described rather than treated as a missing file, so the
    // message can name its target.
    if (error || !fs::exists(led)) return target + " (nothing is there)";
    return target + ", " + kindWords(led.type());
}

// Goes from the broadest cause to the narrowest: a path too long, a missing folder, then the entry
// itself. `indexBytes` is empty when the index itself failed to open, since there is nothing read
// to take a note from.
std::string explainOpen(const LibraryError& stop, const fs::path& folder, const NameLookup& lookup,
                        const std::string& name, bool isIndex, const std::string& indexBytes) {
    const fs::path at = folder / lookup.path;
    // Must come first: for a path too long entryKind finds nothing, and the message would wrongly
    // say that the file does not exist.
    if (const auto tooLong = pathTooLong(at)) {
        return inQuotes(name) + " cannot be looked up: " + *tooLong;
    }
    const auto kind = entryKind(at);
    // Matches the loader's message word for word. If that message is reworded, this branch is no
    // longer taken and the file explanations below are given for a folder. Here lookup.path is
    // used as the folder that failed.
    if (std::string(stop.what()) == "Path not found") {
        return "the folder \"" + printableName(lookup.path.generic_string()) + "\" in the name " +
               inQuotes(name) + (kind ? " is " + *kind + ", not a folder" : " does not exist");
    }
    std::string why;
    // The name was found in the folder and yet did not open, so the advice is about access rather
    // than spelling.
    if (lookup.result == NameLookup::Result::found) {
        why = inQuotes(name) + " cannot be read; make it readable";
    } else if (kind) {
        why = inQuotes(name) + " is " + *kind + ", not " +
              (isIndex ? "an index file" : "a phrase file");
    } else if (isIndex) {
        // Returns at once, because the notes below concern names written inside an index, and here
        // there is none.
        return "there is no vextrel.ini in this folder: a phrase library is a folder with an index "
               "file vextrel.ini that names its phrase files, one name a line";
    } else {
        why = "there is no file " + inQuotes(name) +
              " in the library's folder (nor one whose name differs only in case)";
    }
    // Searching backwards from position 0 can only match at the start, so this tests for a prefix.
    // The mark stands at the front of the index and so becomes part of the first name.
    if (name.rfind(byteOrderMark, 0) == 0) {
        why +=
            "; the name begins with the three bytes of a UTF-8 byte order mark, which the "
            "editor put at the start of vextrel.ini: save it without one" +
            mendHint;
    }
    // Lone line feeds can run several names together into one, so the note about them may be the
    // real reason why the name was not found.
    const std::string note = lineFeedNote(indexBytes);
    if (!note.empty()) why += "; vextrel.ini: " + note;
    return why;
}

std::string explainEmptyName(const ItemFile& index, size_t nameAt) {
    // Decides between a trailing line and one among the names. In "A.TXT", CR LF, CR LF the second
    // name starts at byte 7 with only blanks from there to the end, so it can be mended. With
    // "B.TXT" behind it, the line stands among the names and gets the general advice.
    if (onlyBlankLines(index.bytes, nameAt, readableEnd(index.bytes))) {
        return "an empty line after the last name: the game reads it as one more name; delete "
               "it" +
               mendHint;
    }
    return "an empty name (an empty line or a line of blanks among the names, or two commas in "
           "a row); delete it";
}

std::string explainIndexEnd(const ItemFile& index, int namesRead) {
    // With no name read yet, the index ended before its first name. Otherwise at least one name
    // was read, and only blanks are left behind it.
    if (namesRead == 0) {
        return "vextrel.ini names no phrase file: write the name of one phrase file a line";
    }
    std::string why =
        "blanks after the last name's line end: the game reads them as one more "
        "name and finds the end of the file; delete them" +
        mendHint;
    const std::string note = lineFeedNote(index.bytes);
    return note.empty() ? why : why + "; " + note;
}

// `why` is put behind the game's message, and `editAt` is a byte offset into the same phrase file.
struct Explained {
    std::string why;
    // The line to edit, when that is not where the game stops.
    std::optional<size_t> editAt;
};

// Why reading a phrase file met its end where an item must still be read.
Explained explainPhraseEnd(const ReadFile& file, const PhraseLibrary& library) {
    const std::string& bytes = file.bytes;
    const size_t end = readableEnd(bytes);
    // A pair's place goes on the list when its phrase is begun, so this also counts the pair that
    // failed. After a title, two whole pairs and a phrase with no category it is 3.
    const size_t begun = library.placeList.size() - file.firstPair;
    // Equal lengths mean that reading stopped at a phrase; one phrase more than categories means
    // that it stopped at a category. This holds only while the begun pair is still on the lists,
    // so dropBegunPair must run after this method.
    const bool atPhrase = library.phraseList.size() == library.categoryList.size();
    std::string why;
    std::optional<size_t> editAt;
    if (begun == 0) {
        why =
            "the file is empty: a phrase file begins with one line that is not played (a "
            "title), then pairs of phrase, comma, category, one pair a line";
    } else if (begun == 1 && atPhrase) {
        why =
            "there is no pair after the first line, which is not played (a title): add pairs "
            "of phrase, comma, category, one pair a line";
    } else if (atPhrase) {
        why =
            "blanks after the last pair's line end: the game reads them as one more pair and "
            "finds the end of the file; delete them" +
            mendHint;
    } else {
        // The phrase list is longer than the category list in this branch, so both lists have a
        // last element: the pair that was left half read.
        const PairPlace& place = library.placeList.back();
        const std::string& phrase = library.phraseList.back();
        const size_t start = skipBlanks(bytes, place.phraseAt);
        // With lone line feeds the lines do not match what the game takes as items, so no single
        // line is blamed. The line end note added below gives the cause.
        if (!loneLineFeeds(bytes).empty()) {
            why = "the file ends inside a pair";
        } else if (phrase.empty() &&
                   bytes.compare(place.phraseAt, end - place.phraseAt, "\r\n") == 0) {
            // Exactly one CR LF is left between the start of the phrase and the readable end, so a
            // single line can be named. Several empty lines or blanks fall to the next branch.
            why = "an empty line (line " + std::to_string(placeOf(file, place.phraseAt).line) +
                  ") after the last pair: the game reads it as one more phrase and finds no "
                  "category; delete it" +
                  mendHint;
        } else if (phrase.empty() && onlyBlankLines(bytes, place.phraseAt, end)) {
            why = "empty lines or blanks after the last pair (from line " +
                  std::to_string(placeOf(file, place.phraseAt).line) +
                  "): the game reads them as one more phrase and finds no category; delete them" +
                  mendHint;
        } else {
            // The first line that does not hold one pair is where the pairs fall out of step.
            const std::vector<LineTrouble> troubles =
                lineTroubles(writtenLines(bytes, file.readTo), bytes);
            const int lastLine = placeOf(file, start).line;
            if (troubles.empty()) {
                why = "the phrase " + inQuotes(phrase) + " (line " + std::to_string(lastLine) +
                      ") has no category: a pair is phrase, comma, category; write a comma and "
                      "its category behind it";
            } else {
                why = troubles.front().text;
                editAt = troubles.front().at;
                if (troubles.front().line != lastLine) {
                    why += "; every pair after it is out of step, until the last phrase " +
                           inQuotes(phrase) + " (line " + std::to_string(lastLine) +
                           ") is left without a category";
                }
            }
        }
    }
    const std::string note = lineFeedNote(bytes);
    if (!note.empty()) why += "; " + note;
    // Reading met its end before the last byte, so a Ctrl-Z must have ended the file.
    if (file.readTo < bytes.size()) {
        why += "; the Ctrl-Z here ends the file for the game, nothing behind it is read";
    }
    return {why, editAt};
}

// Leaves only whole pairs on the lists, as many as categories were read.
void dropBegunPair(PhraseLibrary& library) {
    // The category is read last, so the number of categories is the number of whole pairs. With 6
    // phrases and 5 categories the lists shrink to 5. phraseCount must follow, as the next file is
    // read onto the same lists and the warning test compares it.
    const size_t whole = library.categoryList.size();
    library.phraseList.resize(whole);
    library.placeList.resize(whole);
    library.phraseCount = float(whole);
}

void addError(LibraryWalk& walk, size_t entry, Finding finding) {
    finding.entry = entry;
    walk.findings.push_back(std::move(finding));
}

// Takes the item's strings by moving them, so a caller that goes on reading must hand over a copy.
// The line index is built from the moved bytes and must come after that move.
ReadFile readFileOf(ItemFile&& item, const NameLookup& lookup, size_t entry) {
    ReadFile read;
    read.name = std::move(item.name);
    read.path = lookup.path;
    read.bytes = std::move(item.bytes);
    read.lines = indexLines(read.bytes);
    read.entry = entry;
    read.exact = lookup.exact;
    read.cutShort = item.cutShort;
    return read;
}

}  // namespace

FilePlace placeOf(const ReadFile& file, size_t offset) {
    return placeIn(file.lines, file.name, offset);
}

// Goes through the index as the game does, but records an error and takes the next name where the
// game would stop. Listings and read budget are shared by every open, so the whole walk counts as
// one load.
LibraryWalk walkLibrary(const fs::path& folder) {
    LibraryWalk walk;
    walk.folder = folder;
    PhraseLibrary& library = walk.library;
    FolderListings listings;
    ReadBudget budget;
    const NameLookup indexLookup = lookUpName(folder, libraryIndexName, listings);
    ItemFile index;
    try {
        index = openItemFile(folder, indexLookup, libraryIndexName, FilePlace{libraryIndexName},
                             budget);
    } catch (const LibraryError& stop) {
        addError(walk, 0,
                 errorAt(stop, explainOpen(stop, folder, indexLookup, libraryIndexName, true, "")));
        // Without an index there is nothing to walk. `files` stays empty, and addWarnings relies
        // on that to return early.
        return walk;
    }
    {
        // The loop goes on reading from `index`, while the copy in `files` keeps the bytes and
        // lines that places and warnings are worked out from.
        ItemFile copy = index;
        walk.files.push_back(readFileOf(std::move(copy), indexLookup, 0));
        walk.files.back().isIndex = true;
    }
    int namesRead = 0;
    // The first name is read before any test for the end, so an empty index gives the error of a
    // missing name instead of passing silently. A `continue` below jumps to the test at the
    // bottom, so a failing last name still ends the loop.
    do {
        const size_t nameAt = index.position;
        std::string name;
        try {
            name = readItem(index);
        } catch (const LibraryError& stop) {
            // The name that could not be read counts as the next entry: after two names the error
            // belongs to entry 3.
            addError(walk, size_t(namesRead) + 1, errorAt(stop, explainIndexEnd(index, namesRead)));
            walk.files.front().stopped = true;
            break;
        }
        // Counts empty names and names that do not open too, so entry k stays the k-th name in the
        // index.
        const auto entry = size_t(++namesRead);
        const FilePlace namedAt = placeIn(walk.files.front().lines, libraryIndexName, nameAt);
        if (name.empty()) {
            // An empty name is never looked up or opened, so no exception carries the message and
            // it is written out here.
            addError(walk, entry,
                     {Severity::error, namedAt,
                      "Bad file name or number: " + explainEmptyName(index, nameAt)});
            walk.files.front().stopped = true;
            continue;
        }
        const NameLookup lookup = lookUpName(folder, name, listings);
        ItemFile phrases;
        try {
            phrases = openItemFile(folder, lookup, name, namedAt, budget);
        } catch (const LibraryError& stop) {
            addError(walk, entry,
                     errorAt(stop, explainOpen(stop, folder, lookup, name, false, index.bytes)));
            walk.files.front().stopped = true;
            continue;
        }
        // A copy is handed over because `phrases` itself is read from just below.
        ReadFile read = readFileOf(ItemFile(phrases), lookup, entry);
        read.nameAt = nameAt;
        read.firstPair = library.placeList.size();
        bool room = true;
        std::optional<LibraryError> stop;
        try {
            // Returns false when the lists have no room for more pairs, which ends the walk
            // further down.
            room = readPhraseFile(phrases, nameAt, library);
        } catch (const LibraryError& error) {
            stop = error;
        }
        // Set before the explanation, which uses it to limit the lines looked at and to notice a
        // Ctrl-Z. It is filled in after a stop as well.
        read.readTo = phrases.position;
        if (stop) {
            const Explained explained = explainPhraseEnd(read, library);
            Finding error = errorAt(*stop, explained.why);
            if (explained.editAt) {
                const FilePlace edit = placeOf(read, *explained.editAt);
                // When the line to edit is also where the game stops, gameStopsAt stays empty and
                // no second line with a note is printed.
                if (edit.line != error.place.line || edit.column != error.place.column) {
                    error.gameStopsAt = error.place;
                    error.place = edit;
                }
            }
            addError(walk, entry, std::move(error));
            read.stopped = true;
            // A phrase left without its category would put every pair of the next files out of
            // step. The explanation above still needed it, so it is dropped only now.
            dropBegunPair(library);
        }
        read.pairCount = library.placeList.size() - read.firstPair;
        read.warningAfter = !stop && library.phraseCount == warningPhraseCount;
        // Only the newly added pairs get the fill value, which is the position this file takes in
        // `files` on the next line, so the order matters. With 2 files held and the pairs grown
        // from 5 to 8, pairs 5 to 7 get 2.
        walk.fileOfPair.resize(library.placeList.size(), walk.files.size());
        walk.files.push_back(std::move(read));
        if (!room) {
            // The lists are full. What is left may be in this file or in later names of the index;
            // if neither holds more, unreadFrom stays empty and nothing is reported as unread.
            if (!isAtEnd(phrases)) {
                walk.unreadFrom = placeOf(walk.files.back(), phrases.position);
                walk.unreadInFile = true;
            } else if (!isAtEnd(index)) {
                walk.unreadFrom = placeOf(walk.files.front(), index.position);
            }
            break;
        }
    } while (!isAtEnd(index));
    return walk;
}

ReadAlone readAlone(const std::string& bytes, bool isIndex) {
    ReadAlone read;
    ItemFile file{bytes, 0, isIndex ? libraryIndexName : ""};
    try {
        // After a stop the lists may still hold a phrase without its category, since nothing is
        // dropped here as the walk does. Compare the list lengths before pairing them up.
        if (!isIndex) {
            readPhraseFile(file, 0, read.library);
            return read;
        }
        // Reads at least one name, so an empty index stops with a message just as it does in the
        // walk.
        do {
            read.names.push_back(readIndexName(file));
        } while (!isAtEnd(file));
    } catch (const LibraryError& stop) {
        read.stop = stop.what();
    }
    return read;
}
