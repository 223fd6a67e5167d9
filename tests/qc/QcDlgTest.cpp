// The limits dialog: values checked as typed with their reasons, Save writing only the
// caption's keys into Setup/qc.ini, and the saved values shown again.
#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "core/AppState.h"
#include "core/IniFile.h"
#include "qc/QcThresholds.h"
#include "qc/ui/QcDlg.h"
#include "support/TestSupport.h"

namespace {

using QcDlg = kvr::test::HomeTest;

// EXPECT rather than ASSERT, since gtest's ASSERT macros can only be used in functions that return
// void.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT here returns from this helper only; the calling test carries on with the
    // file unwritten.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST_F(QcDlg, TypedValuesAreRefusedWithTheirReasons)
{
    struct Case {
        const char* key;
        const char* text;
        int test;            // the group whose reason shows
        const char* reason;  // empty: accepted
    };
    // Typed into TEMPERATURE of the default file (fail -5..40, suspect -2.5..35).
    const Case cases[] = {
        {"gross_range_suspect_min", "-3", 0, ""},
        {"gross_range_suspect_min", "", 0, ""},
        {"gross_range_fail_min", "abc", 0, "gross_range_fail_min: \"abc\" is not a number"},
        {"gross_range_fail_min", "-1", 0,
         "the fail range lies inside the suspect range: the fail limits must lie outside the suspect limits"},
        {"gross_range_fail_max", "30", 0,
         "the fail range lies inside the suspect range: the fail limits must lie outside the suspect limits"},
        {"gross_range_fail_max", "-10", 0, "gross_range_fail_min lies above gross_range_fail_max"},
        {"spike_suspect", "-1", 1, "spike_suspect must not be negative"},
        {"spike_fail", "0.5", 1, ""},
        {"rate_of_change_threshold", "1e", 2, "rate_of_change_threshold: \"1e\" is not a number"},
        {"flat_line_suspect_seconds", "600", 3, "the flat line needs flat_line_tolerance"},
        {"flat_line_tolerance", "0.01", 3,
         "flat_line_tolerance needs flat_line_suspect_seconds or flat_line_fail_seconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        // A fresh dialog for each case, so no earlier edit or refusal carries over into the next.
        kvr::ui::TQcDlg d;
        d.choose(QStringLiteral("TEMPERATURE"));
        // Makes sure the defaults are loaded before the edit; otherwise the reasons compared below
        // would not hold.
        ASSERT_EQ(d.field(QStringLiteral("gross_range_fail_max"))->text(), QStringLiteral("40"));
        d.field(QString::fromLatin1(c.key))->setText(QString::fromLatin1(c.text));
        // A case is refused exactly when it gives a reason; an emptied field is accepted.
        const bool refused = *c.reason != 0;
        EXPECT_EQ(d.problem(c.test)->text(), QString::fromLatin1(c.reason));
        EXPECT_EQ(d.problem(c.test)->isVisibleTo(&d), refused);
        // The field itself is marked refused only when its text is refused and not empty.
        EXPECT_EQ(d.refused(QString::fromLatin1(c.key)), refused && *c.text);
        // While any value is refused, OK, Save and the caption list are all disabled.
        EXPECT_EQ(d.OkBtn->isEnabled(), !refused);
        EXPECT_EQ(d.SaveBtn->isEnabled(), !refused);
        EXPECT_EQ(d.Captions->isEnabled(), !refused);
        // Only the group of the edited key shows a reason; every other group's label stays empty.
        for (int t = 0; t < kvr::ui::TQcDlg::TestCount; ++t)
            if (t != c.test) {
                EXPECT_EQ(d.problem(t)->text(), QString()) << t;
            }
    }
}

TEST_F(QcDlg, SaveWritesTheCaptionKeepingTheRestAndReopensWithIt)
{
    const QString path = kvr::qc::thresholdsFile();
    // Comments and the PRESSURE section, which the dialog never edits, must come through the save
    // unchanged.
    writeAll(path,
             "; my limits\r\n[SPEED]\r\n; currents\r\ngross_range_fail_max=5\r\nspike_fail=2\r\n"
             "[PRESSURE]\r\n; keep me\r\ngross_range_fail_min=-5\r\n");
    kvr::state().ChannelNames = QStringList{QStringLiteral("SPEED"), QStringLiteral("DIRECTION")};
    {
        kvr::ui::TQcDlg d;
        QStringList listed;
        for (int i = 0; i < d.Captions->count(); ++i) listed.append(d.Captions->item(i)->text());
        // The file's sections come first in file order, then the channel names not already listed;
        // SPEED, which is in both, appears once.
        EXPECT_EQ(listed, QStringList({"SPEED", "PRESSURE", "DIRECTION"}));
        EXPECT_EQ(d.caption(), QStringLiteral("SPEED"));
        // Save is enabled only after something has changed.
        EXPECT_FALSE(d.SaveBtn->isEnabled());
        d.field(QStringLiteral("gross_range_suspect_max"))->setText(QStringLiteral("3"));
        // An empty text turns the test off; it is saved as "spike_fail=" with the key kept.
        d.field(QStringLiteral("spike_fail"))->setText(QString());  // the spike test off
        // Changing caption keeps SPEED's pending edits, and a single save writes both captions.
        d.choose(QStringLiteral("DIRECTION"));
        d.field(QStringLiteral("gross_range_fail_min"))->setText(QStringLiteral("0"));
        d.field(QStringLiteral("gross_range_fail_max"))->setText(QStringLiteral("360"));
        d.save();
        EXPECT_FALSE(d.SaveBtn->isEnabled());
    }
    const QByteArray text = readAll(path);
    // Existing keys keep their place and comments, a new key goes at the end of its section, and a
    // new section goes at the end of the file.
    EXPECT_EQ(text, QByteArray("; my limits\r\n[SPEED]\r\n; currents\r\ngross_range_fail_max=5\r\nspike_fail=\r\n"
                               "gross_range_suspect_max=3\r\n"
                               "[PRESSURE]\r\n; keep me\r\ngross_range_fail_min=-5\r\n"
                               "[DIRECTION]\r\ngross_range_fail_min=0\r\ngross_range_fail_max=360\r\n"))
        << text.constData();
    const kvr::IniFile ini(path);
    // Read back through the library, not the dialog: the saved text must parse without a problem,
    // and the spike test counts as not set.
    const kvr::qc::ChannelThresholds speed = kvr::qc::readThresholds(ini, QStringLiteral("SPEED"));
    EXPECT_EQ(speed.problem, QString());
    EXPECT_EQ(speed.limits.grossRange.suspectMax, 3);
    EXPECT_FALSE(speed.limits.spike.set());

    // A new dialog reads the saved file, so the values it shows come from disk rather than from
    // the first dialog.
    kvr::ui::TQcDlg again;
    again.choose(QStringLiteral("DIRECTION"));
    EXPECT_EQ(again.field(QStringLiteral("gross_range_fail_max"))->text(), QStringLiteral("360"));
    again.choose(QStringLiteral("SPEED"));
    EXPECT_EQ(again.field(QStringLiteral("gross_range_suspect_max"))->text(), QStringLiteral("3"));
    EXPECT_EQ(again.field(QStringLiteral("spike_fail"))->text(), QString());
}

}  // namespace
