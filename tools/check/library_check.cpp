// The checker's reading of a library: the game's loader gives the verdict, and a
// walk through the index with the game's reader and per-file loader finds every
// error and the warnings beside them.
#include "check/library_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "library/item_reader.h"
#include "library/library_files.h"
#include "platform/backend.h"
#include "platform/font.h"
#include "platform/text.h"
#include "shared/phrase_rules.h"

namespace fs = std::filesystem;

namespace {

// Besides being the name to open, this is the file name in every place inside the index;
// checkLibrary compares against it to sort index findings before those of the phrase file.
constexpr const char* indexName = "vextrel.ini";
constexpr char endOfFileMark = 26;
// The round's board prints "Catergory: " at row 28, column 1, then the category.
constexpr int categoryLabelLength = 11;
constexpr int categoryRow = 28;
const std::string mendHint = " (vextrel-check --fix does)";

// Answers the fatal report's key wait at once and keeps the fatal event.
class CheckBackend : public Backend {
public:
    // Time stands still except when sleepUntil moves it, so the timed waits of the code under
    // check cost no real time.
    double now() override { return clock; }
    double timeOfDay() override { return 0; }
    void pumpInput(bool looking) override {
        // A key is supplied on each look at the keyboard, so a wait for a key ends at once and the
        // checker needs nobody at the keys.
        if (looking) pushKey(" ");
    }
    // Jumps straight to the deadline. The max keeps time from running backwards: with the clock at
    // 5, a deadline of 3 leaves it at 5.
    void sleepUntil(double deadline, bool) override { clock = std::max(clock, deadline); }
    void idle() override {}
    void queueTone(const ToneEntry&) override {}
    void stopSound() override {}
    void record(const PlatformEvent& event) override {
        // Other kinds of event are dropped. The copy kept here is what stopIn hands out as the
        // reason for the stop.
        if (event.kind == PlatformEvent::Kind::fatal) fatal = event;
    }

