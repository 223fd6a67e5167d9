/*
 * Holds one row per kvr command in a fixed table: its name, argument synopsis, one-line summary,
 * description, option list and the rule for words that are not options. findCommandHelp hands out
 * a pointer to a row, which CommandLine reads a command's words by and which the text builders
 * print. usageText lists every row, usageLine and commandHelpText print one, and padded lines up
 * summaries and option texts at one column. optionName and takesValue split an option's name at
 * its first space, so the name alone says both what the word is and whether a value follows it.
 */
#include "CommandHelp.h"

#include <cstring>
#include <limits>

namespace {

// Each name is the option word, then, after a space, what its value looks like; a name without a
// space, such as "--overwrite", is a flag. The texts are printed verbatim after the name, in the
// order listed here.
constexpr CommandOption translateOptions[] = {
    {"--family 2|7", "the log's family when its name has no _0471_ or _0473_ tag"},
    {"--lines N", "lines per output file, 1 to 99999 (default 16360)"},
    {"--overwrite", "replace output files that exist (without it nothing is written over)"},
};

// The order here is the order kvr help upload prints; CommandLine requires a handler for each of
// these names, of the kind the space in the name says.
constexpr CommandOption uploadOptions[] = {
    {"--family N", "the instrument family, 1 to 8 (required)"},
    {"--port PORT", "COMn or a device path such as /dev/ttyUSB0 (required)"},
    {"--baud B", "the baud rate (default: the family's speed)"},
    {"--lines N", "lines per translated output file, 1 to 99999 (default 16360)"},
    {"--overwrite", "replace translated files that exist"},
    {"--idle S", "end after S seconds without data from the unit"},
    {"--follow", "text families: print each line on standard output as it is stored"},
};

// "--log [N=]FILE" is matched as "--log": only the part before the first space is the option word,
// the rest only describes its value.
constexpr CommandOption simulateOptions[] = {
    {"--family N", "the family the unit plays, 1 to 8 (required)"},
    {"--baud B", "pace the bytes at B baud (default: the family's speed; 0 = no pacing)"},
    {"--log [N=]FILE", "a binary log to send, announced as file N (repeatable)"},
    {"--blocks N", "block families without --log: one made-up log of N blocks (default 4)"},
    {"--capture FILE", "text families: the stream to send (required for them)"},
    {"--bad-checksum L:B[,L:B...]", "send these blocks once with a wrong checksum"},
    {"--duplicate L:B[,L:B...]", "send these blocks again, as after a lost ACK"},
    {"--cut L:B", "break file L off before block B"},
    {"--silence-after N", "fall silent after N blocks"},
    {"--etx", "send ETX before the closing byte"},
    {"--announce TEXT", "announce the first file with TEXT instead of its number"},
    {"--start-delay MS", "wait MS milliseconds after the port is opened (default 200)"},
    {"--stall-after-line N", "text families: pause for --stall MS after N lines"},
    {"--stall MS", "the length of that pause in milliseconds"},
    {"--cut-after-bytes N", "text families: fall silent after N bytes"},
};

// "-o OUT" is matched as "-o" like any other name, and the row's option mark "-" makes any other
// word starting with "-" a stray word.
constexpr CommandOption exportOptions[] = {
    {"--format netcdf|csv|odv", "NetCDF-4 (CF-1.8, ACDD-1.3, IOOS-1.2; the default), CSV or ODV spreadsheet"},
    {"-o OUT", "the file to write (default: the first FILE with .nc, .csv or .txt added)"},
    {"--deployment FILE", "the deployment record: section [Deployment] of a settings file (Deployment.ini)"},
    {"--lat DEG", "the mooring's latitude, degrees north"},
    {"--lon DEG", "the mooring's longitude, degrees east"},
    {"--depth M", "the instrument's depth, metres"},
    {"--utc-offset HOURS", "the instrument clock's offset from UTC (default 0)"},
    {"--overwrite", "replace OUT when it exists (without it nothing is written)"},
    {"--qc", "QARTOD flags beside every channel with limits in Setup/qc.ini"},
    {"--dataset DIR", "one NetCDF per deployment into DIR and an ERDDAP datasets.xml fragment"},
};

// --from and --to each take one value word, so a time in the dd/mm/yyyy hh:mm:ss form must reach
// the program as one quoted word.
constexpr CommandOption plotOptions[] = {
    {"--channels LIST", "channels to draw, by number from 1 or caption, comma-separated (default all)"},
    {"--from T", "start of the range, dd/mm/yyyy hh:mm:ss or yyyy-mm-ddThh:mm:ss"},
    {"--to T", "end of the range (default: the end of the file)"},
    {"--size WxH", "picture size in pixels (default 1600x900)"},
    {"--overlay", "all channels over one another (default: each in a lane of its own)"},
    {"-o OUT", "the picture to write: .png, .pdf or .svg (required)"},
};

// One-element arrays still give a non-empty span, so these rows print an options section; read and
// help give {} and print none.
constexpr CommandOption qcOptions[] = {
    {"--utc-offset HOURS", "the instrument clock's offset from UTC (default 0)"},
};

constexpr CommandOption portsOptions[] = {
    {"--long", "every existing port: COMn, device, adapter, state (free, in use, no permission)"},
};

// The rows in the order usageText lists them. The last field decides the other words: {1, nullptr,
// Usage} for read takes one FILE, treats even a word starting with "-" as that FILE while there is
// room, and answers a second such word with the usage line; {0, "-", UnknownOption} for upload
// takes no FILE at all; export's INT_MAX takes any number. A row with files above 0 needs a file
// handler in CommandLine, one with 0 must have none.
const CommandHelp commands[] = {
    {"read",
     "FILE",
     "print the rows a data file gives",
     "Opens FILE exactly as \"Open File\" does, with the settings of the program's folder, and\n"
     "prints the buffered rows: a heading line Date<TAB>Time<TAB>caption;unit..., then one line\n"
     "per row, oldest first. \"Invalid Data Format\" and other status texts go to standard error.\n",
     {},
     {1, nullptr, StrayWord::Usage}},
    {"translate",
     "[--family 2|7] [--lines N] [--overwrite] FILE.BIN",
     "translate a binary log in FILE's folder",
     "Turns a binary log into Header.Txt and the numbered output files (.000, .001, ...) in the\n"
     "log's folder.\n",
     translateOptions,
     {1, "--", StrayWord::Unexpected}},
    {"upload",
     "--family N --port PORT [--baud B] [--lines N] [--overwrite] [--idle S] [--follow]",
     "upload from a unit into the data folder",
     "Runs the connect page's \"Next\" without windows: opens PORT, creates the folder of the day\n"
     "below the family's data folder and receives the unit's files. Block families are translated\n"
     "when the transfer ends. A text capture ends after --idle seconds without data or on Ctrl-C,\n"
     "which acts as \"Finished\". On Linux the account needs the dialout group to open a port.\n",
     uploadOptions,
     {0, "-", StrayWord::UnknownOption}},
    {"simulate",
     "[options]",
     "play an instrument unit on a pseudo-terminal",
     "Plays a KVR unit on a pseudo-terminal: prints the terminal's device path as the first line\n"
     "and starts sending once a program opens that device. Blocks and logs count from 0.\n",
     simulateOptions,
     {0, "-", StrayWord::UnknownOption}},
    {"export",
     "[--format netcdf|csv|odv] [-o OUT] [--deployment FILE] [--lat DEG --lon DEG] [--depth M] "
     "[--utc-offset HOURS] [--overwrite] [--qc] [--dataset DIR] FILE...",
     "write whole data files as NetCDF, CSV or ODV",
     "Reads every row of the data file FILE (any family the reader knows) and writes it as CF\n"
     "NetCDF, CSV or an ODV spreadsheet. Several FILEs are the files of one deployment in time\n"
     "order (a translated log's .000, .001, ...) and give one series; a file that starts before the\n"
     "one before it ends is refused. Rejected lines are listed with each file's name; the export goes\n"
     "on. The output is written under a temporary name and put in place only when complete.\n"
     "The deployment record gives what a data centre must know (title, platform_name, latitude,\n"
     "creator_email, license, ...: the attribute names); --lat, --lon, --depth and --utc-offset\n"
     "override its keys. A NetCDF export without a complete record says which attributes a data\n"
     "centre will miss.\n"
     "With --qc every channel that has limits in Setup/qc.ini (see qc) gets its QARTOD flags: in\n"
     "NetCDF a byte variable per test and one for the aggregate, named in the channel's\n"
     "ancillary_variables; in CSV and ODV the aggregate in a column after the channel's. Ranges an\n"
     "operator flagged by hand (FILE.flags.txt beside the first FILE) take their flag in the\n"
     "aggregate and are listed in the NetCDF history.\n"
     "With --dataset each FILE is a deployment with the numbered files it belongs to: one NetCDF\n"
     "each (FILE.nc) into DIR, and DIR/datasets.xml, an ERDDAP dataset over DIR to paste into a\n"
     "server's datasets.xml.\n",
     exportOptions,
     {std::numeric_limits<int>::max(), "-", StrayWord::Unexpected}},
    {"plot",
     "[--channels LIST] [--from T --to T] [--size WxH] [--overlay] -o OUT.png|.pdf|.svg FILE",
     "draw the deployment graph of a whole data file",
     "Draws every chosen channel of the data file FILE in a lane of its own with its own axis\n"
     "against one time axis, from the whole file or the given range, as the Deployment Graph\n"
     "window does, without a display.\n",
     plotOptions,
     {1, "-", StrayWord::Unexpected}},
    {"qc",
     "[--utc-offset HOURS] FILE",
     "count the quality flags of a whole data file",
     "Runs the gross range, spike, rate of change and flat line tests on every channel of the data\n"
     "file FILE with the channel's limits from Setup/qc.ini (written with sensible gross ranges when\n"
     "missing; a test without its limits is not run) and prints a heading, then per channel and test,\n"
     "and for the aggregate, a tab-separated line: how many values passed, were not evaluated, are\n"
     "suspect, failed and are missing, and the UTC times of the first failures. Flags: 1 pass,\n"
     "2 not evaluated, 3 suspect, 4 fail, 9 missing. Limits that cannot be used are named on\n"
     "standard error and their channel is not evaluated. Ranges an operator flagged by hand (kept\n"
     "in FILE.flags.txt) take their flag in the aggregate.\n",
     qcOptions,
     {1, "-", StrayWord::Unexpected}},
    {"ports",
     "[--long]",
     "list the serial ports found (COMn<TAB>device)",
     "Probes COM1 ... COM50 through the port map (Setup/comports.ini) with an exclusive open and\n"
     "prints one COMn<TAB>device line for each free port.\n",
     portsOptions,
     {0, "-", StrayWord::Usage}},
    {"help",
     "[COMMAND]",
     "describe a command's options",
     "Prints what COMMAND takes and does, with its options; without COMMAND, every command with its\n"
     "arguments.\n",
     {},
     {1, nullptr, StrayWord::Usage}},
};

// Options start here, and so do summaries in the overview.
constexpr int OptionColumn = 33;

// Puts the text that follows at column: a shorter left is padded with spaces up to it, e.g. "
// read FILE" (11 characters) gets 22 spaces; a left of column characters or more, such as the
// export synopsis, stays whole and the text starts on the next line after column spaces. A left of
// exactly column characters also breaks, since padding would leave no space before the text.
QString padded(const QString& left, int column)
{
    if (left.size() < column) return left.leftJustified(column);
    return left + QLatin1Char('\n') + QString(column, QLatin1Char(' '));
}

}  // namespace

