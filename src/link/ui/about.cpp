/*
 * A modal About dialog. The application icon spans the left column, beside four lines of product,
 * version, comments and build. OK accepts the dialog. The size is the dialog's size hint, widened
 * to at least 300 pixels, and it is handed to fitTitle.
 */
#include "link/ui/about.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "core/ui/Artwork.h"
#include "core/ui/KvrApplication.h"

namespace kvr::ui {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("About"));
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(applicationIcon().pixmap(48, 48));
    // Spans rows 0 to 3 of column 0, so the OK button in row 4 lies below it.
    grid->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    grid->addWidget(new QLabel(QStringLiteral("Product Name: KVR Studio"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Version: " KVR_VERSION " 15/10/2015"), this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Comments"), this), 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Build 1"), this), 3, 1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    grid->addWidget(ok, 4, 1, Qt::AlignRight);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    fitTitle(this, sizeHint().expandedTo(QSize(300, 0)));
}

}  // namespace kvr::ui
