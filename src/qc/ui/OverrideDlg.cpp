/*
 * Builds the two dialogs for flags set by hand. TFlagRangeDlg collects one qc::Override for a time
 * range: result assembles it from the widgets on each call, and check runs after every edit to
 * show the first problem and enable Flag only when there is none. TFlagListDlg shows its own copy
 * of the overrides in a read-only table that fill rebuilds. removeChosen edits that copy, and the
 * copy is what overrides() returns.
 */
#include "qc/ui/OverrideDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "displays/ui/RefusedField.h"

namespace kvr::ui {

// Takes the first of USER, LOGNAME and USERNAME that is not blank after trimming, falling back to
// "operator"; with USER empty and USERNAME set, USERNAME's value is used.
QString operatorName()
{
    for (const char* name : {"USER", "LOGNAME", "USERNAME"})
        if (const QString who = qEnvironmentVariable(name).trimmed(); !who.isEmpty()) return who;
    return QStringLiteral("operator");
}

TFlagRangeDlg::TFlagRangeDlg(QWidget* parent, const QStringList& captions, const QList<int>& ticked, double from,
                             double to, qsizetype rows)
    : QDialog(parent), captions_(captions), from_(from), to_(to), rows_(rows)
{
    setObjectName(QStringLiteral("FlagRangeDlg"));
    setWindowTitle(QStringLiteral("Flag Range"));
    auto* layout = new QVBoxLayout(this);

    // A count of 1 gives "(1 sample)"; any other count gives "samples".
    Range = new QLabel(QStringLiteral("From %1 to %2 (%3 %4)")
                           .arg(qc::overrideTimeText(from), qc::overrideTimeText(to))
                           .arg(rows)
                           .arg(rows == 1 ? QStringLiteral("sample") : QStringLiteral("samples")),
                       this);
    Range->setObjectName(QStringLiteral("Range"));
    Range->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Range);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    Channels = new QListWidget(this);
    Channels->setObjectName(QStringLiteral("Channels"));
    // ticked holds indexes into captions, so row k of the list matches captions_[k], which result
    // relies on.
    for (int k = 0; k < captions.size(); ++k) {
        auto* item = new QListWidgetItem(captions[k], Channels);
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        item->setCheckState(ticked.contains(k) ? Qt::Checked : Qt::Unchecked);
    }
    // Every channel shows without scrolling (up to ten), and no empty rows below them.
    const int listHeight = Channels->sizeHintForRow(0) * int(std::clamp<qsizetype>(captions.size(), 1, 10)) +
                           2 * Channels->frameWidth() + 4;
    // The height is the row height times the caption count clamped to 1..10, plus both frames and
    // 4 pixels. With 3 captions, 18-pixel rows and a 1-pixel frame, that is 18*3 + 2 + 4 = 60.
    // Equal minimum and maximum fix the list at that height.
    Channels->setMinimumHeight(listHeight);
    Channels->setMaximumHeight(listHeight);
    Channels->setMinimumWidth(fontMetrics().averageCharWidth() * 24);
    form->addRow(QStringLiteral("Channels:"), Channels);

    auto* flagRow = new QHBoxLayout;
    flags_ = new QButtonGroup(this);
    FlagGood = new QRadioButton(QStringLiteral("&Good"), this);
    FlagSuspect = new QRadioButton(QStringLiteral("&Suspect"), this);
    FlagBad = new QRadioButton(QStringLiteral("&Bad"), this);
    // The button ids are the flag values themselves, so result reads the chosen flag straight from
    // checkedId.
    const std::pair<QRadioButton*, quint8> buttons[] = {
        {FlagGood, qc::Pass}, {FlagSuspect, qc::Suspect}, {FlagBad, qc::Fail}};
    for (const auto& [button, flag] : buttons) {
        button->setObjectName(QStringLiteral("Flag") + button->text().remove(QLatin1Char('&')));
        flags_->addButton(button, flag);
        flagRow->addWidget(button);
    }
    flagRow->addStretch();
    // With Bad checked from the start, the exclusive group always has one button checked, so
    // checkedId is always one of the three flags.
    FlagBad->setChecked(true);
    form->addRow(QStringLiteral("Flag:"), flagRow);

    Reason = new QLineEdit(this);
    Reason->setObjectName(QStringLiteral("Reason"));
    Reason->setPlaceholderText(QStringLiteral("what was seen, e.g. weed on the cell at recovery"));
    Reason->setMinimumWidth(fontMetrics().averageCharWidth() * 44);
    form->addRow(QStringLiteral("&Reason:"), Reason);
    Who = new QLineEdit(operatorName(), this);
    Who->setObjectName(QStringLiteral("Who"));
    form->addRow(QStringLiteral("Flagged &by:"), Who);

    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setWordWrap(true);
    Problem->setPalette(reasonPalette(*this));
    layout->addWidget(Problem);

