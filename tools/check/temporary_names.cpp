// The names of --fix's temporaries, and where they are.
#include "check/temporary_names.h"

#include <algorithm>
#include <random>

#include "check/safe_write.h"

namespace fs = std::filesystem;

namespace {
// Makes and recognises names of one shape, temporaryPrefix and this many characters, so a change
// here hides temporaries left under the old length from the folder search.
constexpr size_t randomLetters = 6;
}  // namespace

bool isTemporaryName(const std::string& name) {
    const std::string prefix = temporaryPrefix;
    // rfind from position 0 can match only at the start; the size must be exactly 13 + 6 = 19.
    if (name.size() != prefix.size() + randomLetters || name.rfind(prefix, 0) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

std::string randomTemporaryName() {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Seeded once and shared by later calls without a lock, so calls must not overlap on threads.
    static std::mt19937 engine{std::random_device{}()};
    // Both bounds are inclusive: sizeof is 63 with the closing NUL, so the last index is 61, '9'.
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string name = temporaryPrefix;
    for (size_t i = 0; i < randomLetters; ++i) name += letters[pick(engine)];
    return name;
}

std::vector<fs::path> temporaryNamedIn(const std::vector<fs::path>& folders) {
    std::vector<fs::path> found;
    for (const fs::path& folder : folders) {
        std::error_code error;
        // A folder that cannot be opened is skipped without a report.
        for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
             entry.increment(error)) {
            if (isTemporaryName(entry->path().filename().string())) found.push_back(entry->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}
