/*
 * Builds the dialog that edits a deployment record, with one field per record key. The fields sit
 * in titled groups laid out in two columns inside a scroll area, each with a reason label under
 * it. Each edit runs check for its key, which shows or hides the reason, marks the field and
 * enables Export only while no field has a reason. askDeploymentDetails drives the dialog: it
 * names the data file, loads the record kept beside it and runs the dialog. It then stores the
 * quality-flags choice and, for Export, writes the record back when it differs from what was
 * loaded.
 */
#include "export/ui/DeploymentDetailsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

#include "core/Error.h"
#include "core/Platform.h"
#include "core/ui/KvrApplication.h"
#include "displays/ui/RefusedField.h"
#include "export/ExportChoices.h"

namespace kvr::ui {

namespace {
// The fields in groups of neighbouring keys, each group from its first key to the next one's.
struct Group {
    const char* title;
    RecordKey first;
};
// Groups must be in rising key order: groupEnd takes the next group's first key as this group's
// end, and the last group runs to RecordKeyCount.
const Group groups[] = {
    {"Deployment and position", RecordKey::Title},
    {"Instrument", RecordKey::InstrumentSerialNumber},
    {"Institution and project", RecordKey::Institution},
    {"Creator", RecordKey::CreatorName},
    {"Publisher", RecordKey::PublisherName},
    {"Identity and licence", RecordKey::NamingAuthority},
    {"Instrument clock", RecordKey::UtcOffsetHours},
};
constexpr int groupCount = int(std::size(groups));

// For example, group 0 ends where InstrumentSerialNumber begins, and group 6, the last, ends at
// RecordKeyCount.
int groupEnd(int g) { return g + 1 < groupCount ? int(groups[g + 1].first) : RecordKeyCount; }

}  // namespace

TDeploymentDetailsDlg::TDeploymentDetailsDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("DeploymentDetailsDlg"));
    setWindowTitle(QStringLiteral("Deployment Details"));
    setSizeGripEnabled(true);
    auto* layout = new QVBoxLayout(this);

    About = new QLabel(this);
    About->setObjectName(QStringLiteral("About"));
    About->setWordWrap(true);
    layout->addWidget(About);
    // Until askDeploymentDetails names a file, the text names none.
    setDataFile(QString());

    // The reasons in red, as dark as the dialog's background needs for them to be read.
    const QPalette reasons = reasonPalette(*this);

    Notice = new QLabel(this);
    Notice->setObjectName(QStringLiteral("Notice"));
    Notice->setWordWrap(true);
    Notice->setPalette(reasons);
    Notice->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Notice->hide();
    layout->addWidget(Notice);

    // Two columns of groups: the first takes groups until it holds half the fields.
    auto* inner = new QWidget;
    auto* columns = new QHBoxLayout(inner);
    columns->setContentsMargins(0, 0, 0, 0);
    auto* column = new QVBoxLayout;
    columns->addLayout(column, 1);
    // If no group starts at half the keys or later, secondColumn stays RecordKeyCount and the
    // second column's label range below is empty.
    int secondColumn = RecordKeyCount;  // the first key of the second column
    for (int g = 0; g < groupCount; ++g) {
        // The first group whose first key is at least half of RecordKeyCount opens the second
        // column; with 40 keys, that is a group starting at key 20 or later. The secondColumn test
        // makes the switch happen only once.
        if (int(groups[g].first) * 2 >= RecordKeyCount && secondColumn == RecordKeyCount) {
            secondColumn = int(groups[g].first);
            // The stretch keeps the first column's groups at its top instead of spreading them out
            // when the second column is taller.
            column->addStretch(1);
            column = new QVBoxLayout;
            columns->addLayout(column, 1);
        }
        column->addWidget(makeGroup(g, groupEnd(g)));
    }
    column->addStretch(1);
    // The fields of a column line up, whatever group they are in.
    for (const auto& [from, to] : {std::pair(0, secondColumn), std::pair(secondColumn, RecordKeyCount)}) {
        int width = 0;
        for (int i = from; i < to; ++i) width = std::max(width, rows_[size_t(i)].label->sizeHint().width());
        for (int i = from; i < to; ++i) rows_[size_t(i)].label->setMinimumWidth(width);
    }
    // The problem labels only exist once makeGroup has run, so their palette is set here.
    for (Row& row : rows_) row.problem->setPalette(reasons);

    Fields = new QScrollArea(this);
    Fields->setObjectName(QStringLiteral("Fields"));
    Fields->setWidgetResizable(true);
    Fields->setFrameShape(QFrame::NoFrame);
    Fields->setWidget(inner);
    layout->addWidget(Fields, 1);

    QualityFlags = new QCheckBox(QStringLiteral("&Quality flags (QARTOD)"), this);
    QualityFlags->setObjectName(QStringLiteral("QualityFlags"));
    QualityFlags->setToolTip(
        QStringLiteral("Beside every channel that has limits in Setup/qc.ini, the flags of the gross range, spike, "
                       "rate of change and flat line tests and their aggregate, with the ranges flagged by hand"));
    QualityFlags->setChecked(readQualityFlagsChoice());
    layout->addWidget(QualityFlags);

    auto* buttons = new QDialogButtonBox(this);
    ExportBtn = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    ExportBtn->setObjectName(QStringLiteral("ExportBtn"));
    ExportBtn->setDefault(true);
    WithoutDetailsBtn = buttons->addButton(QStringLiteral("Export Without Details"), QDialogButtonBox::ActionRole);
    WithoutDetailsBtn->setObjectName(QStringLiteral("WithoutDetailsBtn"));
    WithoutDetailsBtn->setAutoDefault(false);
    CancelBtn = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    CancelBtn->setAutoDefault(false);
    connect(ExportBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(WithoutDetailsBtn, &QPushButton::clicked, this, [this] { done(WithoutDetails); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Shows the reasons for the starting empty values and sets Export's state. This must come
    // after ExportBtn exists, because check enables or disables it.
    for (const RecordKeyInfo& k : recordKeys()) check(k.key);
    rows_[0].field->setFocus();
    // Runs last because it reads the size hints of everything built above.
    fitScreen();
}

QWidget* TDeploymentDetailsDlg::makeGroup(int g, int end)
{
    auto* box = new QGroupBox(QString::fromLatin1(groups[g].title));
    auto* form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    // Thirty-two average characters keep a field from shrinking to nothing in a narrow column.
    const int fieldWidth = fontMetrics().averageCharWidth() * 32;
    for (int i = int(groups[g].first); i < end; ++i) {
        const RecordKeyInfo& k = recordKeys()[size_t(i)];
        Row& row = rows_[size_t(i)];
        const QString name = QLatin1String(k.name);
        if (k.kind == RecordKind::Sector) {
            auto* combo = new QComboBox;
            // The empty first item lets the sector be left unset.
            combo->addItem(QString());
            combo->addItems(ioosSectors());
            // This is connected only after the items are added: adding the first item changes the
            // current text, and a check run then would reach ExportBtn before it exists.
            connect(combo, &QComboBox::currentTextChanged, this, [this, key = k.key] { check(key); });
            row.field = combo;
        } else {
            auto* edit = new QLineEdit;
            connect(edit, &QLineEdit::textChanged, this, [this, key = k.key] { check(key); });
            row.field = edit;
        }
        row.field->setObjectName(name);
        row.field->setMinimumWidth(fieldWidth);
        // The " *" marks a key the data centre requires.
        row.label = new QLabel(QLatin1String(k.label) + (k.required ? QStringLiteral(" *") : QString()));
        row.label->setObjectName(name + QStringLiteral("Label"));
        row.label->setBuddy(row.field);
        row.problem = new QLabel;
        row.problem->setObjectName(name + QStringLiteral("Problem"));
        row.problem->setWordWrap(true);
        row.problem->hide();

        // The reason sits under its field, so that a long one wraps instead of widening the page.
        auto* cell = new QWidget;
        auto* stack = new QVBoxLayout(cell);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(2);
        stack->addWidget(row.field);
        stack->addWidget(row.problem);
        form->addRow(row.label, cell);
    }
    return box;
}

void TDeploymentDetailsDlg::fitScreen()
{
    // As large as the fields want, as far as the screen has room; the rest scrolls.
    const QSize content = Fields->widget()->sizeHint();
    const QMargins margins = layout()->contentsMargins();
    QSize want = sizeHint();
    // Room for a few reasons to show under their fields without the page scrolling.
    want.rheight() += content.height() - Fields->sizeHint().height() + 6 * fontMetrics().lineSpacing();
    // The width covers the fields, a vertical scroll bar and the layout margins, so a scroll bar
    // appearing does not force horizontal scrolling.
    want.setWidth(std::max(want.width(), content.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                             margins.left() + margins.right()));
    // The dialog is sized to the screen its parent is on, when it has a parent.
    const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
    // Room for the window manager's frame and title bar.
    const QSize room = shown->availableGeometry().size() - QSize(16, 48);
    resize(want.boundedTo(room));
}

void TDeploymentDetailsDlg::setDataFile(const QString& dataFile)
{
    // Only the file's name is shown, with the platform's separators, and nothing at all when no
    // file is given.
    const QString of = dataFile.isEmpty()
                           ? QString()
                           : QStringLiteral(" of %1").arg(QDir::toNativeSeparators(QFileInfo(dataFile).fileName()));
    About->setText(QStringLiteral("What a data centre needs to know about the deployment%1, kept as %2 beside the data "
                                  "file and offered again next time. The fields marked * are the ones a data centre "
                                  "requires; an export without them still works.")
                       .arg(of, deploymentFileName()));
}

DeploymentRecord TDeploymentDetailsDlg::load(const QString& path)
{
    // readAsWritten keeps values that cannot be used, so they show refused in their fields instead
    // of being lost.
    const DeploymentRecord kept = DeploymentRecord::readAsWritten(path);
    setRecord(kept);
    const QStringList problems = kept.problems();
    // The text is always set but only shown when there are problems.
    Notice->setText(QStringLiteral("%1 has values that cannot be used; they are marked below:\n%2")
                        .arg(QDir::toNativeSeparators(path), problems.join(QLatin1Char('\n'))));
    Notice->setVisible(!problems.isEmpty());
    // The notice can change the dialog's height, so the size is worked out again.
    fitScreen();
    return kept;
}

void TDeploymentDetailsDlg::setRecord(const DeploymentRecord& record)
{
    for (const RecordKeyInfo& k : recordKeys()) {
        const QString& value = record.value(k.key);
        if (auto* combo = qobject_cast<QComboBox*>(field(k.key))) {
            // A value that is no choice is shown refused rather than dropped.
            if (combo->findText(value) < 0) combo->addItem(value);
            // After the add, findText finds the value; an empty value selects the empty item at
            // index 0.
            combo->setCurrentIndex(combo->findText(value));
        } else {
            // Every field that is not the sector's combo box is a QLineEdit, as makeGroup builds
            // them. Setting its text also runs check for that key.
            static_cast<QLineEdit*>(field(k.key))->setText(value);
        }
    }
}

QString TDeploymentDetailsDlg::text(RecordKey key) const
{
    if (auto* combo = qobject_cast<QComboBox*>(field(key))) return combo->currentText();
    return static_cast<QLineEdit*>(field(key))->text();
}

DeploymentRecord TDeploymentDetailsDlg::record() const
{
    DeploymentRecord record;
    for (const RecordKeyInfo& k : recordKeys()) record.set(k.key, text(k.key));
    return record;
}

void TDeploymentDetailsDlg::check(RecordKey key)
{
    const Row& row = rows_[size_t(key)];
    const QString reason = recordValueProblem(key, text(key));
    row.problem->setText(reason);
    row.problem->setVisible(!reason.isEmpty());
    // A default QPalette gives the field back its normal look once the value is fine.
    row.field->setPalette(reason.isEmpty() ? QPalette() : refusedPalette(row.field->palette()));
    row.field->setToolTip(reason);
    // All rows are scanned, since fixing one field says nothing about the others.
    ExportBtn->setEnabled(
        std::all_of(rows_.begin(), rows_.end(), [](const Row& r) { return r.problem->text().isEmpty(); }));
}

std::optional<DeploymentRecord> askDeploymentDetails(const QString& dataFile, QWidget* parent, bool* qualityFlags)
{
    const QString path = DeploymentRecord::besideDataFile(dataFile);
    TDeploymentDetailsDlg dialog(parent);
    dialog.setDataFile(dataFile);
    // What was loaded is kept so that an unchanged record is not written again.
    const DeploymentRecord kept = dialog.load(path);
    const int answer = dialog.exec();
    // Cancel stores nothing, not even the check box's state.
    if (answer == QDialog::Rejected) return std::nullopt;
    const bool flags = dialog.QualityFlags->isChecked();
    if (qualityFlags) *qualityFlags = flags;
    try {
        // The choice is stored for both Export and Export Without Details.
        writeQualityFlagsChoice(flags);
    } catch (const Error& e) {
        showError(e.text() + QStringLiteral("\n\nThe export goes on; the quality flags' choice will not be offered "
                                            "again next time."));
    }
    // Export Without Details neither writes the record nor keeps the edits made in the fields.
    if (answer == TDeploymentDetailsDlg::WithoutDetails) return DeploymentRecord();
    const DeploymentRecord record = dialog.record();
    if (record != kept) {
        try {
            record.write(path);
        } catch (const Error& e) {
            showError(e.text() + QStringLiteral("\n\nThe export goes on with the deployment details given; they "
                                                "will not be offered again next time."));
        }
    }
    return record;
}

}  // namespace kvr::ui