    double clock = 0;
    std::optional<PlatformEvent> fatal;
};

CheckBackend& freshCheckBackend() {
    // One backend serves all steps, so its clock and fatal event must be cleared on each call. A
    // reference from an earlier call sees the cleared state, which is why stopIn returns the event
    // by value.
    static CheckBackend backend;
    backend.clock = 0;
    backend.fatal.reset();
    installBackend(backend);
    resetPlatform();
    return backend;
}

// Runs one step of reading; the fatal event when it stopped the program there.
template <class Step>
std::optional<PlatformEvent> stopIn(Step&& step) {
    // A fresh backend for each step keeps a fatal event of an earlier step from being taken for
    // this one's.
    CheckBackend& backend = freshCheckBackend();
    try {
        step();
    } catch (const ProgramEnd&) {
        // ProgramEnd carries the stop out of the step; other exceptions pass through to the
        // caller. Whatever the step had already written through its captured references stays as
        // it was, which is why walkLibrary has to drop a half-read pair afterwards.
        return backend.fatal;
    }
    return std::nullopt;
}

// The working folder moved to the library's for the reader, and back.
struct InFolder {
    // The old folder is saved before the move. If the move throws, the object was never built, so
    // no move back is tried.
    explicit InFolder(const fs::path& folder) : saved(fs::current_path()) {
        fs::current_path(folder);
    }
    ~InFolder() {
        // The form with an error code is used because a destructor must not throw, above all while
        // another exception is on its way.
        std::error_code error;
        fs::current_path(saved, error);
    }
    // A copy would move the working folder back a second time, at a moment nobody expects.
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;
    fs::path saved;
};

std::string inQuotes(const std::string& bytes) { return "\"" + boardText(bytes) + "\""; }

std::string plural(size_t count, const std::string& one, const std::string& many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The range runs from `from` up to but not including `to`, and `from` must not lie beyond `to`. An
// empty range counts as blank.
bool onlyBlankLines(const std::string& bytes, size_t from, size_t to) {
    return std::all_of(bytes.begin() + long(from), bytes.begin() + long(to),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; });
}

size_t crLineEnds(const std::string& bytes) {
    size_t count = 0;
    const size_t end = readableEnd(bytes);
    // Both bytes must lie before the reader's end. Writing i + 1 < end also avoids the wrap that
    // end - 1 would suffer on an empty file.
    for (size_t i = 0; i + 1 < end; ++i) count += bytes[i] == '\r' && bytes[i + 1] == '\n';
    return count;
}

// Passes over spaces only, not tabs, and may return bytes.size(), so a caller must test the result
// before it reads a byte there.
size_t skipBlanks(const std::string& bytes, size_t from) {
    while (from < bytes.size() && bytes[from] == ' ') ++from;
    return from;
}

// What LF-only or mixed line ends do to a file, for errors and warnings alike.
std::string lineFeedNote(const std::string& bytes) {
    const std::vector<size_t> lone = loneLineFeeds(bytes);
    if (lone.empty()) return "";
    if (crLineEnds(bytes) == 0) {
        return "its lines end in LF alone, which the game does not take as line ends: it reads "
               "the whole file as one line, its items parted by commas only; save it with CR LF "
               "line ends" +
               mendHint;
    }
    // Only the line number of this place is used, so the file name can stay empty.
    const FilePlace first = placeIn(ItemFile{bytes, 0, ""}, lone.front());
    return plural(lone.size(), "line ends", "lines end") + " in LF alone (the first is line " +
           std::to_string(first.line) +
           "), which the game does not take as a line end: such a line runs into the next; "
           "save the file with CR LF line ends" +
           mendHint;
}

Finding errorAt(const PlatformEvent& stop, const std::string& explanation) {
    // The text opens with the game's own message, so that a finding can be matched with what the
    // player sees. A stop without a place gets a default one.
    return {Severity::error, stop.place.value_or(FilePlace{}), stop.text + ": " + explanation};
}

std::string explainOpen(const std::string& message, const std::string& name, bool isIndex,
                        const std::string& indexBytes) {
    // The lookup is repeated to learn why opening failed. Its relative path is tested against the
    // working folder, so this must run while walkLibrary has the library's folder set.
    const NameLookup lookup = lookUpName(name);
    if (message == "Path not found") {
        return "the folder \"" + lookup.path.generic_string() + "\" in the name " + inQuotes(name) +
               " does not exist";
    }
    std::string why;
    std::error_code error;
    // The order of cases matters: a name that was found yet failed to open can only be unreadable,
    // and the remaining cases separate a folder from a name that leads nowhere.
    if (lookup.result == NameLookup::Result::found) {
        why = inQuotes(name) + " cannot be read; make it readable";
    } else if (fs::is_directory(lookup.path, error)) {
        why = inQuotes(name) + " is a folder, not a phrase file";
    } else if (isIndex) {
        return "there is no vextrel.ini in this folder: a phrase library is a folder with an index "
               "file vextrel.ini that names its phrase files, one name a line";
    } else {
        why = "there is no file " + inQuotes(name) +
              " in the library's folder (nor one whose name differs only in case)";
    }
    // rfind from position 0 tests only the start of the name. An editor's mark goes before the
    // first name, so the reader takes it as part of that name and the lookup fails although the
    // file may be there.
    if (name.rfind("\xEF\xBB\xBF", 0) == 0) {
        why +=
            "; the name begins with the three bytes of a UTF-8 byte order mark, which the "
            "editor put at the start of vextrel.ini: save it without one" +
            mendHint;
    }
    // A name can also fail because lone LFs glued several names into one, so the index's line ends
    // are reported with it. For a failed index the caller passes empty bytes and no note comes
    // out.
    const std::string note = lineFeedNote(indexBytes);
    if (!note.empty()) why += "; vextrel.ini: " + note;
    return why;
}

std::string explainEmptyName(const ItemFile& index, size_t nameAt) {
    // Tells a stray end from a gap among names. With nameAt 3, "A\r\n\r\n" has only blanks from
    // there on and gets the first text, while "A\r\n\r\nB" still has a name to come and gets the
    // second.
    if (onlyBlankLines(index.bytes, nameAt, readableEnd(index.bytes))) {
        return "an empty line after the last name: the game reads it as one more name; delete "
               "it" +
               mendHint;
    }
    return "an empty name (an empty line or a line of blanks among the names, or two commas in "
           "a row); delete it";
}

std::string explainIndexEnd(const ItemFile& index, int namesRead) {
    // namesRead does not count the read that just failed, so 0 means the end came before any name.
    // After at least one name, the walk only got here because the index was not yet at its end, so
    // something blank was left over.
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

int lineOf(const ItemFile& file, size_t offset) {
    return placeIn(file, skipBlanks(file.bytes, offset)).line;
}

// The first whole pair of this file, past its first line, whose phrase and category lie on
// two lines: where a missing or extra comma puts every later pair out of step. None when
// the first line holds a comma, which has a warning of its own.
std::optional<size_t> firstSplitPair(const ItemFile& file, const PhraseLibrary& library,
                                     size_t firstPair) {
    // The bound is the number of categories, because the last phrase may have none. The three
    // lists run in parallel: one index gives a pair's phrase, category and place.
    for (size_t pair = firstPair; pair < library.categoryList.size(); ++pair) {
        const PairPlace& place = library.placeList[pair];
        const int phraseLine = lineOf(file, place.phraseAt);
        if (phraseLine == 1) return std::nullopt;
        // A quoted phrase may hold line ends of its own.
        const bool oneLine = library.phraseList[pair].find('\n') == std::string::npos;
        if (oneLine && phraseLine != lineOf(file, place.categoryAt)) return pair;
    }
    return std::nullopt;
}

// The line where the pairs fall out of step, rather than the end where the game stops.
std::string explainOutOfStep(const ItemFile& file, const PhraseLibrary& library, size_t split,
                             const std::string& lastPhrase, int lastLine) {
    const PairPlace& place = library.placeList[split];
    const std::string line = std::to_string(lineOf(file, place.phraseAt));
    const std::string tail = " and every pair after it is out of step, until the last phrase " +
                             inQuotes(lastPhrase) + " (line " + std::to_string(lastLine) +
                             ") is left without a category; ";
    const bool startsLine = place.phraseAt == 0 || file.bytes[place.phraseAt - 1] == '\n';
    if (startsLine) {
        const std::string& phrase = library.phraseList[split];
        return "the phrase " + inQuotes(phrase) + " (line " + line +
               ") has no category: the game takes " + inQuotes(library.categoryList[split]) +
               " from the next line as its category" + tail +
               "write a comma and its category behind " + inQuotes(phrase);
    }
    return "line " + line + " holds more than one comma: the game reads a pair and one more " +
           "phrase from it" + tail +
           "put a phrase that holds a comma in double quotes (\"Hello, world\",Greeting)";
}

// Why reading a phrase file met its end where an item must still be read.
std::string explainPhraseEnd(const ItemFile& file, const PhraseLibrary& library, size_t firstPair) {
    const std::string& bytes = file.bytes;
    const size_t end = readableEnd(bytes);
    // Counts the pairs this file has begun, an unfinished one included, so it can exceed the
    // number of categories read. It must be taken before dropBegunPair cuts the lists.
    const size_t begun = library.placeList.size() - firstPair;
    // Equal lengths mean the end came where a phrase was due. One phrase more than categories
    // means the phrase was read and its category is missing.
    const bool atPhrase = library.phraseList.size() == library.categoryList.size();
    std::string why;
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
        // Here a phrase was read without its category, so the last entries of both lists belong to
        // the broken pair. The cases below go from the narrowest cause to the most general, and
        // their order decides which text is given.
        const PairPlace& place = library.placeList.back();
        const std::string& phrase = library.phraseList.back();
        const size_t start = skipBlanks(bytes, place.phraseAt);
        if (!loneLineFeeds(bytes).empty()) {
            // Kept short on purpose: the line ends are the likely cause, and the note added
            // further down explains them.
            why = "the file ends inside a pair";
        } else if (phrase.empty() &&
                   bytes.compare(place.phraseAt, end - place.phraseAt, "\r\n") == 0) {
            // Exactly one CR LF is left from the phrase to the end, so this is a single empty
            // line. Longer runs of blank lines or spaces fall to the next case.
            why = "an empty line (line " + std::to_string(placeIn(file, place.phraseAt).line) +
                  ") after the last pair: the game reads it as one more phrase and finds no "
                  "category; delete it" +
                  mendHint;
        } else if (phrase.empty() && onlyBlankLines(bytes, place.phraseAt, end)) {
            why = "empty lines or blanks after the last pair (from line " +
                  std::to_string(placeIn(file, place.phraseAt).line) +
                  "): the game reads them as one more phrase and finds no category; delete them" +
                  mendHint;
        } else if (const auto split = firstSplitPair(file, library, firstPair)) {
            // Reached only when the tail is not just blanks, so a real phrase is left over. The
            // cause may lie many lines earlier, and firstSplitPair looks for it there.
            why = explainOutOfStep(file, library, *split, phrase, placeIn(file, start).line);
        } else {
            // Each pair before this one sat on a line of its own, or the first line holds a comma,
            // so only the last phrase itself is named.
            const FilePlace at = placeIn(file, start);
            why = "the phrase " + inQuotes(phrase) + " (line " + std::to_string(at.line) +
                  ") has no category: a pair is phrase, comma, category; write a comma and its "
                  "category behind it";
        }
    }
    const std::string note = lineFeedNote(bytes);
    if (!note.empty()) why += "; " + note;
    // The reader met its end although bytes remain, so it was stopped by the mark and not by the
    // end of the file.
    if (file.position < bytes.size()) {
        why += "; the Ctrl-Z here ends the file for the game, nothing behind it is read";
    }
    return why;
}

// Leaves only whole pairs on the lists, as many as categories were read.
void dropBegunPair(PhraseLibrary& library) {
    // A pair's category is read last, so the number of categories is the number of whole pairs.
    // With 5 phrases, 5 places and 4 categories all are cut to 4. Without this the next file's
    // pairs would be out of line and warnPair could read past the categories.
    const size_t whole = library.categoryList.size();
    library.phraseList.resize(whole);
    library.placeList.resize(whole);
    library.phraseCount = float(whole);
}

void add(LibraryWalk& walk, Finding finding) {
    // The entry is stamped here from walk.entry, so that must be set before a finding is added;
    // checkLibrary sorts by it.
    finding.entry = walk.entry;
    walk.findings.push_back(std::move(finding));
}

void warn(LibraryWalk& walk, FilePlace place, std::string text) {
    add(walk, {Severity::warning, std::move(place), std::move(text)});
}

}  // namespace

