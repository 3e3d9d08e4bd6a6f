// The benchmark: runs the game on the real window backend (SDL's offscreen video
// and disk audio drivers unless told otherwise) with keys sent as window events,
// and prints one line per figure, each a ratio or share against its limit.
#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_backends.h"
#include "game/games.h"
#include "platform/sdl/sdl_backend.h"
#include "reseed_bench.h"
#include "sdl_hooks.h"
#include "sound_check.h"

namespace fs = std::filesystem;

// Measures the program in nine named parts, prints a line for each part that was asked for, and
// exits with 1 if a figure misses its limit. One long run on the watched window backend yields
// pace, idle, animation, input and sound: the program runs on the main thread while a driver
// thread types keys and waits for prints. The start, close and headless parts spawn child
// processes and read their results from a pipe or a log, and two of them run this same binary in a
// child mode. Measuring comes first and most reporting after it, with the limits gathered in a
// list that is judged last.
extern char** environ;

namespace {

constexpr double animationSeconds = 60;
constexpr double idleSeconds = 10;
constexpr int echoProbes = 200;
// Repeats per close case: with four cases this makes 20 child processes.
constexpr size_t closeRepeats = 5;
// A batch yields one ratio, so 6 batches of 40 games are 240 processes but six values in the
// median.
constexpr int headlessBatches = 6;
constexpr int headlessGamesABatch = 40;
// The nominal title gets its key at this poll. The watched title is compared with it poll by poll
// and has to stay within this count, so a longer `animationSeconds` may need a larger value here.
constexpr size_t nominalPolls = 40000;
constexpr size_t reseedRounds = 15;
constexpr size_t reseedsARound = 2000;
// The limits each figure is held to.
constexpr double paceLimit = 0.005;
constexpr double idleShareLimit = 0.003;
constexpr double animationCpuLimit = 0.015;
constexpr double echoMsLimit = 5;
constexpr double startMsLimit = 40;
constexpr double memoryMbLimit = 20;
constexpr double headlessSpeedLeast = 500;
constexpr double closeMsLimit = 50;
constexpr double reseedRatioLimit = 0.5;

// One figure against its limit: at most it, or at least it.
struct Limit {
    std::string figure;
    double value = 0;
    double limit = 0;
    bool atMost = true;
};

// Names every figure that misses its limit; how many did.
int reportMissedLimits(const std::vector<Limit>& limits) {
    int missed = 0;
    for (const Limit& l : limits) {
        // A value equal to its limit passes. A NaN compares false in both directions and so counts
        // as missed.
        if (l.atMost ? l.value <= l.limit : l.value >= l.limit) continue;
        std::printf("missed: %s %.4f, limit %s %.4f\n", l.figure.c_str(), l.value,
                    l.atMost ? "at most" : "at least", l.limit);
        ++missed;
    }
    std::printf("%zu limits, %d missed\n", limits.size(), missed);
    return missed;
}

// Misses every letter of the fixture's phrase "AB".
const char* const missingLetters = "qwerty";

// `_Exit` ends the process at once from whichever thread calls it, without joining the other
// thread or running destructors. The temporary folder of the run therefore stays behind.
[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "vextrel-bench: %s\n", why.c_str());
    std::_Exit(1);
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// A key as the window system delivers it: the press, and for a character its text.
void typeKey(SDL_Keycode key, const char* text = nullptr) {
    // SDL copies a pushed event and allows the push from another thread, so the driver can use a
    // local variable while the program polls.
    SDL_Event press{};
    press.type = SDL_KEYDOWN;
    press.key.state = SDL_PRESSED;
    press.key.keysym.sym = key;
    SDL_PushEvent(&press);
    if (text) {
        SDL_Event typed{};
        typed.type = SDL_TEXTINPUT;
        // Copying one byte less than the array holds keeps the final zero from the initialisation.
        std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
        SDL_PushEvent(&typed);
    }
}

// SDL's key codes for lower-case letters equal their ASCII codes, so the cast holds for those and
// not for capitals.
void typeLetter(char letter) {
    const char text[2] = {letter, 0};
    typeKey(SDL_Keycode(letter), text);
}

// What closing the window sends.
void closeWindow() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
}

// Takes its own copy to sort, which leaves the caller's order alone. An even count gives the upper
// of the two middle values: 1, 2, 3, 4 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A figure measured several times: its median, range and count.
struct Spread {
    double median = 0, least = 0, most = 0;
    size_t count = 0;
};

