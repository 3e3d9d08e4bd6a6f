// Runs vextrel-headless as a child process and reads back its log and shots.
#include "support/headless_run.h"

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/headless/screenshot.h"
#include "platform/utf8.h"

// Runs the headless program once in a scratch folder and turns what it leaves behind into values a
// test can compare. runHeadless writes the keys file, starts the child with its own folder and
// environment, waits for it, and then parses the log line by line into events. Shots are not
// loaded then: text and picture read them from the output folder when asked. The ScratchDir must
// therefore outlive the reads made through its HeadlessRun, since its destructor deletes that
// folder.
extern char** environ;

namespace {

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream bytes;
    // An empty file sets the fail bit on bytes, which does no harm here: str() still returns an
    // empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

// Reads one flat JSON object: string, number and number-list values.
class FlatJson {
public:
    explicit FlatJson(const std::string& line) : text(line) {}

    // Files each value by its type first and its key second. The string "ev" and the number "t"
    // have fields of their own, and other strings and numbers go into maps by key. List numbers
    // are appended to codes whatever their key, so two lists in one line would run together. For
    // example, {"ev":"a","t":1.5,"n":3} gives ev "a", t 1.5 and numbers["n"] 3.
    LogEvent parse() {
        LogEvent event;
        expect('{');
        if (peek() == '}') return ++at, event;
        for (;;) {
            std::string key = string();
            expect(':');
            char c = peek();
            if (c == '"') {
                std::string value = string();
                if (key == "ev") {
                    event.ev = value;
                } else {
                    event.strings[key] = value;
                }
            } else if (c == '[') {
                ++at;
                while (peek() != ']') {
                    event.codes.push_back(int(number()));
                    if (peek() == ',') ++at;
                }
                ++at;
            } else {
                double value = number();
                if (key == "t") {
                    event.t = value;
                } else {
                    event.numbers[key] = value;
                }
            }
            if (peek() == ',') {
                ++at;
                continue;
            }
            expect('}');
            return event;
        }
    }

private:
    [[noreturn]] void fail() const { throw std::runtime_error("bad log line: " + text); }

    // Skips spaces and returns the next character without consuming it. It throws at the end of
    // the line, so callers may index text[at] afterwards.
    char peek() {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) fail();
        return text[at];
    }

    void expect(char c) {
        if (peek() != c) fail();
        ++at;
    }

    double number() {
        peek();
        size_t used = 0;
        // stod reports how many characters it used, which is how far to advance. Anything that is
        // not a number, such as true or null, makes it throw.
        double value = std::stod(text.substr(at), &used);
        at += used;
        return value;
    }

    uint32_t hex4() {
        if (at + 4 > text.size()) fail();
        uint32_t value = uint32_t(std::stoul(text.substr(at, 4), nullptr, 16));
        at += 4;
        return value;
    }

    // Reads characters directly rather than through peek, which would swallow spaces inside the
    // string; that is why it checks for the end of the line itself.
    std::string string() {
        expect('"');
        std::string out;
        for (;;) {
            if (at == text.size()) fail();
            char c = text[at++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at == text.size()) fail();
            char e = text[at++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'u': {
                    uint32_t code = hex4();
                    if (code >= 0xD800 && code < 0xDC00 && text.compare(at, 2, "\\u") == 0) {
                        at += 2;
                        code = 0x10000 + ((code - 0xD800) << 10) + (hex4() - 0xDC00);
                    }
                    out += utf8(code);
                    break;
                }
                // A quote, backslash or slash after the backslash stands for itself.
                default:
                    out += e;
            }
        }
    }

    // Refers to the caller's line without copying it, so the line must live as long as the parser.
    const std::string& text;
    size_t at = 0;
};

// Owns both libpng structs, so they are freed on return and on each throw in picture. Destroying
// is harmless while png is still null.
struct PngReadDeleter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReadDeleter() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

