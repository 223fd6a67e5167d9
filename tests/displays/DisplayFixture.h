#pragma once
#include <QApplication>
#include <QMdiSubWindow>
#include <QStringList>

#include "core/AppState.h"
#include "core/DateTimeFormat.h"
#include "core/Families.h"
#include "core/ui/KvrApplication.h"
#include "displays/ui/GRAPHWIN.h"
#include "displays/ui/SCROLLWIN.h"
#include "frame/Forms.h"
#include "frame/MAINROUTINE.h"
#include "support/TestSupport.h"

namespace kvr::test {

// The frame with its start-up forms over a fresh root; errors that handlers raise are
// collected instead of shown.
class DisplayTest : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        ui::createStartupForms();
        setHost(ui::forms().MainForm);
        ui::setErrorSink([this](const QString& text) { errors.append(text); });
    }
    void TearDown() override
    {
        ui::setErrorSink(nullptr);
        ui::destroyStartupForms();
        HomeTest::TearDown();
    }

    ui::TMainForm& frame() { return *ui::forms().MainForm; }

    // Channel tables of a family as the reader leaves them.
    static void labels(int family, int parameterSet)
    {
        auto& s = state();
        s.InstrumentFamily = family;
        s.ParameterSet = parameterSet;
        s.ChannelNames.clear();
        s.ChannelUnits = QStringList(ChannelSlots, QString());
        ApplyChannelLabels();
    }
    // n channels named C0, C1, ... with units U0, U1, ...
    static void namedChannels(int n)
    {
        auto& s = state();
        s.ChannelNames.clear();
        s.ChannelUnits = QStringList(ChannelSlots, QString());
        for (int k = 0; k < n; ++k) {
            s.ChannelNames.append(QStringLiteral("C%1").arg(k));
            s.ChannelUnits[k] = QStringLiteral("U%1").arg(k);
        }
    }
    // Rows one minute apart from 15/10/2015 12:00:00; the value of channel c in row i is
    // "<i>.<c>" so that every cell names its row and channel.
    static void fill(int rows, int channels)
    {
        auto& s = state();
        s.Samples.reset(0, 0);
        const double start = encodeDateTime(QDate(2015, 10, 15), 12 * 3600 * 1000LL);
        for (int i = 0; i < rows; ++i) {
            QStringList values;
            for (int c = 0; c < channels; ++c) values.append(QStringLiteral("%1.%2").arg(i).arg(c));
            s.Samples.append(start + i * 60.0 / 86400.0, values, channels);
        }
    }
    static QString rowTime(int i)
    {
        return timeText(encodeDateTime(QDate(2015, 10, 15), (12 * 3600 + i * 60) * 1000LL));
    }

    ui::TMDIScroll* openScroll(qint32 mask = 0)
    {
        state().PendingLayout.ActionFlag = mask;
        frame().OpenScroll1->trigger();
        return lastChild<ui::TMDIScroll>();
    }
    ui::TMDIGraph* openGraph(qint32 mask = 0)
    {
        state().PendingLayout.ActionFlag = mask;
        return opened<ui::TMDIGraph>(frame().OpenGraph1);
    }
    // The window of kind W that the action adds to the frame.
    template <typename W>
    W* opened(QAction* action)
    {
        const auto before = frame().mdiArea()->subWindowList();
        action->trigger();
        for (QMdiSubWindow* sub : frame().mdiArea()->subWindowList())
            if (!before.contains(sub))
                if (auto* w = qobject_cast<W*>(sub->widget())) return w;
        return nullptr;
    }
    template <typename W>
    W* lastChild()
    {
        const auto subs = frame().mdiArea()->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : qobject_cast<W*>(subs.last()->widget());
    }
    static QStringList headers(const ui::TMDIScroll* w)
    {
        QStringList h;
        for (int c = 0; c < w->ColCount(); ++c) h.append(w->Cells(c, 0));
        return h;
    }

    QStringList errors;
};

}  // namespace kvr::test
