/*
 * Gives a chart window its Copy and Save menu entries. Copy puts the chart's current pixmap on the
 * clipboard; Save asks for a file in the data folder and hands any chosen name to the caller's
 * accept, which does the writing. chartFileName supplies the ".png" default.
 */
#include "displays/ui/ChartFileActions.h"

#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>

#include "core/Paths.h"
#include "core/ui/FileChooser.h"
#include "core/ui/KvrApplication.h"
#include "displays/plot/QCustomPlotInclude.h"

namespace kvr::ui {

ChartFileActions addChartFileActions(QWidget* window, QMenu* menu, QCustomPlot* chart, const QString& saveHint,
                                     const QString& filters, std::function<void(const QString&)> accept)
{
    ChartFileActions a;
    a.copy = new QAction(QStringLiteral("&Copy"), window);
    a.copy->setObjectName(QStringLiteral("ChartActionCopy1"));
    a.copy->setStatusTip(QStringLiteral("Copy to Clipboard"));
    QObject::connect(a.copy, &QAction::triggered, window,
                     [chart] { guard([chart] { QGuiApplication::clipboard()->setPixmap(chart->toPixmap()); }); });
    a.save = new QAction(QStringLiteral("&Save..."), window);
    a.save->setObjectName(QStringLiteral("ChartActionSave1"));
    a.save->setStatusTip(saveHint);
    // accept is moved into the lambda and filters copied, so both live as long as the connection.
    QObject::connect(a.save, &QAction::triggered, window, [window, filters, accept = std::move(accept)] {
        guard([&] {
            const QString name = chooseSaveFile(window, QStringLiteral("Save Chart"), paths::dataDir(), filters);
            // A cancelled dialog gives an empty name, and accept is not called.
            if (!name.isEmpty()) accept(name);
        });
    });
    menu->addAction(a.copy);
    menu->addAction(a.save);
    return a;
}

QString chartFileName(const QString& name)
{
    // "chart" becomes "chart.png"; "chart.svg" and "a.b" stay as given, since any suffix counts.
    return QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".png") : name;
}

}  // namespace kvr::ui
