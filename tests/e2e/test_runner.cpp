// The headless runner's own contract: exit statuses, option and script faults,
// shots, the event log, key timing, stopping, the clock option and the WAV.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "support/headless_run.h"

namespace {

// The two trailing spaces count: the prompt is 19 characters long, and the checks below compare
// whole rows against it.
const std::string prompt = "How many players:  ";

// Reads the file in binary mode so that CRLF and sample bytes come through unchanged. A file that
// cannot be opened yields an empty string rather than an error, so callers compare the size or
// look for content as well.
std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A black screen with `text` printed at (row, column) in `colour`.
std::vector<uint8_t> textPicture(int row, int column, const std::string& text, int colour) {
    // One byte per pixel, row after row, holding a colour number; 0 is the black background.
    std::vector<uint8_t> pixels(640 * 480, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast matters where char is signed: a character above 127 would otherwise index
        // before the start of the font table.
        const auto& glyph = fontGlyphs[uint8_t(text[i])];
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 8; ++x) {
                // The highest bit of a glyph row is its leftmost pixel, hence the shift by 7 - x.
                if ((glyph[size_t(y)] >> (7 - x)) & 1) {
                    pixels[size_t((row - 1) * 16 + y) * 640 + (size_t(column - 1) + i) * 8 +
                           size_t(x)] = uint8_t(colour);
                }
            }
        }
    }
    return pixels;
}

// A library of twenty pairs, each with its own category.
void writeLibrary(const ScratchDir& dir) {
    std::string pairs = "Runner fixture\r\n";
    for (int i = 1; i <= 20; ++i) {
        // Pair i is i letters Q with category CATEGORYi, so pair 3 is "QQQ,CATEGORY3". No two
        // pairs share a length or a category, so a log tells which pair was drawn.
        pairs += std::string(size_t(i), 'Q') + ",CATEGORY" + std::to_string(i) + "\r\n";
    }
    dir.write("vextrel.ini", "words.txt\r\n");
    dir.write("words.txt", pairs);
}

// Finds the first key event whose codes are exactly this one code, so a function key logged as {0,
// 59} does not match 59. The pointer refers into run.events and holds only while that run lives;
// null means the key was never taken.
const LogEvent* keyEvent(const HeadlessRun& run, int code) {
    for (const LogEvent& e : run.events) {
        if (e.ev == "key" && e.codes == std::vector<int>{code}) return &e;
    }
    return nullptr;
}

// Matches the whole printed text, trailing spaces included, and returns the first such print of
// the run, or null.
const LogEvent* printOf(const HeadlessRun& run, const std::string& text) {
    for (const LogEvent& e : run.events) {
        if (e.ev == "print" && e.strings.at("text") == text) return &e;
    }
    return nullptr;
}

// Gives -1 when the log is empty or does not finish with an end event, a time no real run can end
// at, so a comparison with an expected time then fails.
double endTime(const HeadlessRun& run) {
    return run.events.empty() || run.events.back().ev != "end" ? -1 : run.events.back().t;
}

}  // namespace

TEST(HeadlessRunnerStatus, TellsHowTheRunEnded) {
    struct Case {
        std::string name;
        std::string keys;
        int status;
    };
    // These scratch folders hold no library, so a game started with "x1Ann{enter}" runs into the
    // fatal report. With "z" behind it the report gets its key and the program ends with 4;
    // without it the script is used up first, which gives 3.
    const Case cases[] = {
        {"program ends itself on Esc", "x{esc}", 0},
        {"script used up at the prompt", "x", 3},
        {"empty script", "", 3},
        {"fatal report ended by its key", "x1Ann{enter}z", 4},
        {"fatal report still waiting for its key", "x1Ann{enter}", 3},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, c.keys);
        EXPECT_EQ(run.status, c.status) << "case=" << c.name << " " << run.errors;
        // Stops the test here because back() on an empty event list is undefined.
        ASSERT_FALSE(run.events.empty()) << "case=" << c.name;
        EXPECT_EQ(run.events.back().ev, "end") << "case=" << c.name;
        // The status in the log's closing event has to agree with the process's exit status, and
        // that event must be both the last and the only one of its kind.
        EXPECT_EQ(run.events.back().numbers.at("status"), c.status) << "case=" << c.name;
        EXPECT_EQ(run.eventsOf("end").size(), 1u) << "case=" << c.name;
    }
}

