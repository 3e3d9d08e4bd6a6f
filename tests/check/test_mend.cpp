// vextrel-check --fix: what it mends and how it says so, that the game then plays
// the library, what it leaves alone, and that a failed write changes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "check_run.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// The lines of --fix itself: each change, or each file left alone.
std::vector<std::string> fixLines(const CheckRun& run) {
    std::vector<std::string> lines;
    // Matching is by substring anywhere in the line and keeps the order of the run, so the tests
    // below also pin the order in which changes are announced. Errors and warnings of the check
    // itself drop out.
    for (const std::string& line : run.findings) {
        if (line.find(": fixed: ") != std::string::npos ||
            line.find(": not changed: ") != std::string::npos ||
            line.find(": note: ") != std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// Bare names of one level, hidden ones included, so a temporary copy left beside the library shows
// up. A set is used because directory iteration has no defined order.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// One library before and after mending. The lines must match the output exactly and in order; a
// file absent from the mended list is not compared, and the name serves only to label failures.
struct MendCase {
    const char* name;
    Files files;
    std::vector<std::string> lines;
    Files mended;  // the files that change, as they are afterwards
};

// This index already ends in CR LF and names one file, so it adds no lines of its own and
// everything reported comes from a.txt.
const std::string oneName = "a.txt\r\n";

}  // namespace

// Each case goes through four steps on the same folder: mend, compare the bytes, mend again
// expecting silence, then start the game on the result. The order matters, as the later steps need
// the files the first run wrote.
TEST(LibraryMend, MendsWhatItCanAndTheGameThenPlaysTheLibrary) {
    // Positions are file:line:column, counted from 1 in bytes of the file before mending. "Title"
    // fills columns 1 to 5, so its bare LF is reported at 1:6; "CAF" puts the first C3 A9 at 2:4.
    // A last line of blanks without a line end still counts, which makes three blank lines in the
    // fourth case. The byte order mark is a separate literal because the "a" of "a.txt" would
    // otherwise be taken as another digit of the \xBF escape.
    const std::vector<MendCase> cases = {
        {"LF line ends",
         {{"vextrel.ini", oneName}, {"a.txt", "Title\nSUN,WEATHER\n"}},
         {"a.txt:1:6: fixed: 2 line ends of LF alone written as CR LF (the first here)"},
         {{"a.txt", "Title\r\nSUN,WEATHER\r\n"}}},
        {"mixed line ends",
         {{"vextrel.ini", oneName}, {"a.txt", "Title\r\nA,B\nC,D\r\n"}},
         {"a.txt:2:4: fixed: 1 line end of LF alone written as CR LF (the first here)"},
         {{"a.txt", "Title\r\nA,B\r\nC,D\r\n"}}},
        {"an empty line after the last pair",
         {{"vextrel.ini", oneName}, {"a.txt", "Title\r\nSUN,WEATHER\r\n\r\n"}},
         {"a.txt:3:1: fixed: removed 1 blank line after the last pair"},
         {{"a.txt", "Title\r\nSUN,WEATHER\r\n"}}},
        {"empty lines and blanks after the last pair",
         {{"vextrel.ini", oneName}, {"a.txt", "Title\r\nSUN,WEATHER\r\n\r\n \t\r\n  "}},
         {"a.txt:3:1: fixed: removed 3 blank lines after the last pair"},
         {{"a.txt", "Title\r\nSUN,WEATHER\r\n"}}},
        {"a Ctrl-Z behind an empty line stays",
         {{"vextrel.ini", oneName}, {"a.txt", "Title\r\nA,B\r\n\r\n\x1a"}},
         {"a.txt:3:1: fixed: removed 1 blank line after the last pair"},
         {{"a.txt", "Title\r\nA,B\r\n\x1a"}}},
        {"UTF-8 letters and LF line ends",
         {{"vextrel.ini", oneName},
          {"a.txt", "T\nCAF\xC3\xA9 CR\xC3\xA9ME,DRINK\n\xC3\x85LAND,PLACE\n"}},
         {"a.txt:1:2: fixed: 3 line ends of LF alone written as CR LF (the first here)",
          "a.txt:2:4: fixed: \"\xC3\xA9\" (UTF-8 C3 A9) written as the code page 437 byte 82, "
          "2 times (the first here)",
          "a.txt:3:1: fixed: \"\xC3\x85\" (UTF-8 C3 85) written as the code page 437 byte 8F",
          "a.txt: note: the file is now in code page 437, as the game reads it; to read it as "
          "UTF-8: iconv -f CP437 -t UTF-8 a.txt; to edit it, open it with the encoding set to "
          "code page 437 (IBM437, CP437 or DOS Latin US in an editor's encodings)"},
         {{"a.txt", "T\r\nCAF\x82 CR\x82ME,DRINK\r\n\x8FLAND,PLACE\r\n"}}},
        {"the oneName: LF line ends and an empty line after the last name",
         {{"vextrel.ini", "a.txt\n\n"}, {"a.txt", "Title\r\nA,B\r\n"}},
         {"vextrel.ini:1:6: fixed: 2 line ends of LF alone written as CR LF (the first here)",
          "vextrel.ini:2:1: fixed: removed 1 blank line after the last name"},
         {{"vextrel.ini", "a.txt\r\n"}}},
        {"the oneName: a byte order mark",
         {{"vextrel.ini",
           "\xEF\xBB\xBF"
           "a.txt\r\n"},
          {"a.txt", "Title\r\nA,B\r\n"}},
         {"vextrel.ini:1:1: fixed: removed the UTF-8 byte order mark"},
         {{"vextrel.ini", "a.txt\r\n"}}},
    };
    for (const MendCase& c : cases) {
        ScratchDir dir;
        for (const auto& [name, bytes] : c.files) dir.write(name, bytes);
        const CheckRun run = runCheck(dir.path, {"--fix", "."});
        EXPECT_EQ(fixLines(run), c.lines) << "case=" << c.name;
        // Stricter than the comparison above: an error or warning still standing after the mend
        // appears in the findings but not in fixLines.
        EXPECT_EQ(run.findings, c.lines) << "case=" << c.name << ": nothing is left to report";
        EXPECT_EQ(run.status, 0) << "case=" << c.name;
        for (const auto& [name, bytes] : c.mended) {
            EXPECT_EQ(contentsOf(dir.path / name), bytes) << "case=" << c.name << " file=" << name;
        }
        // Mended once, there is nothing more to mend.
        EXPECT_EQ(fixLines(runCheck(dir.path, {"--fix", "."})), std::vector<std::string>{})
            << "case=" << c.name;
        const HeadlessRun game = runHeadless(dir, "x1{enter}");
        EXPECT_EQ(game.status, 3) << "case=" << c.name << " " << game.errors;
        // The prompt is 19 characters long, hence the last argument.
        EXPECT_EQ(textAt(game.text(), 10, 1, 19), "Guess a letter: [ ]") << "case=" << c.name;
    }
}

// A file with anything that cannot be mended safely stays exactly as it was.
TEST(LibraryMend, LeavesAFileAloneWhenAnythingInItCannotBeMended) {
    struct Case {
        const char* name;
        std::string phrases;
        std::string line;
    };
    // Every input also holds something that could be mended, LF line ends or a blank last line, so
    // a partial mend would show as changed bytes. In the last case the quote opened before B is
    // never closed, so the line ends after it belong to the quoted text and removing them would
    // alter the pair.
    const Case cases[] = {
        {"a letter code page 437 lacks", "T\nL\xC5\x81,X\n",
         "a.txt: not changed: \"\xC5\x81\" at a.txt:2:2 has no code page 437 byte; write it "
         "another way"},
        {"UTF-8 among other 8-bit bytes", "T\r\nCAF\xC3\xA9,X\r\nNA\xEFVE,Y\r\n\r\n",
         "a.txt: not changed: it mixes UTF-8 with other bytes above 127 (the first at a.txt:3:3), "
         "so which is meant cannot be told"},
        {"still stopping once mended", "Title\nSUN,WEATHER\nRAIN\n",
         "a.txt: not changed: mended, it would still stop the game with \"Input past end of "
         "file\"; edit by hand, then run vextrel-check --fix again: line 3 holds the phrase "
         "\"RAIN\" without a comma and category; write a comma and its category behind it"},
        {"an open quote running over the blank lines", "T\r\nA,\"B\r\n\r\n",
         "a.txt: not changed: mending it would change the text of its pairs (is a closing quote "
         "missing?)"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("vextrel.ini", oneName);
        dir.write("a.txt", c.phrases);
        const CheckRun run = runCheck(dir.path, {"--fix", "."});
        EXPECT_EQ(fixLines(run), std::vector<std::string>{c.line}) << "case=" << c.name;
        EXPECT_EQ(contentsOf(dir.path / "a.txt"), c.phrases) << "case=" << c.name;
        // Exactly the two files written above: refusing a mend must leave no temporary copy
        // either.
        EXPECT_EQ(entries(dir.path), (std::set<std::string>{"a.txt", "vextrel.ini"}))
            << "case=" << c.name;
    }
}

TEST(LibraryMend, AReadOnlyFileOrFolderIsLeftAloneAndSaysSo) {
    const std::string broken = "Title\nSUN,WEATHER\n";
    for (const bool folderReadOnly : {false, true}) {
        ScratchDir dir;
        dir.write("vextrel.ini", oneName);
        dir.write("a.txt", broken);
        // The first pass locks the file inside a writable folder, the second the folder around a
        // writable file. Replacing a file by rename needs write permission on the folder, so each
        // has its own message.
        const fs::path locked = folderReadOnly ? dir.path : dir.path / "a.txt";
        fs::permissions(locked,
                        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        const CheckRun run = runCheck(dir.path, {"--fix", "."});
        // Given back before the scratch folder goes out of scope, since an ordinary user cannot
        // remove entries from a folder without write permission.
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
        EXPECT_EQ(
            fixLines(run),
            std::vector<std::string>{folderReadOnly ? "a.txt: not changed: its folder is read-only"
                                                    : "a.txt: not changed: the file is read-only"})
            << "case=" << folderReadOnly;
        EXPECT_EQ(run.status, 1) << "case=" << folderReadOnly;
        EXPECT_EQ(contentsOf(dir.path / "a.txt"), broken) << "case=" << folderReadOnly;
    }
}

// An immutable file cannot be renamed over, even by the superuser: the mended
// copy is written, the rename fails, and the copy is removed again.
TEST(LibraryMend, AFailedRenameLeavesTheOriginalAndNoCopy) {
    const std::string broken = "Title\nSUN,WEATHER\n";
    ScratchDir dir;
    dir.write("vextrel.ini", oneName);
    dir.write("a.txt", broken);
    // Opened before the flag is set and kept open to the end, because the same descriptor is
    // needed to clear it again. Reading rights are enough for these ioctls.
    const int fd = open((dir.path / "a.txt").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    // FS_IOC_SETFLAGS replaces the whole set, so the present flags are read first and the new bit
    // is added to them. If the read fails, the && stops there and nothing is set.
    const bool immutable = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        close(fd);
        GTEST_SKIP() << "cannot make a file immutable here (needs the superuser and ext4 or alike)";
    }
    const CheckRun run = runCheck(dir.path, {"--fix", "."});
    // Cleared before any expectation is checked: an immutable file cannot be deleted, so the
    // scratch folder could not be removed while the bit is on.
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
    // The reason in brackets is the system's text for EPERM, the error that renaming over an
    // immutable file gives.
    EXPECT_EQ(fixLines(run), std::vector<std::string>{"a.txt: not changed: writing it failed "
                                                      "(Operation not permitted); the file is as "
                                                      "it was"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(contentsOf(dir.path / "a.txt"), broken);
    EXPECT_EQ(entries(dir.path), (std::set<std::string>{"a.txt", "vextrel.ini"}));
}

// The mended file keeps its permissions; through a symbolic link its target is
// mended and the link stays.
TEST(LibraryMend, KeepsPermissionsAndLinks) {
    ScratchDir dir;
    dir.write("vextrel.ini", "a.txt\r\nb.txt\r\n");
    // Each file has one defect, bare LF here and a blank last line in b.txt, which gives the two
    // fix lines expected below.
    dir.write("a.txt", "Title\nA,B\n");
    dir.write("lists/b.txt", "Title\r\nC,D\r\n\r\n");
    fs::create_symlink("lists/b.txt", dir.path / "b.txt");
    // A new file commonly gets 0644 under a umask of 022, so finding 0640 afterwards shows that
    // the mode was carried over to the mended file.
    fs::permissions(dir.path / "a.txt", fs::perms(0640));
    const CheckRun run = runCheck(dir.path, {"--fix", "."});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(fixLines(run).size(), 2u);
    EXPECT_EQ(fs::status(dir.path / "a.txt").permissions(), fs::perms(0640));
    EXPECT_EQ(contentsOf(dir.path / "a.txt"), "Title\r\nA,B\r\n");
    // Renaming a copy over b.txt itself would have put a regular file in place of the link and
    // left lists/b.txt unmended; this line and the next rule out both.
    EXPECT_TRUE(fs::is_symlink(dir.path / "b.txt"));
    EXPECT_EQ(contentsOf(dir.path / "lists/b.txt"), "Title\r\nC,D\r\n");
}
