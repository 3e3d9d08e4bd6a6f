// Browser key names as the web page's keys: named keys through the shared table,
// one character as typed text, and key names that are no character give nothing.
#include <gtest/gtest.h>

#include "platform/web/dom_keys.h"

namespace {
TEST(DomKeys, NamesOfKeysWithoutACharacterGiveNothing) {
    // Spelled out, these would type their letters.
    for (const char* name : {"Shift", "Control", "Alt", "AltGraph", "Meta", "CapsLock", "Dead",
                             "Unidentified", "Process", "F13", "NumLock", "ContextMenu", ""}) {
        EXPECT_EQ(keysForDomKey(name), std::vector<std::string>{}) << "case=" << name;
    }
}

TEST(DomKeys, OneCharacterIsTypedText) {
    const struct {
        const char* name;
        std::vector<std::string> keys;
    } cases[] = {
        {"a", {"a"}},         {"A", {"A"}},
        {" ", {" "}},         {"\xC3\xA9", {std::string(1, char(130))}},  // e acute
        {"\xE2\x82\xAC", {}},  // euro sign: no place in code page 437
        {"\xE2\x99\xAA", {}},  // the glyph of 13 is not Enter
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keysForDomKey(c.name), c.keys) << "case=" << testing::PrintToString(c.name);
    }
}
}  // namespace