// The first space ends the option word: "--lines N" gives "--lines"; with no space the length -1
// makes fromLatin1 read the whole string, so "--overwrite" stays whole.
QString optionName(const CommandOption& option)
{
    const char* space = std::strchr(option.name, ' ');
    return QString::fromLatin1(option.name, space ? space - option.name : -1);
}

// A space in the name means it lists a value word, so the option takes one; CommandLine compares
// this with whether a value or a flag handler was registered.
bool takesValue(const CommandOption& option) { return std::strchr(option.name, ' ') != nullptr; }

// Linear, case-sensitive comparison over the table; the result points into the static table and
// stays valid for the whole run, or is nullptr for a name that is no row.
const CommandHelp* findCommandHelp(const QString& name)
{
    for (const CommandHelp& c : commands)
        if (name == QLatin1String(c.name)) return &c;
    return nullptr;
}

// An empty arguments string adds nothing, so such a row would give "usage: kvr NAME" with no
// trailing space.
QString usageLine(const CommandHelp& command)
{
    QString line = QStringLiteral("usage: kvr ") + QLatin1String(command.name);
    if (*command.arguments) line += QLatin1Char(' ') + QLatin1String(command.arguments);
    return line + QLatin1Char('\n');
}

// --version is printed last and has no row in the table, so findCommandHelp never finds it.
QString usageText()
{
    QString out = QStringLiteral("usage: kvr <command> [options]\n");
    for (const CommandHelp& c : commands) {
        QString left = QStringLiteral("  ") + QLatin1String(c.name);
        if (*c.arguments) left += QLatin1Char(' ') + QLatin1String(c.arguments);
        out += padded(left, OptionColumn) + QLatin1String(c.summary) + QLatin1Char('\n');
    }
    out += padded(QStringLiteral("  --version"), OptionColumn) + QStringLiteral("print the version\n");
    return out;
}

QString commandHelpText(const CommandHelp& command)
{
    // A blank line follows the usage line; the description brings its own final newline, so the
    // "\n" before "options:" leaves one more blank line.
    QString out = usageLine(command) + QLatin1Char('\n') + QLatin1String(command.description);
    // Rows whose options span is empty, read and help, end with the description.
    if (!command.options.empty()) {
        out += QStringLiteral("\noptions:\n");
        for (const CommandOption& o : command.options)
            out += padded(QStringLiteral("  ") + QLatin1String(o.name), OptionColumn) + QLatin1String(o.text) +
                   QLatin1Char('\n');
    }
    return out;
}
