// Limits read from Setup/qc.ini, the refusals in the operator's words, and the default file of
// the first start.
#include <gtest/gtest.h>

#include <QFile>

#include "core/Families.h"
#include "core/IniFile.h"
#include "core/ParameterSets.h"
#include "qc/QcThresholds.h"
#include "support/TestSupport.h"

using namespace kvr::qc;

namespace {
// Each LF becomes CR LF before parsing, so the literals can use \n while the reader sees the CR LF
// line ends that the first-start file has.
kvr::IniFile ini(const char* text) { return kvr::IniFile::fromBytes(QByteArray(text).replace("\n", "\r\n")); }
}  // namespace

TEST(QcThresholds, ReadsASectionByCaption)
{
    // The section "[Temperature]" is found for the caption "TEMPERATURE", and an uppercase key
    // with blanks around "=" is still read, so matching here ignores case and surrounding blanks.
    const auto file =
        ini("; limits of the current meter\n"
            "[Temperature]\n"
            "; sea water freezes near -2 C\n"
            "gross_range_fail_min=-5\n"
            "GROSS_RANGE_FAIL_MAX = 40\n"
            "gross_range_suspect_min=-2.5\n"
            "gross_range_suspect_max=35\n"
            ";spike_suspect=1\n"
            "spike_fail=2\n"
            "rate_of_change_threshold=0.5\n"
            "flat_line_suspect_seconds=3600\n"
            "flat_line_fail_seconds=7200\n"
            "flat_line_tolerance=0.001\n"
            "[PRESSURE]\n");
    const ChannelThresholds t = readThresholds(file, QStringLiteral("TEMPERATURE"));
    EXPECT_EQ(t.problem, QString());
    EXPECT_EQ(t.limits.grossRange.failMin, -5);
    EXPECT_EQ(t.limits.grossRange.failMax, 40);
    EXPECT_EQ(t.limits.grossRange.suspectMin, -2.5);
    EXPECT_EQ(t.limits.grossRange.suspectMax, 35);
    EXPECT_FALSE(t.limits.spike.suspect) << "a key behind \";\" is a comment";
    EXPECT_EQ(t.limits.spike.fail, 2);
    EXPECT_EQ(t.limits.rateOfChange, 0.5);
    EXPECT_EQ(t.limits.flatLine.suspectSeconds, 3600);
    EXPECT_EQ(t.limits.flatLine.failSeconds, 7200);
    EXPECT_EQ(t.limits.flatLine.tolerance, 0.001);

    // PRESSURE has an empty section and SALINITY has none; both give no problem and no limits.
    for (const char* caption : {"PRESSURE", "SALINITY"}) {
        const ChannelThresholds none = readThresholds(file, QString::fromLatin1(caption));
        EXPECT_EQ(none.problem, QString()) << caption;
        EXPECT_FALSE(none.limits.any()) << caption;
    }
}

TEST(QcThresholds, RefusesLimitsThatCannotWorkTogether)
{
    struct Case {
        const char* section;
        const char* problem;  // empty: accepted
    };
    // Each section is checked alone. The findings: fail limits equal to the suspect ones are
    // accepted. One-sided gross limits are still compared side by side. 1e999 overflows a double
    // and counts as no number. Spike limits may be equal. The flat line needs both a tolerance and
    // a window length, and a tolerance of 0 is allowed.
    const Case cases[] = {
        {"gross_range_fail_min=10\ngross_range_fail_max=50\ngross_range_suspect_min=20\ngross_range_suspect_max=40",
         ""},
        {"gross_range_fail_min=20\ngross_range_fail_max=40\ngross_range_suspect_min=20\ngross_range_suspect_max=40",
         ""},
        {"gross_range_fail_min=25\ngross_range_fail_max=50\ngross_range_suspect_min=20\ngross_range_suspect_max=40",
         "the fail range lies inside the suspect range"},
        {"gross_range_fail_min=10\ngross_range_fail_max=35\ngross_range_suspect_min=20\ngross_range_suspect_max=40",
         "the fail range lies inside the suspect range"},
        {"gross_range_fail_max=35\ngross_range_suspect_max=40", "the fail range lies inside the suspect range"},
        {"gross_range_fail_min=50\ngross_range_fail_max=10", "gross_range_fail_min lies above gross_range_fail_max"},
        {"gross_range_suspect_min=5\ngross_range_suspect_max=1",
         "gross_range_suspect_min lies above gross_range_suspect_max"},
        {"gross_range_fail_max=forty", "gross_range_fail_max: \"forty\" is not a number"},
        {"spike_suspect=1e999", "spike_suspect: \"1e999\" is not a number"},
        {"spike_suspect=-1", "spike_suspect must not be negative"},
        {"spike_suspect=5\nspike_fail=2", "spike_suspect lies above spike_fail"},
        {"spike_suspect=5\nspike_fail=5", ""},
        {"rate_of_change_threshold=-0.1", "rate_of_change_threshold must not be negative"},
        {"flat_line_suspect_seconds=60", "the flat line needs flat_line_tolerance"},
        {"flat_line_tolerance=0.1", "flat_line_tolerance needs flat_line_suspect_seconds or flat_line_fail_seconds"},
        {"flat_line_suspect_seconds=0\nflat_line_tolerance=0.1", "flat_line_suspect_seconds must be more than 0"},
        {"flat_line_suspect_seconds=600\nflat_line_fail_seconds=60\nflat_line_tolerance=0.1",
         "flat_line_suspect_seconds is longer than flat_line_fail_seconds"},
        {"flat_line_fail_seconds=60\nflat_line_tolerance=0", ""},
    };
    for (const Case& c : cases) {
        // Each case becomes the only section, [SPEED].
        const auto file = ini((QByteArray("[SPEED]\n") + c.section + "\n").constData());
        const ChannelThresholds t = readThresholds(file, QStringLiteral("SPEED"));
        // An empty expected text marks a section that must be accepted.
        if (*c.problem == 0) {
            EXPECT_EQ(t.problem, QString()) << c.section;
            EXPECT_TRUE(t.limits.any()) << c.section;
        } else {
            // Only the start of the message is fixed, so the message may continue with more
            // detail.
            EXPECT_TRUE(t.problem.startsWith(QLatin1String(c.problem)))
                << c.section << "\n -> " << t.problem.toStdString();
            // Refusal clears every limit of the section, including those valid on their own.
            EXPECT_FALSE(t.limits.any()) << "a refused section flags nothing: " << c.section;
        }
    }
}

