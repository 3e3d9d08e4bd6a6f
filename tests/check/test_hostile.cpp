// A stranger's phrase library run through vextrel-check and --fix: whatever the
// index names, nothing outside the library folder is written, nothing is written
// over a file that changed meanwhile, and no temporary is left behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "check/library_mend.h"
#include "check_run.h"
#include "library/library_files.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;
using Build = std::function<void(const fs::path& root)>;

// Mended into CR LF lines it would read as a title and one pair, which is why an
// unguarded --fix rewrites it.
const std::string bashrc = "# rc\nexport PATH=$HOME/bin:$PATH\nalias ll=ls\n";
// Has to stay above the strings built from it: globals in one source file are initialized in the
// order they are defined, so lfAlone would otherwise join a string not yet constructed.
const std::string mendHint = " (vextrel-check --fix does)";
const std::string lfAlone =
    "its lines end in LF alone, which the game does not take as line ends: it reads the whole "
    "file as one line, its items parted by commas only; save it with CR LF line ends" +
    mendHint;
// Starts at the colon so that each case can put its own file name in front. The place is 4:1
// because bashrc has three lines ending in LF and so ends at the start of a fourth: places count
// LF lines even though the game sees a single line.
const std::string noPairLf =
    ":4:1: error: Input past end of file: there is no pair after the first line, which is not "
    "played (a title): add pairs of phrase, comma, category, one pair a line; " +
    lfAlone;
const std::string outside = "; --fix writes only inside the library's folder";
// The plain check's warning for an entry whose real path is outside the library.
std::string leadsOut(const std::string& place, const std::string& name, const std::string& how) {
    // {root} stays in the text as a mark, because the scratch folder is not known until the test
    // runs; withRoot fills it in.
    return place + ": warning: \"" + name + "\" leads out of the library's folder " + how +
           ", to \"{root}/home/.bashrc\": the game reads it there, but vextrel-check --fix leaves "
           "it alone";
}
const std::string byLink = "through a symbolic link";
// 251 + 4 = 255 bytes, the longest file name the usual Linux file systems take, so a temporary
// named by adding to this name could not be created.
const std::string longName = std::string(251, 'n') + ".txt";
const std::string markWarning =
    "a.txt:1:1: warning: the file begins with the three bytes of a UTF-8 byte order mark, which "
    "the editor put there and the game reads as text of the first item; save it without one" +
    mendHint;
// What --fix must say in every case that has a `during`, whether the other writer changed the
// size, only the bytes, or put another file in its place.
const std::string changedWhileMended =
    "a.txt: not changed: it changed while --fix worked on it, so the mend is not written; check "
    "it again";

// Makes missing folders and replaces the content of a file already there. The stream is a
// temporary, so the file is closed with its bytes written before the function returns.
void put(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Writes `bytes` over the file in place and gives it back the modification time
// it had, as a second writer quick enough to stay within one clock tick would.
void overwriteKeepingTime(const fs::path& path, const std::string& bytes) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    // std::ios::in keeps the open from truncating, so the file must exist and stays the same file.
    // Shorter bytes would leave the old tail behind, so callers pass equal lengths: "T\nX,Y\n" for
    // "T\nA,B\n", six bytes each. The stream closes at the end of this statement; were it still
    // open below, its late write would set a new modification time.
    std::ofstream(path, std::ios::binary | std::ios::in) << bytes;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    // Puts back the access and modification times only. The inode's change time cannot be set this
    // way and moves on with this very call.
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Every entry under `root`, links not followed: a file's bytes, a link's target.
std::map<std::string, std::string> tree(const fs::path& root) {
    // Keyed by the path relative to `root`, such as shelf/lib/a.txt, so that two snapshots of one
    // root compare with a plain ==, and a file added or gone shows as a missing or extra key.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).string();
        // The status of the entry itself, not of what it points to. If links were followed here, a
        // link replaced by a regular file with the same bytes would look unchanged.
        const fs::file_status status = entry.symlink_status();
        if (fs::is_symlink(status)) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            entries[name] = contentsOf(entry.path());
        } else {
            // A FIFO ends up here as "other" and is never opened, since opening one to read waits
            // for a writer.
            entries[name] = fs::is_directory(status) ? "folder" : "other";
        }
    }
    return entries;
}

