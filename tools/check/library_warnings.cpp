// Warnings about the files as read, each pair, and the index's names.
#include "check/library_warnings.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "check/check_text.h"
#include "check/entry_reach.h"
#include "check/line_reading.h"
#include "library/library_files.h"
#include "platform/text.h"
#include "platform/utf8.h"
#include "shared/phrase_rules.h"

namespace fs = std::filesystem;

namespace {

// The round's board prints "Catergory: " at row 28, column 1, then the category.
constexpr int categoryLabelLength = 11;
constexpr int categoryRow = 28;

// Adds to `findings` only, so callers may keep references into `files` and `library` while they
// warn, but not into `findings`.
void warn(LibraryWalk& walk, size_t entry, FilePlace place, std::string text) {
    walk.findings.push_back({Severity::warning, std::move(place), std::move(text), entry});
}

// Stops at the first byte that is not a space; a tab is not skipped. The result may equal the size
// of `bytes`.
size_t skipBlanks(std::string_view bytes, size_t from) {
    while (from < bytes.size() && bytes[from] == ' ') ++from;
    return from;
}

// What the walk noted while reading: names found by their case only, the game's
// one warning, the pairs past the lists' room, files too large to read whole.
void warnReading(LibraryWalk& walk) {
    // The index is always the first file. Phrase files are reported at the place where the index
    // names them, but the index has no such place and is reported as a whole file under entry 0.
    const ReadFile& index = walk.files.front();
    for (const ReadFile& file : walk.files) {
        const FilePlace namedAt = placeOf(index, file.nameAt);
        if (!file.exact && file.isIndex) {
            warn(walk, 0, FilePlace{libraryIndexName},
                 "no file is named exactly vextrel.ini; the game reads \"" +
                     printableName(file.path.generic_string()) +
                     "\", whose name differs only in case: rename it vextrel.ini");
        } else if (!file.exact) {
            warn(walk, file.entry, namedAt,
                 "no file is named exactly " + inQuotes(file.name) + "; the game reads \"" +
                     printableName(file.path.generic_string()) +
                     "\", whose name differs only in case: write the name as the file has it");
        }
        const auto reach = reachOfEntry(file.name, walk.folder, file.path);
        if (reach && reach->way != EntryReach::Way::inside) {
            warn(walk, file.entry, file.isIndex ? FilePlace{libraryIndexName} : namedAt,
                 inQuotes(file.name) + " leads out of the library's folder " +
                     reachWords(reach->way) + ", to \"" + printableName(reach->leadsTo.string()) +
                     "\": the game reads it there, but vextrel-check --fix leaves it alone");
        }
        if (file.warningAfter) {
            warn(walk, file.entry, namedAt,
                 "after " + inQuotes(file.name) + " exactly " +
                     std::to_string(int(warningPhraseCount)) +
                     " pairs are held, so the game clears the screen and shows \"Too many files "
                     "in 'vextrel.ini'\" before the round (and plays on); a pair more or less "
                     "avoids it");
        }
        if (file.cutShort) {
            // If the size cannot be had, the message only leaves out the part in brackets.
            std::error_code error;
            const auto size = fs::file_size(walk.folder / file.path, error);
            const std::string has =
                error ? std::string() : " (this one has " + std::to_string(size) + " bytes)";
            // Exactly the limit for one file means that this limit cut it; any other length means
            // that the budget of the whole load ran out. Shifting right by 20 turns bytes into
            // MiB, so 1048576 becomes 1.
            warn(walk, file.entry, placeOf(file, file.bytes.size()),
                 file.bytes.size() == libraryFileByteLimit
                     ? "the game reads only the first " +
                           std::to_string(libraryFileByteLimit >> 20) +
                           " MiB of a file, far more than 2000 pairs need" + has +
                           ": the rest is never read"
                     : "the game reads at most " + std::to_string(libraryLoadByteLimit >> 20) +
                           " MiB from all the files of one load, far more than 2000 pairs "
                           "need, and stops reading here" +
                           has + ": the rest is never read");
        }
    }
    if (walk.unreadFrom) {
        // Belongs to the last file read, the one that filled the lists. unreadInFile only chooses
        // the wording: the rest of that file, or the names behind it.
        warn(walk, walk.files.back().entry, *walk.unreadFrom,
             "the game holds " + std::to_string(phraseCapacity) + " pairs and reads no further: " +
                 (walk.unreadInFile ? "this pair and every one after it are"
                                    : "the files named from here on are") +
                 " never drawn");
    }
}

void warnNamedAgain(LibraryWalk& walk) {
    const ReadFile& index = walk.files.front();
    std::map<fs::path, size_t> named;
    for (const ReadFile& file : walk.files) {
        if (file.isIndex) continue;
        std::error_code error;
        // Resolves links and `..`, so two different spellings that lead to one file are seen as
        // the same.
        const fs::path same = fs::weakly_canonical(walk.folder / file.path, error);
        // Keeps the place of the first naming. A third naming is therefore reported against the
        // first one, not the second.
        const auto [first, isNew] = named.try_emplace(same, file.nameAt);
        if (!isNew) {
            warn(walk, file.entry, placeOf(index, file.nameAt),
                 inQuotes(file.name) + " is named again (first at " +
                     formatPlace(placeOf(index, first->second)) +
                     "): its pairs are read again and drawn twice as often");
        }
    }
}

void warnFileBytes(LibraryWalk& walk, const ReadFile& file) {
    const std::string& bytes = file.bytes;
    const std::vector<size_t> lone = loneLineFeeds(bytes);
    // For a phrase file that stopped the game, explainPhraseEnd has already put this note into the
    // error.
    if (!lone.empty() && !file.stopped) {
        warn(walk, file.entry, placeOf(file, lone.front()), lineFeedNote(bytes));
    }
    const size_t end = readableEnd(bytes);
    if (end < bytes.size()) {
        // If the byte before the mark is not a line feed, the mark cuts a line short. A mark at
        // the very start of the file is not in the middle of a line and goes to the next test.
        if (end > 0 && bytes[end - 1] != '\n') {
            warn(walk, file.entry, placeOf(file, end),
                 "a Ctrl-Z in the middle of a line ends the file for the game: the rest of the "
                 "line and everything after it are never read");
        } else if (!std::all_of(bytes.begin() + long(end), bytes.end(), [](char c) {
                       // More marks, spaces and line ends behind the first mark hold no text that
                       // could be lost, so they give no warning.
                       return c == endOfFileMark || c == ' ' || c == '\r' || c == '\n';
                   })) {
            warn(walk, file.entry, placeOf(file, end),
                 "a Ctrl-Z ends the file for the game here: the lines after it are never read");
        }
    }
    // In the index it is part of the first name, which the error on that name says.
    if (!file.isIndex && bytes.rfind(byteOrderMark, 0) == 0) {
        warn(walk, file.entry, placeOf(file, 0),
             "the file begins with the three bytes of a UTF-8 byte order mark, which the editor "
             "put there and the game reads as text of the first item; save it without one" +
                 mendHint);
    }
    // Everything below needs the first pair, whose place tells where the title ended. The index
    // has no pairs, and a phrase file may have none.
    if (file.isIndex || file.pairCount == 0) return;
    // The first phrase begins right behind whatever ended the title, so the byte before it shows
    // whether that was a comma or a line end.
    const size_t from = walk.library.placeList[file.firstPair].phraseAt;
    // A first item that ends at a comma on the first line (with LF line ends the
    // first item runs on over lines, which the line end warning covers).
    if (bytes[from - 1] == ',' && bytes.find('\n') >= from) {
        // With "Films, old" as the first line the title ends at the comma in byte 5, so `from` is
        // 6 while the first line feed is at byte 11. The message quotes "Films", and "old" has
        // become the first phrase. A file with no line feed passes the test too, since a failed
        // search gives the largest possible value.
        warn(walk, file.entry, placeOf(file, from - 1),
             "the first line holds a comma: the game takes only " +
                 inQuotes(bytes.substr(0, from - 1)) +
                 " as the first item, which is not played, so every item after it moves up one "
                 "place and each phrase pairs with the wrong category; drop the comma");
    }
    // Each character once, where it is first met, with how often it is written.
    std::vector<std::pair<std::string, FilePlace>> characters;
    // The map counts, while the vector beside it keeps the characters in the order they are first
    // met.
    std::map<std::string, size_t> counts;
    // Starts behind the title, which is not played, and stops where the game stopped reading, so
    // text that never reaches the board is not reported.
    for (size_t i = from; i < std::min(end, file.readTo);) {
        const auto character = utf8CharacterAt(bytes, i);
        if (!character || character->length == 1) {
            // A plain ASCII byte, or one that begins no valid UTF-8 character, moves on by a
            // single byte, so a character right behind it is still found.
            ++i;
            continue;
        }
        const std::string sequence = bytes.substr(i, character->length);
        if (counts[sequence]++ == 0) characters.emplace_back(sequence, placeOf(file, i));
        i += character->length;
    }
    for (const auto& [sequence, place] : characters) {
        std::string hex;
        for (char c : sequence) hex += (hex.empty() ? "" : " ") + hexByte(c);
        // For example é is the two bytes C3 A9 in UTF-8, which the board shows as two characters,
        // while code page 437 has it as the single byte 82.
        std::string text = "\"" + sequence + "\" is written in UTF-8 (hex bytes " + hex + ")" +
                           timesFirstHere(counts[sequence]) + ", which the board shows as the " +
                           std::to_string(sequence.size()) + " characters " + inQuotes(sequence);
        // The sequence was read as a valid character in the loop above, so reading it again gives
        // a value.
        const auto single = codePage437Byte(utf8CharacterAt(sequence, 0)->codePoint);
        if (single) {
            text += "; the single code page 437 byte " + hexByte(char(*single)) +
                    " (hex) shows it" + mendHint;
        } else {
            // No hint about mending here, as there is no single byte to put in its place.
            text += "; code page 437 has no such character: write it another way";
        }
        warn(walk, file.entry, place, text);
    }
}

std::string controlCharacters(const std::string& text) {
    std::string found;
    std::set<unsigned char> seen;
    // The bytes are taken as unsigned on purpose: where char is signed, bytes from 128 up would be
    // negative and pass the test below 32.
    for (unsigned char c : text) {
        // Each code is listed once, in the order first met, however often it occurs. The entries
        // are joined with commas, and warnPair looks for a comma to tell one from several.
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
    const ReadFile& file = walk.files[walk.fileOfPair[k]];
    const std::string& bytes = file.bytes;
    const std::string& phrase = walk.library.phraseList[k];
    const std::string& category = walk.library.categoryList[k];
    const size_t phraseStart = skipBlanks(bytes, place.phraseAt);
    const FilePlace at = placeOf(file, phraseStart);
    // Length, letters and duplicates are judged on the upper-cased phrase rather than on the
    // phrase as the file writes it.
    const std::string shown = upperCased(phrase);

    // The limit itself is still allowed: only a phrase at least one character longer gets the
    // warning. The limit is kept as a float, hence the conversions.
    if (float(shown.size()) > longestPhrase) {
        warn(walk, file.entry, at,
             "the phrase has " + std::to_string(shown.size()) + " characters: one of " +
                 std::to_string(int(longestPhrase) + 1) +
                 " or more is never played (the game asks for the player's name again instead); "
                 "keep it to " +
                 std::to_string(int(longestPhrase)));
    }
    // An empty phrase also ends up here, since no letter is found in it. A phrase of digits and
    // signs alone has nothing to guess either.
    if (std::none_of(shown.begin(), shown.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
        warn(walk, file.entry, at,
             std::string(phrase.empty() ? "the phrase is empty"
                                        : "the phrase has no letter A to Z") +
                 ", so the round is over at the first key" +
                 (phrase.empty() && category.empty()
                      ? " (an empty pair: empty lines after the last pair?)"
                      : ""));
    }
    const auto categoryLength = int(shownCategory(category).size());
    // Label and category must fit in one row together, so the category may have at most
    // textColumns less 11 characters.
    if (categoryLabelLength + categoryLength > textColumns) {
        const FilePlace categoryAt = placeOf(file, skipBlanks(bytes, place.categoryAt));
        // Whole rows beyond the first, rounded down. A category of exactly textColumns characters
        // gives 0 and only moves to the next row; one more character gives 1, and the board
        // scrolls by one row.
        const int scrolled = (categoryLength - 1) / textColumns;
        warn(walk, file.entry, categoryAt,
             "the category has " + std::to_string(categoryLength) + " characters: " +
                 (scrolled == 0 ? "too long for row " + std::to_string(categoryRow) +
                                      " behind \"Catergory: \", it is shown on row " +
                                      std::to_string(categoryRow + 1) + " instead"
                                : "it runs past the last row and scrolls the whole board up by " +
                                      plural(size_t(scrolled), "row", "rows")) +
                 "; keep it to " + std::to_string(textColumns - categoryLabelLength));
    }
    // The key is the pair as it is shown, so two pairs that differ only in the case of the phrase
    // are duplicates. `seen` keeps the first pair's number, and every later copy is reported
    // against that one.
    const auto [first, isNew] = seen.try_emplace({shown, shownCategory(category)}, k);
    if (!isNew) {
        const PairPlace& earlier = walk.library.placeList[first->second];
        const ReadFile& earlierFile = walk.files[walk.fileOfPair[first->second]];
        // The same offset in the same file means the file was named twice. warnNamedAgain has said
        // so once, and repeating it for each pair would bury the other warnings.
        const bool sameFileAgain =
            earlierFile.path == file.path && earlier.phraseAt == place.phraseAt;
        if (!sameFileAgain) {
            const FilePlace there =
                placeOf(earlierFile, skipBlanks(earlierFile.bytes, earlier.phraseAt));
            warn(walk, file.entry, at,
                 "a duplicate of the pair at " + formatPlace(there) +
                     ": it is drawn twice as often");
        }
    }
    for (const auto& [what, text] :
         {std::pair{"phrase", phrase}, std::pair{"category", category}}) {
        const std::string found = controlCharacters(text);
        if (!found.empty()) {
            const bool several = found.find(',') != std::string::npos;
            // A line end inside an item comes from a quote left open, so the advice is to close
            // the quote; deleting the line end would join the lines instead.
            const bool lineEnd = text.find_first_of("\r\n") != std::string::npos;
            warn(walk, file.entry, at,
                 std::string("the ") + what + " holds the control character" +
                     (several ? "s " : " ") + found +
                     (lineEnd   ? "; a quoted item runs on over line ends up to its closing "
                                  "quote: close the quote on the line where it opens"
                      : several ? "; delete them"
                                : "; delete it"));
        }
    }
    // Quoted phrases keep their blanks, so only unquoted ones are looked at. An empty phrase has a
    // warning of its own above.
    if (phraseStart < bytes.size() && bytes[phraseStart] != '"' && !phrase.empty()) {
        const size_t categoryAt = place.categoryAt;
        // Steps back from the start of the category over what separates it from the phrase: a
        // comma, CR LF or a lone CR. The phrase's text ends there, with its trailing blanks still
        // in it.
        size_t rawEnd = categoryAt;
        if (rawEnd > 0 && bytes[rawEnd - 1] == ',') {
            rawEnd -= 1;
        } else if (rawEnd > 1 && bytes[rawEnd - 1] == '\n' && bytes[rawEnd - 2] == '\r') {
            rawEnd -= 2;
        } else if (rawEnd > 0 && bytes[rawEnd - 1] == '\r') {
            rawEnd -= 1;
        }
        // Counting from the start of the phrase, " CAT ,PET" has phraseStart 1 and its category at
        // 6. The comma at 5 makes rawEnd 5, and byte 4 is a space, so both are true and the
        // message says "around". A tab in front counts as a leading blank, though skipBlanks stops
        // at it.
        const bool leading = phraseStart > place.phraseAt || bytes[phraseStart] == '\t';
        const bool trailing = rawEnd > phraseStart && bytes[rawEnd - 1] == ' ';
        if (leading || trailing) {
            warn(walk, file.entry, at,
                 std::string("the game drops the blanks ") +
                     (leading && trailing ? "around"
                      : leading           ? "before"
                                          : "after") +
                     " the phrase; put it in double quotes to keep them");
        }
    }
}

// A file the game plays whose lines do not each hold one pair: each such line
// with its mend, and the pairs the game then plays that no line holds as written.
void warnLines(LibraryWalk& walk, const ReadFile& file) {
    // A file read only in part has a warning of its own for where reading ends.
    if (file.isIndex || file.cutShort) return;
    // A multiset, because the same pair may be written on several lines and each line accounts for
    // only one pair played.
    std::multiset<std::pair<std::string, std::string>> written;
    // As far as the game reads: the pairs past its room have a warning of their own.
    const WrittenLines lines = writtenLines(file.bytes, file.readTo);
    for (auto& pair : writtenPairs(lines)) written.insert(std::move(pair));
    // A file without one line that holds a pair is no phrase file, as its error says.
    if (written.empty()) return;
    std::vector<LineTrouble> troubles = lineTroubles(lines, file.bytes);
    // The line that an error already names as the one to edit.
    const auto explained = [&](const LineTrouble& trouble) {
        const FilePlace at = placeOf(file, trouble.at);
        // explainPhraseEnd may already have used this trouble as the text of its error. Such an
        // error has gameStopsAt set and stands at the same line and column, so the trouble is
        // taken out and not told twice.
        return std::any_of(walk.findings.begin(), walk.findings.end(), [&](const Finding& f) {
            return f.entry == file.entry && f.gameStopsAt && f.place.line == at.line &&
                   f.place.column == at.column;
        });
    };
    troubles.erase(std::remove_if(troubles.begin(), troubles.end(), explained), troubles.end());
    // When the game stops in this file it plays no round, so comparing the pairs played with those
    // written would tell nothing. The troubled lines are still worth naming.
    if (file.stopped) {
        for (const LineTrouble& trouble : troubles) {
            warn(walk, file.entry, placeOf(file, trouble.at), trouble.text);
        }
        return;
    }
    // The pairs not written, each under the last trouble at or before its line.
    std::vector<std::vector<size_t>> unwritten(troubles.size() + 1);
    // What is left over after every written pair has been matched are the pairs made by items that
    // slipped out of step.
    for (size_t k = file.firstPair; k < file.firstPair + file.pairCount; ++k) {
        const auto found = written.find({walk.library.phraseList[k], walk.library.categoryList[k]});
        if (found != written.end()) {
            // Erases the one element found, not all that are equal to it, so a second identical
            // line can still match a second pair.
            written.erase(found);
            continue;
        }
        // Empty lines after the last pair have their own warning.
        if (walk.library.phraseList[k].empty() && walk.library.categoryList[k].empty()) continue;
        const int line =
            placeOf(file, skipBlanks(file.bytes, walk.library.placeList[k].phraseAt)).line;
        size_t under = 0;
        while (under < troubles.size() && troubles[under].line <= line) ++under;
        unwritten[under].push_back(k);
    }
    // Names the first three pairs with their lines and gives the rest as a number, so one early
    // slip in a long file does not fill the report.
    const auto named = [&](const std::vector<size_t>& pairs) {
        constexpr size_t shownAtMost = 3;
        std::string text;
        for (size_t i = 0; i < std::min(pairs.size(), shownAtMost); ++i) {
            const size_t k = pairs[i];
            text += std::string(i == 0 ? "" : ", ") +
                    inQuotes(upperCased(walk.library.phraseList[k])) + " / " +
                    inQuotes(shownCategory(walk.library.categoryList[k])) + " (line " +
                    std::to_string(
                        placeOf(file, skipBlanks(file.bytes, walk.library.placeList[k].phraseAt))
                            .line) +
                    ")";
        }
        if (pairs.size() > shownAtMost)
            text += " and " + std::to_string(pairs.size() - shownAtMost) + " more";
        return text;
    };
    // No troubled line stands before these pairs, so they get a warning of their own, placed at
    // the first of them.
    if (!unwritten[0].empty()) {
        const size_t first = unwritten[0].front();
        warn(walk, file.entry,
             placeOf(file, skipBlanks(file.bytes, walk.library.placeList[first].phraseAt)),
             "the game plays " + plural(unwritten[0].size(), "pair", "pairs") +
                 " that no line holds as written: " + named(unwritten[0]));
    }
    for (size_t t = 0; t < troubles.size(); ++t) {
        std::string text = troubles[t].text;
        // Slot t + 1 belongs to trouble t, because slot 0 is taken by the pairs ahead of them all.
        if (!unwritten[t + 1].empty()) {
            text += "; the game plays pairs the file does not hold as written: " +
                    named(unwritten[t + 1]);
        }
        warn(walk, file.entry, placeOf(file, troubles[t].at), text);
    }
}

}  // namespace

void addWarnings(LibraryWalk& walk) {
    // The index could not be opened and the walk has already reported it. The methods below take
    // the first file without looking, so this must be tested first.
    if (walk.files.empty()) return;
    warnReading(walk);
    warnNamedAgain(walk);
    // The warnings may come in any order here, since checkLibrary sorts them by entry and place
    // afterwards.
    for (const ReadFile& file : walk.files) {
        warnFileBytes(walk, file);
        warnLines(walk, file);
    }
    // Shared over the whole library, so a pair repeated in another file is found as well as one
    // repeated in its own.
    std::map<std::pair<std::string, std::string>, size_t> seen;
    for (size_t k = 0; k < walk.library.placeList.size(); ++k) warnPair(walk, k, seen);
}
