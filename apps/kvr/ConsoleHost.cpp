/*
 * Answers the engine's host calls on a console: status of panel 0 goes to standard error, confirm
 * echoes the question with the preset answer, and askLinesPerFile ignores the interval and stores
 * the preset line count in the shared state before returning it.
 */
#include "ConsoleHost.h"

#include <cstdio>

#include "core/AppState.h"

void ConsoleHost::setStatus(int panel, const QString& text)
{
    SilentHost::setStatus(panel, text);
    if (panel == 0) {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        std::fflush(stderr);
    }
}

bool ConsoleHost::confirm(const QString& question)
{
    std::fprintf(stderr, "%s %s\n", question.toLocal8Bit().constData(), overwrite ? "Yes" : "No");
    return overwrite;
}

int ConsoleHost::askLinesPerFile(int)
{
    kvr::state().LinesPerFile = linesPerFile;
    return linesPerFile;
}