std::string withRoot(std::string line, const fs::path& root) {
    const std::string mark = "{root}";
    // Each search starts again from the front, so the loop ends only if the root's own path does
    // not contain the mark.
    for (size_t at; (at = line.find(mark)) != std::string::npos;)
        line.replace(at, mark.size(), root.string());
    return line;
}

// One library and what the plain check and then --fix must make of it. The fields are filled by
// position, so their order must match the table in hostileCases; `during` is last and has a
// default so that most cases can leave it out.
struct HostileCase {
    const char* name;
    // Builds the library in root/shelf/lib; root/home/.bashrc is already there.
    Build build;
    // 1 when the findings hold an error, 0 when they are all warnings.
    int status;                      // of the plain check, before --fix
    std::vector<std::string> lines;  // the plain check's findings; {root} for the root
    std::vector<std::string> fixed;  // what --fix says
    // Names count from shelf/lib. Where `during` is set, the mend is withheld, and these are the
    // bytes the other writer leaves behind instead.
    Files mended;                    // library files that --fix rewrites, as they then are
    Build during{};                  // runs right before a mended file is renamed into place
};

Build index(const std::string& names, const Files& files = {}) {
    // Captures copies, because the arguments are gone by the time the test runs the build. The
    // names pass through withRoot so that an index can hold an absolute path into the scratch
    // folder.
    return [=](const fs::path& root) {
        put(root / "shelf/lib/vextrel.ini", withRoot(names, root));
        for (const auto& [name, bytes] : files) put(root / "shelf/lib" / name, bytes);
    };
}

// The order counts: `link` makes no folders, so the index, whose `put` creates shelf/lib, has to
// come first.
Build andThen(Build first, Build second) {
    return [=](const fs::path& root) {
        first(root);
        second(root);
    };
}

Build link(const std::string& target, const std::string& name) {
    // The target is stored as written and resolved from the link's folder, so ../../home/.bashrc
    // in root/shelf/lib leads to root/home/.bashrc.
    return [=](const fs::path& root) { fs::create_symlink(target, root / "shelf/lib" / name); };
}

