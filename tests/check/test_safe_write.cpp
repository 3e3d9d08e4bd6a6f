// What --fix leaves behind when it is stopped: a signal removes the temporary
// being written; a copy that a killed run left is named by the next check and
// removed by the next --fix, while one whose writer still runs is left alone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "check/library_mend.h"
#include "check/safe_write.h"
#include "check_run.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

const std::string leftover =
    "a temporary copy left by a vextrel-check --fix that ended before renaming it; the library "
    "needs nothing in it";

std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// Sets or clears the append-only flag of a folder; false where the file system
// or the user cannot.
bool setAppendOnly(const fs::path& folder, bool on) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    bool done = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = on ? flags | FS_APPEND_FL : flags & ~FS_APPEND_FL;
    done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0) close(fd);
    return done;
}

}  // namespace

TEST(SafeWrite, AnEndingSignalRemovesTheTemporaryBeingWritten) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ScratchDir dir;
        const fs::path folder = fs::canonical(dir.path);
        dir.write("a.txt", "old\n");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            removeTemporaryOnSignals();
            // The signal comes when the copy is whole and not yet renamed.
            replaceWithin(folder, folder / "a.txt", "old\n", "new\r\n", [&] { raise(signal); });
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal)
            << "signal=" << signal << " status=" << status;
        EXPECT_EQ(entries(folder), std::set<std::string>{"a.txt"}) << "signal=" << signal;
        EXPECT_EQ(contentsOf(folder / "a.txt"), "old\n") << "signal=" << signal;
    }
}

// Only a temporary's exact name, a regular file, no writer holding its lock, in a
// folder that holds a file the game reads.
TEST(SafeWrite, ACopyLeftByAKilledRunIsNamedThenRemoved) {
    ScratchDir dir;
    dir.write("vextrel.ini", "a.txt\r\nlists/b.txt\r\n");
    dir.write("a.txt", "T\r\nA,B\r\n");
    dir.write("lists/b.txt", "T\r\nC,D\r\n");
    dir.write(".vextrel-fix-Ab12Cd", "T\r\nA,");
    dir.write("lists/.vextrel-fix-Zz99Yy", "");
    const std::set<std::string> kept = {".vextrel-fix-abc",
                                        ".vextrel-fix-abcdefg",
                                        ".vextrel-fix-ab.def",
                                        ".vextrel-fix-Live01",
                                        ".vextrel-fix-linked",
                                        "a.txt",
                                        "lists",
                                        "other",
                                        "vextrel.ini"};
    dir.write(".vextrel-fix-abc", "");
    dir.write(".vextrel-fix-abcdefg", "");
    dir.write(".vextrel-fix-ab.def", "");
    dir.write(".vextrel-fix-Live01", "");
    dir.write("other/.vextrel-fix-Qq11Qq", "");
    fs::create_symlink("a.txt", dir.path / ".vextrel-fix-linked");
    const int live = open((dir.path / ".vextrel-fix-Live01").c_str(), O_RDONLY);
    ASSERT_EQ(flock(live, LOCK_EX), 0);

    const CheckRun plain = runCheck(dir.path, {"."});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.findings,
              (std::vector<std::string>{".vextrel-fix-Ab12Cd: warning: " + leftover +
                                            "; delete it" + " (vextrel-check --fix does)",
                                        "lists/.vextrel-fix-Zz99Yy: warning: " + leftover +
                                            "; delete it" + " (vextrel-check --fix does)"}));
    EXPECT_EQ(plain.summary.back(), "0 errors, 2 warnings");

    const CheckRun fix = runCheck(dir.path, {"--fix", "."});
    EXPECT_EQ(fix.findings,
              (std::vector<std::string>{".vextrel-fix-Ab12Cd: fixed: removed " + leftover,
                                        "lists/.vextrel-fix-Zz99Yy: fixed: removed " + leftover}));
    EXPECT_EQ(entries(dir.path), kept);
    EXPECT_EQ(entries(dir.path / "lists"), std::set<std::string>{"b.txt"});
    EXPECT_EQ(entries(dir.path / "other"), std::set<std::string>{".vextrel-fix-Qq11Qq"});
    close(live);
}

// A folder that lets a file be added but none be renamed or removed: --fix leaves
// it alone; if it becomes so while a copy is written, the message says the copy
// stays, and the next runs name it and remove it once they can.
TEST(SafeWrite, AnAppendOnlyFolderKeepsTheOriginalAndNamesTheCopy) {
    ScratchDir dir;
    const fs::path folder = fs::canonical(dir.path);
    dir.write("vextrel.ini", "a.txt\r\n");
    dir.write("a.txt", "T\nA,B\n");
    if (!setAppendOnly(folder, true)) {
        GTEST_SKIP() << "cannot make a folder append-only here (needs the superuser and ext4)";
    }
    const CheckRun refused = runCheck(folder, {"--fix", "."});
    setAppendOnly(folder, false);
    EXPECT_EQ(refused.findings.front(), "a.txt: not changed: its folder is append-only");

    const std::vector<std::string> lines =
        mendLibrary(folder, [&](const FileMend&) { setAppendOnly(folder, true); });
    setAppendOnly(folder, false);
    ASSERT_EQ(lines.size(), 1u);
    const std::string head =
        "a.txt: not changed: writing it failed (Operation not permitted); its temporary copy ";
    EXPECT_EQ(lines[0].substr(0, head.size()), head);
    EXPECT_EQ(lines[0].find("as it was"), std::string::npos) << lines[0];
    EXPECT_EQ(contentsOf(folder / "a.txt"), "T\nA,B\n");
    std::set<std::string> left = entries(folder);
    left.erase("a.txt");
    left.erase("vextrel.ini");
    ASSERT_EQ(left.size(), 1u);
    const std::string copy = *left.begin();
    EXPECT_NE(lines[0].find(copy + " is left beside it (Operation not permitted): delete it"),
              std::string::npos)
        << lines[0];

    EXPECT_EQ(runCheck(folder, {"."}).findings.back(),
              copy + ": warning: " + leftover + "; delete it (vextrel-check --fix does)");
    const CheckRun fix = runCheck(folder, {"--fix", "."});
    EXPECT_EQ(fix.findings.front(), copy + ": fixed: removed " + leftover);
    EXPECT_EQ(entries(folder), (std::set<std::string>{"a.txt", "vextrel.ini"}));
    EXPECT_EQ(contentsOf(folder / "a.txt"), "T\r\nA,B\r\n");
}