// Goes through the index name by name and carries on after an error where it can, so that one run
// shows several errors. All files add to the same library, as the limits on pairs apply to the
// total.
LibraryWalk walkLibrary(const fs::path& folder) {
    InFolder here(folder);
    LibraryWalk walk;
    PhraseLibrary& library = walk.library;
    ItemFile index;
    if (const auto stop = stopIn([&] { index = openItemFile(indexName, FilePlace{indexName}); })) {
        // An index that cannot be opened ends the walk with no files on the list. The later loops
        // over files and pairs then have nothing to do.
        add(walk, errorAt(*stop, explainOpen(stop->text, indexName, true, "")));
        return walk;
    }
    const NameLookup indexLookup = lookUpName(indexName);
    // The index must be the first file on the list: the code below marks it through files.front(),
    // and checkLibrary takes its bytes from there.
    walk.files.push_back({indexName, indexLookup.path, index.bytes, true});
    if (!indexLookup.exact) {
        warn(walk, FilePlace{indexName},
             "no file is named exactly vextrel.ini; the game reads \"" +
                 indexLookup.path.generic_string() +
                 "\", whose name differs only in case: rename it vextrel.ini");
    }
    int namesRead = 0;
    do {
        // Taken before readItem moves the position. This offset identifies the entry from now on:
        // it ties pairs to their file in fileOf and keeps two mentions of the same name apart.
        const size_t nameAt = index.position;
        std::string name;
        if (const auto stop = stopIn([&] { name = readItem(index); })) {
            // The failed name has not been counted yet, hence the one added by hand.
            walk.entry = size_t(namesRead) + 1;
            add(walk, errorAt(*stop, explainIndexEnd(index, namesRead)));
            walk.files.front().stopped = true;
            break;
        }
        walk.entry = size_t(++namesRead);
        const FilePlace namedAt = placeIn(index, nameAt);
        if (name.empty()) {
            add(walk, {Severity::error, namedAt,
                       "Bad file name or number: " + explainEmptyName(index, nameAt)});
            walk.files.front().stopped = true;
            // In a do-while loop this jumps to the test at the bottom, so the walk goes on with
            // the next name only if the index has one.
            continue;
        }
        ItemFile phrases;
        if (const auto stop = stopIn([&] { phrases = openItemFile(name, namedAt); })) {
            add(walk, errorAt(*stop, explainOpen(stop->text, name, false, index.bytes)));
            walk.files.front().stopped = true;
            continue;
        }
        const NameLookup lookup = lookUpName(name);
        if (!lookup.exact) {
            warn(walk, namedAt,
                 "no file is named exactly " + inQuotes(name) + "; the game reads \"" +
                     lookup.path.generic_string() +
                     "\", whose name differs only in case: write the name as the file has it");
        }
        // firstPair is the length of the list before this file is read. The file's pairs are then
        // those from firstPair up to firstPair + pairCount.
        ReadFile read{name, lookup.path, phrases.bytes, false, nameAt, library.placeList.size()};
        read.entry = walk.entry;
        // Stays true if the read stops partway, because the assignment in the step is then not
        // reached. False means the library is full.
        bool room = true;
        const auto stop = stopIn([&] { room = readPhraseFile(phrases, nameAt, library); });
        if (stop) {
            // The explanation has to come before dropBegunPair, since it judges the cause by the
            // unfinished pair still on the lists.
            add(walk, errorAt(*stop, explainPhraseEnd(phrases, library, read.firstPair)));
            read.stopped = true;
            dropBegunPair(library);
        }
        // Counted after the drop, so only whole pairs are in it. With firstPair 10, 13 places and
        // 12 categories the lists shrink to 12 and the count is 2.
        read.pairCount = library.placeList.size() - read.firstPair;
        // Keeps the point where reading ended, so that warnFileBytes does not complain about
        // characters the game never gets to.
        read.readTo = phrases.position;
        walk.files.push_back(read);
        if (!room) {
            // A library that is full just as both files end loses nothing and gets no warning.
            // Otherwise the warning points to the first thing left out: the next pair if this file
            // has more, else the next name in the index.
            if (!isAtEnd(phrases) || !isAtEnd(index)) {
                const bool inFile = !isAtEnd(phrases);
                warn(walk,
                     inFile ? placeIn(phrases, phrases.position) : placeIn(index, index.position),
                     "the game holds " + std::to_string(phraseCapacity) +
                         " pairs and reads no further: " +
                         (inFile ? "this pair and every one after it are"
                                 : "the files named from here on are") +
                         " never drawn");
            }
            break;
        }
        // The total is compared only after a whole file, so a count that passes this number in the
        // middle of a file gives no warning. Comparing floats for equality works here because the
        // counts are small whole numbers.
        if (!stop && library.phraseCount == warningPhraseCount) {
            warn(walk, namedAt,
                 "after " + inQuotes(name) + " exactly " + std::to_string(int(warningPhraseCount)) +
                     " pairs are held, so the game clears the screen and shows \"Too many files "
                     "in 'vextrel.ini'\" before the round (and plays on); a pair more or less "
                     "avoids it");
        }
    } while (!isAtEnd(index));
    return walk;
}