// Built on the first call, when the strings above are already initialized, and kept for the rest
// of the run.
const std::vector<HostileCase>& hostileCases() {
    static const std::vector<HostileCase> cases = {
        {"a symbolic link to a file outside",
         andThen(index("a.txt\r\n"), link("../../home/.bashrc", "a.txt")),
         1,
         {leadsOut("vextrel.ini:1:1", "a.txt", byLink), "a.txt" + noPairLf},
         {"a.txt: not changed: it leads out of the library's folder through a symbolic link, to "
          "\"{root}/home/.bashrc\"" +
          outside},
         {}},
        {"a temporary's name beside the file outside",
         andThen(index("a.txt\r\n"),
                 [](const fs::path& root) {
                     link("../../home/.bashrc", "a.txt")(root);
                     // This file belongs to someone else although its name looks like a
                     // temporary's. It is in the snapshot taken before --fix, so overwriting it or
                     // clearing it away as a leftover fails the case.
                     put(root / "home/.vextrel-fix-Hh00Hh", "mine");
                 }),
         1,
         {leadsOut("vextrel.ini:1:1", "a.txt", byLink), "a.txt" + noPairLf},
         {"a.txt: not changed: it leads out of the library's folder through a symbolic link, to "
          "\"{root}/home/.bashrc\"" +
          outside},
         {}},
        {"a folder linked outside",
         andThen(index("sub/.bashrc\r\n"), link("../../home", "sub")),
         1,
         {leadsOut("vextrel.ini:1:1", "sub/.bashrc", byLink), "sub/.bashrc" + noPairLf},
         {"sub/.bashrc: not changed: it leads out of the library's folder through a symbolic link, "
          "to "
          "\"{root}/home/.bashrc\"" +
          outside},
         {}},
        {"a name going up by ..",
         index("../../home/.bashrc\r\n"),
         1,
         {leadsOut("vextrel.ini:1:1", "../../home/.bashrc", "by \"..\""),
          "../../home/.bashrc" + noPairLf},
         {"../../home/.bashrc: not changed: it leads out of the library's folder by \"..\", to "
          "\"{root}/home/.bashrc\"" +
          outside},
         {}},
        {"backslashes and another case",
         index("..\\..\\HOME\\.BASHRC\r\n"),
         1,
         {"vextrel.ini:1:1: warning: no file is named exactly \"..\\..\\HOME\\.BASHRC\"; the "
          "game reads \"../../home/.bashrc\", whose name differs only in case: write the name as "
          "the file has it",
          leadsOut("vextrel.ini:1:1", "..\\..\\HOME\\.BASHRC", "by \"..\""),
          "..\\..\\HOME\\.BASHRC" + noPairLf},
         {"..\\..\\HOME\\.BASHRC: not changed: it leads out of the library's folder by \"..\", to "
          "\"{root}/home/.bashrc\"" +
          outside},
         {}},
        {"an absolute path",
         index("{root}/home/.bashrc\r\n"),
         1,
         {leadsOut("vextrel.ini:1:1", "{root}/home/.bashrc", "as an absolute path"),
          "{root}/home/.bashrc" + noPairLf},
         {"{root}/home/.bashrc: not changed: it leads out of the library's folder as an absolute "
          "path, "
          "to \"{root}/home/.bashrc\"" +
          outside},
         {}},
        {"a drive letter",
         index("C:\\HOME\\.BASHRC\r\n"),
         1,
         {"vextrel.ini:1:1: error: Path not found: the folder \"C:\" in the name "
          "\"C:\\HOME\\.BASHRC\" does not exist"},
         {},
         {}},
        {"an index linked to a file outside",
         [](const fs::path& root) {
             // `index` would write through or collide with the link, so the folder is made by hand
             // and the index itself is the link.
             fs::create_directories(root / "shelf/lib");
             fs::create_symlink("../../home/.bashrc", root / "shelf/lib/vextrel.ini");
         },
         1,
         // The name the game reads holds a slash, so its first part is taken for a folder.
         {leadsOut("vextrel.ini", "vextrel.ini", byLink),
          "vextrel.ini:1:1: error: Path not found: the folder \"# rcexport PATH=$HOME\" in the "
          "name \"# rcexport PATH=$HOME/bin:$PATHalias ll=ls\" does not exist"},
         {"vextrel.ini: not changed: it leads out of the library's folder through a symbolic link, "
          "to "
          "\"{root}/home/.bashrc\"" +
          outside},
         {}},
        {"an index linked inside",
         andThen(index("", {{"lists/index.ini", "a.txt\n"}, {"a.txt", "T\r\nA,B\r\n"}}),
                 [](const fs::path& root) {
                     // Clears the empty index that `index` wrote, since a link cannot be created
                     // over an existing file. The names in lists/index.ini still count from
                     // shelf/lib: a.txt lies there, and no finding calls it missing.
                     fs::remove(root / "shelf/lib/vextrel.ini");
                     link("lists/index.ini", "vextrel.ini")(root);
                 }),
         0,
         {"vextrel.ini:1:6: warning: " + lfAlone},
         {"vextrel.ini: not changed: it is a symbolic link (to \"{root}/shelf/lib/lists/"
          "index.ini\"); --fix does not write through a linked index"},
         {}},
        {"a hard link to a file outside is broken, not written through",
         andThen(index("a.txt\r\n"),
                 [](const fs::path& root) {
                     // Both names now share one inode, and the real path of a.txt is inside the
                     // library, so nothing reports it as leading out. Only a new file renamed over
                     // a.txt can give it CR LF ends while home/.bashrc keeps its LF ones.
                     fs::create_hard_link(root / "home/.bashrc", root / "shelf/lib/a.txt");
                 }),
         1,
         {"a.txt" + noPairLf},
         {"a.txt:1:5: fixed: 3 line ends of LF alone written as CR LF (the first here)"},
         {{"a.txt", "# rc\r\nexport PATH=$HOME/bin:$PATH\r\nalias ll=ls\r\n"}}},
        {"a FIFO",
         andThen(index("a.txt\r\n"),
                 [](const fs::path& root) {
                     // Nothing ever writes to this FIFO, so a check that simply opened it to read
                     // would hang instead of failing.
                     ASSERT_EQ(mkfifo((root / "shelf/lib/a.txt").c_str(), 0644), 0);
                 }),
         1,
         {"vextrel.ini:1:1: error: File not found: \"a.txt\" is a named pipe (FIFO), not a "
          "phrase file"},
         {},
         {}},
        {"a link to /dev/zero",
         andThen(index("a.txt\r\n"), link("/dev/zero", "a.txt")),
         1,
         {"vextrel.ini:1:1: error: File not found: \"a.txt\" is a symbolic link to "
          "\"/dev/zero\", a character device, not a phrase file"},
         {},
         {}},
        {"a byte order mark and LF line ends",
         index("a.txt\r\n", {{"a.txt", "\xEF\xBB\xBFT\nHELLO,G\n"}}),
         1,
         {markWarning,
          "a.txt:3:1: error: Input past end of file: the file ends inside a pair; " + lfAlone},
         {"a.txt:1:1: fixed: removed the UTF-8 byte order mark",
          "a.txt:1:5: fixed: 2 line ends of LF alone written as CR LF (the first here)"},
         {{"a.txt", "T\r\nHELLO,G\r\n"}}},
        {"a byte order mark and UTF-8 letters",
         index("a.txt\r\n", {{"a.txt", "\xEF\xBB\xBFT\r\nCAF\xC3\xA9,DRINK\r\n"}}),
         0,
         {markWarning,
          "a.txt:2:4: warning: \"\xC3\xA9\" is written in UTF-8 (hex bytes C3 A9), which the "
          "board shows as the 2 characters \"\xE2\x94\x9C\xE2\x8C\x90\"; the single code page "
          "437 byte 82 (hex) shows it" +
              mendHint},
         {"a.txt:1:1: fixed: removed the UTF-8 byte order mark",
          "a.txt:2:4: fixed: \"\xC3\xA9\" (UTF-8 C3 A9) written as the code page 437 byte 82",
          "a.txt: note: the file is now in code page 437, as the game reads it; to read it as "
          "UTF-8: iconv -f CP437 -t UTF-8 a.txt; to edit it, open it with the encoding set to "
          "code page 437 (IBM437, CP437 or DOS Latin US in an editor's encodings)"},
         {{"a.txt", "T\r\nCAF\x82,DRINK\r\n"}}},
        {"a name of 255 bytes",
         index(longName + "\r\n", {{longName, "T\nA,B\n"}}),
         1,
         {longName + ":3:1: error: Input past end of file: the file ends inside a pair; " +
          lfAlone},
         {longName + ":1:2: fixed: 2 line ends of LF alone written as CR LF (the first here)"},
         {{longName, "T\r\nA,B\r\n"}}},
        {"a file longer than the game reads",
         andThen(index("a.txt\r\n", {{"a.txt", "T\nA,B\n"}}),
                 [](const fs::path& root) {
                     fs::resize_file(root / "shelf/lib/a.txt", libraryFileByteLimit + 1);
                 }),
         1,
         // Line 3 starts at byte 6; the game stops reading at the limit.
         {"a.txt:3:" + std::to_string(libraryFileByteLimit - 6 + 1) +
              ": error: Input past end of file: the file ends inside a pair; " + lfAlone,
          "a.txt:3:" + std::to_string(libraryFileByteLimit - 6 + 1) +
              ": warning: the game reads only the first 16 MiB of a file, far more than 2000 "
              "pairs need (this one has " +
              std::to_string(libraryFileByteLimit + 1) + " bytes): the rest is never read"},
         {"a.txt: not changed: it is larger than the 16 MiB the game reads, and --fix writes "
          "only a file it read whole"},
         {}},
        {"a line appended while --fix works",
         index("a.txt\r\n", {{"a.txt", "T\nA,B\n"}}),
         1,
         {"a.txt:3:1: error: Input past end of file: the file ends inside a pair; " + lfAlone},
         {changedWhileMended},
         {{"a.txt", "T\nA,B\nAPPENDED,NEW\n"}},
         [](const fs::path& root) {
             // Grows the file from 6 to 19 bytes. The appended line must survive, which it would
             // not if the mended copy were renamed over it.
             std::ofstream(root / "shelf/lib/a.txt", std::ios::app) << "APPENDED,NEW\n";
         }},
        // The second run sees the first one's copy being written and leaves it.
        {"another --fix mending it meanwhile",
         index("a.txt\r\n", {{"a.txt", "T\nA,B\n"}}),
         1,
         {"a.txt:3:1: error: Input past end of file: the file ends inside a pair; " + lfAlone},
         {changedWhileMended},
         {{"a.txt", "T\r\nA,B\r\n"}},
         [](const fs::path& root) { mendLibrary(root / "shelf/lib"); }},
        {"a change of the same size, its time put back",
         index("a.txt\r\n", {{"a.txt", "T\nA,B\n"}}),
         1,
         {"a.txt:3:1: error: Input past end of file: the file ends inside a pair; " + lfAlone},
         {changedWhileMended},
         {{"a.txt", "T\nX,Y\n"}},
         [](const fs::path& root) { overwriteKeepingTime(root / "shelf/lib/a.txt", "T\nX,Y\n"); }},
        {"the file renamed over by another of the same size and time",
         index("a.txt\r\n", {{"a.txt", "T\nA,B\n"}}),
         1,
         {"a.txt:3:1: error: Input past end of file: the file ends inside a pair; " + lfAlone},
         {changedWhileMended},
         {{"a.txt", "T\nA,B\n"}},
         [](const fs::path& root) {
             const fs::path file = root / "shelf/lib/a.txt";
             // Prepared outside shelf/lib and then renamed over a.txt, so no other.txt is left for
             // the final snapshot. The bytes are the same six as before, so comparing content
             // alone could not show that another file has taken the place; the mend must be
             // withheld all the same.
             fs::copy_file(file, root / "shelf/other.txt");
             overwriteKeepingTime(root / "shelf/other.txt", "T\nA,B\n");
             fs::rename(root / "shelf/other.txt", file);
         }},
    };
    return cases;
}

}  // namespace