TEST(HeadlessRunnerStatus, FatalReportIsLoggedWithItsMessage) {
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}z");
    ASSERT_EQ(run.eventsOf("fatal").size(), 1u);
    EXPECT_EQ(run.eventsOf("fatal")[0].strings.at("message"), "File not found");
    // The key that dismisses the report is logged like any other, so the report really waited for
    // it.
    EXPECT_NE(keyEvent(run, 'z'), nullptr);
}

TEST(HeadlessRunnerStatus, RefusesBadOptionsAndScriptsWithoutRunning) {
    struct Case {
        std::string keys;
        std::vector<std::string> args;
        std::string message;
    };
    // The clock rows each break one rule: hour 24 and minute or second 60 lie just past the range,
    // "7:00:00" lacks a digit, and a dot must be followed by digits alone. The "." script names a
    // folder, which cannot be read as a file. In the last row the refused character is three bytes
    // long but counts as the single column 2.
    const Case cases[] = {
        {"x{esc}", {"--bogus", "1"}, "unknown option --bogus"},
        {"x{esc}", {"--linger"}, "--linger needs a value"},
        {"x{esc}", {"--max-time", "soon"}, "--max-time needs a number of seconds"},
        {"x{esc}", {"--linger", "-1"}, "--linger needs a number of seconds"},
        {"x{esc}", {"--clock", "24:00:00"}, "--clock needs HH:MM:SS[.ss]"},
        {"x{esc}", {"--clock", "7:00:00"}, "--clock needs HH:MM:SS[.ss]"},
        {"x{esc}", {"--clock", "07:00:00."}, "--clock needs HH:MM:SS[.ss]"},
        {"x{esc}", {"--clock", "07:00:00x5"}, "--clock needs HH:MM:SS[.ss]"},
        {"x{esc}", {"--clock", "07:00:00.5a"}, "--clock needs HH:MM:SS[.ss]"},
        {"x{esc}", {"--clock", "07:60:00"}, "--clock needs HH:MM:SS[.ss]"},
        {"x{esc}", {"--clock", "07:00:60"}, "--clock needs HH:MM:SS[.ss]"},
        {"x{esc}", {"--keys", "/nonexistent/keys"}, "cannot read the key script"},
        {"x{esc}", {"--keys", "."}, "cannot read the key script ."},
        {"x{nope}", {}, "unknown key {nope}"},
        {"x{wait 1}", {}, "{wait} has no key after it"},
        {"x\xe2\x82\xac", {}, "column 2: \"\xe2\x82\xac\" is no character of the font"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, c.keys, c.args);
        EXPECT_EQ(run.status, 2) << "case=" << c.message;
        // Looks for the message anywhere in stderr, so text printed around it does not matter.
        EXPECT_NE(run.errors.find(c.message), std::string::npos)
            << "case=" << c.message << " stderr=" << run.errors;
        // An empty log shows that the fault was found before the game began.
        EXPECT_TRUE(run.events.empty()) << "case=" << c.message;
    }
}

