/*
 * A small dialog for renaming user display 1 or 2. It stays on top but does not block the frame.
 * On OK it passes the edited name to the host as that display's caption, then closes. showFor
 * fills the line with the current name and brings the dialog forward.
 */
#include "core/ui/DisplayNameDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/Host.h"
#include "core/Settings.h"
#include "core/ui/KvrApplication.h"

namespace kvr::ui {

// Non-modal with a stays-on-top hint, so the frame can still be used while the dialog remains
// visible.
TDisplayNameDlg::TDisplayNameDlg(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("DisplayNameDlg"));
    setWindowTitle(QStringLiteral("Display Name Dialog"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Enter New Display Name:"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    layout->addWidget(Edit1);
    auto* buttons = new QDialogButtonBox(this);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    auto* cancel = buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    layout->addWidget(buttons);
    // OK runs OKBtnClick through guard, while Cancel rejects directly.
    connect(ok, &QPushButton::clicked, this, [this] { guard([this] { OKBtnClick(); }); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The dialog is at least 300 pixels wide, whatever its contents ask for.
    fitTitle(this, sizeHint().expandedTo(QSize(300, 0)));
}

void TDisplayNameDlg::showFor(const QString& currentName)
{
    Edit1->setText(currentName);
    // The whole name is selected so typing replaces it.
    Edit1->selectAll();
    show();
    raise();
    activateWindow();
}

void TDisplayNameDlg::OKBtnClick()
{
    const int index = state().UserDisplayIndex;
    // The name goes through sanitizedDisplayName because a line break would start a new line in
    // the settings file. For any index other than 1 or 2 nothing is renamed, but the dialog still
    // closes as accepted.
    if (index == 1 || index == 2) host().setUserDisplayCaption(index, sanitizedDisplayName(Edit1->text()));
    accept();
}

}  // namespace kvr::ui
