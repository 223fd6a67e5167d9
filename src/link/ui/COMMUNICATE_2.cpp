/*
 * Builds the "Communicate" wizard page, which shows three bold steps for preparing the unit.
 * "Next" starts the upload and only then shows the upload dialog and closes this page. "Back"
 * reopens the port page.
 */
#include "link/ui/COMMUNICATE_2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "link/Uploader.h"
#include "link/ui/COMMUNICATE_1.h"

namespace kvr::ui {

TCommunicate2::TCommunicate2(Frame& frame)
    : WizardPage(frame, QStringLiteral("Communicate2"), QStringLiteral("Communicate"))
{
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"1) Connect KVR Interface Cable.", "2) Select EXTRACT DATA at the LOGGING MENU.", "3) Click 'Next'"}) {
        auto* label = new QLabel(QString::fromLatin1(text), this);
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
        layout->addWidget(label);
    }
    layout->addStretch();
    addBackNext(layout, BitBtn1, BitBtn2);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
}

TCommunicate2* TCommunicate2::create(Frame& frame)
{
    auto* page = new TCommunicate2(frame);
    page->showPage(QSize(360, 190));
    return page;
}

void TCommunicate2::BitBtn1Click()
{
    // A failure leaves this page open (the guard shows the reason).
    frame_.uploader().startUpload();
    // Reached only when startUpload returned without throwing, so the dialog always opens on an
    // upload that has started.
    frame_.showUploadDialog();
    closePage();
}

void TCommunicate2::BitBtn2Click()
{
    TCommunicate1::create(frame_);
    closePage();
}

}  // namespace kvr::ui
