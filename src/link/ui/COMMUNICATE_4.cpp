#include "link/ui/COMMUNICATE_4.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/ui/Forms.h"
#include "core/ui/KvrApplication.h"
#include "core/ui/MAINROUTINE.h"
#include "link/Uploader.h"
#include "link/ui/SELECTION_1.h"

namespace kvr::ui {

TCommunicate4::TCommunicate4(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Communicate4"));
    setWindowTitle(QStringLiteral("Start Upload"));
    auto* layout = new QVBoxLayout(this);
    for (const char* text :
         {"Select UPLOAD. ", "When KVR has FINISHED UPLOADING DATA select EXIT", "Select Finished Button , below."})
        layout->addWidget(new QLabel(QString::fromLatin1(text), this));
    OKButton = new QPushButton(QStringLiteral("Finished"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(OKButton);
    layout->addLayout(row);
    connect(OKButton, &QPushButton::clicked, this, [this] { guard([this] { OKButtonClick(); }); });
}

void TCommunicate4::OKButtonClick()
{
    accept();
    forms().MainForm->uploader().finished();
    TSelection1::create(*forms().MainForm);
}

}  // namespace kvr::ui
