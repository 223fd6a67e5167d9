#include "core/Settings.h"

#include <QScopeGuard>
#include <algorithm>

#include "core/AppState.h"
#include "core/Cp1252.h"
#include "core/Error.h"
#include "core/Host.h"
#include "core/IniFile.h"
#include "core/Paths.h"
#include "core/Platform.h"

namespace kvr {

namespace {
QString numbered(const char* text, int n) { return QString::fromLatin1(text) + QString::number(n); }

// A restore lets messages run between its windows; a save in that time would store the
// half-restored display over the whole one.
bool restoring = false;

// "Form Chart k" of a deployment graph: its channels over one another or in lanes.
const QString overlayText = QStringLiteral("Overlay");
const QString lanesText = QStringLiteral("Lanes");
// "Form Flags k" of a scroll, graph or deployment window: its quality flags hidden or shown.
const QString flagsOffText = QStringLiteral("Off");
const QString flagsOnText = QStringLiteral("On");

// The per-window keys of a user display, in the order they are read and written.
const char* const windowKeys[] = {"Form Style ",   "Action Flag ", "Form Color ",  "Font Name ",
                                  "Font CharSet ", "Font Color ",  "Font Size ",   "Font Style ",
                                  "Form Top ",     "Form Left ",   "Form Height ", "Form Width "};

// The window positions 1..count for which the section holds at least one key, ascending. A
// count far beyond the windows stored (a damaged or hand-made file) costs nothing this way.
QList<int> storedWindows(const IniFile& ini, const QString& section, int count)
{
    QList<int> found;
    for (const QString& key : ini.keys(section)) {
        for (const char* prefix : windowKeys) {
            const QLatin1String p(prefix);
            if (!key.startsWith(p, Qt::CaseInsensitive)) continue;
            const QStringView digits = QStringView(key).mid(p.size());
            bool ok = false;
            const int k = digits.toInt(&ok);
            // Only the spelling that the reader asks for: "Form Top 07" is never read.
            if (ok && k >= 1 && k <= count && QString::number(k) == digits) found.append(k);
        }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// A file name goes into the 8-bit settings file as the system's own bytes, so that a name that
// is not UTF-8 comes back as it was.
QString fileNameToStore(const QString& name) { return text::fromCp1252(platform::fileNameBytes(name)); }

QString storedFileName(const QString& value)
{
    const QByteArray bytes = text::toCp1252(value);
    const QString name = platform::fileNameFromBytes(bytes);
    // Earlier versions stored the name in the code page: "é" as one byte, where the system's
    // name holds two (UTF-8). That byte as the name's own counts only for a file that has it.
    const bool asStored = QString::fromUtf8(bytes) == name || platform::entryKind(name) != platform::EntryKind::Missing;
    return asStored ? name : value;
}
}  // namespace

QString sanitizedDisplayName(const QString& name)
{
    QString n = name;
    n.replace(QLatin1Char('\r'), QLatin1Char(' '));
    n.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return n;
}

void readSettings(SettingsReadMode mode)
{
    auto& s = state();
    if (mode.reset) ResetApplicationData();
    // Loaded whether the read succeeded or not.
    const auto end = qScopeGuard([] { state().IndexLoaded = 1; });
    const IniFile ini(paths::settingsFile());
    if (s.IndexLoaded == 0) s.UserDisplayIndex = ini.readInteger(QStringLiteral("Display"), QStringLiteral("Index"), 1);
    s.ComPortNumber = ini.readInteger(QStringLiteral("Instrument"), QStringLiteral("ComPort"), 1);
    s.InstrumentFamily = ini.readInteger(QStringLiteral("Instrument"), QStringLiteral("Type"), 1);
    if (!mode.restoreDisplay) return;

    host().closeDisplayWindows();
    for (int i = 1; i <= 2; ++i) {
        const QString section = numbered("Display ", i);
        host().setUserDisplayCaption(
            i, ini.readString(section, QStringLiteral("Form Name"), numbered("User Display ", i)));
    }
    const QString section = numbered("Display ", s.UserDisplayIndex);
    s.LayoutScreenCount = ini.readInteger(section, QStringLiteral("Form Screens"), 0);
    restoring = true;
    const auto restoreDone = qScopeGuard([] { restoring = false; });
    host().restoreStarted();
    const auto restored = qScopeGuard([] { host().restoreEnded(); });
    // A window none of whose keys is stored would open with the defaults alone; it is skipped.
    for (const int k : storedWindows(ini, section, s.LayoutScreenCount)) {
        if (host().closing()) break;
        WindowLayout& p = s.PendingLayout;
        p.Style = ini.readString(section, numbered("Form Style ", k), QStringLiteral("MDIScroll"));
        p.ActionFlag = ini.readInteger(section, numbered("Action Flag ", k), 0);
        p.Color = ini.readInteger(section, numbered("Form Color ", k), 16777215);
        p.FontName = ini.readString(section, numbered("Font Name ", k), QStringLiteral("Arial"));
        p.FontCharset = quint8(ini.readInteger(section, numbered("Font CharSet ", k), 1));
        p.FontColor = ini.readInteger(section, numbered("Font Color ", k), 0);
        p.FontSize = ini.readInteger(section, numbered("Font Size ", k), 8);
        p.FontStyle = quint8(ini.readInteger(section, numbered("Font Style ", k), 0));
        p.Top = ini.readInteger(section, numbered("Form Top ", k), 0);
        p.Left = ini.readInteger(section, numbered("Form Left ", k), 0);
        p.Height = ini.readInteger(section, numbered("Form Height ", k), 240);
        p.Width = ini.readInteger(section, numbered("Form Width ", k), 320);
        s.PendingLayoutFile = storedFileName(ini.readString(section, numbered("Form File ", k), QString()));
        s.PendingLayoutOverlay = ini.readString(section, numbered("Form Chart ", k), QString()) == overlayText;
        p.ShowFlags = ini.readString(section, numbered("Form Flags ", k), flagsOnText)
                          .compare(flagsOffText, Qt::CaseInsensitive) != 0;
        host().openWindowByName(p.Style);
    }
}

void ReadIniFile()
{
    const AppState& s = state();
    const auto end = qScopeGuard([] { state().UserDisplayRequest = 0; });
    readSettings({s.ResetOnRead == 1, s.UserDisplayRequest == 1});
}

void WriteIniFile()
{
    auto& s = state();
    const auto end = qScopeGuard([] { state().UserDisplayRequest = 0; });
    if (restoring && s.UserDisplayRequest == 1)
        throw Error(QStringLiteral("User display %1 was not saved: a user display is still being restored.")
                        .arg(s.UserDisplayIndex));
    IniFile ini(paths::settingsFile());
    ini.writeInteger(QStringLiteral("Display"), QStringLiteral("Index"), s.UserDisplayIndex);
    ini.writeInteger(QStringLiteral("Instrument"), QStringLiteral("ComPort"), s.ComPortNumber);
    ini.writeInteger(QStringLiteral("Instrument"), QStringLiteral("Type"), s.InstrumentFamily);
    if (s.UserDisplayRequest != 1) return;

    const int n = s.UserDisplayIndex;
    const QString name = n == 1 || n == 2 ? sanitizedDisplayName(host().userDisplayCaption(n)) : QString();
    const QList<ChildWindowInfo> children = host().childWindowsLastFirst();
    s.LayoutScreenCount = int(children.size());
    const QString section = numbered("Display ", n);
    ini.writeString(section, QStringLiteral("Form Name"), name);
    ini.writeInteger(section, QStringLiteral("Form Screens"), s.LayoutScreenCount);
    for (int k = 1; k <= s.LayoutScreenCount; ++k) {
        const ChildWindowInfo& child = children[k - 1];
        WindowLayout& p = s.PendingLayout;
        p.Style = child.layout.Style;
        ini.writeString(section, numbered("Form Style ", k), p.Style);
        if (child.kind != ChildWindowInfo::Other) {
            const int index = child.screenNumber - 1;
            p.ActionFlag = index >= 0 && index < s.ActionFlags.size() ? s.ActionFlags[index] : 0;
            // A deployment graph keeps its own channel choice, for a file of its own.
            if (child.kind == ChildWindowInfo::Deployment) p.ActionFlag = child.layout.ActionFlag;
            p.Color = child.kind == ChildWindowInfo::Scroll ? child.layout.Color : 0;
            p.FontName = child.layout.FontName;
            p.FontCharset = child.layout.FontCharset;
            p.FontColor = child.layout.FontColor;
            p.FontSize = child.layout.FontSize;
            p.FontStyle = child.layout.FontStyle;
        }
        p.Top = child.layout.Top;
        p.Left = child.layout.Left;
        p.Height = child.layout.Height;
        p.Width = child.layout.Width;
        ini.writeInteger(section, numbered("Action Flag ", k), p.ActionFlag);
        ini.writeInteger(section, numbered("Form Color ", k), p.Color);
        ini.writeString(section, numbered("Font Name ", k), p.FontName);
        ini.writeInteger(section, numbered("Font CharSet ", k), p.FontCharset);
        ini.writeInteger(section, numbered("Font Color ", k), p.FontColor);
        ini.writeInteger(section, numbered("Font Size ", k), p.FontSize);
        ini.writeInteger(section, numbered("Font Style ", k), p.FontStyle);
        ini.writeInteger(section, numbered("Form Top ", k), p.Top);
        ini.writeInteger(section, numbered("Form Left ", k), p.Left);
        ini.writeInteger(section, numbered("Form Height ", k), p.Height);
        ini.writeInteger(section, numbered("Form Width ", k), p.Width);
        // Flags shown are the default and leave the display as earlier versions wrote it; a
        // stored "Off" is turned back.
        const QString flagsKey = numbered("Form Flags ", k);
        if (child.kind != ChildWindowInfo::Other && (!child.layout.ShowFlags || ini.valueExists(section, flagsKey)))
            ini.writeString(section, flagsKey, child.layout.ShowFlags ? flagsOnText : flagsOffText);
        if (child.kind == ChildWindowInfo::Deployment) {
            ini.writeString(section, numbered("Form File ", k), fileNameToStore(child.filePath));
            ini.writeString(section, numbered("Form Chart ", k), child.overlay ? overlayText : lanesText);
        }
    }
}

void LoadUserDisplay(int index)
{
    state().UserDisplayIndex = index;
    // Resets until the first data file is read or the wizard starts again.
    readSettings({state().ResetOnRead == 1, true});
}

void SaveUserDisplay(int index)
{
    state().UserDisplayIndex = index;
    state().UserDisplayRequest = 1;
    WriteIniFile();
    const int windows = state().LayoutScreenCount;
    host().setStatus(0, QStringLiteral("User Display %1 saved: %2 %3")
                            .arg(index)
                            .arg(windows)
                            .arg(windows == 1 ? QStringLiteral("window") : QStringLiteral("windows")));
}

}  // namespace kvr
