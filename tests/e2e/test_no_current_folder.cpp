// The checker and the runner started in a folder that has since been deleted:
// given an absolute FOLDER they read it, as the window program plays it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

struct ShellRun {
    int status = -1;
    std::string out;
};

// Runs `command` in a folder removed before the command starts.
ShellRun inDeletedFolder(const ScratchDir& dir, const std::string& command) {
    const fs::path gone = dir.path / "gone";
    const fs::path out = dir.path / "out.txt";
    const std::string line = "mkdir " + gone.string() + " && cd " + gone.string() + " && rmdir " +
                             gone.string() + " && " + command + " >" + out.string() + " 2>&1";
    const int status = std::system(line.c_str());
    std::ifstream in(out, std::ios::binary);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()}};
}

TEST(NoCurrentFolder, TheCheckerAndTheRunnerReadAnAbsoluteFolder) {
    ScratchDir dir;
    dir.write("lib/vextrel.ini", "a.txt\r\n");
    dir.write("lib/a.txt", "T\r\nSUN,WEATHER\r\n");
    dir.write("keys", "x1{enter}{esc}");
    const std::string lib = (dir.path / "lib").string();

    const ShellRun check = inDeletedFolder(dir, std::string(VEXTREL_CHECK) + " " + lib);
    EXPECT_EQ(check.status, 0) << check.out;
    EXPECT_NE(check.out.find("library: " + lib + "\n2 files read, 1 pair held"), std::string::npos)
        << check.out;

    const std::string runner = std::string(VEXTREL_HEADLESS) + " --keys " +
                               (dir.path / "keys").string() + " --log " +
                               (dir.path / "log.txt").string() + " --out " + dir.path.string();
    const ShellRun played = inDeletedFolder(dir, runner + " " + lib);
    EXPECT_EQ(played.status, 0) << played.out;
    std::ifstream log(dir.path / "log.txt");
    const std::string events{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
    EXPECT_NE(events.find("\"text\":\"Catergory: \""), std::string::npos);

    // Without --out there is nowhere to write the last screenshot: one clear line.
    const ShellRun nowhere = inDeletedFolder(
        dir, std::string(VEXTREL_HEADLESS) + " --keys " + (dir.path / "keys").string() + " " + lib);
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.out.find("vextrel-headless: no current folder to write \".\" in"),
              std::string::npos)
        << nowhere.out;
}

}  // namespace
