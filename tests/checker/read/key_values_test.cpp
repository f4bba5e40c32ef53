// Valve's KeyValues text as Steam writes its library list and app manifests,
// and as hand-edited files hold it: quoted and bare tokens, escapes, comments,
// nesting, platform conditions; and what is not such text, said so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/read/key_values.h"

namespace {

// The keys as one line of text: key=value, key{...}, in order.
std::string shown(const std::vector<KeyValue>& keys) {
    std::string text;
    for (const KeyValue& key : keys) {
        text += (text.empty() ? "" : " ") + key.key + (key.isBlock ? "{" + shown(key.block) + "}" : "=" + key.value);
    }
    return text;
}

TEST(KeyValues, AsSteamWritesThem) {
    const std::pair<std::string, std::string> kCases[] = {
        {"\"AppState\"\n{\n\t\"appid\"\t\t\"123\"\n\t\"installdir\"\t\t\"Space Game\"\n}\n",
         "AppState{appid=123 installdir=Space Game}"},
        {"\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"D:\\\\SteamLibrary\"\n\t\t\"apps\"\n\t\t{\n\t\t}\n\t}\n}",
         "libraryfolders{0{path=D:\\SteamLibrary apps{}}}"},
        // Before 2021: the libraries as numbered keys.
        {"\"LibraryFolders\" { \"TimeNextStatsReport\" \"1\" \"1\" \"E:\\\\Games\\\\Steam\" }",
         "LibraryFolders{TimeNextStatsReport=1 1=E:\\Games\\Steam}"},
        {"bare { key value other \"quoted value\" }", "bare{key=value other=quoted value}"},
        {"// a comment\n\"a\" \"b\" // and another\n\"c\" { }", "a=b c{}"},
        {"\"esc\" \"say \\\"hi\\\"\\n\\ttab\"", "esc=say \"hi\"\n\ttab"},
        {"\"k\" \"v\" [$WIN32]\n\"w\" \"x\" [!$OSX]", "k=v w=x"},
        {"\"k\"{\"v\"\"w\"}", "k{v=w}"},
        {"", ""},
        // A quoted value the file ends inside: what there is.
        {"\"k\" \"open", "k=open"},
    };
    for (const auto& [text, keys] : kCases) {
        std::vector<KeyValue> read;
        std::string why;
        EXPECT_TRUE(readKeyValues(text, &read, &why)) << text << ": " << why;
        EXPECT_EQ(shown(read), keys) << text;
    }
}

TEST(KeyValues, WhatIsNotKeyValuesSaysWhy) {
    const std::pair<std::string, std::string> kCases[] = {
        {"\"k\" {", "a block is not closed"},
        {"}", "a } with no block to close"},
        {"{ \"k\" \"v\" }", "a block with no key"},
        {"\"k\"", "the key \"k\" has no value"},
        {"\"k\" }", "the key \"k\" has no value"},
        {std::string(40, '{'), "a block with no key"},
        {"a {b {c {d {e {f {g {h {i {j {k {l {m {n {o {p {q {r {s {t {u {v {w {x {y {z {A {B {C {D {E {F {G {",
         "blocks nested deeper than 32"},
    };
    for (const auto& [text, words] : kCases) {
        std::vector<KeyValue> read;
        std::string why;
        EXPECT_FALSE(readKeyValues(text, &read, &why)) << text;
        EXPECT_EQ(why, words) << text;
    }
}

TEST(KeyValues, KeysByNameInAnyCase) {
    std::vector<KeyValue> read;
    std::string why;
    ASSERT_TRUE(readKeyValues("\"AppState\" { \"InstallDir\" \"a\" \"installdir\" \"b\" }", &read, &why)) << why;
    const KeyValue* state = keyNamed(read, "appstate");
    ASSERT_NE(state, nullptr);
    ASSERT_NE(keyNamed(state->block, "installdir"), nullptr);
    EXPECT_EQ(keyNamed(state->block, "installdir")->value, "a");
    EXPECT_EQ(keyNamed(state->block, "name"), nullptr);
}

}  // namespace
