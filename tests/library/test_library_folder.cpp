// The launchers' library lookup: which places are looked at, in which order, and
// which one is chosen, for any environment.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "library/library_folder.h"
#include "support/headless_run.h"

namespace fs = std::filesystem;

namespace {

// Joins the paths into one string, so that a single comparison covers their number, order and
// spelling, and a failure prints both lists whole.
std::string listed(const std::vector<fs::path>& paths) {
    std::string text;
    for (const fs::path& path : paths) text += path.string() + "; ";
    return text;
}

// Makes the missing parent folders first, as opening a stream does not. The temporary stream is
// closed at the end of its statement, so the bytes are on disk when the function returns.
void writeFile(const fs::path& path, const std::string& bytes = "") {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace

TEST(LibraryFolder, LooksInTheseFoldersInOrder) {
    ScratchDir dir;
    const fs::path here = dir.path / "here";
    const fs::path program = dir.path / "prefix" / VEXTREL_INSTALL_BINDIR / "vextrel";
    // Only the program's file is created. The other folders in the table do not exist, so a place
    // counts as looked at even when it is not there.
    writeFile(program);
    const std::string a = (dir.path / "a").string(), b = (dir.path / "b").string();
    const std::string home = (dir.path / "home").string(), dataHome = (dir.path / "dh").string();
    const fs::path besideProgram = dir.path / "prefix" / VEXTREL_INSTALL_DATADIR / "vextrel";
    struct Case {
        const char* what;
        // The fields are, in order, the current folder, the program, $HOME, $XDG_DATA_HOME and
        // $XDG_DATA_DIRS; nullopt stands for a variable that is not set.
        LibrarySearch search;
        std::vector<fs::path> looked;
    };
    // A value that is not an absolute path is treated as if it were not set, so a relative
    // $XDG_DATA_HOME falls back to $HOME. In the last row the list splits into "", a, "", "rel", b
    // and "", of which a and b remain.
    const std::vector<Case> cases = {
        {"everything given",
         {here, program, home, dataHome, a + ":" + b},
         {here, dataHome + "/vextrel", besideProgram, a + "/vextrel", b + "/vextrel"}},
        {"no $XDG_DATA_HOME",
         {here, program, home, std::nullopt, a},
         {here, home + "/.local/share/vextrel", besideProgram, a + "/vextrel"}},
        {"an empty $XDG_DATA_HOME",
         {here, program, home, "", a},
         {here, home + "/.local/share/vextrel", besideProgram, a + "/vextrel"}},
        {"a relative $XDG_DATA_HOME",
         {here, program, home, "dh", a},
         {here, home + "/.local/share/vextrel", besideProgram, a + "/vextrel"}},
        {"neither $XDG_DATA_HOME nor $HOME",
         {here, program, std::nullopt, std::nullopt, a},
         {here, besideProgram, a + "/vextrel"}},
        {"a relative $HOME",
         {here, program, "home", std::nullopt, a},
         {here, besideProgram, a + "/vextrel"}},
        {"no program",
         {here, "", home, dataHome, a},
         {here, dataHome + "/vextrel", a + "/vextrel"}},
        {"empty and relative data folders",
         {here, program, home, dataHome, ":" + a + "::rel:" + b + ":"},
         {here, dataHome + "/vextrel", besideProgram, a + "/vextrel", b + "/vextrel"}},
    };
    for (const Case& c : cases) {
        const LibraryChoice choice = findLibrary(c.search);
        // No folder here holds an index, so the lookup runs through every place and the whole
        // order can be seen.
        EXPECT_EQ(choice.folder, std::nullopt) << "case=" << c.what;
        EXPECT_EQ(listed(choice.looked), listed(c.looked)) << "case=" << c.what;
    }
}

// On Windows: the current folder, %APPDATA%\Vextrel when %APPDATA% is an
// absolute path, the bundled library, and nothing of the XDG folders, which
// would take a drive letter's ':' for a separator; the first with a library wins.
TEST(LibraryFolder, WindowsLooksInTheProgramsFolderAfterAppData) {
    ScratchDir dir;
    const fs::path here = dir.path / "here";
    const fs::path program = dir.path / "prefix" / VEXTREL_INSTALL_BINDIR / "vextrel.exe";
    writeFile(program);
    const std::string appData = (dir.path / "Roaming").string();
    const fs::path own = dir.path / "Roaming" / "Vextrel";
    const fs::path bundled = dir.path / "prefix" / VEXTREL_INSTALL_DATADIR / "vextrel";
    struct Case {
        const char* what;
        WindowsLibrarySearch search;
        // The folders that get an index for this case; looked must end at the first of them in
        // lookup order.
        std::vector<fs::path> libraries;
        std::vector<fs::path> looked;
    };
    // A relative %APPDATA% drops the player's folder with nothing in its stead, and an empty
    // program path drops the bundled one.
    const std::vector<Case> cases = {
        {"none anywhere", {here, program, appData}, {}, {here, own, bundled}},
        {"no %APPDATA%", {here, program, std::nullopt}, {}, {here, bundled}},
        {"a relative %APPDATA%", {here, program, "Roaming"}, {}, {here, bundled}},
        {"no program", {here, "", appData}, {}, {here, own}},
        {"the player's own", {here, program, appData}, {own, bundled}, {here, own}},
        {"the bundled one", {here, program, appData}, {bundled}, {here, own, bundled}},
    };
    for (const Case& c : cases) {
        for (const fs::path& library : c.libraries) writeFile(library / "vextrel.ini");
        const LibraryChoice choice = findLibrary(c.search);
        EXPECT_EQ(listed(choice.looked), listed(c.looked)) << "case=" << c.what;
        // The lookup stops where it finds a library, so the last expected place is also the chosen
        // one: with own and bundled both filled, looked ends at own.
        const std::optional<fs::path> chosen =
            c.libraries.empty() ? std::nullopt : std::optional<fs::path>(c.looked.back());
        EXPECT_EQ(choice.folder, chosen) << "case=" << c.what;
        // The next case needs a clean start: an index left in own by "the player's own" would also
        // win in "the bundled one".
        for (const fs::path& library : c.libraries) fs::remove_all(library);
    }
}

// Without $XDG_DATA_DIRS, or with it empty, the system's data folders follow;
// the lookup stops at the first of them that holds a library.
TEST(LibraryFolder, TheSystemDataFoldersByDefault) {
    ScratchDir dir;
    for (const std::optional<std::string>& dataDirs :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        // With no program, no $HOME and no $XDG_DATA_HOME, nothing but the current folder comes
        // before the system's folders.
        const LibraryChoice choice =
            findLibrary({dir.path, "", std::nullopt, std::nullopt, dataDirs});
        std::vector<fs::path> expected = {dir.path};
        for (const char* system : {"/usr/local/share/vextrel", "/usr/share/vextrel"}) {
            expected.push_back(system);
            // These are the real folders of the machine running the test, where a library may be
            // installed, so the expected list is worked out from them. The break follows the push
            // because the folder that ends the lookup is listed too.
            if (holdsLibrary(system)) break;
        }
        EXPECT_EQ(listed(choice.looked), listed(expected)) << "case=" << dataDirs.value_or("unset");
    }
}

// A program in a build tree, or in a folder of one, plays its source tree's
// data/, after an installed library beside it.
TEST(LibraryFolder, AProgramInABuildTreeFindsItsSourceData) {
    ScratchDir dir;
    const fs::path source = dir.path / "source";
    writeFile(source / "data/vextrel.ini", "p.txt\r\n");
    const fs::path build = dir.path / "build";
    // The source folder's line stands between a comment, another setting and another project's
    // _SOURCE_DIR, so the lookup has to pick it by its full key.
    writeFile(build / "CMakeCache.txt",
              "# a cache\nCMAKE_BUILD_TYPE:STRING=RelWithDebInfo\nVextrel_SOURCE_DIR:STATIC=" +
                  source.string() + "\nOther_SOURCE_DIR:STATIC=/elsewhere\n");
    const fs::path here = dir.path / "here";
    fs::create_directories(here);
    // Neither program is created on disk; the cache is found from the path alone, in the program's
    // folder or in the one above it.
    for (const fs::path& program : {build / "vextrel", build / "tools/vextrel-headless"}) {
        // The data folder named last does not exist. Left unset, it would bring in the system's
        // folders, and a library installed there could be chosen for the deeper program below.
        const LibraryChoice choice =
            findLibrary({here, program, std::nullopt, std::nullopt, (dir.path / "none").string()});
        // The second place is copied from the result, so its path is not checked here, just that
        // one place comes between the current folder and the source data. at() throws if the list
        // is too short.
        EXPECT_EQ(listed(choice.looked), listed({here, choice.looked.at(1), source / "data"}))
            << "case=" << program;
        EXPECT_EQ(choice.folder, source / "data") << "case=" << program;
    }
    // Two folders up is another tree's business.
    const LibraryChoice deeper = findLibrary(
        {here, build / "a/b/vextrel", std::nullopt, std::nullopt, (dir.path / "none").string()});
    // The program's folder is build/a/b and the one above it build/a; the cache lies in build, one
    // step too far.
    EXPECT_EQ(deeper.folder, std::nullopt);
}

// The first place that holds a library is chosen and nothing after it is looked at.
TEST(LibraryFolder, TheFirstPlaceWithALibraryIsChosen) {
    ScratchDir dir;
    const fs::path here = dir.path / "here", dataHome = dir.path / "dh", a = dir.path / "a";
    const fs::path program = dir.path / "prefix" / VEXTREL_INSTALL_BINDIR / "vextrel";
    const fs::path besideProgram = dir.path / "prefix" / VEXTREL_INSTALL_DATADIR / "vextrel";
    // All four folders exist in every case, so the index alone decides which is chosen.
    for (const fs::path& folder : {here, dataHome / "vextrel", besideProgram, a / "vextrel"}) {
        fs::create_directories(folder);
    }
    const LibrarySearch search{here, program, std::nullopt, dataHome.string(), a.string()};
    struct Case {
        const char* what;
        std::vector<fs::path> libraries;
        std::optional<fs::path> chosen;
        // Counts the places up to and including the chosen one: "beside the program" passes here
        // and the player's folder and stops at 3. With no library all 4 are looked at.
        size_t lookedCount;
    };
    const std::vector<Case> cases = {
        {"all", {here, dataHome / "vextrel", besideProgram, a / "vextrel"}, here, 1},
        {"the player's",
         {dataHome / "vextrel", besideProgram, a / "vextrel"},
         dataHome / "vextrel",
         2},
        {"beside the program", {besideProgram, a / "vextrel"}, besideProgram, 3},
        {"the data folder", {a / "vextrel"}, a / "vextrel", 4},
        {"none", {}, std::nullopt, 4},
    };
    for (const Case& c : cases) {
        for (const fs::path& folder : {here, dataHome / "vextrel", besideProgram, a / "vextrel"}) {
            // Clears what the case before left. Removing a file that is not there is no error, so
            // the first case passes through as well.
            fs::remove(folder / "vextrel.ini");
        }
        for (const fs::path& folder : c.libraries) writeFile(folder / "vextrel.ini", "p.txt\r\n");
        const LibraryChoice choice = findLibrary(search);
        EXPECT_EQ(choice.folder, c.chosen) << "case=" << c.what;
        EXPECT_EQ(choice.looked.size(), c.lookedCount) << "case=" << c.what;
    }
}

TEST(LibraryFolder, AFolderHoldsALibraryByItsIndexInAnyCase) {
    struct Case {
        const char* what;
        std::string entry;  // a file, or a folder when it ends in "/"
        bool holds;
    };
    const Case cases[] = {
        {"the index", "vextrel.ini", true},
        {"upper case", "VEXTREL.INI", true},
        {"mixed case", "Vextrel.Ini", true},
        {"a folder of the index's name", "vextrel.ini/", false},
        {"another name", "vextrel.txt", false},
        {"nothing", "", false},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        // The empty test must come first, since back() on an empty string is undefined.
        if (!c.entry.empty() && c.entry.back() == '/') {
            fs::create_directories(dir.path / c.entry);
        } else if (!c.entry.empty()) {
            writeFile(dir.path / c.entry);
        }
        EXPECT_EQ(holdsLibrary(dir.path), c.holds) << "case=" << c.what;
    }
    // A folder that does not exist gives a plain false; an exception would fail the test.
    EXPECT_FALSE(holdsLibrary("/nonexistent/folder"));
}

TEST(LibraryFolder, NothingFoundIsOneLineNamingEveryPlace) {
    // The choice is built by hand, so the message depends on nothing on disk. The places must
    // appear in the order they were looked at, and the text has no line end.
    const LibraryChoice choice{std::nullopt,
                               {"/here", "/home/p/.local/share/vextrel", "/usr/share/vextrel"}};
    EXPECT_EQ(describeNoLibrary(choice),
              "no phrase library (vextrel.ini) found in /here, /home/p/.local/share/vextrel, "
              "/usr/share/vextrel; playing the current folder");
}