TEST(HeadlessRunnerShots, ShowTheScreenAtTheMomentTheNextKeyIsTyped) {
    ScratchDir dir;
    // The shot named "asked" is taken as Esc is typed and "last" after the script's final key;
    // "final" is not in the script, since the runner writes it at the end by itself. Esc draws
    // nothing, so all three must show the same screen.
    HeadlessRun run = runHeadless(dir, "x{shot asked}{esc}{shot last}");
    ASSERT_EQ(run.status, 0) << run.errors;

    const auto asked = textPicture(20, 1, prompt, 15);
    for (const std::string shot : {"asked", "last", "final"}) {
        EXPECT_EQ(run.picture(shot).pixels, asked) << "case=" << shot;
        auto lines = run.text(shot);
        ASSERT_EQ(lines.size(), 30u) << "case=" << shot;
        for (int row = 1; row <= 30; ++row) {
            // The 19 characters of the prompt and 61 spaces fill the 80 columns; text rows are
            // padded to full width, never trimmed.
            std::string expected = row == 20 ? prompt + std::string(61, ' ') : std::string(80, ' ');
            EXPECT_EQ(lines[size_t(row - 1)], expected) << "case=" << shot << " row " << row;
        }
    }
}

TEST(HeadlessRunnerLog, RecordsEachEventWithItsFieldsInTimeOrder) {
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "x{esc}");
    ASSERT_EQ(run.status, 0) << run.errors;

    for (size_t i = 1; i < run.events.size(); ++i) {
        // Equal times are allowed, because several events can fall on the same moment.
        EXPECT_GE(run.events[i].t, run.events[i - 1].t) << "case=event " << i;
    }
    const LogEvent* asked = printOf(run, prompt);
    ASSERT_NE(asked, nullptr);
    EXPECT_EQ(asked->numbers.at("row"), 20);
    EXPECT_EQ(asked->numbers.at("col"), 1);
    EXPECT_EQ(asked->numbers.at("colour"), 15);
    // These pointers all refer into the same event vector, so comparing them compares places in
    // the log. That settles the order even between events with equal times.
    const LogEvent* title = keyEvent(run, 'x');
    const LogEvent* esc = keyEvent(run, 27);
    ASSERT_TRUE(title && esc);
    // The prompt comes after the title's key and before the key that ends the run.
    EXPECT_LT(title, asked);
    EXPECT_LT(asked, esc);
    // Esc is the last event but one: nothing is logged between it and the end.
    EXPECT_EQ(&run.events.back() - esc, 1);
    EXPECT_EQ(run.events.back().numbers.at("status"), 0);
}

TEST(HeadlessRunnerKeys, NamedKeysReachTheProgramAsTheirCodes) {
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "x{f1}{f12}{del}{chr 200}{enter}{esc}");
    ASSERT_EQ(run.status, 0) << run.errors;
    std::vector<std::vector<int>> codes;
    for (const LogEvent& e : run.eventsOf("key")) codes.push_back(e.codes);
    // Function keys and Delete arrive as a pair of codes led by 0, the others as a single code.
    // The whole list is compared, so a lost, repeated or split key fails too.
    EXPECT_EQ(codes, (std::vector<std::vector<int>>{
                         {'x'}, {0, 59}, {0, 134}, {0, 83}, {200}, {13}, {27}}));
}

TEST(HeadlessRunnerKeys, ScriptCanBePipedInOnStandardInput) {
    ScratchDir dir;
    dir.write("keys.txt", "x{esc}");
    const std::string command = "cd '" + dir.path.string() +
                                "' && '" VEXTREL_HEADLESS
                                "' --keys - --out out < keys.txt 2> stderr.txt";
    // system() returns a wait status, not the exit status, so WIFEXITED has to hold before
    // WEXITSTATUS means anything.
    const int waitStatus = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(waitStatus));
    // Esc at the player-count prompt ends the program itself; unread keys would leave it waiting.
    EXPECT_EQ(WEXITSTATUS(waitStatus), 0) << readBytes(dir.path / "stderr.txt");
    EXPECT_TRUE(std::filesystem::exists(dir.path / "out" / "final.png"));
}

