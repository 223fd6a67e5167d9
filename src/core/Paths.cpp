/*
 * Derives every fixed path from one root folder, which is read afresh on each call, and creates
 * the folders below that root.
 */
#include "core/Paths.h"

#include <QDir>

#include "core/Families.h"
#include "core/Platform.h"

namespace kvr::paths {

QString root()
{
    const QByteArray env = qgetenv("KVR_STUDIO_HOME");
    // Decoding the raw bytes keeps a name that is not UTF-8; cleanPath drops a trailing separator,
    // so appended parts never double it.
    if (!env.isEmpty()) return QDir::cleanPath(platform::fileNameFromBytes(env));
    return platform::defaultRootFolder();
}

QString setupDir() { return root() + QStringLiteral("/Setup"); }
QString dataDir() { return root() + QStringLiteral("/Data"); }
QString familyDataDir(int family)
{
    return dataDir() + QLatin1Char('/') + QString::fromLatin1(familyInfo(family).code) + QLatin1Char('/');
}
QString manualsDir() { return root() + QStringLiteral("/Manuals"); }
QString settingsFile() { return setupDir() + QStringLiteral("/KVRSTUDIO.INI"); }
QString colSizesFile() { return setupDir() + QStringLiteral("/colsizes.ini"); }
QString comPortsFile() { return setupDir() + QStringLiteral("/comports.ini"); }

QString missingManualText(const QString& document, const QString& folder)
{
    return QStringLiteral(
               "The manual \"%1\" is not installed.\n\nCopy the file %1 into the folder\n%2\n"
               "and choose the manual again.")
        .arg(document, QDir::toNativeSeparators(folder));
}

bool ensureFolders()
{
    bool ok = platform::makeFolders(setupDir()) && platform::makeFolders(manualsDir());
    // ok is evaluated last, so a failure does not skip the remaining families' folders.
    for (int f = 1; f <= FamilyCount; ++f) ok = platform::makeFolders(familyDataDir(f)) && ok;
    return ok;
}

}  // namespace kvr::paths
