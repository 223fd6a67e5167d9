#pragma once
#include <QString>
#include <span>

// What each `kvr` command takes, written once: the overview without a command, `kvr help
// COMMAND` and `kvr COMMAND --help` print it, the command reads its words by it (CommandLine);
// the manual page and the bash completion follow it (a test compares them).
struct CommandOption {
    const char* name;  // with its value, e.g. "--lines N"
    const char* text;
};

// "--lines" of "--lines N".
QString optionName(const CommandOption& option);
bool takesValue(const CommandOption& option);

// What a word that is neither an option of the command nor room for a FILE gives.
enum class StrayWord {
    Unexpected,     // "COMMAND: unexpected argument "WORD""
    UnknownOption,  // "COMMAND: unknown option "WORD""
    Usage,          // the usage line and exit status 2; so does an option given twice
};

// How a command's words other than its options are read.
struct CommandWords {
    int files;               // at most this many FILE words
    const char* optionMark;  // a word that starts so is an option, never a FILE (nullptr: none)
    StrayWord stray;
};

struct CommandHelp {
    const char* name;
    const char* arguments;    // after "kvr NAME"
    const char* summary;      // one line for the overview
    const char* description;  // lines ending in "\n"
    std::span<const CommandOption> options;
    CommandWords words;
};

const CommandHelp* findCommandHelp(const QString& name);
// Every command with its arguments and summary, for `kvr` alone and `kvr help`.
QString usageText();
// "usage: kvr NAME ARGUMENTS\n"
QString usageLine(const CommandHelp& command);
// The usage line, the description and one line per option.
QString commandHelpText(const CommandHelp& command);
