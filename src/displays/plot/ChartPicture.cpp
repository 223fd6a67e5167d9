/*
 * Writes a chart as a PNG, PDF or SVG picture through an OutputFile. pictureFormat picks the
 * format from a path's extension. saveChartPicture opens the output, hands its device to one of
 * three drawers that render the chart at the given width and height, and then either commits the
 * file or abandons it and throws kvr::Error with the reason.
 */
#include "displays/plot/ChartPicture.h"

#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "core/Error.h"
#include "core/OutputFile.h"
#include "displays/plot/QCustomPlotInclude.h"

namespace kvr::ui {

namespace {
// As QCustomPlot's own savePng: the screen's 96 dots per inch.
bool drawPng(QCustomPlot* chart, QIODevice& device, int width, int height)
{
    QImage image = chart->toPixmap(width, height).toImage();
    // 96 dots per inch divided by 0.0254 metres per inch is about 3779.5, truncated to 3779 dots
    // per metre.
    const int dotsPerMeter = int(96 / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    // A null image counts as a failure without anything being written.
    return !image.isNull() && image.save(&device, "PNG");
}

// As QCustomPlot's own savePdf: one page of the chart's size in points, drawn as vectors.
bool drawPdf(QCustomPlot* chart, QIODevice& device, int width, int height, const QString& title)
{
    QPdfWriter pdf(&device);
    pdf.setTitle(title);
    pdf.setResolution(96);
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF()));
    QCPPainter painter;
    if (!painter.begin(&pdf)) return false;
    painter.setMode(QCPPainter::pmVectorized);
    // The window makes the painter's units the chart's width x height pixels, spread over the
    // whole page.
    painter.setWindow(0, 0, width, height);
    chart->toPainter(&painter, width, height);
    return painter.end();
}

bool drawSvg(QCustomPlot* chart, QIODevice& device, int width, int height, const QString& title)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(QSize(width, height));
    // With the view box equal to the size, one SVG unit is one chart pixel.
    svg.setViewBox(QRect(0, 0, width, height));
    svg.setTitle(title);
    QCPPainter painter;
    if (!painter.begin(&svg)) return false;
    chart->toPainter(&painter, width, height);
    return painter.end();
}
}  // namespace

std::optional<PictureFormat> pictureFormat(const QString& path)
{
    // The suffix is what follows the last dot, lowered, so "run.PNG" gives Png; a name without a
    // dot gives an empty suffix and no format.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return PictureFormat::Png;
    if (suffix == QLatin1String("pdf")) return PictureFormat::Pdf;
    if (suffix == QLatin1String("svg")) return PictureFormat::Svg;
    return std::nullopt;
}

void saveChartPicture(QCustomPlot* chart, const QString& path, PictureFormat format, int width, int height,
                      const QStringList& inputs, const QString& title)
{
    OutputFile out;
    out.open(path, {true, inputs}).orThrow();
    bool drawn = false;
    switch (format) {
        case PictureFormat::Png: drawn = drawPng(chart, out.device(), width, height); break;
        case PictureFormat::Pdf: drawn = drawPdf(chart, out.device(), width, height, title); break;
        case PictureFormat::Svg: drawn = drawSvg(chart, out.device(), width, height, title); break;
    }
    // The painters do not all tell of a failed write: the output does.
    if (!drawn || !out.writeError().isEmpty()) {
        // The reason is taken before abandoning; an empty one gives the message without a colon
        // and reason.
        const QString reason = out.writeError();
        out.abandon();
        const QString name = QDir::toNativeSeparators(path);
        throw Error(reason.isEmpty() ? QStringLiteral("The chart cannot be saved as \"%1\".").arg(name)
                                     : QStringLiteral("The chart cannot be saved as \"%1\": %2.").arg(name, reason));
    }
    // The file is committed only after a successful draw with no write error.
    out.commit().orThrow();
}

}  // namespace kvr::ui