TEST(HeadlessRunnerKeys, WaitKeyIsTypedItsTimeAfterTheKeyBefore) {
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "x{wait 2.5}{esc}");
    ASSERT_EQ(run.status, 0) << run.errors;
    const LogEvent* title = keyEvent(run, 'x');
    const LogEvent* esc = keyEvent(run, 27);
    ASSERT_TRUE(title && esc);
    // The prompt loop polls meanwhile; it takes the key at the poll after it arrives.
    EXPECT_GE(esc->t, title->t + 2.5);
    // The upper bound of 0.1 ms leaves room for the poll that notices the key but for no further
    // delay.
    EXPECT_LT(esc->t, title->t + 2.5 + 1e-4);
    // The prompt is up within 10 ms of the title's key, so the 2.5 seconds are counted from that
    // key and pass while the prompt is waiting.
    EXPECT_LT(printOf(run, prompt)->t, title->t + 0.01);
}

TEST(HeadlessRunnerKeys, PlusKeyIsTypedTogetherWithTheKeyBefore) {
    ScratchDir dir;
    // The "a" is no player count, so the prompt goes on waiting and the Esc typed along with it
    // still ends the program with status 0.
    HeadlessRun run = runHeadless(dir, "x{wait 3}a{+}{esc}");
    ASSERT_EQ(run.status, 0) << run.errors;
    const LogEvent* a = keyEvent(run, 'a');
    const LogEvent* esc = keyEvent(run, 27);
    ASSERT_TRUE(a && esc);
    EXPECT_NEAR(esc->t, a->t, 1e-4);
}

TEST(HeadlessRunnerKeys, OnDemandKeysAreTypedOnlyWhileTheProgramWaits) {
    // The first key ends the title, the second picks one player, the third starts the
    // name: the game's dropping of waiting keys before it starts loses none of them.
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "x1A{shot typed}{esc}");
    // At the name prompt Esc does not end the program as it does at the player-count prompt, so
    // the script is used up and the status is 3.
    ASSERT_EQ(run.status, 3) << run.errors;
    EXPECT_EQ(textAt(run.text("typed"), 21, 1, 20), "Name of player 1:  A");
}

TEST(HeadlessRunnerKeys, WaitKeyCutsAOneSecondWaitButNotAPause) {
    // Guessing a used letter shows its message after a pause of 7000 steps, then
    // waits a second or until a key; the message is blanked when the wait ends.
    const double pauseSeconds = 7000 * 40e-6;
    struct Case {
        std::string name;
        std::string wait;
        // Seconds after the repeated "a" was typed.
        double blankedAfter;
        // Seconds after the repeated "a" until the program takes "q", which can be later than the
        // moment it was typed.
        double qTakenAfter;
    };
    // With no key the message goes at 0.28 + 1 = 1.28 seconds and "q" is taken when typed, at 9.
    // Typed at 0.5, "q" falls inside the wait, which runs from 0.28 to 1.28, and ends it at once.
    // Typed at 0.1, it falls inside the pause, so the message stays until 1.28 and "q" is taken
    // only then.
    const Case cases[] = {
        {"no key", "{wait 9}", pauseSeconds + 1, 9},
        {"key during the wait", "{wait 0.5}", 0.5, 0.5},
        // A key that arrived before the wait began does not cut it short; it stays queued.
        {"key during the pause", "{wait 0.1}", pauseSeconds + 1, pauseSeconds + 1},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        dir.write("vextrel.ini", "words.txt\r\n");
        dir.write("words.txt", "Runner fixture\r\nAB,TEST\r\n");
        // The library's one pair is "AB", so the first "a" is a hit and the second a used letter.
        // Lingering keeps the run alive after "q" is taken, so a print that follows it is still
        // logged.
        HeadlessRun run = runHeadless(dir, "x1Ann{enter}aa" + c.wait + "q", {"--linger", "5"});
        ASSERT_EQ(run.status, 3) << "case=" << c.name << " " << run.errors;
        std::vector<double> aTaken;
        for (const LogEvent& e : run.eventsOf("key")) {
            // The capital A of the name has another code, so only the two guesses are collected.
            if (e.codes == std::vector<int>{'a'}) aTaken.push_back(e.t);
        }
        ASSERT_EQ(aTaken.size(), 2u) << "case=" << c.name;
        // The message row's first print after the repeated guess, and its blanking.
        const LogEvent* used = nullptr;
        for (const LogEvent& e : run.events) {
            if (used || e.ev != "print" || e.t < aTaken[1] || e.numbers.at("row") != 11) continue;
            used = &e;
        }
        // Searches from the start of the run, so it finds the right print only as long as nothing
        // prints exactly thirty spaces before the repeated guess.
        const LogEvent* blanked = printOf(run, std::string(30, ' '));
        ASSERT_TRUE(used && blanked) << "case=" << c.name;
        EXPECT_NEAR(used->t, aTaken[1] + pauseSeconds, 1e-3) << "case=" << c.name;
        EXPECT_NEAR(blanked->t, aTaken[1] + c.blankedAfter, 1e-3) << "case=" << c.name;
        ASSERT_NE(keyEvent(run, 'q'), nullptr) << "case=" << c.name;
        EXPECT_NEAR(keyEvent(run, 'q')->t, aTaken[1] + c.qTakenAfter, 1e-3) << "case=" << c.name;
    }
}