    auto* box = new QDialogButtonBox(this);
    FlagBtn = box->addButton(QStringLiteral("Flag"), QDialogButtonBox::AcceptRole);
    FlagBtn->setObjectName(QStringLiteral("FlagBtn"));
    box->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);

    // Every change to the ticks, reason or name reruns check; the direct call sets the state
    // before the first edit.
    connect(Channels, &QListWidget::itemChanged, this, [this] { check(); });
    connect(Reason, &QLineEdit::textChanged, this, [this] { check(); });
    connect(Who, &QLineEdit::textChanged, this, [this] { check(); });
    check();
    Reason->setFocus();
}

qc::Override TFlagRangeDlg::result() const
{
    qc::Override o;
    o.who = Who->text().trimmed();
    // Taken in UTC and cut to whole seconds, dropping milliseconds, matching the seconds-only form
    // the list dialog shows.
    o.when = QDateTime::currentDateTimeUtc();
    o.when.setTime(QTime(o.when.time().hour(), o.when.time().minute(), o.when.time().second()));
    o.from = from_;
    o.to = to_;
    for (int k = 0; k < Channels->count(); ++k)
        if (Channels->item(k)->checkState() == Qt::Checked) o.channels.append(captions_[k]);
    o.flag = quint8(flags_->checkedId());
    o.reason = Reason->text().trimmed();
    return o;
}

void TFlagRangeDlg::check()
{
    QString problem = qc::overrideProblem(result());
    // An empty range replaces whatever overrideProblem said. The blank-name message appears only
    // when nothing else is wrong, so one message shows at a time.
    if (rows_ == 0) problem = QStringLiteral("The range holds no sample: drag over the samples to flag.");
    if (problem.isEmpty() && Who->text().trimmed().isEmpty()) problem = QStringLiteral("Say who flags the range.");
    Problem->setText(problem);
    Problem->setVisible(!problem.isEmpty());
    FlagBtn->setEnabled(problem.isEmpty());
}

TFlagListDlg::TFlagListDlg(QWidget* parent, const QString& dataFile, std::vector<qc::Override> overrides)
    : QDialog(parent), overrides_(std::move(overrides))
{
    setObjectName(QStringLiteral("FlagListDlg"));
    setWindowTitle(QStringLiteral("Flags Set by Hand - ") + QFileInfo(dataFile).fileName());
    auto* layout = new QVBoxLayout(this);
    auto* about = new QLabel(QStringLiteral("Kept in %1. They win over the automatic flags.")
                                 .arg(QFileInfo(qc::overridesFile(dataFile)).fileName()),
                             this);
    about->setWordWrap(true);
    layout->addWidget(about);

    Table = new QTableWidget(this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setColumnCount(7);
    Table->setHorizontalHeaderLabels({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Channels"),
                                      QStringLiteral("Flag"), QStringLiteral("Reason"), QStringLiteral("By"),
                                      QStringLiteral("When (UTC)")});
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Table->verticalHeader()->setVisible(false);
    Table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(Table, 1);

    auto* box = new QDialogButtonBox(this);
    RemoveBtn = box->addButton(QStringLiteral("&Remove"), QDialogButtonBox::ActionRole);
    RemoveBtn->setObjectName(QStringLiteral("RemoveBtn"));
    OkBtn = box->addButton(QDialogButtonBox::Ok);
    OkBtn->setObjectName(QStringLiteral("OkBtn"));
    box->addButton(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("CancelBtn"));
    connect(RemoveBtn, &QPushButton::clicked, this, [this] { removeChosen(); });
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(Table, &QTableWidget::itemSelectionChanged, this,
            [this] { RemoveBtn->setEnabled(!Table->selectionModel()->selectedRows().isEmpty()); });
    layout->addWidget(box);
    fill();
    // Widens the dialog to the table's header length plus 40 pixels once fill has sized the
    // columns; it is never made narrower.
    resize(std::max(width(), Table->horizontalHeader()->length() + 40), height());
}

void TFlagListDlg::fill()
{
    // Rebuilds every row from overrides_, so row r always shows overrides_[r]; removeChosen
    // depends on this to map selected rows back.
    Table->setRowCount(int(overrides_.size()));
    for (int r = 0; r < int(overrides_.size()); ++r) {
        const qc::Override& o = overrides_[size_t(r)];
        const QStringList cells{qc::overrideTimeText(o.from),
                                qc::overrideTimeText(o.to),
                                o.channels.join(QLatin1String(", ")),
                                qc::overrideFlagWord(o.flag),
                                o.reason,
                                o.who,
                                o.when.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
        for (int c = 0; c < cells.size(); ++c) Table->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    Table->resizeColumnsToContents();
    // Remove stays off until the selection signal reports a chosen row.
    RemoveBtn->setEnabled(false);
}

void TFlagListDlg::removeChosen()
{
    QList<int> rows;
    for (const QModelIndex& i : Table->selectionModel()->selectedRows()) rows.append(i.row());
    // Erasing from the highest index down keeps lower indexes valid. For rows 1 and 3, erasing 3
    // and then 1 removes the right two; erasing 1 first would shift old row 4 into index 3 and
    // remove it instead.
    std::sort(rows.begin(), rows.end(), std::greater<>());
    for (int r : rows) overrides_.erase(overrides_.begin() + r);
    fill();
}

}  // namespace kvr::ui
