/*
 * Builds the rejected-lines dialog. A selectable label shows the file name, with native
 * separators, above the summary. A list holds rejectListLines(report), or a placeholder when that
 * list is empty. The Close button is wired to reject().
 */
#include "datafiles/ui/RejectedLinesDlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QPushButton>
#include <QVBoxLayout>

namespace kvr::ui {

TRejectedLinesDlg::TRejectedLinesDlg(const QString& fileName, const QString& summary, const DataReadReport& report,
                                     QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("RejectedLinesDlg"));
    setWindowTitle(QStringLiteral("Rejected Lines"));
    auto* layout = new QVBoxLayout(this);
    Summary = new QLabel(QDir::toNativeSeparators(fileName) + QLatin1Char('\n') + summary, this);
    Summary->setObjectName(QStringLiteral("Summary"));
    Summary->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(Summary);
    Lines = new QListWidget(this);
    Lines->setObjectName(QStringLiteral("Lines"));
    const QStringList lines = rejectListLines(report);
    // The placeholder keeps the list from looking empty by mistake.
    Lines->addItems(lines.isEmpty() ? QStringList{QStringLiteral("No line was rejected.")} : lines);
    layout->addWidget(Lines);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // At least 420 by 320, and larger when the contents need it.
    resize(QSize(420, 320).expandedTo(sizeHint()));
}

}  // namespace kvr::ui
