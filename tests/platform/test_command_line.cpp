// The launchers' command lines: long options, values, operands and the usage
// errors; each case reads a command line afresh in the same process.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/command_line.h"
#include "platform/sdl/window_options.h"

namespace {

// Gives the command line as one string, to name the failing case in messages; an empty list gives
// an empty string.
std::string joined(const std::vector<std::string>& args) {
    std::string text;
    for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
    return text;
}

}  // namespace

TEST(CommandLine, WindowOptionsAndTheFolder) {
    struct Case {
        std::vector<std::string> args;
        bool help, version, fullscreen, mute;
        // 0 means that no --scale was given. It cannot be mistaken for a request, since --scale 0
        // is refused.
        int scale;
        // No value means no folder was named.
        std::optional<std::string> folder;
    };
    // A repeated option counts with its last value, so --scale 1 --scale 3 gives 3. A lone "-" is
    // an operand, not an option, and after "--" even the name of a known option is taken as the
    // folder.
    const Case cases[] = {
        {{}, false, false, false, false, 0, std::nullopt},
        {{"--help"}, true, false, false, false, 0, std::nullopt},
        {{"--version"}, false, true, false, false, 0, std::nullopt},
        {{"--fullscreen", "--mute"}, false, false, true, true, 0, std::nullopt},
        {{"--scale", "2"}, false, false, false, false, 2, std::nullopt},
        {{"--scale=16"}, false, false, false, false, 16, std::nullopt},
        {{"--scale", "1", "--scale", "3"}, false, false, false, false, 3, std::nullopt},
        // Options and the folder in any order; "--" lets a folder start with "-".
        {{"lib", "--mute"}, false, false, false, true, 0, "lib"},
        {{"--mute", "--", "--scale"}, false, false, false, true, 0, "--scale"},
        {{"-"}, false, false, false, false, 0, "-"},
        // An unambiguous start of a name stands for the option, as getopt_long allows.
        {{"--full"}, false, false, true, false, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        // Nothing may carry over from the case before: the row after --fullscreen --mute expects
        // both to be off again.
        const WindowCommand command = parseWindowCommand(c.args);
        const std::string name = "case=" + joined(c.args);
        EXPECT_EQ(command.help, c.help) << name;
        EXPECT_EQ(command.version, c.version) << name;
        EXPECT_EQ(command.window.fullscreen, c.fullscreen) << name;
        EXPECT_EQ(command.window.mute, c.mute) << name;
        EXPECT_EQ(command.window.scale, c.scale) << name;
        EXPECT_EQ(command.folder, c.folder) << name;
    }
}

TEST(CommandLine, BadWindowCommandLinesSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // An unknown option is named without its value. "-2" after --scale is read as its value, so
    // the complaint is about the number, not an unknown option. "--scale=" has a value, an empty
    // one, and so differs from "--scale" at the end of the line. A number too large for 32 bits
    // gets the same message as 17.
    const Case cases[] = {
        {{"--bogus"}, "unknown option --bogus"},
        {{"--bogus=1"}, "unknown option --bogus"},
        {{"-f"}, "unknown option -f"},
        {{"lib", "-x"}, "unknown option -x"},
        {{"--scale"}, "--scale needs a value"},
        {{"--mute=yes"}, "--mute takes no value"},
        {{"--scale", "0"}, "--scale needs a whole number from 1 to 16, not \"0\""},
        {{"--scale", "17"}, "--scale needs a whole number from 1 to 16, not \"17\""},
        {{"--scale", "-2"}, "--scale needs a whole number from 1 to 16, not \"-2\""},
        {{"--scale", "2x"}, "--scale needs a whole number from 1 to 16, not \"2x\""},
        {{"--scale", "1.5"}, "--scale needs a whole number from 1 to 16, not \"1.5\""},
        {{"--scale="}, "--scale needs a whole number from 1 to 16, not \"\""},
        {{"--scale", "99999999999"},
         "--scale needs a whole number from 1 to 16, not \"99999999999\""},
        {{"one", "two"}, "one FOLDER at most, not \"two\" too"},
    };
    for (const Case& c : cases) {
        try {
            // Must throw. If it returns, the next line records the failure and the loop still goes
            // on to the remaining cases.
            parseWindowCommand(c.args);
            ADD_FAILURE() << "case=" << joined(c.args) << " was taken";
        } catch (const UsageError& error) {
            // The expected message is a std::string, so the texts are compared, not pointers.
            EXPECT_EQ(error.what(), c.message) << "case=" << joined(c.args);
        }
    }
}

// Options keep their order and values; what looks like an option after one that
// takes a value is that value.
TEST(CommandLine, ValuesAreTakenWhateverTheyLookLike) {
    // --keys takes "-" and --linger takes "-1", though both start with a dash. "--find" is short
    // for find-library, which takes no value, so the argument after it is read as an option of its
    // own.
    const CommandLine line =
        readCommandLine({"--keys", "-", "a", "--linger", "-1", "--find", "--keys=--x", "b"},
                        {{"keys", true}, {"linger", true}, {"find-library"}});
    // Stops the test on a wrong count, because the loop below indexes the options by position.
    ASSERT_EQ(line.options.size(), 4u);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"keys", "-"}, {"linger", "-1"}, {"find-library", ""}, {"keys", "--x"}};
    // Both uses of keys stay as separate entries here; choosing the last one is left to the
    // caller. A shortened name is reported in full, and an option without a value has an empty
    // one.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(line.options[i].name, expected[i].first) << "option " << i;
        EXPECT_EQ(line.options[i].value, expected[i].second) << "option " << i;
    }
    // Operands are gathered in order even when options stand between them.
    EXPECT_EQ(line.operands, (std::vector<std::string>{"a", "b"}));
}