namespace {

// The file of each pair, by the index entry that named it.
const ReadFile& fileOf(const LibraryWalk& walk, const PairPlace& place) {
    // The match goes by the offset of the name in the index, not by name or path, since a file
    // named twice appears twice with pairs of its own. The reference points into walk.files and
    // would not survive that list growing.
    for (const ReadFile& file : walk.files) {
        if (!file.isIndex && file.nameAt == place.nameAt) return file;
    }
    return walk.files.front();
}

std::string shownCategory(const std::string& category) {
    return upperCased(category.empty() ? "Not given" : category);
}

void warnFileBytes(LibraryWalk& walk, const ReadFile& file) {
    const ItemFile item{file.bytes, 0, file.name};
    const std::string& bytes = file.bytes;
    const std::vector<size_t> lone = loneLineFeeds(bytes);
    // A phrase file whose reading stopped gets no separate warning, because explainPhraseEnd has
    // put the same note into its error.
    if (!lone.empty() && !file.stopped) {
        warn(walk, placeIn(item, lone.front()), lineFeedNote(bytes));
    }
    const size_t end = readableEnd(bytes);
    if (end < bytes.size()) {
        // A mark right at the start of the file or just behind an LF does not cut a line and goes
        // on to the second test.
        if (end > 0 && bytes[end - 1] != '\n') {
            warn(walk, placeIn(item, end),
                 "a Ctrl-Z in the middle of a line ends the file for the game: the rest of the "
                 "line and everything after it are never read");
        } else if (!std::all_of(bytes.begin() + long(end), bytes.end(), [](char c) {
                       // Further marks, spaces and line ends behind the first mark hold no text,
                       // so nothing is lost and no warning is given.
                       return c == endOfFileMark || c == ' ' || c == '\r' || c == '\n';
                   })) {
            warn(walk, placeIn(item, end),
                 "a Ctrl-Z ends the file for the game here: the lines after it are never read");
        }
    }
    // This guard also protects the next line: with no pairs, firstPair may equal the length of
    // placeList.
    if (file.isIndex || file.pairCount == 0) return;
    const size_t from = walk.library.placeList[file.firstPair].phraseAt;
    // A first item that ends at a comma on the first line (with LF line ends the
    // first item runs on over lines, which the line end warning covers).
    if (bytes[from - 1] == ',' && bytes.find('\n') >= from) {
        // In "Title,A\r\n" the first phrase starts at offset 6, the byte before it is a comma and
        // the first LF is at 8, so the comma lies on the first line. A file without any LF passes
        // the test too, as npos is larger than every offset.
        warn(walk, placeIn(item, from - 1),
             "the first line holds a comma: the game takes only " +
                 inQuotes(bytes.substr(0, from - 1)) +
                 " as the first item, which is not played, so every item after it moves up one "
                 "place and each phrase pairs with the wrong category; drop the comma");
    }
    // The offsets asked for below only grow, so the counter walks the file once instead of
    // counting from the start for each character.
    PlaceCounter counter{item};
    // Each character once, where it is first met, with how often it is written.
    std::vector<std::pair<std::string, FilePlace>> characters;
    // The map gives the counts while the vector above keeps the order of first meeting, which the
    // map would lose by sorting.
    std::map<std::string, size_t> counts;
    // Starts behind the first item, which is not played, and ends at the mark or where reading
    // ended, whichever comes first.
    for (size_t i = from; i < std::min(end, file.readTo);) {
        const auto character = utf8CharacterAt(bytes, i);
        if (!character) {
            // ASCII and broken sequences are passed one byte at a time, so a character right
            // behind a stray byte is still found.
            ++i;
            continue;
        }
        const std::string sequence = bytes.substr(i, character->length);
        // The old count is tested before it is raised, so the place is worked out only at the
        // first meeting.
        if (counts[sequence]++ == 0) characters.emplace_back(sequence, placeAt(counter, i));
        i += character->length;
    }
    for (const auto& [sequence, place] : characters) {
        std::string hex;
        for (char c : sequence) hex += (hex.empty() ? "" : " ") + hexByte(c);
        std::string text = "\"" + sequence + "\" is written in UTF-8 (hex bytes " + hex + ")" +
                           timesFirstHere(counts[sequence]) + ", which the board shows as the " +
                           std::to_string(sequence.size()) + " characters " + inQuotes(sequence);
        // The sequence was decoded once already, so decoding it again from offset 0 succeeds and
        // the result can be used without a test.
        const auto single = codePage437Byte(utf8CharacterAt(sequence, 0)->codePoint);
        if (single) {
            // The hint about --fix is given only here, where a single byte can take the place of
            // the sequence.
            text += "; the single code page 437 byte " + hexByte(char(*single)) +
                    " (hex) shows it" + mendHint;
        } else {
            text += "; code page 437 has no such character: write it another way";
        }
        warn(walk, place, text);
    }
}

std::string controlCharacters(const std::string& text) {
    std::string found;
    std::set<unsigned char> seen;
    for (unsigned char c : text) {
        // The range test comes first so that only control characters enter the set. insert reports
        // true the first time only, so each one is listed once however often it occurs.
        if ((c < 32 || c == 127) && seen.insert(c).second) {
            found += std::string(found.empty() ? "" : ", ") + std::to_string(int(c)) +
                     " (shown as " + inQuotes(std::string(1, char(c))) + ")";
        }
    }
    return found;
}

void warnPair(LibraryWalk& walk, size_t k,
              std::map<std::pair<std::string, std::string>, size_t>& seen) {
    const PairPlace& place = walk.library.placeList[k];
    const ReadFile& file = fileOf(walk, place);
    const ItemFile item{file.bytes, 0, file.name};
    const std::string& bytes = file.bytes;
    const std::string& phrase = walk.library.phraseList[k];
    const std::string& category = walk.library.categoryList[k];
    // Warnings point to the first character behind the leading spaces, while place.phraseAt stays
    // where the item begins.
    const size_t phraseStart = skipBlanks(bytes, place.phraseAt);
    const FilePlace at = placeIn(item, phraseStart);
    const std::string shown = upperCased(phrase);

    // The phrase is measured in its upper-cased form, the same one the letter test and the search
    // for duplicates use.
    if (float(shown.size()) > longestPhrase) {
        warn(walk, at,
             "the phrase has " + std::to_string(shown.size()) + " characters: one of " +
                 std::to_string(int(longestPhrase) + 1) +
                 " or more is never played (the game asks for the player's name again instead); "
                 "keep it to " +
                 std::to_string(int(longestPhrase)));
    }
    // none_of is true for an empty phrase, so this covers both cases and the text tells them
    // apart. Since the phrase is upper-cased first, small letters count as letters; "1234" has
    // none and is reported.
    if (std::none_of(shown.begin(), shown.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        warn(walk, at,
             std::string(phrase.empty() ? "the phrase is empty"
                                        : "the phrase has no letter A to Z") +
                 ", so the round is over at the first key" +
                 (phrase.empty() && category.empty()
                      ? " (an empty pair: empty lines after the last pair?)"
                      : ""));
    }
    // The length is that of the shown form, so an empty category counts as the 9 characters of
    // "NOT GIVEN".
    const auto categoryLength = int(shownCategory(category).size());
    if (categoryLabelLength + categoryLength > textColumns) {
        const FilePlace categoryAt = placeIn(item, skipBlanks(bytes, place.categoryAt));
        // The number of rows needed beyond the first. A category of exactly textColumns characters
        // gives 0, and one character more gives 1.
        const int scrolled = (categoryLength - 1) / textColumns;
        warn(walk, categoryAt,
             "the category has " + std::to_string(categoryLength) + " characters: " +
                 (scrolled == 0 ? "too long for row " + std::to_string(categoryRow) +
                                      " behind \"Catergory: \", it is shown on row " +
                                      std::to_string(categoryRow + 1) + " instead"
                                : "it runs past the last row and scrolls the whole board up by " +
                                      plural(size_t(scrolled), "row", "rows")) +
                 "; keep it to " + std::to_string(textColumns - categoryLabelLength));
    }
    // The key is what the board shows, so pairs that differ only in case are duplicates.
    // try_emplace leaves an existing entry alone, so a third copy is also reported against the
    // first.
    const auto [first, isNew] = seen.try_emplace({shown, shownCategory(category)}, k);
    if (!isNew) {
        const PairPlace& earlier = walk.library.placeList[first->second];
        const ReadFile& earlierFile = fileOf(walk, earlier);
        // The same path and offset mean the very same pair, read again because its file is named
        // twice. checkLibrary warns of that once for the file, so it is not repeated for each
        // pair.
        const bool sameFileAgain =
            earlierFile.path == file.path && earlier.phraseAt == place.phraseAt;
        if (!sameFileAgain) {
            const FilePlace there = placeIn(ItemFile{earlierFile.bytes, 0, earlierFile.name},
                                            skipBlanks(earlierFile.bytes, earlier.phraseAt));
            warn(walk, at,
                 "a duplicate of the pair at " + formatPlace(there) +
                     ": it is drawn twice as often");
        }
    }
    for (const auto& [what, text] :
         {std::pair{"phrase", phrase}, std::pair{"category", category}}) {
        const std::string found = controlCharacters(text);
        if (!found.empty()) {
            // Relies on the form of controlCharacters, which puts a comma only between entries: a
            // comma means at least two.
            const bool several = found.find(',') != std::string::npos;
            // A line end inside an item points to an open quote, so that advice comes before the
            // advice to delete characters.
            const bool lineEnd = text.find_first_of("\r\n") != std::string::npos;
            warn(walk, at,
                 std::string("the ") + what + " holds the control character" +
                     (several ? "s " : " ") + found +
                     (lineEnd   ? "; a quoted item runs on over line ends up to its closing "
                                  "quote: close the quote on the line where it opens"
                      : several ? "; delete them"
                                : "; delete it"));
        }
    }
    // Quoted phrases keep their blanks and are left out. The length test must come first, as
    // skipBlanks may have run to the end of the file.
    if (phraseStart < bytes.size() && bytes[phraseStart] != '"' && !phrase.empty()) {
        const size_t categoryAt = place.categoryAt;
        // Walks back from the category over what parts it from the phrase: a comma, a CR LF or a
        // single CR. In "  Hi ,Fun" with phraseAt 0 the phrase starts at 2 and the category at 6,
        // so rawEnd becomes 5. The byte before it is a space, and the blanks are reported as
        // "around".
        size_t rawEnd = categoryAt;
        if (rawEnd > 0 && bytes[rawEnd - 1] == ',') {
            rawEnd -= 1;
        } else if (rawEnd > 1 && bytes[rawEnd - 1] == '\n' && bytes[rawEnd - 2] == '\r') {
            rawEnd -= 2;
        } else if (rawEnd > 0 && bytes[rawEnd - 1] == '\r') {
            rawEnd -= 1;
        }
        // skipBlanks stops at a tab, so a tab in front of the phrase needs a test of its own.
        const bool leading = phraseStart > place.phraseAt || bytes[phraseStart] == '\t';
        const bool trailing = rawEnd > phraseStart && bytes[rawEnd - 1] == ' ';
        if (leading || trailing) {
            warn(walk, at,
                 std::string("the game drops the blanks ") +
                     (leading && trailing ? "around"
                      : leading           ? "before"
                                          : "after") +
                     " the phrase; put it in double quotes to keep them");
        }
    }
}

}  // namespace

ReadAlone readAlone(const std::string& bytes, bool isIndex) {
    ReadAlone read;
    // Works on bytes in memory and opens no file. For an index the names are collected but the
    // files they name are not read.
    ItemFile file{bytes, 0, isIndex ? indexName : ""};
    const auto stop = stopIn([&] {
        if (!isIndex) {
            readPhraseFile(file, 0, read.library);
            return;
        }
        do {
            read.names.push_back(readItem(file));
            // An empty name ends the reading with the same message walkLibrary gives it. The name
            // is already on the list by then, so after such a stop the last one is empty.
            if (read.names.back().empty()) fatalError("Bad file name or number");
        } while (!isAtEnd(file));
    });
    // What was read before the stop stays in the result. A begun pair is not dropped here, so
    // there may be one phrase more than there are categories.
    if (stop) read.stop = stop->text;
    return read;
}

std::string timesFirstHere(size_t count) {
    return count == 1 ? "" : ", " + std::to_string(count) + " times (the first here)";
}

std::string hexByte(char byte) {
    static const char digits[] = "0123456789ABCDEF";
    const auto code = static_cast<unsigned char>(byte);
    // The byte is made unsigned above so that the shift yields 0 to 15: byte 0A gives "0A", with
    // its leading zero.
    return {digits[code >> 4], digits[code & 15]};
}

int CheckReport::count(Severity severity) const {
    return int(std::count_if(findings.begin(), findings.end(),
                             [&](const Finding& f) { return f.severity == severity; }));
}

CheckReport checkLibrary(const fs::path& folder) {
    CheckReport report;
    {
        // This block ends before walkLibrary makes its own move. With a relative folder, a second
        // move from inside the first would look for the folder within itself.
        InFolder here(folder);
        PhraseLibrary library;
        // Only the verdict of this load is kept. The library it fills is thrown away, and the
        // pairs reported come from the walk.
        if (const auto stop = stopIn([&] { loadPhraseLibrary(library); })) {
            report.stopMessage = stop->text;
            report.stopPlace = stop->place;
        }
    }
    LibraryWalk walk = walkLibrary(folder);
    {
        // The paths of the files are relative to the library, so the folder must be set again
        // while they are resolved.
        InFolder here(folder);
        std::map<fs::path, size_t> named;
        for (const ReadFile& file : walk.files) {
            if (file.isIndex) continue;
            std::error_code error;
            // Resolving links and ".." makes two spellings of one file equal, so a file named in
            // two ways is still noticed.
            const fs::path same = fs::weakly_canonical(file.path, error);
            walk.entry = file.entry;
            // The first mention stays in the map, so each later one is reported against it.
            // walk.entry was set just before, because warn stamps it on the finding.
            const auto [first, isNew] = named.try_emplace(same, file.nameAt);
            if (!isNew) {
                const ItemFile index{walk.files.front().bytes, 0, indexName};
                warn(walk, placeIn(index, file.nameAt),
                     inQuotes(file.name) + " is named again (first at " +
                         formatPlace(placeIn(index, first->second)) +
                         "): its pairs are read again and drawn twice as often");
            }
        }
    }
    for (const ReadFile& file : walk.files) {
        walk.entry = file.entry;
        warnFileBytes(walk, file);
    }
    // Shared by all files, so duplicates are found across them as well as within one.
    std::map<std::pair<std::string, std::string>, size_t> seen;
    for (size_t k = 0; k < walk.library.placeList.size(); ++k) {
        walk.entry = fileOf(walk, walk.library.placeList[k]).entry;
        warnPair(walk, k, seen);
    }

    // In reading order: within an entry its name in the index, then its file.
    const auto key = [](const Finding& f) {
        // false sorts before true, so within an entry the findings placed in the index come before
        // those in the phrase file, each group by line and column.
        return std::tuple(f.entry, f.place.file != indexName, f.place.line, f.place.column);
    };
    // The stable sort leaves findings with the same place in the order in which they were found.
    std::stable_sort(walk.findings.begin(), walk.findings.end(),
                     [&](const Finding& a, const Finding& b) { return key(a) < key(b); });
    report.findings = std::move(walk.findings);
    // The verdict is the loader's: an error the walk missed is still reported.
    if (report.stopMessage && report.count(Severity::error) == 0) {
        // Put at the front, since it is the reason the game does not start. Without it, a stop
        // could be reported with no error beside it.
        report.findings.insert(
            report.findings.begin(),
            {Severity::error, report.stopPlace.value_or(FilePlace{}), *report.stopMessage});
    }
    // The index counts as a file here, so an index naming two readable files gives 3.
    report.filesRead = int(walk.files.size());
    report.pairsRead = int(walk.library.placeList.size());
    for (const std::string& category : walk.library.categoryList) {
        const std::string shown = boardText(shownCategory(category));
        // A plain search through a list instead of a map, so the categories are reported in the
        // order they are first met.
        auto known = std::find_if(report.pairsPerCategory.begin(), report.pairsPerCategory.end(),
                                  [&](const auto& entry) { return entry.first == shown; });
        if (known == report.pairsPerCategory.end()) {
            report.pairsPerCategory.emplace_back(shown, 1);
        } else {
            ++known->second;
        }
    }
    return report;
}

std::string formatPlace(const FilePlace& place) {
    // A line of 0 stands for the file as a whole, so no line or column is printed.
    if (place.line == 0) return place.file;
    return place.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column);
}

