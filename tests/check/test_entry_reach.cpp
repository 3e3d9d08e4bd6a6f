// Whether an index entry stays inside the library folder, and by what it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "check/entry_reach.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

using Way = EntryReach::Way;

// The real paths are given as strings, so no files are made here. Containment goes by whole path
// parts, which is why /srv/lib2/a.txt and /srv/li both count as outside /srv/lib. The name matters
// only once the real path is outside: ../lib/a.txt comes back in and is inside, while
// sub/../../x.txt goes one down and two up and is parentFolder.
TEST(EntryReach, OnlyTheRealPathDecidesAndTheNameSaysHow) {
    struct Case {
        const char* name;
        const char* fileReal;
        Way way;
    };
    // The library folder is /srv/lib; each file's real path as the game would open it.
    const Case cases[] = {
        {"a.txt", "/srv/lib/a.txt", Way::inside},
        {"sub\\a.txt", "/srv/lib/sub/a.txt", Way::inside},
        {"../lib/a.txt", "/srv/lib/a.txt", Way::inside},
        {"a.txt", "/srv/lib2/a.txt", Way::symbolicLink},
        {"a.txt", "/srv/li", Way::symbolicLink},
        {"a.txt", "/srv", Way::symbolicLink},
        {"sub/a.txt", "/home/u/.bashrc", Way::symbolicLink},
        {"../home/.bashrc", "/srv/home/.bashrc", Way::parentFolder},
        {"..\\..\\HOME\\.BASHRC", "/home/.bashrc", Way::parentFolder},
        {"sub/../../x.txt", "/srv/x.txt", Way::parentFolder},
        {"/etc/passwd", "/etc/passwd", Way::absolutePath},
        {"\\ETC\\PASSWD", "/etc/passwd", Way::absolutePath},
        {"/srv/lib/a.txt", "/srv/lib/a.txt", Way::inside},
    };
    for (const Case& c : cases) {
        const EntryReach reach = entryReach(c.name, "/srv/lib", c.fileReal);
        EXPECT_EQ(reach.way, c.way) << "name=" << c.name << " real=" << c.fileReal;
        EXPECT_EQ(reach.leadsTo, fs::path(c.fileReal)) << "name=" << c.name;
    }
    EXPECT_EQ(entryReach("x", "/", "/etc/x").way, Way::inside) << "the root holds everything";
    // A trailing slash on the folder must neither shut out a file that is inside nor let the
    // sibling lib2 pass as inside.
    EXPECT_EQ(entryReach("a.txt", "/srv/lib/", "/srv/lib/a.txt").way, Way::inside);
    EXPECT_EQ(entryReach("a.txt", "/srv/lib/", "/srv/lib2").way, Way::symbolicLink);
}

// Symbolic links are resolved on disk, in the folder as well as in the name.
TEST(EntryReach, ResolvesLinksOnDisk) {
    ScratchDir dir;
    dir.write("home/.bashrc", "# rc\n");
    dir.write("lib/a.txt", "T\r\nA,B\r\n");
    fs::create_directory(dir.path / "lib/sub");
    fs::create_symlink("../home/.bashrc", dir.path / "lib/rc.txt");
    // A relative link target counts from the link's own folder: from lib/sub, ../../home is the
    // home beside lib.
    fs::create_symlink("../../home", dir.path / "lib/sub/up");
    fs::create_symlink("lib", dir.path / "shortcut");
    // A link to itself never ends at a file, so it has no real path.
    fs::create_symlink("loop", dir.path / "lib/loop");
    // The expected paths are canonical too, as the scratch folder may itself be reached through a
    // link.
    const fs::path bashrc = fs::canonical(dir.path / "home/.bashrc");
    struct Case {
        const char* folder;
        const char* name;
        Way way;
        fs::path leadsTo;
    };
    const Case cases[] = {
        {"lib", "a.txt", Way::inside, fs::canonical(dir.path / "lib/a.txt")},
        {"shortcut", "a.txt", Way::inside, fs::canonical(dir.path / "lib/a.txt")},
        {"lib", "rc.txt", Way::symbolicLink, bashrc},
        {"shortcut", "sub/up/.bashrc", Way::symbolicLink, bashrc},
        {"lib", "../home/.bashrc", Way::parentFolder, bashrc},
    };
    for (const Case& c : cases) {
        const auto reach = reachOfEntry(c.name, dir.path / c.folder, c.name);
        // Leaves the test before an empty result could be dereferenced below.
        ASSERT_TRUE(reach) << "name=" << c.name;
        EXPECT_EQ(reach->way, c.way) << "name=" << c.name;
        EXPECT_EQ(reach->leadsTo, c.leadsTo) << "name=" << c.name;
    }
    // With no real path to judge, a looping link and a missing file give no result at all.
    EXPECT_FALSE(reachOfEntry("loop", dir.path / "lib", "loop"));
    EXPECT_FALSE(reachOfEntry("gone.txt", dir.path / "lib", "gone.txt"));
}
