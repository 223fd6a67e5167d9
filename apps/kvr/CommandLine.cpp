/*
 * Reads a command's words by its row of the help table: the command names its row, registers a
 * handler per option and one for FILE words through chained calls, then calls read, which checks
 * the handlers against the row before dispatching each word in order. OptionValue converts an
 * option's text and throws kvr::Error naming the option, so every handler reports bad values in
 * one wording.
 */
#include "CommandLine.h"

#include <QSet>
#include <algorithm>
#include <stdexcept>
#include <string>

#include "CommandHelp.h"
#include "core/Error.h"
#include "core/NumberText.h"

double OptionValue::number(double min, double max) const
{
    // The range check is inclusive at both ends: --lat 90 passes number(-90, 90), 90.1 throws.
    const auto v = kvr::numberFromText(text.toLatin1());
    if (!v) throw kvr::Error(QStringLiteral("%1: \"%2\" is not a number").arg(option, text));
    if (*v < min || *v > max)
        throw kvr::Error(QStringLiteral("%1 must lie between %2 and %3").arg(option).arg(min).arg(max));
    return *v;
}

int OptionValue::wholeNumber(int min, int max) const
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // toInt fails on "3.5", on empty text and on values beyond int; all of these get the same
    // message as an out-of-range number.
    if (!ok || value < min || value > max)
        throw kvr::Error(
            QStringLiteral("%1: \"%2\" is not a whole number from %3 to %4").arg(option, text).arg(min).arg(max));
    return value;
}

int OptionValue::integer() const
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok) throw kvr::Error(QStringLiteral("%1: \"%2\" is not a whole number").arg(option, text));
    return value;
}

namespace {
const CommandHelp& commandHelp(const char* command)
{
    const CommandHelp* help = findCommandHelp(QLatin1String(command));
    // A name the table lacks is a program error, not a user's, hence std::logic_error rather than
    // kvr::Error.
    if (!help) throw std::logic_error(std::string("the help has no command ") + command);
    return *help;
}
}  // namespace

CommandLine::CommandLine(const char* command) : help_(commandHelp(command)) {}

CommandLine& CommandLine::flag(const char* option, std::function<void()> handler)
{
    // A flag is a Handler with an empty value function; read and requireRowMatches tell flags from
    // value options by that emptiness alone.
    handlers_.push_back({QLatin1String(option), std::move(handler), {}});
    return *this;
}

CommandLine& CommandLine::value(const char* option, std::function<void(const OptionValue&)> handler)
{
    handlers_.push_back({QLatin1String(option), {}, std::move(handler)});
    return *this;
}

CommandLine& CommandLine::file(std::function<void(const QString&)> handler)
{
    file_ = std::move(handler);
    return *this;
}

const CommandLine::Handler* CommandLine::handler(const QString& option) const
{
    for (const Handler& h : handlers_)
        if (h.option == option) return &h;
    return nullptr;
}

void CommandLine::requireRowMatches() const
{
    QStringList differ;
    for (const CommandOption& o : help_.options) {
        const Handler* h = handler(optionName(o));
        // Each row option needs a handler of the matching kind: registering "--lines" with flag
        // where the row says "--lines N" lists "--lines N".
        if (!h || bool(h->value) != takesValue(o)) differ.append(QLatin1String(o.name));
    }
    // Then every handler must name a row option and be registered once; all differences are
    // gathered so one exception names them all.
    for (const Handler& h : handlers_)
        if (std::none_of(help_.options.begin(), help_.options.end(),
                         [&](const CommandOption& o) { return optionName(o) == h.option; }) ||
            std::count_if(handlers_.begin(), handlers_.end(), [&](const Handler& o) { return o.option == h.option; }) >
                1)
            differ.append(h.option);
    if (bool(file_) != (help_.words.files > 0)) differ.append(QStringLiteral("FILE"));
    if (!differ.isEmpty())
        throw std::logic_error(QStringLiteral("%1: the help and the options read differ in %2")
                                   .arg(QLatin1String(help_.name), differ.join(QStringLiteral(", ")))
                                   .toStdString());
}

void CommandLine::read(const QStringList& args) const
{
    // The check comes before any word, so a mismatch throws even for an empty argument list.
    requireRowMatches();
    const QString command = QLatin1String(help_.name);
    auto stray = [&](const QString& word) {
        switch (help_.words.stray) {
            case StrayWord::Unexpected:
                throw kvr::Error(QStringLiteral("%1: unexpected argument \"%2\"").arg(command, word));
            case StrayWord::UnknownOption:
                throw kvr::Error(QStringLiteral("%1: unknown option \"%2\"").arg(command, word));
            case StrayWord::Usage: throw UsageError();
        }
    };
    QSet<QString> given;
    int files = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& word = args[i];
        if (const Handler* h = handler(word)) {
            // Only Usage rows refuse an option given twice; for the others the handler simply runs
            // again for each occurrence.
            if (given.contains(word) && help_.words.stray == StrayWord::Usage) throw UsageError();
            given.insert(word);
            if (!h->value) {
                h->flag();
                continue;
            }
            if (i + 1 >= args.size()) throw kvr::Error(word + QStringLiteral(" needs a value"));
            // The next word is taken as the value whatever it looks like, so "--lat -12.5" reads
            // -12.5 rather than an option.
            h->value({word, args[++i]});
        } else if ((help_.words.optionMark && word.startsWith(QLatin1String(help_.words.optionMark))) ||
                   files == help_.words.files) {
            // A word carrying the option mark that no handler took, or any word once the row's
            // count of FILE words has been read, is stray; with a count of 0 every non-option word
            // is.
            stray(word);
        } else {
            ++files;
            file_(word);
        }
    }
}
