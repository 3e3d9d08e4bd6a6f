// The runner's output files, written over old ones in place: what is left is the
// new content alone, in the same file, and pipes still take it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/headless/output_file.h"
#include "support/headless_run.h"

namespace {

// Every test writes through an OutputFile and then looks at what is really there. Files are read
// back in binary, so that each byte counts, while the pipe is read directly.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeOutput(const std::filesystem::path& path, const std::string& bytes) {
    // A failed ASSERT leaves only this helper, and the calling test goes on to its own checks.
    OutputFile file(path);
    file.stream() << bytes;
    ASSERT_TRUE(file.close()) << path;
}

}  // namespace

TEST(HeadlessOutputFile, HoldsTheNewContentWhateverWasThere) {
    struct Case {
        const char* name;
        std::optional<std::string> old;
        std::string written;
    };
    // No value means that no file exists, which differs from an empty one. The 5000 bytes under 12
    // new ones show that the old tail is cut.
    const Case cases[] = {
        {"no file", std::nullopt, "new\ncontent\n"},
        {"a longer one", std::string(5000, 'x'), "new\ncontent\n"},
        {"a shorter one", "old", "new\ncontent\n"},
        {"one as long", "old\ncontent\n", "new\ncontent\n"},
        {"an empty one", "", "new"},
        {"nothing written over a file", "old", ""},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        if (c.old) dir.write("out", *c.old);
        writeOutput(dir.path / "out", c.written);
        EXPECT_EQ(readBytes(dir.path / "out"), c.written) << "case=" << c.name;
    }
}

TEST(HeadlessOutputFile, StaysTheSameFileAndCutsItWhenDestroyedUnclosed) {
    ScratchDir dir;
    dir.write("out", std::string(100, 'x'));
    // Both names share one file. Had the writer put a new file in its place, "other name" would
    // still hold the 100 old bytes.
    std::filesystem::create_hard_link(dir.path / "out", dir.path / "other name");
    {
        // The block ends before the check, so the destructor alone must finish the file.
        OutputFile file(dir.path / "out");
        file.stream() << "short";
    }
    EXPECT_EQ(readBytes(dir.path / "other name"), "short");
}

TEST(HeadlessOutputFile, WritesIntoAPipe) {
    ScratchDir dir;
    const std::filesystem::path fifo = dir.path / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The reader opens first and without waiting, since opening a pipe for writing blocks until it
    // has a reader, and one thread does both.
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    writeOutput(fifo, "through the pipe\n");
    char got[64] = {};
    const ssize_t length = read(reader, got, sizeof got);
    close(reader);
    // A failed read gives -1, which would become a huge size without the max.
    EXPECT_EQ(std::string(got, size_t(std::max<ssize_t>(length, 0))), "through the pipe\n");
}

TEST(HeadlessOutputFile, SaysWhichFileItCannotOpen) {
    ScratchDir dir;
    // The parent folder does not exist, so the constructor itself must throw.
    const std::filesystem::path missing = dir.path / "no folder" / "out";
    try {
        OutputFile file(missing);
        FAIL() << "opened " << missing;
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot write " + missing.string());
    }
}