// Checks one value as typed. An empty field and blanks around a number pass, a comma decimal is
// not a number, and a negative gross range limit is allowed while a negative tolerance is not.
TEST(QcThresholds, ValueProblemsAsTyped)
{
    EXPECT_EQ(qcValueProblem(QStringLiteral("spike_fail"), QString()), QString());
    EXPECT_EQ(qcValueProblem(QStringLiteral("spike_fail"), QStringLiteral(" 2.5 ")), QString());
    EXPECT_EQ(qcValueProblem(QStringLiteral("gross_range_fail_min"), QStringLiteral("-2.5")), QString());
    EXPECT_EQ(qcValueProblem(QStringLiteral("spike_fail"), QStringLiteral("2,5")),
              QStringLiteral("spike_fail: \"2,5\" is not a number"));
    EXPECT_EQ(qcValueProblem(QStringLiteral("flat_line_tolerance"), QStringLiteral("-1")),
              QStringLiteral("flat_line_tolerance must not be negative"));
}

class QcDefaultFile : public kvr::test::HomeTest {};

// Every caption a data file of any family can carry gets sensible gross range limits that the
// reader accepts, and nothing else is switched on.
TEST_F(QcDefaultFile, CoversEveryCaptionWithAGrossRangeOnly)
{
    // True here because the file did not exist yet and was written.
    ASSERT_TRUE(ensureThresholdsFile());
    const QByteArray bytes = kvr::test::readFile(thresholdsFile());
    EXPECT_TRUE(bytes.contains("\r\n[TEMPERATURE]\r\n"));
    // A blank line would read CR LF CR LF, so a bare "\n\n" could only come from an LF-only line
    // end.
    EXPECT_FALSE(bytes.contains("\n\n")) << "CR LF line ends";

    QStringList captions;
    // For each family, collects the captions of code 0 and of every parameter set of that family;
    // a caption may occur more than once.
    for (int family = 1; family <= kvr::FamilyCount; ++family) {
        std::vector<kvr::ChannelLabel> labels = kvr::channelLabels(family, 0);
        for (const kvr::ParameterSetInfo& set : kvr::parameterSets())
            if (set.family == family)
                for (const kvr::ChannelLabel& l : kvr::channelLabels(family, set.code)) labels.push_back(l);
        for (const kvr::ChannelLabel& l : labels) captions.append(QString::fromLatin1(l.caption));
    }
    ASSERT_FALSE(captions.isEmpty());
    // Returns one entry per caption, in the order given.
    const std::vector<ChannelThresholds> limits = loadThresholds(captions);
    for (qsizetype k = 0; k < captions.size(); ++k) {
        const ChannelThresholds& t = limits[size_t(k)];
        EXPECT_EQ(t.problem, QString()) << captions[k].toStdString();
        EXPECT_TRUE(t.limits.grossRange.set()) << captions[k].toStdString();
        EXPECT_FALSE(t.limits.spike.set() || t.limits.rateOfChange || t.limits.flatLine.set())
            << captions[k].toStdString();
    }
    const kvr::IniFile file(thresholdsFile());
    EXPECT_EQ(readThresholds(file, QStringLiteral("TEMPERATURE")).limits.grossRange.suspectMin, -2.5);
    // A caption containing a blank is also a section name.
    EXPECT_EQ(readThresholds(file, QStringLiteral("SPEED X")).limits.grossRange.failMin, -5);
}

TEST_F(QcDefaultFile, IsWrittenOnceAndTheOperatorsEditsKept)
{
    ASSERT_TRUE(ensureThresholdsFile());
    {
        // The block closes the IniFile before the file is checked again.
        kvr::IniFile file(thresholdsFile());
        file.writeString(QStringLiteral("SPEED"), QStringLiteral("spike_fail"), QStringLiteral("0.5"));
    }
    // False: an existing file is left as it is, not rewritten.
    EXPECT_FALSE(ensureThresholdsFile());
    const QByteArray bytes = kvr::test::readFile(thresholdsFile());
    EXPECT_TRUE(bytes.startsWith("; Quality control limits")) << "comments survive an edit";
    EXPECT_EQ(loadThresholds({QStringLiteral("SPEED")})[0].limits.spike.fail, 0.5);
}
