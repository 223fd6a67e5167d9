#include "link/ui/COMMUNICATE_2.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/Forms.h"
#include "core/ui/KvrApplication.h"
#include "core/ui/MAINROUTINE.h"
#include "link/Uploader.h"
#include "link/ui/COMMUNICATE_1.h"
#include "link/ui/COMMUNICATE_4.h"

namespace kvr::ui {

TCommunicate2::TCommunicate2(TMainForm& main)
    : WizardPage(main, QStringLiteral("Communicate2"), QStringLiteral("Communicate"))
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

TCommunicate2* TCommunicate2::create(TMainForm& main)
{
    auto* page = new TCommunicate2(main);
    page->showPage(QSize(360, 190));
    return page;
}

void TCommunicate2::BitBtn1Click()
{
    // A failure leaves this page open (the guard shows the reason).
    main_.uploader().startUpload();
    forms().Communicate4->exec();
    closePage();
}

void TCommunicate2::BitBtn2Click()
{
    TCommunicate1::create(main_);
    closePage();
}

}  // namespace kvr::ui