// Each case builds its library, takes a snapshot of the whole root, runs the plain check, mends,
// and compares the root with the snapshot. The snapshot comes before the plain check, so a check
// that wrote anything would fail here as well.
TEST(HostileLibrary, FixWritesOnlyInsideTheLibraryAndLeavesNothingBehind) {
    for (const HostileCase& c : hostileCases()) {
        ScratchDir dir;
        // Findings name real paths, so {root} must be filled with the canonical path or the texts
        // would differ wherever the scratch folder lies behind a link.
        const fs::path root = fs::canonical(dir.path);
        const fs::path lib = root / "shelf/lib";
        // Comes before the build, because a hard link needs its target to exist.
        put(root / "home/.bashrc", bashrc);
        c.build(root);
        std::map<std::string, std::string> expected = tree(root);
        // Only the listed files may differ from the snapshot. In the hard link case
        // shelf/lib/a.txt is expected with CR LF ends while home/.bashrc keeps the bytes it had.
        for (const auto& [name, bytes] : c.mended) expected["shelf/lib/" + name] = bytes;

        // Has to run before mendLibrary, which would remove the very faults these findings are
        // about.
        const CheckRun plain = runCheck(lib, {"."});
        EXPECT_EQ(plain.status, c.status) << "case=" << c.name << " " << plain.errors;
        std::vector<std::string> lines;
        for (const std::string& line : c.lines) lines.push_back(withRoot(line, root));
        EXPECT_EQ(plain.findings, lines) << "case=" << c.name;

        const auto during = [&](const FileMend&) {
            // Most cases leave `during` empty, and calling an empty std::function throws.
            if (c.during) c.during(root);
        };
        std::vector<std::string> fixed;
        for (const std::string& line : c.fixed) fixed.push_back(withRoot(line, root));
        EXPECT_EQ(mendLibrary(lib, during), fixed) << "case=" << c.name;
        // The snapshot below covers this file too; checking it alone makes a write outside the
        // library show up by itself.
        EXPECT_EQ(contentsOf(root / "home/.bashrc"), bashrc) << "case=" << c.name;
        // A temporary left behind, in the library or beside a link's target, appears as a key that
        // `expected` does not have.
        EXPECT_EQ(tree(root), expected) << "case=" << c.name;
    }
}