TEST(HeadlessRunnerStop, LingerLetsTheProgramRunOnAfterTheLastKeyIsTaken) {
    struct Case {
        std::vector<std::string> args;
        // Seconds from the title's key to the end of the run; -1 marks the case where --max-time
        // decides instead.
        double endAfterLastKey;
    };
    const Case cases[] = {
        {{}, 0},
        {{"--linger", "0"}, 0},
        {{"--linger", "2.5"}, 2.5},
        {{"--linger", "100", "--max-time", "20"}, -1},  // the time limit comes first
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, "x", c.args);
        const std::string name = c.args.empty() ? "no linger" : c.args[1];
        ASSERT_EQ(run.status, 3) << "case=" << name << " " << run.errors;
        const LogEvent* title = keyEvent(run, 'x');
        ASSERT_NE(title, nullptr) << "case=" << name;
        if (c.endAfterLastKey < 0) {
            // The limit stops the clock at exactly 20, so no tolerance is needed.
            EXPECT_EQ(endTime(run), 20) << "case=" << name;
        } else {
            EXPECT_NEAR(endTime(run), title->t + c.endAfterLastKey, 1e-3) << "case=" << name;
        }
        // The prompt is on the screen even without lingering: the run stops when the program next
        // looks for a key, not at the instant the last one is taken.
        EXPECT_EQ(textAt(run.text(), 20, 1, 19), prompt) << "case=" << name;
    }
}

TEST(HeadlessRunnerStop, MaxTimeStopsARunWhoseNextKeyIsStillToCome) {
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "x{wait 100}{esc}", {"--max-time", "7"});
    EXPECT_EQ(run.status, 3) << run.errors;
    EXPECT_EQ(endTime(run), 7);
    // The pending Esc was due after 100 seconds, so it must never have been typed.
    EXPECT_EQ(keyEvent(run, 27), nullptr);
}

TEST(HeadlessRunnerClock, SameInputsGiveTheSameLogAndTheClockPicksTheDraw) {
    // Every call plays in a fresh folder, so equal logs cannot come from leftover files. The bytes
    // returned hold the times of the events as well as their content.
    auto logFor = [](const std::string& clock) {
        ScratchDir dir;
        writeLibrary(dir);
        HeadlessRun run = runHeadless(dir, "x1Ann{enter}", {"--clock", clock});
        EXPECT_EQ(run.status, 3) << "case=" << clock << " " << run.errors;
        return readBytes(dir.path / "log.jsonl");
    };
    const std::string clocks[] = {"00:00:00", "07:30:15.25", "12:00:01", "23:59:59.99",
                                  "03:14:15", "18:00:00",    "09:09:09", "21:43:07"};
    bool drawsDiffer = false;
    for (const std::string& clock : clocks) {
        const std::string log = logFor(clock);
        // Makes sure that a round began and a pair was drawn; two runs that failed alike would
        // also give equal logs.
        EXPECT_NE(log.find("CATEGORY"), std::string::npos) << "case=" << clock;
        EXPECT_EQ(logFor(clock), log) << "case=" << clock;
        // Two clocks may well draw the same pair, so one log unlike the first clock's is enough.
        if (log != logFor(clocks[0])) drawsDiffer = true;
    }
    EXPECT_TRUE(drawsDiffer);
}

