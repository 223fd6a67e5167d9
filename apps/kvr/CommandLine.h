#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

struct CommandHelp;

// A command line that is wrong as a whole: main prints the command's usage line to standard
// error and exits with status 2.
struct UsageError {};

// The word given to an option, with the checks whose messages name the option.
struct OptionValue {
    QString option;  // "--lat"
    QString text;

    // "OPTION: "TEXT" is not a number", "OPTION must lie between MIN and MAX".
    double number(double min, double max) const;
    // "OPTION: "TEXT" is not a whole number from MIN to MAX".
    int wholeNumber(int min, int max) const;
    // "OPTION: "TEXT" is not a whole number"; the command checks the range in its own words.
    int integer() const;
};

// The words after a command, read by the command's row of the help table: each option the
// row lists goes to the handler the command gives for it, in the order given, and the other
// words, up to the row's number of files, to its file handler. The handlers must be exactly
// the row's options, flags for options without a value: read throws std::logic_error
// otherwise, whatever the words, so that the help and what a command reads cannot drift apart.
class CommandLine {
public:
    explicit CommandLine(const char* command);
    CommandLine& flag(const char* option, std::function<void()> handler);
    CommandLine& value(const char* option, std::function<void(const OptionValue&)> handler);
    CommandLine& file(std::function<void(const QString&)> handler);
    // kvr::Error or UsageError for a word the row does not take, as the row says.
    void read(const QStringList& args) const;

private:
    struct Handler {
        QString option;
        std::function<void()> flag;
        std::function<void(const OptionValue&)> value;
    };
    const Handler* handler(const QString& option) const;
    void requireRowMatches() const;

    const CommandHelp& help_;
    std::vector<Handler> handlers_;
    std::function<void(const QString&)> file_;
};