ScratchDir::ScratchDir() {
    // The process id separates test programs running side by side, and the atomic counter
    // separates folders within one process, even across threads.
    static std::atomic<unsigned> counter{0};
    std::random_device entropy;
    for (;;) {
        path = std::filesystem::temp_directory_path() /
               ("vextrel-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                std::to_string(entropy()));
        // False means the name already exists, perhaps left by an earlier run, so the loop tries
        // another; other failures throw.
        if (std::filesystem::create_directory(path)) return;
    }
}

ScratchDir::~ScratchDir() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path file = path / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    // Flushing first makes a failed write show here, where it can throw; the stream's destructor
    // would drop it silently.
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// Returns copies in log order, or an empty vector when no event has that name.
std::vector<LogEvent> HeadlessRun::eventsOf(const std::string& ev) const {
    std::vector<LogEvent> found;
    for (const LogEvent& event : events) {
        if (event.ev == ev) found.push_back(event);
    }
    return found;
}

std::vector<std::string> HeadlessRun::text(const std::string& shot) const {
    std::istringstream in(readWhole(outDir / (shot + ".txt")));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

Picture HeadlessRun::picture(const std::string& shot) const {
    std::filesystem::path file = outDir / (shot + ".png");
    std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(file.c_str(), "rb"), &std::fclose);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    PngReadDeleter png;
    png.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png.png) png.info = png_create_info_struct(png.png);
    // info stays null when either struct could not be made, so this one test covers both.
    if (!png.info) throw std::runtime_error("cannot read " + file.string());
    Picture picture;
    picture.pixels.resize(640 * 480);
    // With no error handler given, libpng reports errors by jumping back here, and the throw then
    // cleans up. The file, the structs and the sized picture are all set up before this point, so
    // the jump skips none of their destructors.
    if (setjmp(png_jmpbuf(png.png))) throw std::runtime_error("cannot read " + file.string());
    png_init_io(png.png, in.get());
    png_read_info(png.png, png.info);
    // Must come before the rows are read: each row goes into a fixed slice of 640 bytes, and only
    // an 8-bit palette picture has one byte, the colour index, per pixel.
    if (png_get_image_width(png.png, png.info) != 640 ||
        png_get_image_height(png.png, png.info) != 480 ||
        png_get_color_type(png.png, png.info) != PNG_COLOR_TYPE_PALETTE ||
        png_get_bit_depth(png.png, png.info) != 8) {
        throw std::runtime_error(file.string() + " is not a 640 x 480 8-bit palette picture");
    }
    for (int y = 0; y < 480; ++y) png_read_row(png.png, picture.pixels.data() + y * 640, nullptr);
    png_read_end(png.png, nullptr);
    return picture;
}

HeadlessRun runHeadless(const ScratchDir& dir, const std::string& keys,
                        const std::vector<std::string>& extraArgs, const RunnerStart& start) {
    HeadlessRun run;
    run.outDir = dir.path / "out";
    const std::filesystem::path keysFile = dir.path / "keys.txt";
    const std::filesystem::path logFile = dir.path / "log.jsonl";
    const std::filesystem::path errorsFile = dir.path / "stderr.txt";
    dir.write("keys.txt", keys);

    const std::string program = start.program.empty() ? VEXTREL_HEADLESS : start.program.string();
    const std::filesystem::path folder = start.folder.empty() ? dir.path : start.folder;
    std::vector<std::string> args = {
        program, "--keys",        keysFile.string(), "--out", run.outDir.string(),
        "--log", logFile.string()};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    std::vector<char*> argv;
    // argv points into the strings of args, so args must not change or go away before the spawn.
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Changes folder in the child alone; the test program, and any other thread in it, stays where
    // it is.
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorsFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    std::vector<std::string> variables;
    for (char** variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        // Every name mentioned in start.environment is left out here and added below only if it
        // has a value, so a name without one is removed from the child's environment.
        if (!start.environment.count(text.substr(0, text.find('=')))) variables.push_back(text);
    }
    for (const auto& [name, value] : start.environment) {
        if (value) variables.push_back(name + "=" + *value);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);
    int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    // Released before the result is checked, so that the throw does not leak it.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + program);
    int waitStatus = 0;
    // A signal can interrupt the wait before the child has ended, so the wait is repeated.
    while (waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal gets 128 plus the signal's number, as in a shell: signal 11 gives
    // 139. No failing status throws; the test must look at it.
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    run.errors = readWhole(errorsFile);

    // A log that cannot be opened is no error: the loop does not run and events stays empty.
    std::ifstream log(logFile, std::ios::binary);
    for (std::string line; std::getline(log, line);) {
        if (!line.empty()) run.events.push_back(FlatJson(line).parse());
    }
    return run;
}

// Row and column count from 1, and length counts characters, not bytes. In "aéb", column 2 with
// length 1 returns both bytes of é. A row outside the shot gives an empty string, and a line that
// ends early gives a shorter one.
std::string textAt(const std::vector<std::string>& lines, int row, int column, int length) {
    if (row < 1 || size_t(row) > lines.size()) return "";
    const std::string& line = lines[size_t(row - 1)];
    std::string out;
    int character = 0;
    for (size_t i = 0; i < line.size(); ++character) {
        const auto decoded = utf8CharacterAt(line, i);
        // A byte that is not valid UTF-8 counts as one character, so the loop still moves on.
        const size_t width = decoded ? decoded->length : 1;
        if (character >= column - 1 && character < column - 1 + length) {
            out += line.substr(i, width);
        }
        i += width;
    }
    return out;
}