std::string formatFinding(const Finding& finding) {
    return formatPlace(finding.place) + ": " +
           (finding.severity == Severity::error ? "error: " : "warning: ") + finding.text;
}

std::vector<std::string> formatSummary(const CheckReport& report) {
    std::vector<std::string> lines;
    std::string read = plural(size_t(report.filesRead), "file", "files") + " read, ";
    // When the game stops, the pairs found by the walk are not given as held, and the line of
    // categories further down is left out too.
    if (report.stopMessage) {
        read += "the game stops with \"" + *report.stopMessage + "\" before any round";
    } else {
        read += plural(size_t(report.pairsRead), "pair", "pairs") + " held";
    }
    lines.push_back(read);
    if (!report.stopMessage && !report.pairsPerCategory.empty()) {
        std::string categories = "pairs per category:";
        for (size_t i = 0; i < report.pairsPerCategory.size(); ++i) {
            categories += (i == 0 ? " " : ", ") + report.pairsPerCategory[i].first + " " +
                          std::to_string(report.pairsPerCategory[i].second);
        }
        lines.push_back(categories);
    }
    lines.push_back(plural(size_t(report.count(Severity::error)), "error", "errors") + ", " +
                    plural(size_t(report.count(Severity::warning)), "warning", "warnings"));
    return lines;
}