Spread spreadOf(const std::vector<double>& values) {
    // An empty list has no least or most element to dereference, so it gives a spread of zeros.
    if (values.empty()) return {};
    return {median(values), *std::min_element(values.begin(), values.end()),
            *std::max_element(values.begin(), values.end()), values.size()};
}

// "median 3.1 (2.9-3.4, 6 runs)", each value scaled by `scale`.
std::string describe(const Spread& s, int digits, double scale = 1) {
    char text[128];
    std::snprintf(text, sizeof text, "median %.*f (%.*f-%.*f, %zu runs)", digits, s.median * scale,
                  digits, s.least * scale, digits, s.most * scale, s.count);
    return text;
}

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one;
    in >> one;
    return one.empty() ? "unknown" : one;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    if (values.empty()) return 0;
    // For 200 values and a share of 0.99 the index is 198, the second largest. The `min` keeps a
    // share of 1 on the last element.
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// Runs the program on `backend` with `drive` on a thread of its own; the wall
// time at which the program ended, back in the caller with the window closed.
double runWatched(std::unique_ptr<WatchedBackend>& backend,
                  const std::function<void(WatchedBackend&)>& drive) {
    // The backend is installed and the platform reset before the driver starts, so its first keys
    // and waits meet this run and not the one before.
    installBackend(*backend);
    resetPlatform();
    // The driver has to be running first, because `runProgram` keeps this thread until the program
    // ends.
    std::thread driver(drive, std::ref(*backend));
    try {
        runProgram();
    } catch (const ProgramEnd&) {
    }
    // Every `drive` function must return by itself, since this waits for it. The join also makes
    // what the driver wrote visible to the caller, and the end time is read after it.
    driver.join();
    return wallSeconds();
}

// ---- The main run: pace, idle, animation, input and sound.

struct IdleShare {
    const char* where;
    double share = 0;
    double settledShare = 0;      // leaving out the first second
    double wakeUpsPerSecond = 0;  // the same
};

struct MainFigures {
    double titleStart = 0;
    double animationCpuShare = 0;
    double animationPresentShare = 0;
    double animationWakeUpsPerSecond = 0;
    double animationProgramWakeUpsPerSecond = 0;  // the program's own thread
    uint64_t animationPresents = 0;
    double animationWall = 0;
    std::vector<IdleShare> idle;
    std::vector<double> echoSeconds;
    size_t firstToneOfOpen = 0;
};

// A prompt counts as idle from its first second on.
constexpr double settleSeconds = 1;

IdleShare measureIdle(const char* where) {
    // Samples at 0, 1 and 10 seconds give two shares from one measurement. With 0.05 s of
    // processor time in the first second and 0.009 s in the other nine, `share` is 0.0059 and
    // `settledShare` 0.001. The counters cover the whole process, including this mostly sleeping
    // driver thread.
    const double wall0 = wallSeconds(), cpu0 = processorSeconds();
    sleepSeconds(settleSeconds);
    const double wall1 = wallSeconds(), cpu1 = processorSeconds();
    const uint64_t wakeUps1 = wakeUps();
    sleepSeconds(idleSeconds - settleSeconds);
    const double wall2 = wallSeconds(), cpu2 = processorSeconds();
    return {where, (cpu2 - cpu0) / (wall2 - wall0), (cpu2 - cpu1) / (wall2 - wall1),
            double(wakeUps() - wakeUps1) / (wall2 - wall1)};
}

