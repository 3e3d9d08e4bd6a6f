// The title sequence through vextrel-headless: letter colours, the credit and
// prompt fades, the key that ends it, and the balloon figure's first frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/headless_run.h"

namespace {

constexpr double pauseStepSeconds = 40e-6;
// A descent frame: drawn, held 50 steps, erased, held 111 steps, then the poll.
constexpr double descentFrameSeconds = 161 * pauseStepSeconds;
// Each poll moves the runner's clock a little; far less than a frame.
constexpr double pollSlack = 0.001;
// Far enough into a 50- or 111-step hold that the frame is still drawn.
constexpr double intoHold = 0.001;
const std::string creditLine = "A Vextrel Edition";
const std::string promptLine = "\u00ab\u00ab\u00ab Press any key \u00bb\u00bb\u00bb";

// The letter cells' extents: x from, x to, y from, y to.
struct Cell {
    int x1, x2, y1, y2;
};
const Cell letterCells[7] = {
    {30, 60, 31, 80},    {72, 128, 30, 84},    {145, 204, 48, 109},  {224, 253, 83, 143},
    {274, 334, 90, 150}, {336, 392, 161, 215}, {412, 471, 180, 239},
};

std::string keyAt(double seconds, const std::string& key) {
    return "{wait " + std::to_string(seconds) + "}" + key;
}

// The prints of row 25 (the credit line's six, then the prompt's three).
std::vector<LogEvent> rowTwentyFive(const HeadlessRun& run) {
    std::vector<LogEvent> found;
    for (const LogEvent& e : run.eventsOf("print")) {
        if (e.numbers.at("row") == 25) found.push_back(e);
    }
    return found;
}

std::vector<double> tuneTimes(const HeadlessRun& run) {
    std::vector<double> times;
    for (const LogEvent& e : run.eventsOf("music")) times.push_back(e.t);
    return times;
}

// The time at which the prompt's last print ends the fades.
double promptShown(const HeadlessRun& run) {
    auto prints = rowTwentyFive(run);
    return prints.size() == 9 ? prints[8].t : -1;
}

}  // namespace

TEST(TitleLetters, SevenDifferentColoursFrom3To15WithoutGreys) {
    std::set<std::vector<int>> seen;
    for (int second = 0; second < 16; ++second) {
        const std::string clock =
            "07:1" + std::to_string(second % 10) + ":" + std::to_string(10 + second * 3) + ".37";
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, "{shot word}x", {"--clock", clock});
        Picture word = run.picture("word");
        std::vector<int> colours;
        for (const Cell& cell : letterCells) {
            std::set<int> inCell;
            for (int y = cell.y1; y <= cell.y2; ++y)
                for (int x = cell.x1; x <= cell.x2; ++x)
                    if (word.at(x, y) != 0) inCell.insert(word.at(x, y));
            ASSERT_EQ(inCell.size(), 1u) << "case=" << clock;
            colours.push_back(*inCell.begin());
        }
        EXPECT_EQ(std::set<int>(colours.begin(), colours.end()).size(), 7u) << "case=" << clock;
        for (int colour : colours) {
            EXPECT_TRUE(colour >= 3 && colour <= 15 && colour != 7 && colour != 8)
                << "case=" << clock << " colour=" << colour;
        }
        seen.insert(colours);
    }
    EXPECT_GT(seen.size(), 1u) << "the colours follow the clock";
}