// A short name is its long option: alone, bundled, or with its value attached.
TEST(CommandLine, ShortNamesStandForTheirLongOptions) {
    // The entries give the long name, whether it takes a value, and the short letter. "fix" has no
    // letter, so "-f" is refused below although the name begins with f.
    const std::vector<LongOption> known = {helpOption, versionOption, {"keys", true, 'k'}, {"fix"}};
    struct Case {
        std::vector<std::string> args;
        std::vector<std::pair<std::string, std::string>> options;
        std::vector<std::string> operands;
    };
    // In a bundle such as "-hV" each letter is an option, but a letter that takes a value claims
    // the rest of the argument: "-kscript" is keys with "script", not seven options. With nothing
    // attached, the next argument is the value, even "-".
    const Case cases[] = {
        {{"-h"}, {{"help", ""}}, {}},
        {{"-V", "lib"}, {{"version", ""}}, {"lib"}},
        {{"-hV"}, {{"help", ""}, {"version", ""}}, {}},
        {{"-k", "-", "x"}, {{"keys", "-"}}, {"x"}},
        {{"-kscript", "-h"}, {{"keys", "script"}, {"help", ""}}, {}},
        {{"--", "-h"}, {}, {"-h"}},
    };
    for (const Case& c : cases) {
        const CommandLine line = readCommandLine(c.args, known);
        std::vector<std::pair<std::string, std::string>> options;
        // Turned into pairs so that a whole case can be compared at once, order and count
        // included.
        for (const GivenOption& given : line.options) options.emplace_back(given.name, given.value);
        EXPECT_EQ(options, c.options) << "case=" << joined(c.args);
        EXPECT_EQ(line.operands, c.operands) << "case=" << joined(c.args);
    }
    // A missing value is reported under the long name even when the short one was typed. In "-hx"
    // the h is known, but the x still refuses the whole line and is named alone.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"-k"}, "--keys needs a value"},
        {{"-f"}, "unknown option -f"},
        {{"-hx"}, "unknown option -x"},
    };
    for (const auto& [args, message] : refused) {
        try {
            readCommandLine(args, known);
            ADD_FAILURE() << "case=" << joined(args) << " was taken";
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), message) << "case=" << joined(args);
        }
    }
    // The window command line accepts the same short names for help and version.
    EXPECT_TRUE(parseWindowCommand({"-h"}).help);
    EXPECT_TRUE(parseWindowCommand({"-V"}).version);
    EXPECT_TRUE(parseWindowCommand({"--no-dialog"}).noDialog);
    EXPECT_FALSE(parseWindowCommand({"--mute"}).noDialog);
}

// The runner's and the key script's seconds: plain decimals only.
TEST(CommandLine, PlainSecondsTakeDigitsAndOnePointOnly) {
    struct Case {
        const char* text;
        // No value means the text was refused, which keeps a refusal apart from zero seconds.
        std::optional<double> seconds;
    };
    // A point may lead or trail as long as there is a digit, so ".5" and "3." pass and "." does
    // not. Signs, exponents, leading spaces and "inf", which strtod would accept, are refused.
    const Case cases[] = {
        {"2", 2.0},           {"0.25", 0.25},        {".5", 0.5},
        {"3.", 3.0},          {"", std::nullopt},    {"-1", std::nullopt},
        {"+1", std::nullopt}, {"1e3", std::nullopt}, {"1.2.3", std::nullopt},
        {".", std::nullopt},  {" 1", std::nullopt},  {"inf", std::nullopt},
    };
    // Exact comparison works because each expected number, such as 0.25, has an exact binary form.
    for (const Case& c : cases) EXPECT_EQ(plainSeconds(c.text), c.seconds) << "text=" << c.text;
}
