#pragma once
#include <QStringList>

// The subcommands of `kvr`; each takes the arguments after its name and returns the exit code.
int cmdRead(const QStringList& args);
int cmdTranslate(const QStringList& args);
int cmdUpload(const QStringList& args);
int cmdSimulate(const QStringList& args);
int cmdPorts(const QStringList& args);