TEST(TitleFades, CreditAndPromptColoursAndPauses) {
    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "");
    auto prints = rowTwentyFive(run);
    ASSERT_EQ(prints.size(), 9u);
    struct Step {
        int colour;
        int pauseSteps;  // until the next print
    };
    const Step steps[] = {{8, 2500},  {7, 2500}, {15, 12508}, {7, 2500}, {8, 2500},
                          {0, 10000}, {8, 2500}, {7, 2500},   {15, 0}};
    for (size_t i = 0; i < prints.size(); ++i) {
        EXPECT_EQ(prints[i].numbers.at("col"), 30) << "case=" << i;
        EXPECT_EQ(prints[i].numbers.at("colour"), steps[i].colour) << "case=" << i;
        if (i < 6) {
            EXPECT_EQ(prints[i].strings.at("text"), creditLine) << "case=" << i;
        }
        if (i + 1 < prints.size()) {
            EXPECT_NEAR(prints[i + 1].t - prints[i].t, steps[i].pauseSteps * pauseStepSeconds, 1e-6)
                << "case=" << i;
        }
    }

    // Row 25 in bright white, after the sixth print, and at the end of the fades.
    struct Moment {
        const char* what;
        double at;
        std::string shown;  // from column 30
    };
    const Moment moments[] = {
        {"credit held", prints[2].t + 0.1, creditLine + std::string(4, ' ')},
        {"credit blanked", prints[5].t + 0.2, std::string(21, ' ')},
        {"prompt", prints[8].t + intoHold, promptLine},
    };
    for (const Moment& m : moments) {
        ScratchDir at;
        HeadlessRun shot = runHeadless(at, "{shot row}" + keyAt(m.at, "x"));
        auto lines = shot.text("row");
        EXPECT_EQ(textAt(lines, 25, 30, 21), m.shown) << "case=" << m.what;
        EXPECT_EQ(textAt(lines, 25, 1, 29), std::string(29, ' ')) << "case=" << m.what;
    }
}

TEST(TitleKey, AnyKeyEndsItAtTheFirstPollAndOnlyThatKeyIsTaken) {
    ScratchDir reference;
    HeadlessRun plain = runHeadless(reference, "");
    auto prints = rowTwentyFive(plain);
    ASSERT_EQ(prints.size(), 9u);
    const double firstPoll = prints[8].t + descentFrameSeconds;
    const double lettering = 0.5;  // after the 9000-step pause, while dots are drawn

    struct Case {
        const char* what;
        std::string key;  // typed before the first poll, with "1" behind it
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"letter during the lettering", keyAt(lettering, "x"), {120}},
        {"Esc during the credit", keyAt((prints[0].t + prints[5].t) / 2, "{esc}"), {27}},
        {"F1 during the prompt", keyAt((prints[6].t + prints[8].t) / 2, "{f1}"), {0, 59}},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, c.key + "{+}1");
        EXPECT_EQ(run.status, 3) << "case=" << c.what << " " << run.errors;
        auto keys = run.eventsOf("key");
        ASSERT_EQ(keys.size(), 2u) << "case=" << c.what;
        EXPECT_EQ(keys[0].codes, c.codes) << "case=" << c.what;
        EXPECT_NEAR(keys[0].t, firstPoll, pollSlack) << "case=" << c.what;
        EXPECT_EQ(keys[1].codes, std::vector<int>{'1'}) << "case=" << c.what;
        // The mode question finds the "1" waiting and the single-player game starts.
        auto lines = run.text();
        EXPECT_EQ(textAt(lines, 20, 1, 21), "How many players:  1 ") << "case=" << c.what;
        EXPECT_EQ(textAt(lines, 21, 1, 19), "Name of player 1:  ") << "case=" << c.what;
        EXPECT_EQ(textAt(lines, 25, 1, 80), std::string(80, ' ')) << "case=" << c.what;
    }
}