// Runs on the driver thread. The waits hand on the index the one before returned, so that a prompt
// printed earlier cannot satisfy a later wait for the same text.
void driveMainRun(WatchedBackend& b, MainFigures& figures) {
    // The title animation for a minute, with its processor and presenting time.
    b.waitForPolls(1);
    // Counters are read on both sides of the sleep and divided by the wall time measured, not by
    // the 60 seconds asked for, so a sleep that runs long does not skew the shares.
    const double wall0 = wallSeconds(), cpu0 = processorSeconds();
    const PresentStats present0 = presentStats();
    const uint64_t wakeUps0 = wakeUps(), programWakeUps0 = mainThreadWakeUps();
    sleepSeconds(animationSeconds);
    const double wall1 = wallSeconds(), cpu1 = processorSeconds();
    const PresentStats present1 = presentStats();
    figures.animationWakeUpsPerSecond = double(wakeUps() - wakeUps0) / (wall1 - wall0);
    figures.animationProgramWakeUpsPerSecond =
        double(mainThreadWakeUps() - programWakeUps0) / (wall1 - wall0);
    figures.animationWall = wall1 - wall0;
    figures.animationCpuShare = (cpu1 - cpu0) / (wall1 - wall0);
    figures.animationPresentShare =
        (present1.presentSeconds - present0.presentSeconds) / (wall1 - wall0);
    figures.animationPresents = present1.presents - present0.presents;
    // A key ends the title; the next wait sees the prompt that follows it.
    typeLetter('x');

    size_t seen = b.waitForPrint("How many players:").first;
    figures.idle.push_back(measureIdle("the player-count prompt"));
    typeLetter('1');

    const size_t namePrint = b.waitForPrint("Name of player 1:", seen).first;
    seen = namePrint;
    figures.idle.push_back(measureIdle("the name prompt"));
    // Each key's echo, then its erasure by Backspace, at uneven intervals so that
    // the keys do not keep step with the presents.
    const PlatformEvent prompt = b.print(namePrint - 1).event;
    // The echo appears right after the prompt: a 17-character prompt at column 5 puts it in column
    // 22. The size is in bytes, so this needs a prompt with one byte to a column.
    const int echoRow = prompt.row, echoColumn = prompt.column + int(prompt.text.size());
    // The fixed seed gives the same sequence of gaps in each run, so that runs can be compared.
    std::mt19937 jitter(2024);
    std::uniform_real_distribution<double> gap(0.030, 0.060);
    for (int i = 0; i < echoProbes; ++i) {
        // Even probes type a letter and odd ones erase it. `echoProbes` has to be even for the
        // name to be empty again when Return is pressed.
        const bool typing = i % 2 == 0;
        // The probe starts before the key is sent, so that an echo drawn at once still falls
        // within it.
        startEchoProbe(echoRow, echoColumn, typing);
        const double sent = wallSeconds();
        if (typing) {
            typeLetter('a');
        } else {
            typeKey(SDLK_BACKSPACE);
        }
        const auto shown = awaitEchoProbe(2);
        if (!shown) fail("a typed key never showed on the screen");
        figures.echoSeconds.push_back(*shown - sent);
        sleepSeconds(gap(jitter));
    }
    typeKey(SDLK_RETURN);

    seen = b.waitForPrint("Guess a letter:", seen).first;
    figures.idle.push_back(measureIdle("\"Guess a letter\""));
    // Six misses lose the round; the tunes from the first one on go to one file.
    const size_t tonesBefore = b.toneCount();
    for (const char* letter = missingLetters; *letter; ++letter) {
        typeLetter(*letter);
        // The last letter has no successor and is the sixth miss. It ends the round, so no further
        // prompt would come to wait for.
        if (letter[1]) {
            seen = b.waitForPrint("Guess a letter:", seen).first;
            sleepSeconds(0.1);
        }
    }
    figures.firstToneOfOpen = tonesBefore;
    sleepSeconds(1);
    typeLetter('x');  // ends the flashing figure
    sleepSeconds(4);
    typeLetter('x');  // ends the blinking phrase
    b.waitForPrint("Do you want to play again", seen);
    // The device closes once it has been quiet for a while, ending its file.
    sleepSeconds(3);
    // Declining another game lets `runProgram` finish, which `runWatched` needs before it can join
    // this thread.
    typeLetter('n');
    typeKey(SDLK_RETURN);
}

// ---- Other runs.

struct CloseCase {
    const char* where;
    // Brings the program to the state to be closed and returns while it is still there;
    // `closeChild` closes the window straight after.
    std::function<void(WatchedBackend&)> reach;
};

void reachNamePrompt(WatchedBackend& b) {
    typeLetter('x');
    const size_t seen = b.waitForPrint("How many players:").first;
    sleepSeconds(0.2);
    typeLetter('1');
    b.waitForPrint("Name of player 1:", seen);
}

// A case is passed to the child process as its index in this list. Parent and child are the same
// binary, so the index means the same case in both.
const std::vector<CloseCase> closeCases = {
    {"a pause", [](WatchedBackend&) { sleepSeconds(1); }},
    {"the title animation",
     [](WatchedBackend& b) {
         b.waitForPolls(1);
         sleepSeconds(1);
     }},
    {"a line input",
     [](WatchedBackend& b) {
         reachNamePrompt(b);
         sleepSeconds(0.5);
     }},
    {"a foreground tune",
     [](WatchedBackend& b) {
         reachNamePrompt(b);
         sleepSeconds(0.2);
         typeKey(SDLK_RETURN);
         b.waitForPrint("Guess a letter:");
         // Counting before the wrong guess makes the wait end at the first tone the guess queues,
         // so the window closes while the tune has barely begun.
         const size_t tones = b.toneCount();
         typeLetter('q');
         b.waitForTones(tones + 1);
     }},
};

