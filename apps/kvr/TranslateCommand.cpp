#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cstdio>

#include "CommandLine.h"
#include "Commands.h"
#include "ConsoleHost.h"
#include "core/AppState.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/Host.h"
#include "core/Platform.h"
#include "core/SafeFile.h"
#include "seawater/LogNames.h"
#include "seawater/TRANSLATE.h"

namespace {

// The families whose uploads are binary logs.
QList<int> logFamilies()
{
    QList<int> out;
    for (int f = 1; f <= kvr::FamilyCount; ++f)
        if (kvr::familyInfo(f).blockUpload) out.append(f);
    return out;
}

// The family from the tag in an upload's name.
int familyFromName(const QString& name)
{
    for (int f : logFamilies())
        if (name.contains(QLatin1String(kvr::familyInfo(f).tag))) return f;
    return 0;
}

// "a or b", of the families' numbers or tags.
QString eitherOf(bool tags)
{
    QStringList items;
    for (int f : logFamilies()) items.append(tags ? QString::fromLatin1(kvr::familyInfo(f).tag) : QString::number(f));
    return items.join(QStringLiteral(" or "));
}

// The file number in front of the first "_", 0 when there is none.
int indexFromName(const QString& name)
{
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(\\d+)_")).match(name);
    if (!m.hasMatch()) return 0;
    bool ok = false;
    const int index = m.captured(1).toInt(&ok);
    if (!ok) throw kvr::Error(QStringLiteral("the file number of %1 is too large").arg(name));
    return index;
}

}  // namespace

int cmdTranslate(const QStringList& args)
{
    int family = 0;
    int lines = 16360;
    bool overwrite = false;
    QString file;
    CommandLine("translate")
        .value("--family",
               [&](const OptionValue& v) {
                   family = v.integer();
                   if (!logFamilies().contains(family))
                       throw kvr::Error(QStringLiteral("--family must be %1").arg(eitherOf(false)));
               })
        .value("--lines",
               [&](const OptionValue& v) {
                   lines = v.integer();
                   // 0 would make one file per record.
                   if (lines < 1 || lines > 99999)
                       throw kvr::Error(QStringLiteral("--lines must lie between 1 and 99999"));
               })
        .flag("--overwrite", [&] { overwrite = true; })
        .file([&](const QString& name) { file = name; })
        .read(args);
    if (file.isEmpty()) throw kvr::Error(QStringLiteral("translate: name the binary log (FILE.BIN)"));

    const QFileInfo info(kvr::platform::absoluteFileName(file));
    if (!kvr::platform::fileIdentity(file).valid) throw kvr::Error(QStringLiteral("%1 does not exist").arg(file));
    {
        // Refused here, by the reader's rule, before anything is asked or made.
        QFile log;
        kvr::openForRead(log, file).orThrow();
    }
    const QString name = info.fileName();
    if (family == 0) family = familyFromName(name);
    if (family == 0)
        throw kvr::Error(QStringLiteral("the family of %1 is not in its name (%2): give --family %3")
                             .arg(name, eitherOf(true), eitherOf(false)));
    const int index = indexFromName(name);
    // The translation finds its log by the upload naming; say so before any file is made.
    const QString logName = kvr::logFileName(name, index);
    if (logName != name)
        throw kvr::Error(QStringLiteral("%1 is not named like an uploaded log (number, \"_\", rest, \".BIN\"): "
                                        "the translation would read %2")
                             .arg(name, logName));
    ConsoleHost console;
    console.overwrite = overwrite;
    console.linesPerFile = lines;
    kvr::setHost(&console);
    const auto restore = qScopeGuard([] { kvr::setHost(nullptr); });

    auto& s = kvr::state();
    s.InstrumentFamily = family;
    s.CurrentFileName = name;
    s.LinesPerFile = lines;  // a log other than number 0 does not ask
    // An operator's files are replaced only when asked for, and then all of them.
    const kvr::TranslateResult result = kvr::TranslateLog(
        index, overwrite ? kvr::OutputPolicy::ReplaceExisting : kvr::OutputPolicy::RefuseExisting, info.path());
    switch (result.outcome) {
        case kvr::TranslateResult::Done:
            if (!result.removed.isEmpty())
                std::fprintf(stderr, "kvr: removed %s, left from an earlier translation\n",
                             kvr::fileNameList(result.removed).toLocal8Bit().constData());
            return 0;
        case kvr::TranslateResult::Cancelled:
            std::fprintf(stderr, "kvr: %s; nothing written (--overwrite replaces existing outputs)\n",
                         result.message.toLocal8Bit().constData());
            return 1;
        case kvr::TranslateResult::Failed: break;  // the reason is already on stderr (status panel 0)
    }
    return 1;
}
