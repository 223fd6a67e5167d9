/*
 * Keeps the list of recently opened files in a small INI file of its own. withRecentFile builds
 * the new list, recentFilesText turns a list into bytes and parseRecentFiles turns bytes back into
 * a list. readRecentFiles and writeRecentFiles join these to the file; the writer fills a
 * temporary beside the target and hands it to commitFile. Names travel as the system's bytes
 * through platform::fileNameBytes and fileNameFromBytes, so a name that is not UTF-8 comes back
 * unchanged.
 */
#include "core/RecentFiles.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/SafeFile.h"

namespace kvr {

namespace {
const QByteArray sectionName = "Recent Files";

// Decides when two spellings count as the same name, and so whether withRecentFile drops one as a
// duplicate.
Qt::CaseSensitivity fileNameCase()
{
#ifdef Q_OS_WIN
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}
}  // namespace

QString recentFilesFile() { return paths::setupDir() + QStringLiteral("/recent.ini"); }

QStringList withRecentFile(const QStringList& list, const QString& file)
{
    // The new file always goes first; old entries follow in order, skipping empty ones and any
    // equal to file, until MaxRecentFiles names. Example: A,B,C with file B gives B,A,C.
    QStringList out{file};
    for (const QString& f : list)
        if (out.size() < MaxRecentFiles && !f.isEmpty() && f.compare(file, fileNameCase()) != 0) out.append(f);
    return out;
}

QByteArray recentFilesText(const QStringList& list)
{
    QByteArray text = "[" + sectionName + "]\r\n";
    for (int i = 0; i < list.size() && i < MaxRecentFiles; ++i)
        text += "File" + QByteArray::number(i + 1) + "=" + platform::fileNameBytes(list[i]) + "\r\n";
    return text;
}

QStringList parseRecentFiles(const QByteArray& text)
{
    QMap<int, QString> byIndex;
    bool inSection = false;
    // Split on LF alone; trimmed() then drops the CR of a CR LF line and any surrounding spaces.
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            // Any other section header ends the section; the header itself is matched without
            // regard to case.
            inSection = line.compare("[" + sectionName + "]", Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf('=');
        if (!inSection || eq < 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        if (!key.toLower().startsWith("file")) continue;
        bool ok = false;
        // mid(4) is what follows "File": "File3" gives 3, while "FileX" fails toInt and is
        // skipped.
        const int n = key.mid(4).toInt(&ok);
        const QString value = platform::fileNameFromBytes(line.mid(eq + 1));
        // The first line with an index wins. QMap keeps keys sorted, so values() comes back in
        // index order with gaps closed: File1 and File3 give a two-name list.
        if (ok && n >= 1 && n <= MaxRecentFiles && !value.isEmpty() && !byIndex.contains(n)) byIndex.insert(n, value);
    }
    return byIndex.values();
}

QStringList readRecentFiles()
{
    QFile file;
    if (!openForRead(file, recentFilesFile()).ok()) return {};
    // A list of eight names is small; anything much larger is not this file.
    return parseRecentFiles(file.read(64 * 1024));
}

void writeRecentFiles(const QStringList& list)
{
    const QString path = recentFilesFile();
    const QString unable = QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(path));
    QFile temporary;
    createTemporaryBeside(temporary, path).orThrow();
    const QByteArray bytes = recentFilesText(list);
    const bool written = temporary.write(bytes) == bytes.size() && temporary.flush();
    temporary.close();
    // A short write or failed flush removes the temporary, so no stray file is left beside the
    // target.
    if (!written) {
        QFile::remove(temporary.fileName());
        throw Error(unable);
    }
    // On failure the temporary is removed, and commitFile's own message is thrown, or the generic
    // one when it gave none.
    const FileResult done = commitFile(temporary.fileName(), path);
    if (!done.ok()) {
        QFile::remove(temporary.fileName());
        throw Error(done.message.isEmpty() ? unable : done.message);
    }
}

}  // namespace kvr