struct Spawned {
    pid_t pid = -1;
    int out = -1;
};

// Starts a child whose standard output goes to a pipe. The caller owns both results: it has to
// read `out` to its end, which `readAll` also closes, and then wait for `pid`.
Spawned spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {}) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) fail("no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    std::vector<std::string> envStrings;
    // The extra settings replace inherited ones of the same name.
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        // The name keeps its equals sign, so a setting replaces exactly its own variable. An extra
        // "SDL_AUDIODRIVER=dummy" drops an inherited "SDL_AUDIODRIVER=disk" but not a variable
        // whose longer name merely begins the same way.
        const auto name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(extraEnv.begin(), extraEnv.end(),
                         [&](const std::string& x) { return x.rfind(name, 0) == 0; })) {
            envStrings.push_back(entry);
        }
    }
    envStrings.insert(envStrings.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> env, argv;
    // These pointers lead into `envStrings`, which must be complete by now: adding to it later
    // could move the strings.
    for (auto& e : envStrings) env.push_back(e.data());
    env.push_back(nullptr);
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // In a group of its own, so that anything it leaves behind can be found.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    // Group 0 makes the child's own pid the group id, which is what lets the close part ask for
    // the group by that pid.
    posix_spawnattr_setpgroup(&attributes, 0);
    Spawned child;
    const int spawned =
        posix_spawn(&child.pid, argv[0], &actions, &attributes, argv.data(), env.data());
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) {
        fail("cannot start " + args[0]);
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the writing end has to go, or `readAll` would wait for an end of file
    // that cannot come while a writer is open.
    close(pipeFds[1]);
    child.out = pipeFds[0];
    return child;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    // Stops at end of file and also on an error, and either way returns what was read so far.
    // Reaching the end means the child has closed its output, so this serves as a wait too.
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, size_t(got));
    close(fd);
    return text;
}

// Process start to the end of the first present, each run a new process.
std::vector<double> startSeconds(const std::string& self) {
    std::vector<double> found;
    for (int i = 0; i < 10; ++i) {
        // Taken before the spawn, so creating the process counts. The child reports a time on the
        // same monotonic clock: started at 12.000 and reported at 12.035 is 0.035 s.
        const double started = wallSeconds();
        const Spawned child = spawn({self, "--first-present"}, {"SDL_AUDIODRIVER=dummy"});
        // The pipe is drained before the wait, so a child cannot block on a full pipe while the
        // parent waits for it to end.
        const std::string line = readAll(child.out);
        waitpid(child.pid, nullptr, 0);
        if (line.empty()) fail("the first-present run showed nothing");
        found.push_back(std::stod(line) - started);
    }
    return found;
}

struct WindowFootprint {
    long peakKilobytes = 0;
    int mostThreads = 0;
};

int threadsOf(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Skips the eight characters of the label; `stoi` passes over the white space that
        // follows.
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    }
    return 0;
}

// The window program itself through its title and into the animation.
WindowFootprint windowFootprint() {
    const Spawned child = spawn({VEXTREL_WINDOW}, {"SDL_AUDIODRIVER=dummy"});
    WindowFootprint found;
    // Threads are sampled about every 0.05 s for eight seconds, so one that lives for less than
    // that may go uncounted.
    for (const double until = wallSeconds() + 8; wallSeconds() < until;) {
        found.mostThreads = std::max(found.mostThreads, threadsOf(child.pid));
        sleepSeconds(0.05);
    }
    kill(child.pid, SIGTERM);
    readAll(child.out);
    int status = 0;
    rusage usage{};
    // `wait4` gives the usage of this one child, where the total for children would mix in earlier
    // ones. Linux reports `ru_maxrss` in kilobytes.
    wait4(child.pid, &status, 0, &usage);
    found.peakKilobytes = usage.ru_maxrss;
    return found;
}