// Every field of --clock reaches the title's letter colours, seven of eleven drawn
// from the clock: a clock one hour, minute, second or tenth away gives other
// colours, and the same time written with a zero fraction the same.
TEST(HeadlessRunnerClock, EachFieldOfTheClockCounts) {
    auto wordFor = [](const std::string& clock) {
        ScratchDir dir;
        // The shot stands before the first key, so it shows the title just as "x" is typed.
        HeadlessRun run = runHeadless(dir, "{shot word}x", {"--clock", clock});
        EXPECT_EQ(run.status, 3) << "case=" << clock << " " << run.errors;
        return run.picture("word").pixels;
    };
    const std::vector<uint8_t> base = wordFor("10:20:30");
    struct Case {
        std::string clock;
        bool same;
    };
    // The rows move the units or the tens of one field at a time, so a clock that ignored either
    // digit would be caught.
    const Case cases[] = {
        {"11:20:30", false}, {"20:20:30", false}, {"10:21:30", false},   {"10:30:30", false},
        {"10:20:31", false}, {"10:20:40", false}, {"10:20:30.1", false}, {"10:20:30.00", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wordFor(c.clock) == base, c.same) << "case=" << c.clock;
    }
}

// Outputs written over those of a longer run are byte for byte what a run in a
// fresh folder writes.
TEST(HeadlessRunnerOutputs, OverALongerRunsAreAsInAFreshFolder) {
    const std::vector<std::string> files = {"log.jsonl",    "out/final.png", "out/final.txt",
                                            "out/shot.png", "out/shot.txt",  "run.wav"};
    const std::vector<std::string> wav = {"--wav", "run.wav"};
    // Both folders get the same library, so the files left by the longer run are the only
    // difference between them.
    ScratchDir reused, fresh;
    writeLibrary(reused);
    writeLibrary(fresh);
    runHeadless(reused, "x1Ann{enter}qwzv{shot shot}jkx", wav);
    std::vector<uintmax_t> longer;
    // file_size throws when a file is missing, so each output of the longer run must exist.
    for (const std::string& file : files) longer.push_back(file_size(reused.path / file));
    const std::string keys = "x{shot shot}1";
    EXPECT_EQ(runHeadless(reused, keys, wav).status, 3);
    EXPECT_EQ(runHeadless(fresh, keys, wav).status, 3);
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string again = readBytes(reused.path / files[i]);
        // The new file has to be shorter than the old one, or the test proves nothing: only then
        // would a writer that failed to cut the old file off leave a tail behind. The text shots
        // have the same 30 by 80 cells in both runs, but the board's drawings read back as U+FFFD,
        // three bytes each in UTF-8.
        EXPECT_LT(again.size(), longer[i]) << "case=" << files[i];
        EXPECT_EQ(again, readBytes(fresh.path / files[i])) << "case=" << files[i];
    }
}

