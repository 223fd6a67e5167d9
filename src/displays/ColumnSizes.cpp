#include "displays/ColumnSizes.h"

#include <QDir>
#include <QFile>

#include "core/Error.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/SafeFile.h"

namespace kvr {

namespace {
const QString section = QStringLiteral("Time Scroll");
QString key(int column) { return QStringLiteral("Col") + QString::number(column); }
// Wider than any screen: a value beyond it is a damaged file, not a width.
constexpr int maxWidth = 5000;

// Rewrites the file with its own bytes (an in-place rewrite of identical bytes cannot lose
// anything if interrupted), creating it when missing; never through a link, never a FIFO.
void writeBack(const QString& path)
{
    QFile f;
    const FileResult opened = openForUpdate(f, path);
    if (!opened.ok())
        throw Error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), opened.message));
    const QByteArray bytes = f.readAll();
    if (!bytes.isEmpty() && (!f.seek(0) || f.write(bytes) != bytes.size())) {
        throw Error(
            QStringLiteral("Cannot create file \"%1\". %2").arg(QDir::toNativeSeparators(path), f.errorString()));
    }
}
}  // namespace

QList<int> readColumnWidths(int count)
{
    const QString path = paths::colSizesFile();
    const IniFile ini(path);
    QList<int> widths;
    widths.reserve(count);
    for (int c = 0; c < count; ++c) {
        const qint32 w = ini.readInteger(section, key(c), -1);
        widths.append(w >= 0 && w <= maxWidth ? w : -1);
    }
    writeBack(path);
    return widths;
}

void writeColumnWidths(const QList<int>& widths)
{
    IniFile ini(paths::colSizesFile());
    for (int c = 0; c < widths.size(); ++c) {
        if (!ini.valueExists(section, key(c)) || ini.readInteger(section, key(c), -1) != widths[c])
            ini.writeInteger(section, key(c), widths[c]);
    }
}

}  // namespace kvr