// Whole single-player games through the headless runner, each a process of its
// own from its start to its end, in batches: the virtual seconds of a batch per
// real second of it.
std::vector<double> headlessSpeeds() {
    // The unnamed stream is destroyed at the end of this statement, so the file is written and
    // closed before the first child opens it.
    std::ofstream("keys.txt") << "x1{enter}" << missingLetters << "xxy{enter}abn{enter}";
    std::vector<double> ratios;
    for (int batch = 0; batch < headlessBatches; ++batch) {
        double virtualSeconds = 0;
        // The clock runs across the whole batch, so process starts and log reading weigh on the
        // ratio: 240 virtual seconds in 0.4 real ones make 600.
        const double started = wallSeconds();
        for (int game = 0; game < headlessGamesABatch; ++game) {
            const Spawned child =
                spawn({VEXTREL_HEADLESS, "--keys", "keys.txt", "--log", "run.jsonl"});
            readAll(child.out);
            int status = 0;
            waitpid(child.pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                fail("the headless game did not end normally");
            std::ifstream log("run.jsonl");
            std::string line, last;
            while (std::getline(log, line)) last = line;
            // The last line's first value is the game's virtual end time. `stod` stops at the
            // first character that is no part of the number, so a line of the form
            // {"t":41.5,"k":1} gives 41.5. The next game reuses the log's name, so it is read
            // here.
            virtualSeconds += std::stod(last.substr(last.find(':') + 1));
        }
        ratios.push_back(virtualSeconds / (wallSeconds() - started));
    }
    return ratios;
}

std::vector<int16_t> readSamples(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // An odd last byte is dropped: 7 bytes give 3 samples, in the machine's own byte order.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    for (std::string line; std::getline(in, line);) {
        // The 2 steps over the colon and the space after it.
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    }
    return "unknown";
}

// Reaches one close case, writes the wall time at which it closes the window, and ends.
int closeChild(size_t index) {
    auto backend = std::make_unique<WatchedBackend>(openWindowBackend());
    double closedAt = 0;
    // `closedAt` is written on the driver thread and read after `runWatched` has joined it, so the
    // two do not race.
    const double endedAt = runWatched(backend, [&](WatchedBackend& b) {
        closeCases.at(index).reach(b);
        closedAt = wallSeconds();
        closeWindow();
    });
    // Destroys the window here, so that the third time printed below is when it has gone. The
    // parent reads the three times in this order.
    backend.reset();
    std::printf("%.9f %.9f %.9f\n", closedAt, endedAt, wallSeconds());
    return 0;
}

void firstPresentChild() {
    reportFirstPresentTo(STDOUT_FILENO);
    auto window = openWindowBackend();
    installBackend(*window);
    try {
        runProgram();
    } catch (const ProgramEnd&) {
    }
    // This call does not return to `main`, which relies on that: otherwise the child would go on
    // to treat its own option as a part name.
    std::_Exit(1);
}

// The parts of a run, named as their lines are, and those the main run measures.
constexpr std::array<const char*, 9> partNames = {
    "pace", "idle", "animation", "input", "start", "sound", "headless", "close", "reseed"};
constexpr std::initializer_list<const char*> mainRunParts = {"pace", "idle", "animation", "input",
                                                             "sound"};

}  // namespace

