/*
 * Edits the quality-control thresholds file one caption at a time. The constructor makes sure the
 * file exists, lists its sections plus the current channel captions, and builds one group of line
 * edits per test, with fields_ in the order of thresholdKeys(). Choosing a caption fills the
 * fields from the unsaved edits or the file. Each keystroke runs check(), which validates every
 * field alone and then each test's fields together, marks refused fields, and records the
 * caption's texts in edited_. save() writes only the keys that differ from the file.
 */
#include "qc/ui/QcDlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/IniFile.h"
#include "core/ui/KvrApplication.h"
#include "displays/ui/RefusedField.h"
#include "qc/QcThresholds.h"

namespace kvr::ui {

namespace {
// The keys of each test, as positions in thresholdKeys(), with the operator's names for them.
struct Test {
    // The test's keys are positions first up to, but not including, end in thresholdKeys().
    const char* title;
    int first, end;
};
// The ranges follow each other with no gap, 0..10, so building the groups in this order appends
// fields_ in key order.
const Test tests[TQcDlg::TestCount] = {
    {"Gross range", 0, 4},
    {"Spike", 4, 6},
    {"Rate of change", 6, 7},
    {"Flat line", 7, 10},
};
// One label per key, indexed the same way as thresholdKeys().
const char* const labels[] = {
    "Fail below",
    "Fail above",
    "Suspect below",
    "Suspect above",
    "Suspect when off by",
    "Fail when off by",
    "Suspect above (units per second)",
    "Suspect after (seconds)",
    "Fail after (seconds)",
    "Within (tolerance)",
};

// Walks the ranges until the field falls inside one; field 5 passes Gross range (end 4) and stops
// at Spike (end 6), giving 1.
int testOf(int field)
{
    int t = 0;
    while (field >= tests[t].end) ++t;
    return t;
}

}  // namespace

TQcDlg::TQcDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("QcDlg"));
    setWindowTitle(QStringLiteral("Quality Control"));
    setSizeGripEnabled(true);
    // The file is created before path_ is read and its sections listed, so a first run has
    // something to show.
    qc::ensureThresholdsFile();
    path_ = qc::thresholdsFile();

    auto* layout = new QVBoxLayout(this);
    About = new QLabel(QStringLiteral("The limits each channel's values are flagged by, kept in %1. A test with "
                                      "empty fields is not run.")
                           .arg(QDir::toNativeSeparators(path_)),
                       this);
    About->setObjectName(QStringLiteral("About"));
    About->setWordWrap(true);
    layout->addWidget(About);

    auto* body = new QHBoxLayout;
    layout->addLayout(body, 1);
    Captions = new QListWidget(this);
    Captions->setObjectName(QStringLiteral("Captions"));
    // The file's sections come first; a channel name is added trimmed and only when no section
    // already matches it ignoring case.
    QStringList captions = IniFile(path_).sections();
    for (const QString& c : state().ChannelNames)
        if (!c.trimmed().isEmpty() && !captions.contains(c.trimmed(), Qt::CaseInsensitive))
            captions.append(c.trimmed());
    Captions->addItems(captions);
    Captions->setMinimumWidth(fontMetrics().averageCharWidth() * 20);
    body->addWidget(Captions);

    // The reasons in red, as dark as the dialog's background needs for them to be read.
    const QPalette reasons = reasonPalette(*this);
    auto* groups = new QVBoxLayout;
    body->addLayout(groups, 1);
    const QStringList& keys = qc::thresholdKeys();
    for (const Test& t : tests) {
        auto* box = new QGroupBox(QString::fromLatin1(t.title), this);
        // The reason under the fields, in a box layout: a form row does not grow for a label
        // that wraps.
        auto* stack = new QVBoxLayout(box);
        auto* form = new QFormLayout;
        stack->addLayout(form);
        for (int i = t.first; i < t.end; ++i) {
            auto* edit = new QLineEdit(box);
            edit->setObjectName(keys[i]);
            edit->setMinimumWidth(fontMetrics().averageCharWidth() * 14);
            // Every keystroke re-runs the checks for all tests, not just for this field's group.
            connect(edit, &QLineEdit::textChanged, this, [this] { check(); });
            form->addRow(QString::fromLatin1(labels[i]), edit);
            fields_.append(edit);
        }
        auto* reason = new QLabel(box);
        // Named from the count before the append, so the labels are Problem0 to Problem3 in test
        // order.
        reason->setObjectName(QStringLiteral("Problem%1").arg(problems_.size()));
        reason->setWordWrap(true);
        reason->setPalette(reasons);
        reason->hide();
        stack->addWidget(reason);
        problems_.append(reason);
        groups->addWidget(box);
    }
    groups->addStretch(1);
    // Sized after every group is built, one flag per field.
    refused_ = QList<bool>(fields_.size(), false);

    auto* buttons = new QDialogButtonBox(this);
    OkBtn = buttons->addButton(QDialogButtonBox::Ok);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    SaveBtn = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::ApplyRole);
    SaveBtn->setObjectName(QStringLiteral("SaveBtn"));
    // Turning off auto-default for Save and Cancel leaves OK as the button Enter presses.
    SaveBtn->setAutoDefault(false);
    CancelBtn = buttons->addButton(QDialogButtonBox::Cancel);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    // accept() runs only when save() returns; a failed write shows the error and the dialog stays
    // open with edited_ intact.
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        try {
            save();
            accept();
        } catch (const Error& e) {
            showError(e.text());
        }
    });
    connect(SaveBtn, &QPushButton::clicked, this, [this] {
        try {
            save();
        } catch (const Error& e) {
            showError(e.text());
        }
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The list reports empty text when it loses its current item; nothing is shown then.
    connect(Captions, &QListWidget::currentTextChanged, this, [this](const QString& c) {
        if (!c.isEmpty()) showCaption(c);
    });
    // Room for a reason or two to show without the dialog growing.
    resize(sizeHint() + QSize(0, 4 * fontMetrics().lineSpacing()));
    // Selecting row 0 fires currentTextChanged, which fills the fields and runs check(); with an
    // empty list check() is called directly so the buttons still get their state.
    if (Captions->count() > 0)
        Captions->setCurrentRow(0);
    else
        check();
}

// Gives nullptr for a key that is not in thresholdKeys().
QLineEdit* TQcDlg::field(const QString& key) const
{
    const qsizetype i = qc::thresholdKeys().indexOf(key);
    return i < 0 ? nullptr : fields_[i];
}

QLabel* TQcDlg::problem(int test) const { return problems_[test]; }

bool TQcDlg::refused(const QString& key) const
{
    const qsizetype i = qc::thresholdKeys().indexOf(key);
    // An unknown key counts as not refused.
    return i >= 0 && refused_[i];
}

QStringList TQcDlg::texts() const
{
    QStringList t;
    for (const QLineEdit* f : fields_) t.append(f->text().trimmed());
    return t;
}

void TQcDlg::choose(const QString& caption)
{
    // MatchFixedString compares ignoring case, matching how the constructor merges captions.
    QList<QListWidgetItem*> found = Captions->findItems(caption, Qt::MatchFixedString);
    if (found.isEmpty()) {
        Captions->addItem(caption);
        found = {Captions->item(Captions->count() - 1)};
    }
    Captions->setCurrentItem(found.first());
}

void TQcDlg::showCaption(const QString& caption)
{
    caption_ = caption;
    QStringList values;
    // Unsaved edits take precedence over the file, so going back to a caption shows what was
    // typed.
    if (edited_.contains(caption)) {
        values = edited_.value(caption);
    } else {
        const IniFile ini(path_);
        for (const QString& key : qc::thresholdKeys()) values.append(ini.readString(caption, key, QString()).trimmed());
    }
    // While filling, each setText fires check(); filling_ stops those checks from recording the
    // caption in edited_ merely because it was shown.
    filling_ = true;
    for (int i = 0; i < fields_.size(); ++i) fields_[i]->setText(values[i]);
    check();
    filling_ = false;
}

void TQcDlg::check()
{
    const QStringList& keys = qc::thresholdKeys();
    const QStringList values = texts();
    bool anyRefused = false;
    for (int t = 0; t < TestCount; ++t) {
        QStringList reasons;
        for (int i = tests[t].first; i < tests[t].end; ++i) {
            // First each field alone; an empty reason means the value is acceptable by itself.
            const QString reason = qc::qcValueProblem(keys[i], values[i]);
            refused_[i] = !reason.isEmpty();
            if (!reason.isEmpty()) reasons.append(reason);
        }
        // The combined check runs only when every field of the test passed alone, so a group shows
        // either field reasons or one joint reason, never both.
        if (reasons.isEmpty()) {
            // The test's values together, read as the file would be: only this test's keys, so
            // that a reason lands under the group it is about.
            IniFile one = IniFile::fromBytes(QByteArray());
            for (int i = tests[t].first; i < tests[t].end; ++i)
                if (!values[i].isEmpty()) one.writeString(QStringLiteral("C"), keys[i], values[i]);
            const QString reason = qc::readThresholds(one, QStringLiteral("C")).problem;
            if (!reason.isEmpty()) {
                reasons.append(reason);
                // A joint reason concerns the test's values together, so every non-empty field of
                // the group is marked.
                for (int i = tests[t].first; i < tests[t].end; ++i) refused_[i] = !values[i].isEmpty();
            }
        }
        const QString text = reasons.join(QLatin1Char('\n'));
        problems_[t]->setText(text);
        problems_[t]->setVisible(!text.isEmpty());
        anyRefused = anyRefused || !text.isEmpty();
    }
    for (int i = 0; i < fields_.size(); ++i) {
        // A default QPalette() undoes an earlier red marking.
        fields_[i]->setPalette(refused_[i] ? refusedPalette(fields_[i]->palette()) : QPalette());
        // The tooltip repeats the whole group's reason text, whichever field it came from.
        fields_[i]->setToolTip(refused_[i] ? problems_[testOf(i)]->text() : QString());
    }
    // Any check outside filling records all of the caption's texts, even when they match the file;
    // save() then skips the unchanged ones.
    if (!filling_ && !caption_.isEmpty()) edited_.insert(caption_, values);
    // Another caption is not shown while a value is refused: it would hide the reason.
    Captions->setEnabled(!anyRefused);
    OkBtn->setEnabled(!anyRefused);
    // Save also needs something edited; OK stays usable with nothing edited, and save() then does
    // nothing.
    SaveBtn->setEnabled(!anyRefused && !edited_.isEmpty());
}

void TQcDlg::save()
{
    // With nothing edited the file is not even opened.
    if (edited_.isEmpty()) return;
    IniFile ini(path_);
    const QStringList& keys = qc::thresholdKeys();
    for (auto it = edited_.cbegin(); it != edited_.cend(); ++it) {
        for (int i = 0; i < keys.size(); ++i) {
            const QString& value = it.value()[i];
            // An unset key stays out of the file, or is emptied where the file has it.
            if (value.isEmpty() && !ini.valueExists(it.key(), keys[i])) continue;
            // A value equal to the file's trimmed value is not rewritten.
            if (ini.readString(it.key(), keys[i], QString()).trimmed() == value) continue;
            ini.writeString(it.key(), keys[i], value);
        }
    }
    // Cleared only after every caption is written; a write that throws leaves edited_ intact, so
    // the next Save tries everything again.
    edited_.clear();
    SaveBtn->setEnabled(false);
}

void showQcDialog(QWidget* parent)
{
    TQcDlg dialog(parent);
    dialog.exec();
}

}  // namespace kvr::ui
