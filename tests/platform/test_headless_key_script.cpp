// The headless runner's key script: keys, named keys, directives and faults.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/headless/key_script.h"

namespace {

// One line per script: each key with its directives, printable keys as themselves.
std::string describe(const KeyScript& script) {
    // Directives are printed in a fixed order (wait, "+", shots), not as the script has them:
    // "a{shot s}{+}b" gives "a | + shot=s b".
    std::string out;
    for (const ScriptKey& key : script.keys) {
        if (!out.empty()) out += " | ";
        // This asks whether a wait was given, not whether it is above zero, so a wait of 0 would
        // print as "w=0".
        if (key.waitSeconds) {
            char wait[32];
            std::snprintf(wait, sizeof wait, "w=%g ", *key.waitSeconds);
            out += wait;
        }
        if (key.withPrevious) out += "+ ";
        for (const std::string& shot : key.shotsBefore) out += "shot=" + shot + " ";
        for (char c : key.key) {
            // Space is left to the hex branch so that a typed space can't be mistaken for a
            // separator. Bytes from 0x80 up fail one of the two tests whether char is signed or
            // not.
            if (c > ' ' && c < 0x7F) {
                out += c;
            } else {
                char hex[8];
                // Without the cast to uint8_t, a signed 0x82 would widen to ffffff82 and overrun
                // the four characters expected.
                std::snprintf(hex, sizeof hex, "\\x%02x", unsigned(uint8_t(c)));
                out += hex;
            }
        }
    }
    // Shots after the last key have no key to hang on, so the script keeps them apart.
    for (const std::string& shot : script.shotsAtEnd) out += " || shot=" + shot;
    return out;
}

struct ScriptCase {
    std::string script;
    std::string keys;
};

TEST(HeadlessKeyScript, ParsesKeysAndDirectives) {
    // Line breaks type nothing, and a lone "}" is itself, while "{" must be written {lb}. Function
    // and arrow keys are two bytes, zero first: {f1} is zero and ";".
    const ScriptCase cases[] = {
        {"", ""},
        {"x1", "x | 1"},
        {"a b", "a | \\x20 | b"},
        {"a\nb\r\nc", "a | b | c"},
        {"}", "}"},
        {"{lb}", "{"},
        {"{esc}{enter}{bksp}{tab}", "\\x1b | \\x0d | \\x08 | \\x09"},
        {"{f1}{f10}{f11}{f12}", "\\x00; | \\x00D | \\x00\\x85 | \\x00\\x86"},
        {"{home}{up}{pgup}{left}{right}", "\\x00G | \\x00H | \\x00I | \\x00K | \\x00M"},
        {"{end}{down}{pgdn}{ins}{del}", "\\x00O | \\x00P | \\x00Q | \\x00R | \\x00S"},
        {"{chr 0}{chr 65}{chr 255}", "\\x00 | A | \\xff"},
        {"\xc3\xa9\xe2\x96\x91", "\\x82 | \\xb0"},  // e-acute and the light shade
        {"a{wait 0.5}b", "a | w=0.5 b"},
        {"{wait  2}x", "w=2 x"},
        {"a{+}b{+}c", "a | + b | + c"},
        {"{wait 1}{shot s}x", "w=1 shot=s x"},
        {"a{shot s}{+}b", "a | + shot=s b"},
        {"{shot one}a{shot two}{shot t-3.x}", "shot=one a || shot=two || shot=t-3.x"},
        {"{shot az_AZ-09}x", "shot=az_AZ-09 x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(parseKeyScript(c.script)), c.keys) << "case=" << c.script;
    }
}

struct FaultCase {
    std::string script;
    std::string fault;
};

TEST(HeadlessKeyScript, NamesTheFaultAndWhereItIs) {
    const FaultCase cases[] = {
        {"{foo}", "column 1: unknown key {foo}"},
        {"ab\nc{Esc}", "line 2 column 2: unknown key {Esc}"},
        {"ab{esc", "column 3: \"{\" is never closed"},
        {"{wait}a", "{wait} needs a value"},
        {"{wait x}a", "bad number of seconds \"x\""},
        {"{wait -1}a", "bad number of seconds \"-1\""},
        {"{wait 1.2.3}a", "bad number of seconds"},
        {"{wait 1}", "{wait} has no key after it"},
        {"{+}a", "{+} has no key before it"},
        {"a{+}", "{+} has no key after it"},
        {"a{wait 1}{+}b", "two timings"},
        {"a{+}{wait 1}b", "two timings"},
        {"{chr 256}", "from 0 to 255, not \"256\""},
        {"{chr 6x}", "from 0 to 255"},
        {"{chr}", "{chr} needs a value"},
        {"{esc 1}", "{esc} takes no value"},
        {"{shot}", "{shot} needs a value"},
        {"{shot ../x}a", "bad shot name \"../x\""},
        {"{shot .hidden}a", "bad shot name"},
        {"{shot x/y}a", "bad shot name \"x/y\""},
        {"{shot x:y}a", "bad shot name \"x:y\""},
        {"{shot x@y}a", "bad shot name \"x@y\""},
        {"a\xff", "column 2: not UTF-8"},
        {"\xc3", "not UTF-8"},
        // "A" and "/" spelled in overlong forms, and a surrogate.
        {"\xc1\x81", "not UTF-8"},
        {"\xe0\x80\xaf", "not UTF-8"},
        {"\xed\xa0\x80", "not UTF-8"},
        // The euro sign and Cyrillic "Zhe" are UTF-8 but no characters of the font.
        {"a\xe2\x82\xac"
         "b",
         "column 2: \"\xe2\x82\xac\" is no character of the font"},
        {"\xd0\x96", "column 1: \"\xd0\x96\" is no character of the font"},
    };
    for (const auto& c : cases) {
        // ADD_FAILURE is reached only if the parser returns, and it does not end the test, so the
        // remaining cases still run.
        try {
            parseKeyScript(c.script);
            ADD_FAILURE() << "no fault found, case=" << c.script;
        } catch (const KeyScriptError& error) {
            EXPECT_NE(std::string(error.what()).find(c.fault), std::string::npos)
                << "case=" << c.script << " message=" << error.what();
        }
    }
}

}  // namespace