TEST(TitleFigure, BalloonStringAndTuneFirstAt210) {
    ScratchDir reference;
    HeadlessRun plain = runHeadless(reference, "", {"--linger", "12"});
    auto tunes = tuneTimes(plain);
    ASSERT_FALSE(tunes.empty());
    EXPECT_EQ(plain.eventsOf("music")[0].strings.at("text"), "mbl64o2a");
    // The first frame, at y = 1, starts right after the prompt's last print.
    EXPECT_NEAR(tunes[0], promptShown(plain) + 209 * descentFrameSeconds, pollSlack);

    enum Colour { none, figure, string, balloon };
    struct Case {
        int y;
        int px, py;
        Colour colour;
    };
    // The shoulder row is y + 12.5 and the hands' y + 9.5, rounded half to even.
    const Case cases[] = {
        {209, 6, 214, figure},   {209, 15, 218, figure},  {209, 15, 205, none},
        {209, 15, 195, none},    {210, 6, 215, figure},   {210, 6, 205, figure},
        {210, 7, 222, figure},   {210, 7, 223, none},     {210, 0, 220, figure},
        {210, 15, 220, string},  {210, 15, 200, string},  {210, 15, 191, balloon},
        {210, 11, 195, balloon}, {210, 15, 195, balloon}, {210, 15, 199, balloon},
        {211, 6, 216, figure},   {211, 7, 224, figure},   {211, 7, 223, none},
        {211, 0, 220, figure},   {211, 15, 220, string},  {211, 15, 201, string},
        {211, 15, 192, balloon},
    };
    for (int y : {209, 210, 211}) {
        ScratchDir dir;
        const double drawn = tunes[0] + (y - 210) * descentFrameSeconds;
        HeadlessRun run = runHeadless(dir, "{shot frame}" + keyAt(drawn + intoHold, "x"));
        Picture frame = run.picture("frame");
        const int figureColour = frame.at(6, y + 5);
        EXPECT_GE(figureColour, 1) << "case=" << y;
        EXPECT_LE(figureColour, 14) << "case=" << y;
        const int balloonColour = frame.at(15, 195);
        for (const Case& c : cases) {
            if (c.y != y) continue;
            int expected = 0;
            if (c.colour == figure) expected = figureColour;
            if (c.colour == string) expected = 15;
            if (c.colour == balloon) expected = balloonColour;
            EXPECT_EQ(frame.at(c.px, c.py), expected)
                << "case=y " << y << " at " << c.px << "," << c.py;
        }
        if (y >= 210) {
            EXPECT_NE(balloonColour, 0) << "case=" << y;
        }
    }
}

TEST(TitleFigure, CornerBlankedThenTheWalkStartsAt6And430) {
    ScratchDir reference;
    HeadlessRun plain = runHeadless(reference, "", {"--linger", "12"});
    std::vector<LogEvent> blanks;
    for (const LogEvent& e : plain.eventsOf("print")) {
        if (e.numbers.at("row") >= 26) blanks.push_back(e);
    }
    ASSERT_GE(blanks.size(), 2u);
    // After the frame at y = 429, the last of the first descent.
    const double descentEnd = promptShown(plain) + 429 * descentFrameSeconds;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(blanks[i].numbers.at("row"), 26 + double(i)) << "case=" << i;
        EXPECT_EQ(blanks[i].numbers.at("col"), 2) << "case=" << i;
        EXPECT_EQ(blanks[i].numbers.at("colour"), 0) << "case=" << i;
        EXPECT_EQ(blanks[i].strings.at("text"), "ED") << "case=" << i;
        EXPECT_NEAR(blanks[i].t, descentEnd, pollSlack) << "case=" << i;
    }

    ScratchDir dir;
    HeadlessRun run = runHeadless(dir, "{shot walk}" + keyAt(descentEnd + intoHold, "x"));
    Picture walk = run.picture("walk");
    const int figureColour = walk.at(6, 425);
    EXPECT_GE(figureColour, 1);
    EXPECT_LE(figureColour, 14);
    for (auto [x, y] : {std::pair{1, 430}, {11, 430}, {6, 435}, {6, 450}, {0, 460}, {10, 460}}) {
        EXPECT_EQ(walk.at(x, y), figureColour) << "case=" << x << "," << y;
    }
    EXPECT_EQ(walk.at(6, 430), 0);
    // With the corner blank the balloon's centre is free, so the fill paints all of
    // its inside, down to the row above its outline.
    const int balloonColour = walk.at(15, 411);
    EXPECT_NE(balloonColour, 0);
    for (int y = 412; y <= 418; ++y) EXPECT_EQ(walk.at(15, y), balloonColour) << "case=" << y;
    EXPECT_EQ(walk.at(15, 420), 15);
}

TEST(TitleFigure, FirstFifteenBalloonsAllDiffer) {
    ScratchDir reference;
    HeadlessRun plain = runHeadless(reference, "", {"--linger", "100"});
    auto tunes = tuneTimes(plain);
    ASSERT_GE(tunes.size(), 15u);
    std::set<int> colours;
    for (size_t cycle = 0; cycle < 15; ++cycle) {
        ScratchDir dir;
        HeadlessRun run = runHeadless(dir, "{shot balloon}" + keyAt(tunes[cycle] + intoHold, "x"));
        const int colour = run.picture("balloon").at(15, 195);
        EXPECT_TRUE(colour >= 1 && colour <= 15) << "case=" << cycle << " colour=" << colour;
        colours.insert(colour);
    }
    EXPECT_EQ(colours.size(), 15u);
}