// Follows the loader's verdict alone: warnings, however many, leave the status at 0.
int exitStatus(const CheckReport& report) { return report.stopMessage ? 1 : 0; }

std::string boardText(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        // Each code point is written in one, two or three bytes, which is enough for values below
        // 0x10000. E9 becomes C3 A9, and 2588 becomes E2 96 88.
        const uint32_t code = fontUnicode[c];
        if (code < 0x80) {
            text += char(code);
        } else if (code < 0x800) {
            text += char(0xC0 | (code >> 6));
            text += char(0x80 | (code & 0x3F));
        } else {
            text += char(0xE0 | (code >> 12));
            text += char(0x80 | ((code >> 6) & 0x3F));
            text += char(0x80 | (code & 0x3F));
        }
    }
    return text;
}

std::optional<Utf8Character> utf8CharacterAt(const std::string& bytes, size_t offset) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    // The offset must lie inside the bytes. ASCII gives nothing too, so a result means a character
    // of at least two bytes.
    const unsigned char lead = byte(offset);
    size_t length = 0;
    uint32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, code = lead & 0x07;
    } else {
        return std::nullopt;
    }
    // A sequence cut off by the end of the bytes is refused before its later bytes are read.
    if (offset + length > bytes.size()) return std::nullopt;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(offset + i) & 0xC0) != 0x80) return std::nullopt;
        // Each following byte adds six bits. For E2 96 88 the code goes from 2 to 96 to 2588, all
        // in hex.
        code = (code << 6) | (byte(offset + i) & 0x3F);
    }
    // Indexed by length, so the first two entries only fill the places of 0 and 1. This refuses
    // characters written longer than needed, such as E0 80 80, which decodes to 0; the other tests
    // refuse surrogates and values past the last code point.
    const uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Character{length, code};
}

