/*
 * Turns quality flags into what the windows show: words for the readout, colours for a scroll cell
 * and for a chart mark, and a per-buffer cache of flags. testsThatGave collects, as bits, the
 * tests whose own flag equals a suspect or failed aggregate, and flagText puts their names after
 * the flag word. BufferFlags::check keeps the captions, time and size of the thresholds file it
 * last loaded, loads the limits again only when one of them changed, and checks the buffer against
 * the limits on every call.
 */
#include "displays/QcDisplay.h"

#include <QFileInfo>

#include "core/Error.h"
#include "core/SampleBuffer.h"
#include "displays/Contrast.h"
#include "qc/QcOverrides.h"

namespace kvr {

QString flagWord(quint8 flag)
{
    switch (flag) {
        case qc::Pass: return QStringLiteral("pass");
        case qc::NotEvaluated: return QStringLiteral("not evaluated");
        case qc::Suspect: return QStringLiteral("suspect");
        case qc::Fail: return QStringLiteral("fail");
        case qc::Missing: return QStringLiteral("missing");
    }
    // A value outside the five known flags shows as its number.
    return QString::number(flag);
}

quint8 testsThatGave(const qc::ChannelFlags& flags, size_t row)
{
    if (row >= flags.aggregate.size()) return 0;
    const quint8 flag = flags.aggregate[row];
    // Only the tests that gave the same flag as the aggregate are named. For example, with a
    // failed aggregate, tests[0] suspect and tests[2] failed, bits is 0b100.
    if (flag != qc::Suspect && flag != qc::Fail) return 0;
    quint8 bits = 0;
    for (size_t t = 0; t < flags.tests.size(); ++t)
        if (row < flags.tests[t].size() && flags.tests[t][row] == flag) bits |= quint8(1u << t);
    return bits;
}

QString flagText(quint8 flag, quint8 tests)
{
    if (flag != qc::Suspect && flag != qc::Fail) return QString();
    QStringList by;
    for (qc::Test t : qc::allTests)
        if (tests & (1u << int(t))) by.append(QString::fromLatin1(qc::testName(t)));
    // With no bits set the text is the flag word alone ("fail"). Otherwise the test names follow
    // in the order of qc::allTests.
    return by.isEmpty() ? flagWord(flag) : flagWord(flag) + QStringLiteral(": ") + by.join(QStringLiteral(", "));
}

QString flagText(const qc::ChannelFlags& flags, size_t row)
{
    if (row >= flags.aggregate.size()) return QString();
    return flagText(flags.aggregate[row], testsThatGave(flags, row));
}

QString overrideText(const qc::Override& o)
{
    return qc::overrideFlagWord(o.flag) + QStringLiteral(" (operator: ") + o.reason + QLatin1Char(')');
}

std::optional<CellColours> flagCellColours(quint8 flag, Rgb gridBackground, Rgb gridText)
{
    // Light and dark shades of each: the one of the grid's lightness, unless the operator's
    // grid is so near it in lightness that the cell would not stand out.
    struct Pair {
        Rgb light, dark;
    };
    Pair pair;
    switch (flag) {
        case qc::Suspect: pair = {{255, 224, 120}, {120, 88, 0}}; break;
        case qc::Fail: pair = {{255, 150, 150}, {150, 24, 24}}; break;
        case qc::Missing: pair = {{208, 208, 208}, {72, 72, 72}}; break;
        default: return std::nullopt;
    }
    // A relative luminance of 0.18 divides light grids from dark ones. For example, white (1.0)
    // takes the light shade and black (0) takes the dark one.
    const bool lightGrid = relativeLuminance(gridBackground) > 0.18;
    Rgb background = lightGrid ? pair.light : pair.dark;
    // A shade too close to the grid is swapped for the other shade. The text colour is then chosen
    // against whichever background is kept.
    if (contrastRatio(background, gridBackground) < MinCellContrast) background = lightGrid ? pair.dark : pair.light;
    return CellColours{background, readableTextOn(background, gridText)};
}

Rgb flagMarkColour(quint8 flag, Rgb plotBackground)
{
    // Only a failed sample is red. Every other flag, suspect included, is amber, which
    // legibleShade then fits to the plot background.
    const Rgb colour = flag == qc::Fail ? Rgb{255, 40, 40} : Rgb{255, 170, 0};
    return legibleShade(colour, plotBackground);
}

const std::vector<qc::ChannelFlags>& BufferFlags::check(const SampleBuffer& buffer, int channelCount,
                                                        const QStringList& captions)
{
    const QFileInfo file(qc::thresholdsFile());
    // loaded_ forces the first load. After that, new captions or a file edited in place (a new
    // time or size) cause a reload at the next call.
    if (!loaded_ || captions != captions_ || file.lastModified() != modified_ || file.size() != size_) {
        loaded_ = true;
        captions_ = captions;
        problem_.clear();
        try {
            limits_ = qc::loadThresholds(captions);
        } catch (const Error& e) {
            // With no limits nothing gets flagged, and the error text stays available from
            // problem().
            limits_.clear();
            problem_ = e.text();
        }
        // Read after the first start wrote it.
        const QFileInfo now(qc::thresholdsFile());
        modified_ = now.lastModified();
        size_ = now.size();
    }
    // The buffer keeps changing, so this runs even when the limits were reused.
    flags_ = qc::checkSampleBuffer(buffer, channelCount, limits_);
    return flags_;
}

}  // namespace kvr
