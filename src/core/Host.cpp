#include "core/Host.h"

#include <QCoreApplication>

#include "core/AppState.h"

namespace kvr {

void Host::setStatus(int panel, const QString& text)
{
    if (panel >= 0 && panel < 3) panels_[panel] = text;
}
void Host::showError(const QString& text) { setStatus(0, text); }
QString Host::status(int panel) const { return panel >= 0 && panel < 3 ? panels_[panel] : QString(); }
void Host::processMessages() { QCoreApplication::processEvents(); }
bool Host::confirm(const QString&) { return false; }
std::optional<QString> Host::askSaveName(const QString&) { return std::nullopt; }
int Host::askLinesPerFile(int) { return state().LinesPerFile; }
void Host::setBusy(bool) {}
void Host::setFileOpenEnabled(bool) {}
void Host::closeDisplayWindows() {}
void Host::openWindowByName(const QString&) {}
QList<ChildWindowInfo> Host::childWindowsLastFirst() const { return {}; }
QString Host::userDisplayCaption(int index) const
{
    return index == 1 || index == 2 ? captions_[index - 1] : QString();
}
void Host::setUserDisplayCaption(int index, const QString& caption)
{
    if (index == 1 || index == 2) captions_[index - 1] = caption;
}
void Host::releasePort() {}
bool Host::closing() const { return false; }

namespace {
Host& plainHost()
{
    static Host h;
    return h;
}
Host* current = nullptr;
}  // namespace

Host& host() { return current ? *current : plainHost(); }
void setHost(Host* h) { current = h; }

}  // namespace kvr
