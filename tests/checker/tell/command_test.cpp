// The commands the checker prints, split back into their words by each
// shell's own rules: bash, zsh and dash themselves for Linux, cmd's and the C runtime's rules as
// Microsoft documents them for Windows. And the columns a terminal gives a text.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "checker/checker.h"
#include "checker/tell/columns.h"
#include "checker/tell/command.h"
#include "substitute_host/game_executable.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace {

// The shells a player pastes a command into on Linux: bash, zsh, and dash
// (sh on Debian and Ubuntu).
const char* const kPosixShells[] = {"/bin/bash", "/usr/bin/zsh", "/bin/dash"};

// The words a shell makes of a command line: `set --` takes them as they would
// be a program's arguments; printf gives them back NUL-ended.
std::vector<std::string> splitByShell(const char* shell, const std::string& command) {
    ChildProcess run;
    const std::string script = "set -- " + command + "; printf '%s\\0' \"$@\"";
    if (!startChild({shell, "-c", script}, {}, &run) || !waitForChild(&run, 30) || run.exitCode != 0) {
        ADD_FAILURE() << shell << ": " << run.problem << run.err;
        return {};
    }
    std::vector<std::string> words;
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\0', at);
        words.push_back(run.out.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// cmd's first pass, at a prompt or in cmd /c: outside double quotes a caret
// takes the next character as it stands; inside, every character stands. A %
// starts a variable's name, inside quotes as well, up to the next %: a name
// that holds a " is none there is, and the text stands as it is (from the
// second %, which may start a name again); any other may be one, and expand.
// Wine's cmd differs in one rule: a caret right after a closing quote stands
// as it is. Then the C runtime's split (parsing C++ command-line arguments):
// spaces outside quotes separate; 2n backslashes before a quote are n and the
// quote opens or closes; 2n+1 are n and a quote that stands; others stand.
enum class Cmd { Windows, Wine };

std::vector<std::string> splitByCmd(const std::string& command, Cmd cmd = Cmd::Windows) {
    std::string line;
    bool quoted = false;
    for (std::size_t i = 0; i < command.size(); ++i) {
        const char c = command[i];
        if (c == '"') quoted = !quoted;
        const bool afterClosingQuote = i > 0 && command[i - 1] == '"' && !quoted;
        if (c == '^' && !quoted && i + 1 < command.size() && !(cmd == Cmd::Wine && afterClosingQuote)) {
            line += command[++i];
            continue;
        }
        if (c == '%') {
            const std::size_t next = command.find('%', i + 1);
            if (next != std::string::npos && command.substr(i + 1, next - i - 1).find('"') == std::string::npos) {
                ADD_FAILURE() << "a variable's name may expand in " << command;
            }
        }
        line += c;
    }
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    quoted = false;
    for (std::size_t i = 0; i < line.size();) {
        const char c = line[i];
        if (c == '\\') {
            std::size_t count = 0;
            while (i < line.size() && line[i] == '\\') ++count, ++i;
            if (i < line.size() && line[i] == '"') {
                word += std::string(count / 2, '\\');
                if (count % 2 == 1) {
                    word += '"';
                    ++i;
                }
            } else {
                word += std::string(count, '\\');
            }
            inWord = true;
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
        ++i;
    }
    if (inWord) words.push_back(word);
    return words;
}

struct Word {
    const char* name;
    std::string word;
};

// Names a Steam folder, a store, a player or another language gives a game.
const Word kWords[] = {
    {"Plain", "/home/deck/game.exe"},
    {"Spaces", "/home/deck/.steam/steam/steamapps/common/Space Game/game.exe"},
    {"Apostrophe", "/home/p/Player's Games/game.exe"},
    {"Dollar", "/home/p/$HOME and $(id)/game.exe"},
    {"Backquote", "/home/p/`id`/game.exe"},
    {"LeadingDash", "-windowed"},
    {"DoubleSpace", "/home/p/My  Game/game.exe"},
    {"Accents", "/home/p/Jeux/Épopée spatiale/jeu.exe"},
    {"EastAsian", "/home/p/ゲーム/星の海の物語 決定版.exe"},
    {"Fullwidth", "/home/p/ＧＡＭＥ　ＳＰＡＣＥ/game.exe"},
    {"ShellWords", "/home/p/a;b&c|d<e>f(g)h*?[x]~!#/game.exe"},
    {"EqualsFirst", "=game.exe"},
    {"Percent", "C:\\Games\\100% Game\\%PATH%\\game.exe"},
    {"Caret", "C:\\Games\\A^B\\game.exe"},
    {"WindowsPath", "C:\\Program Files (x86)\\Space Game\\game.exe"},
    {"TrailingBackslash", "C:\\Games\\"},
    {"QuotedTrailingBackslashes", "C:\\My Games\\\\"},
    {"BackslashesInside", "\\\\server\\share\\a\\\\b"},
    {"Empty", ""},
};

TEST(Commands, SplitBackByEachPosixShellIntoTheSameWords) {
    for (const char* shell : kPosixShells) {
        SCOPED_TRACE(shell);
        for (const Word& w : kWords) {
            SCOPED_TRACE(w.name);
            const Telling how{Speech::Linux, false, "/home/p/My Tools/menupatch-check", ""};
            const std::string command = commandText(how, {"--details", w.word});
            EXPECT_EQ(command.find('\n'), std::string::npos) << command;
            EXPECT_EQ(splitByShell(shell, command), (std::vector<std::string>{how.program, "--details", w.word}))
                << command;
        }
    }
    // A control character is escaped, so printing the command breaks neither
    // its line nor the terminal: DEL and the C1 controls (U+0080 to U+009F,
    // two bytes in UTF-8) too. Each shell gives the name back whole: a
    // backslash, a % or a ! beside an escape stays itself, an escape followed
    // by a digit stays one byte, and newlines that end a name are kept.
    const Telling how{Speech::Linux, false, "menupatch-check", ""};
    const std::string kControlled[] = {
        "/tmp/new\nline/game.exe",
        "/tmp/\x1B[31mred/g\xE9.exe",
        "/tmp/del\x7F/game.exe",
        "/tmp/next\u0085line\u009B31m/game.exe",
        "C:\\new\tC:\\x41\\100% sure!\\it's.exe",
        "/tmp/\tbeta/\x01" "7/game.exe",
        "/tmp/ends in a newline\x01\n\n",
    };
    for (const std::string& name : kControlled) {
        const std::string command = commandText(how, {name});
        const std::size_t lineEnds = name.size() - name.find_last_not_of('\n') - 1;
        for (const std::string raw : {"\t", "\x01", "\x1B", "\x7F", "\u0085", "\u009B"})
            EXPECT_EQ(command.find(raw), std::string::npos) << command;
        EXPECT_EQ(std::count(command.begin(), command.end(), '\n'), static_cast<std::ptrdiff_t>(lineEnds)) << command;
        for (const char* shell : kPosixShells) {
            EXPECT_EQ(splitByShell(shell, command), (std::vector<std::string>{"menupatch-check", name}))
                << shell << ": " << command;
        }
    }
}

// By Windows' cmd and by Wine's alike: a % between quotes, where Wine's cmd
// would keep a caret that escaped it after a closing quote.
TEST(Commands, SplitBackByCmdIntoTheSameWords) {
    for (const Cmd cmd : {Cmd::Windows, Cmd::Wine}) {
        for (const Word& w : kWords) {
            SCOPED_TRACE(std::string(w.name) + (cmd == Cmd::Wine ? " in Wine's cmd" : " in Windows' cmd"));
            const Telling how{Speech::Windows, false, "C:\\Program Files\\menupatch\\menupatch-check.exe", ""};
            const std::string command = commandText(how, {"--details", w.word});
            EXPECT_EQ(splitByCmd(command, cmd), (std::vector<std::string>{how.program, "--details", w.word})) << command;
        }
    }
    // The model itself: a caret after a closing quote escapes in Windows' cmd, stands in Wine's.
    EXPECT_EQ(splitByCmd("\"a\"^&b"), std::vector<std::string>{"a&b"});
    EXPECT_EQ(splitByCmd("\"a\"^&b", Cmd::Wine), std::vector<std::string>{"a^&b"});
}

// Every file a command names, absolute, so that it runs from any folder; a
// name that would read as an option never does.
TEST(Commands, NameFilesSoThatTheyRunFromAnyFolder) {
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(absolutePath("game.exe"), here + "/game.exe");
    EXPECT_EQ(absolutePath("-game.exe"), here + "/-game.exe");
    EXPECT_EQ(absolutePath("../x/./game.exe"), std::filesystem::current_path().parent_path().string() + "/x/game.exe");
    const Telling how{Speech::Linux, true, "menupatch-check", "settings dir"};
    EXPECT_EQ(fileCommand(how, "My Game/game.exe"),
              std::string("\n") + kCommandMark + "menupatch-check --details --settings '" + here + "/settings dir' '" +
                  here + "/My Game/game.exe'\n");
    EXPECT_EQ(runningCommand(how), std::string("\n") + kCommandMark + "menupatch-check --details\n");
}

// The checker names itself as the player's shell reaches it: by its full path,
// or by its bare name only where the shell found it through PATH.
TEST(Commands, TheCheckerAsTheShellReachesIt) {
    TempFolder temp;
    const std::string full = temp.make("My Tools") + "/menupatch-check";
    const std::string elsewhere = temp.make("elsewhere");
    EXPECT_EQ(programAsTyped("menupatch-check", full, elsewhere), "menupatch-check");  // through PATH
    EXPECT_EQ(programAsTyped("./menupatch-check", full, temp.path + "/My Tools"), full);
    EXPECT_EQ(programAsTyped("menupatch-check", full, temp.path + "/My Tools"), full);  // cmd's current folder
    EXPECT_EQ(programAsTyped("../My Tools/menupatch-check", full, elsewhere), full);
    EXPECT_EQ(programAsTyped("C:\\Tools\\menupatch-check.exe", full, elsewhere), full);  // a drag, a double-click
    EXPECT_EQ(programAsTyped("", full, elsewhere), full);
}

// Started from its own folder as ./menupatch-check, the Linux checker names
// itself by its full path in what it prints, so that a command pasted in
// another folder runs.
TEST(Commands, TheLinuxCheckerStartedFromItsFolder) {
    TempFolder temp;
    const std::string file = temp.make("Self Name") + "/self-name-check.exe";
    ASSERT_TRUE(writeFile(file, gameExecutable(GameSetup{})));
    const std::filesystem::path checker = MENUPATCH_LINUX_CHECKER;
    ChildProcess run;
    ASSERT_TRUE(startChild({"./" + checker.filename().string(), file}, {checker.parent_path().string()}, &run))
        << run.problem;
    ASSERT_TRUE(waitForChild(&run, 60)) << run.problem;
    // "Every place it changes:" this check again, with the details.
    EXPECT_NE(run.out.find(shellWord(Speech::Linux, checker.string()) + " --details "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("./"), std::string::npos) << run.out;
}

// As a terminal shows them: East Asian wide and fullwidth letters two columns,
// combining marks none.
TEST(Columns, AsATerminalCountsThem) {
    const std::pair<std::string, std::size_t> kCases[] = {
        {"game.exe", 8},
        {"caf\u00E9", 4},           // é as one letter
        {"cafe\u0301", 4},          // e and a combining accent
        {"\u661F\u306E\u6D77", 6},  // 星の海
        {"\uFF27\uFF21\uFF2D\uFF25", 8},  // ＧＡＭＥ, fullwidth
        {"\U0001F3AE", 2},          // 🎮
        {"\u0E01\u0E34", 1},        // Thai letter with a vowel mark above
        {std::string("a") + kSpaceInName + "b", 3},
        {"\xE9t\xE9", 3},           // not UTF-8: each byte shown as one letter
    };
    for (const auto& [text, width] : kCases) EXPECT_EQ(columns(text), width) << text;
}

}  // namespace