TEST(HeadlessRunnerWav, LastsAsLongAsTheRunAndSoundsEachToneAtItsTime) {
    ScratchDir dir;
    dir.write("vextrel.ini", "words.txt\r\n");
    dir.write("words.txt", "Runner fixture\r\nAB,TEST\r\n");
    // With "AB" to guess, "z" is a miss and plays the miss tune; four seconds of lingering let it
    // finish and leave silence behind it.
    HeadlessRun run = runHeadless(dir, "x1Ann{enter}z",
                                  {"--wav", (dir.path / "run.wav").string(), "--linger", "4"});
    ASSERT_EQ(run.status, 3) << run.errors;

    const std::string wav = readBytes(dir.path / "run.wav");
    ASSERT_GE(wav.size(), 44u);
    auto little = [&](size_t at, int bytes) {
        uint32_t value = 0;
        // Builds the number from its highest byte down: the bytes 44 AC 00 00 give 0xAC44 = 44100.
        // The cast keeps a byte above 127 from being widened as a negative char.
        for (int i = bytes - 1; i >= 0; --i) value = value << 8 | uint8_t(wav[at + size_t(i)]);
        return value;
    };
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    // The RIFF chunk holds everything after its own eight bytes of name and size.
    EXPECT_EQ(little(4, 4), wav.size() - 8);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(little(16, 4), 16u);     // format chunk size
    EXPECT_EQ(little(20, 2), 1u);      // PCM
    EXPECT_EQ(little(22, 2), 1u);      // mono
    EXPECT_EQ(little(24, 4), 44100u);  // samples a second
    EXPECT_EQ(little(28, 4), 88200u);  // bytes a second: two a sample
    EXPECT_EQ(little(32, 2), 2u);      // bytes a sample frame
    EXPECT_EQ(little(34, 2), 16u);     // bits a sample
    EXPECT_EQ(wav.substr(36, 4), "data");
    const size_t samples = little(40, 4) / 2;
    // The samples run to the very end of the file, with no further chunk and no padding.
    ASSERT_EQ(wav.size(), 44 + samples * 2);
    EXPECT_NEAR(double(samples), endTime(run) * 44100, 1.0);
    // The cast to int16_t brings the sign back: the bytes FF FF read as 65535 and become -1.
    auto sample = [&](size_t i) { return int16_t(little(44 + i * 2, 2)); };

    auto tones = run.eventsOf("tone");
    ASSERT_FALSE(tones.empty());
    const LogEvent& first = tones.front();
    // Silence up to the first tone, then a square wave at its pitch.
    for (size_t i = 0; i + 1 < size_t(first.t * 44100); ++i) {
        // The loop stops a sample short of the first tone, which allows for rounding its start.
        ASSERT_EQ(sample(i), 0) << "case=sample " << i;
    }
    const LogEvent* sounding = nullptr;
    for (const LogEvent& tone : tones) {
        // Skips rests, which have 0 Hz, and tones too short to measure: after 10 ms is cut from
        // each end, at least 30 ms remain to count in.
        if (tone.numbers.at("hz") > 0 && tone.numbers.at("dur") >= 0.05) {
            sounding = &tone;
            break;
        }
    }
    ASSERT_NE(sounding, nullptr);
    const double hz = sounding->numbers.at("hz");
    // Both ends are trimmed by 10 ms so that the tone's fading in or out does not disturb the
    // count.
    const size_t from = size_t((sounding->t + 0.01) * 44100);
    const size_t to = size_t((sounding->t + sounding->numbers.at("dur") - 0.01) * 44100);
    int signChanges = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if ((sample(i) > 0) != (sample(i - 1) > 0)) ++signChanges;
    }
    // A square wave changes sign twice per period. At 147 Hz, 4410 samples would give 2 * 147 *
    // 0.1 = 29.4 changes; a tenth of that plus 2 is allowed either way.
    const double expectedChanges = 2 * hz * double(to - from) / 44100;
    EXPECT_NEAR(signChanges, expectedChanges, expectedChanges * 0.1 + 2) << "hz=" << hz;

    double lastToneEnd = 0;
    for (const LogEvent& tone : tones) {
        lastToneEnd = std::max(lastToneEnd, tone.t + tone.numbers.at("dur"));
    }
    // Starts 441 samples, or 10 ms, after the last tone, by which time its ramp has run out.
    for (size_t i = size_t(lastToneEnd * 44100) + 441; i < samples; ++i) {
        ASSERT_EQ(sample(i), 0) << "case=sample " << i;
    }
}

