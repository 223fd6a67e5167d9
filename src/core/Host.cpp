/*
 * Implements SilentHost's fixed answers and holds the process-wide host pointer. When no host is
 * installed, a single static SilentHost answers instead.
 */
#include "core/Host.h"

#include <QCoreApplication>

#include "core/AppState.h"

namespace kvr {

void SilentHost::setStatus(int panel, const QString& text)
{
    // Panel numbers outside 0..2 are dropped without being stored.
    if (panel >= 0 && panel < 3) panels_[panel] = text;
}
void SilentHost::showError(const QString& text) { setStatus(0, text); }
QString SilentHost::status(int panel) const { return panel >= 0 && panel < 3 ? panels_[panel] : QString(); }
void SilentHost::processMessages() { QCoreApplication::processEvents(); }
bool SilentHost::confirm(const QString&) { return false; }
std::optional<QString> SilentHost::askSaveName(const QString&) { return std::nullopt; }
// The record interval is ignored and the stored line count is returned unchanged.
int SilentHost::askLinesPerFile(int) { return state().LinesPerFile; }
void SilentHost::setBusy(bool) {}
void SilentHost::setFileOpenEnabled(bool) {}
void SilentHost::closeDisplayWindows() {}
void SilentHost::restoreStarted() {}
void SilentHost::restoreEnded() {}
void SilentHost::openWindowByName(const QString&) {}
QList<ChildWindowInfo> SilentHost::childWindowsLastFirst() const { return {}; }
QString SilentHost::userDisplayCaption(int index) const
{
    return index == 1 || index == 2 ? captions_[index - 1] : QString();
}
void SilentHost::setUserDisplayCaption(int index, const QString& caption)
{
    if (index == 1 || index == 2) captions_[index - 1] = caption;
}
bool SilentHost::releasePort() { return false; }
bool SilentHost::closing() const { return false; }

namespace {
Host& silentHost()
{
    static SilentHost h;
    return h;
}
Host* current = nullptr;
}  // namespace

Host& host() { return current ? *current : silentHost(); }
// setHost(nullptr) brings back the silent fallback. The pointer does not own the host, so an
// installed host must be cleared before it is destroyed.
void setHost(Host* h) { current = h; }

}  // namespace kvr
