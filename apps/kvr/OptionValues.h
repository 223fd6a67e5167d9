#pragma once
#include <QStringList>

// The value after option args[i] (i moves onto it); kvr::Error when there is none or it does
// not fit.
QString textOption(const QStringList& args, qsizetype& i, const QString& name);
double numberOption(const QStringList& args, qsizetype& i, const QString& name, double min, double max);
