#pragma once
#include <QString>
#include <span>

// What each `kvr` command takes, written once: the overview without a command, `kvr help
// COMMAND` and `kvr COMMAND --help` print it; the manual page and the bash completion follow it
// (a test compares them).
struct CommandOption {
    const char* name;  // with its value, e.g. "--lines N"
    const char* text;
};

struct CommandHelp {
    const char* name;
    const char* arguments;    // after "kvr NAME"
    const char* summary;      // one line for the overview
    const char* description;  // lines ending in "\n"
    std::span<const CommandOption> options;
};

const CommandHelp* findCommandHelp(const QString& name);
// Every command with its arguments and summary, for `kvr` alone and `kvr help`.
QString usageText();
// "usage: kvr NAME ARGUMENTS\n"
QString usageLine(const CommandHelp& command);
QString usageLine(const char* name);
// The usage line, the description and one line per option.
QString commandHelpText(const CommandHelp& command);