int main(int argc, char** argv) {
    // Under a display, its own window system; else the offscreen driver.
    setenv("SDL_VIDEODRIVER", getenv("DISPLAY") ? "x11" : "offscreen", 0);
    // The child modes come before the check of part names, which would refuse them. Children
    // inherit the parent's working folder, and so the settings and phrase files written there.
    if (argc == 2 && std::string(argv[1]) == "--first-present") firstPresentChild();
    if (argc == 3 && std::string(argv[1]) == "--close") return closeChild(std::stoul(argv[2]));
    // An absolute path found without `argv[0]`, because `posix_spawn` does not search PATH and the
    // working folder changes below.
    const std::string self = fs::canonical("/proc/self/exe").string();
    // Named parts run alone (the main run once for all of its parts); none named, all run.
    const std::vector<std::string> named(argv + 1, argv + argc);
    for (const std::string& part : named) {
        if (std::find(partNames.begin(), partNames.end(), part) == partNames.end()) {
            std::string known;
            for (const char* name : partNames) known += std::string(" ") + name;
            fail("no part \"" + part + "\"; the parts are" + known);
        }
    }
    const auto runs = [&](std::initializer_list<const char*> parts) {
        return named.empty() || std::any_of(parts.begin(), parts.end(), [&](const char* part) {
                   return std::find(named.begin(), named.end(), part) != named.end();
               });
    };

    // The process id in the name keeps benchmarks that run at the same time apart.
    const fs::path folder =
        fs::temp_directory_path() / ("vextrel-bench-" + std::to_string(getpid()));
    fs::create_directories(folder);
    fs::current_path(folder);
    // These relative names, like those of the key script and the log, land in the new folder
    // because it was made current first.
    std::ofstream("vextrel.ini") << "p.txt\r\n";
    std::ofstream("p.txt") << "first\r\nAB,LETTERS\r\n";
    const fs::path audioFile = folder / "audio.raw";
    setenv("SDL_AUDIODRIVER", "disk", 0);
    // The driver above can be chosen from outside, but the file is set regardless, since the sound
    // check reads this very path.
    setenv("SDL_DISKAUDIOFILE", audioFile.c_str(), 1);

    std::printf("vextrel-bench on %u cores, %s, load %s at the start; video %s, audio %s\n",
                std::thread::hardware_concurrency(), cpuModel().c_str(), loadAverage().c_str(),
                getenv("SDL_VIDEODRIVER"), getenv("SDL_AUDIODRIVER"));
    // `_Exit` need not flush buffered output, so the heading is sent out before a part can end
    // through `fail`.
    std::fflush(stdout);

    MainFigures figures;
    double paceTitle = 0, paceAnimation = 0;
    SoundReport sound{};
    if (runs(mainRunParts)) {
        // The nominal clock of every poll of the title, from its pauses alone.
        NominalBackend nominal(nominalPolls, "x");
        installBackend(nominal);
        resetPlatform();
        try {
            runProgram();
        } catch (const ProgramEnd&) {
        }

        auto watched = std::make_unique<WatchedBackend>(openWindowBackend());
        // Taken once the window is open, so the pace of the title leaves out the opening.
        figures.titleStart = wallSeconds();
        runWatched(watched, [&](WatchedBackend& b) { driveMainRun(b, figures); });
        const std::vector<ScheduledTone> schedule = [&] {
            // The device's samples begin with its last opening, by the tone that opened it.
            size_t first = figures.firstToneOfOpen;
            const double opened = audioOpenedAt();
            for (size_t i = first; i < watched->tones.size(); ++i) {
                // A tone is stamped before it is passed on, so the one that opened the device is
                // the last stamped no later than the opening. With tones 3, 4 and 5 at 10.0, 10.2
                // and 15.0 and an opening at 15.01, `first` becomes 5.
                if (watched->tones[i].wall <= opened) first = i;
            }
            std::vector<ScheduledTone> entries;
            for (size_t i = first; i < watched->tones.size(); ++i) {
                const ToneSeen& seen = watched->tones[i];
                // Moves the start from the backend's clock to wall time. A tone seen at wall 105.0
                // and clock 5.0 that starts at 5.2 is due at 105.2.
                entries.push_back({seen.tone, seen.wall + seen.tone.startTime - seen.clock});
            }
            return entries;
        }();
        const std::vector<AudioFill> fills = audioFills();
        // The polls of the title are those before the player-count prompt.
        const double promptWall = [&] {
            for (const PrintSeen& p : watched->prints) {
                if (p.event.text.rfind("How many players:", 0) == 0) return p.wall;
            }
            return 0.0;
        }();
        const auto& polls = watched->pollWall;
        // Polls are stored in the order of a monotonic clock, so they are sorted as the search
        // needs. Without a prompt `promptWall` is 0, no poll comes before it, and the check below
        // ends the run.
        const size_t titlePolls =
            size_t(std::lower_bound(polls.begin(), polls.end(), promptWall) - polls.begin());
        if (titlePolls < 2 || titlePolls > nominal.pollClock.size())
            fail("the title's polls do not add up");
        paceTitle = (polls[0] - figures.titleStart) / nominal.pollClock[0];
        // Compares the same two polls in both runs: 60.12 s of wall time over 60 nominal seconds
        // is 1.002, which is 0.002 off.
        paceAnimation = (polls[titlePolls - 1] - polls[0]) /
                        (nominal.pollClock[titlePolls - 1] - nominal.pollClock[0]);
        // `polls` refers into this backend, so both paces are worked out before it goes. The
        // window is closed before its audio file is read.
        watched.reset();
        sound = checkSound(readSamples(audioFile), fills, schedule);
    }

    // Closing the window wherever the program waits, each in a process of its own:
    // when the program was back in main, the window gone, and the process gone.
    struct Close {
        const char* where;
        double ended, windowGone, processGone;
    };
    std::vector<Close> closes;
    int groupsLeft = 0;
    for (size_t run = 0; runs({"close"}) && run < closeCases.size() * closeRepeats; ++run) {
        // Taking the cases in turn spreads a change in the machine's load over them: run 5 is case
        // 1 again.
        const size_t i = run % closeCases.size();
        const Spawned child =
            spawn({self, "--close", std::to_string(i)}, {"SDL_AUDIODRIVER=dummy"});
        std::istringstream line(readAll(child.out));
        waitpid(child.pid, nullptr, 0);
        // Read after the wait, when the child has ended and been reaped.
        const double gone = wallSeconds();
        double closedAt = 0, endedAt = 0, windowGoneAt = 0;
        if (!(line >> closedAt >> endedAt >> windowGoneAt))
            fail("a close run never closed its window");
        closes.push_back(
            {closeCases[i].where, endedAt - closedAt, windowGoneAt - closedAt, gone - closedAt});
        // Signal 0 delivers nothing and just tests whether the group exists. The child itself has
        // been reaped, so a success means that something it started is still there.
        groupsLeft += kill(-child.pid, 0) == 0;
    }

    // Parts not asked for leave empty values here, and the same test below skips their lines.
    const Spread start = runs({"start"}) ? spreadOf(startSeconds(self)) : Spread{};
    const WindowFootprint footprint = runs({"start"}) ? windowFootprint() : WindowFootprint{};
    const Spread headless = runs({"headless"}) ? spreadOf(headlessSpeeds()) : Spread{};

    const auto& echo = figures.echoSeconds;
    std::vector<Limit> limits;
    if (runs({"pace"})) {
        // The absolute difference makes running too fast a miss as well as too slow. The pace of
        // the title's start is printed but held to no limit.
        limits.push_back({"pace of the title animation, wall / nominal, off by",
                          std::abs(paceAnimation - 1), paceLimit, true});
        std::printf(
            "1 pace      title to its first descent frame: wall / nominal %.4f; %.0f s of "
            "animation: %.4f (target 1.000 +- %.3f)\n",
            paceTitle, figures.animationWall, paceAnimation, paceLimit);
    }
    if (runs({"idle"})) {
        std::printf("2 idle      processor / wall over %.0f s at", idleSeconds);
        for (const IdleShare& idle : figures.idle) {
            // The limit applies to the share after the first second; the share over the whole time
            // is for information.
            limits.push_back({std::string("processor / wall at ") + idle.where, idle.settledShare,
                              idleShareLimit, true});
            std::printf(" %s %.4f (%.4f after the first %.0f s, %.1f wake-ups a second),",
                        idle.where, idle.share, idle.settledShare, settleSeconds,
                        idle.wakeUpsPerSecond);
        }
        std::printf(" (limit %.3f after the first second)\n", idleShareLimit);
    }
    if (runs({"animation"})) {
        limits.push_back({"the title animation's processor / wall", figures.animationCpuShare,
                          animationCpuLimit, true});
        std::printf(
            "3 animation processor / wall over %.0f s of the title animation %.4f (limit %.3f), "
            "%.1f wake-ups a second (the program's thread %.1f); handing pictures to the window "
            "%.4f of wall (%llu hand-overs, %.1f a second)\n",
            figures.animationWall, figures.animationCpuShare, animationCpuLimit,
            figures.animationWakeUpsPerSecond, figures.animationProgramWakeUpsPerSecond,
            figures.animationPresentShare,
            static_cast<unsigned long long>(figures.animationPresents),
            double(figures.animationPresents) / figures.animationWall);
    }
    // This part belongs to `mainRunParts`, so `echo` is filled whenever this runs. The maximum
    // taken below needs at least one element.
    if (runs({"input"})) {
        limits.push_back(
            {"key to echo, 99th percentile, ms", percentile(echo, 0.99) * 1e3, echoMsLimit, true});
        std::printf(
            "4 input     key event to the picture handed to the window showing its echo or "
            "erasure, over %zu keys at random gaps: median %.2f ms, 99th percentile %.2f ms "
            "(limit %.0f), most %.2f ms\n",
            echo.size(), median(echo) * 1e3, percentile(echo, 0.99) * 1e3, echoMsLimit,
            *std::max_element(echo.begin(), echo.end()) * 1e3);
    }
    if (runs({"start"})) {
        limits.push_back(
            {"start to the first picture, median, ms", start.median * 1e3, startMsLimit, true});
        limits.push_back({"peak resident memory, MB", double(footprint.peakKilobytes) / 1024,
                          memoryMbLimit, true});
        std::printf(
            "5 start     process start to the first picture handed to the window, ms: %s (limit "
            "%.0f for the median); the window program through its title: peak resident memory "
            "%.1f MB (limit %.0f), at most %d threads\n",
            describe(start, 1, 1e3).c_str(), startMsLimit, double(footprint.peakKilobytes) / 1024,
            memoryMbLimit, footprint.mostThreads);
    }
    if (runs({"sound"})) {
        // These figures are printed without adding a limit, so they do not affect the exit status.
        // Stretches beyond the expected number count as underruns: 9 found of 7 gives 2, and fewer
        // than expected gives 0.
        std::printf(
            "6 sound     %d tones in %d stretches (%d found): starts within a stretch off by "
            "at most %.1f samples, lengths by %.1f, pitch by %.4f; each stretch in the device's "
            "buffer at most %.1f ms after its scheduled start (one buffer is %.1f ms); "
            "underruns (gaps not in the schedule) %d\n",
            sound.tones, sound.runsExpected, sound.runsFound, sound.maxStartSamples,
            sound.maxLengthSamples, sound.maxPitchShare, sound.maxTakeUpSeconds * 1e3, 512 / 44.1,
            std::max(0, sound.runsFound - sound.runsExpected));
    }
    if (runs({"headless"})) {
        // The one limit that is a minimum, hence `false`: a higher speed is better.
        limits.push_back({"headless virtual / real seconds, median of the batches", headless.median,
                          headlessSpeedLeast, false});
        std::printf(
            "7 headless  virtual seconds per real second, whole processes, batches of %d "
            "single-player games: %s (target at least %.0f)\n",
            headlessGamesABatch, describe(headless, 0).c_str(), headlessSpeedLeast);
    }
    if (runs({"close"})) {
        limits.push_back({"processes left after a close", double(groupsLeft), 0, true});
        std::printf(
            "8 close     window closed to the process gone, ms, %zu runs each (limit %.0f for "
            "the most):",
            closeRepeats, closeMsLimit);
        for (size_t i = 0; i < closeCases.size(); ++i) {
            Close most{closeCases[i].where, 0, 0, 0};
            std::vector<double> gone;
            for (const Close& c : closes) {
                // Compares pointers, not text. It works because both were copied from the same
                // entry of `closeCases`.
                if (c.where != most.where) continue;
                // The stages keep their maxima separately, so the three figures of a line may come
                // from different runs.
                most.ended = std::max(most.ended, c.ended);
                most.windowGone = std::max(most.windowGone, c.windowGone);
                most.processGone = std::max(most.processGone, c.processGone);
                gone.push_back(c.processGone);
            }
            std::printf(" %s %s (back in main after at most %.1f, window gone after %.1f),",
                        most.where, describe(spreadOf(gone), 1, 1e3).c_str(), most.ended * 1e3,
                        most.windowGone * 1e3);
            // The slowest run is held to the limit, so one slow close is a miss even when the
            // median is well below it.
            limits.push_back({std::string("close during ") + most.where, most.processGone * 1e3,
                              closeMsLimit, true});
        }
        std::printf(" processes left %d\n", groupsLeft);
    }
    if (runs({"reseed"})) {
        // This backend's clock moves in `sleepUntil` alone, and reading it returns a stored value
        // instead of asking the system for the time.
        NominalBackend still(0, "");
        installBackend(still);
        resetPlatform();
        const ReseedTimes times = timeReseeds(reseedRounds, reseedsARound);
        const Spread own = spreadOf(times.own), standard = spreadOf(times.standard);
        // Below 1 means the program's generator is the quicker: 0.4 us against 1.0 us gives 0.4,
        // within the limit of 0.5.
        limits.push_back({"the title's reseed, program / standard, medians",
                          own.median / standard.median, reseedRatioLimit, true});
        std::printf(
            "9 reseed    the title's reseed from the clock and its one draw, us, rounds of %zu "
            "alternating: the program's generator %s; std::mt19937 with std::seed_seq %s; "
            "program / standard %.3f (limit %.2f)\n",
            reseedsARound, describe(own, 2, 1e6).c_str(), describe(standard, 2, 1e6).c_str(),
            own.median / standard.median, reseedRatioLimit);
    }

    const int missed = reportMissedLimits(limits);

    std::error_code error;
    // Leaves the folder before deleting it. The error code keeps a failed removal from throwing,
    // so the exit status depends on the limits.
    fs::current_path(fs::temp_directory_path());
    fs::remove_all(folder, error);
    return missed == 0 ? 0 : 1;
}
