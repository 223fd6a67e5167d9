/*
 * Builds and recognises file names for the binary log translation. fileNameStart() locates the
 * file name after either kind of separator, and withExtension() and logFileName() rely on it so
 * that a "." or "_" in a folder never counts. numberedOutputs() finds the outputs that follow
 * sequenceExtension()'s numbering.
 */
#include "seawater/LogNames.h"

#include <QMap>

namespace kvr {

namespace {
// Start of the file name: after the last "/" or "\" (operators' names carry either).
qsizetype fileNameStart(const QString& name)
{
    // lastIndexOf gives -1 when a separator is absent, so a bare name starts at 0; "a/b\c.txt"
    // starts at 4.
    return std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1;
}
}  // namespace

QString fileNameOnly(const QString& name) { return name.mid(fileNameStart(name)); }

QString withExtension(const QString& name, const QString& ext)
{
    const qsizetype start = fileNameStart(name);
    // Searching from start skips dots in folders; the first dot of the file name is used.
    const qsizetype dot = name.indexOf(QLatin1Char('.'), start);
    if (dot < 0) return name.left(start) + ext;
    // The dot is kept, so "x.y.z" with "BIN" becomes "x.BIN" and an empty ext leaves "x.".
    return name.left(dot + 1) + ext;
}

QString logFileName(const QString& currentFileName, int index)
{
    const qsizetype underscore = currentFileName.indexOf(QLatin1Char('_'), fileNameStart(currentFileName));
    // The underscore stays in rest: "C:\d\RUN_07.TXT" with index 3 gives "3_07.BIN".
    const QString rest = underscore < 0 ? currentFileName : currentFileName.mid(underscore);
    return QString::number(index) + withExtension(rest, QStringLiteral("BIN"));
}

QString sequenceExtension(int n)
{
    return n < 1000 ? QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) : QString::number(n);
}

QStringList numberedOutputs(const QString& firstOutput, const QStringList& names)
{
    const QString stem = withExtension(fileNameOnly(firstOutput), QString());
    QMap<int, QString> found;
    for (const QString& name : names) {
        if (!name.startsWith(stem)) continue;
        const QString ext = name.mid(stem.size());
        bool ok = false;
        const int n = ext.toInt(&ok);
        // The round trip rejects other spellings of a number: "01" reads as 1 but
        // sequenceExtension(1) is "001", so it is skipped.
        if (ok && n >= 1 && sequenceExtension(n) == ext) found.insert(n, name);
    }
    // QMap keeps its keys sorted, so the names come out in sequence order whatever order they were
    // given in.
    return found.values();
}

}  // namespace kvr