namespace {

// The samples of a 16-bit mono WAV file as the runner writes it.
std::vector<int16_t> wavSamples(const std::string& wav) {
    std::vector<int16_t> samples;
    // Sample data begins after the 44 header bytes. A shorter file gives no samples, and an odd
    // last byte is left out.
    for (size_t at = 44; at + 1 < wav.size(); at += 2) {
        samples.push_back(int16_t(uint8_t(wav[at]) | uint8_t(wav[at + 1]) << 8));
    }
    return samples;
}

}  // namespace

// A run that ends while a tone sounds, whether the program ends itself (Esc during
// the miss tune) or the runner stops it, ends the WAV with that tone ramped down
// to silence over 2.5 ms, never mid-wave.
TEST(HeadlessRunnerWav, ARunEndingDuringATuneEndsInSilenceAlongTheRamp) {
    const struct {
        const char* name;
        std::string keys;
        std::vector<std::string> options;
        int status;
    } cases[] = {
        {"program ends", "{wait 15}x1Ann{enter}z{wait 0.47}{esc}", {}, 0},
        {"runner stops", "{wait 15}x1Ann{enter}z", {"--linger", "0.47"}, 3},
    };
    // 110.25 samples; a ramp therefore reaches at most 111 samples past the end of the run.
    constexpr double rampSamples = 0.0025 * 44100;
    // A quarter of full scale, 8191.75, is the loudest a tone gets.
    constexpr double peak = 0.25 * 32767;
    for (const auto& c : cases) {
        ScratchDir dir;
        dir.write("vextrel.ini", "words.txt\r\n");
        dir.write("words.txt", "Runner fixture\r\nAB,TEST\r\n");
        std::vector<std::string> options = c.options;
        options.insert(options.end(), {"--wav", (dir.path / "run.wav").string()});
        HeadlessRun run = runHeadless(dir, c.keys, options);
        ASSERT_EQ(run.status, c.status) << "case=" << c.name << " " << run.errors;

        const double end = endTime(run);
        bool sounding = false;
        for (const LogEvent& tone : run.eventsOf("tone")) {
            // The tone must have begun at least 10 ms before the end and be due to last beyond it.
            // The 441 samples examined below then lie wholly inside it.
            sounding |= tone.numbers.at("hz") > 0 && tone.t < end - 0.01 &&
                        tone.t + tone.numbers.at("dur") > end;
        }
        // If the tune's timing changes, the test stops here: the 0.47 seconds in the cases then no
        // longer end the run in mid-tone.
        ASSERT_TRUE(sounding) << "case=" << c.name << ": no tone sounds at the end";

        const std::vector<int16_t> samples = wavSamples(readBytes(dir.path / "run.wav"));
        const auto endSample = size_t(std::llround(end * 44100));
        ASSERT_GE(samples.size(), endSample) << "case=" << c.name;
        // Nothing but the ramp may follow the end of the run, so the rest of the tone must not be
        // written out.
        ASSERT_LE(samples.size(), endSample + size_t(rampSamples) + 1) << "case=" << c.name;
        int loudestBefore = 0;
        for (size_t i = endSample - 441; i < endSample; ++i) {
            loudestBefore = std::max(loudestBefore, std::abs(int(samples[i])));
        }
        // The tone has to be at full loudness right up to the end. Without this check a file that
        // had fallen silent early would also pass the ramp check below.
        EXPECT_GE(loudestBefore, 0.9 * peak) << "case=" << c.name;
        EXPECT_EQ(samples.back(), 0) << "case=" << c.name;
        for (size_t i = endSample; i < samples.size(); ++i) {
            // The share falls in a straight line from 1 to 0 and is clamped there. At 55 samples
            // after the end it is about 0.501, which allows values up to about 4106; from 111
            // samples on only the 1 for rounding remains.
            const double rampShare = std::max(0.0, 1 - double(i - endSample) / rampSamples);
            EXPECT_LE(std::abs(samples[i]), peak * rampShare + 1)
                << "case=" << c.name << " sample " << i - endSample << " after the end";
        }
    }
}
