#pragma once
#include <QString>
#include <QStringList>
#include <optional>

class QCustomPlot;

namespace kvr::ui {

enum class PictureFormat { Png, Pdf, Svg };

// The format that a file name's extension (.png, .pdf, .svg, any case) asks for.
std::optional<PictureFormat> pictureFormat(const QString& path);

// Writes a picture of chart at width x height pixels to path, as every output is written: a
// regular file of that name is replaced only by a complete picture, and never when it is one
// of inputs (the files the chart shows); links, folders and FIFOs are refused. Throws
// kvr::Error with the reason.
void saveChartPicture(QCustomPlot* chart, const QString& path, PictureFormat format, int width, int height,
                      const QStringList& inputs, const QString& title);

}  // namespace kvr::ui