std::optional<uint8_t> codePage437Byte(uint32_t codePoint) {
    for (size_t code = 128; code < 256; ++code) {
        if (fontUnicode[code] == codePoint) return uint8_t(code);
    }
    return std::nullopt;
}

FilePlace placeAt(PlaceCounter& counter, size_t offset) {
    if (offset < counter.offset) {
        counter.offset = 0;
        counter.place = {counter.file.name, 1, 1};
    }
    // Columns count bytes, not characters, so a two-byte character moves the column by 2. An LF
    // belongs to the line it ends: the line number rises only for offsets behind it. The offset
    // may be at most the length of the file.
    for (; counter.offset < offset; ++counter.offset) {
        if (counter.file.bytes[counter.offset] == '\n') {
            ++counter.place.line;
            counter.place.column = 1;
        } else {
            ++counter.place.column;
        }
    }
    return counter.place;
}

std::vector<size_t> loneLineFeeds(const std::string& bytes) {
    std::vector<size_t> found;
    const size_t end = readableEnd(bytes);
    for (size_t i = 0; i < end; ++i) {
        // Offset 0 is tested first because it has no byte before it. An LF at the very start
        // counts as lone.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) found.push_back(i);
    }
    return found;
}

size_t readableEnd(const std::string& bytes) {
    // The mark itself is left out of the readable part, so a file that begins with one has a
    // readable length of 0.
    const size_t mark = bytes.find(char(endOfFileMark));
    return mark == std::string::npos ? bytes.size() : mark;
}
