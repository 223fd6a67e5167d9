#pragma once
#include <QStringList>

namespace kvr {
struct DataReadReport;
}

// The subcommands of `kvr`; each takes the arguments after its name and returns the exit code.
int cmdRead(const QStringList& args);
int cmdTranslate(const QStringList& args);
int cmdUpload(const QStringList& args);
int cmdSimulate(const QStringList& args);
int cmdPorts(const QStringList& args);
int cmdExport(const QStringList& args);
int cmdPlot(const QStringList& args);
int cmdQc(const QStringList& args);

// "FILE:N: Invalid Data Format (reason)" on standard error for the first rejected lines of a
// read, then the total.
void printRejects(const QString& file, const kvr::DataReadReport& report);
// "DATAFILE.flags.txt: line N: reason; the line is left out" on standard error for each line of
// the flags set by hand that could not be read.
void printOverrideProblems(const QString& dataFile, const QStringList& problems);
