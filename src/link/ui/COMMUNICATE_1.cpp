#include "link/ui/COMMUNICATE_1.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/ui/KvrApplication.h"
#include "core/ui/MAINROUTINE.h"
#include "link/Uploader.h"
#include "link/ui/COMMUNICATE_2.h"
#include "link/ui/SELECTION_1.h"

namespace kvr::ui {

namespace {
const int baudRates[3] = {4800, 9600, 19200};
}

int baudItemForFamily(int family)
{
    const int baud = isValidFamily(family) ? familyInfo(family).defaultBaud : 19200;
    for (int i = 0; i < 3; ++i)
        if (baudRates[i] == baud) return i;
    return 2;
}

TCommunicate1::TCommunicate1(TMainForm& main)
    : WizardPage(main, QStringLiteral("Communicate1"), QStringLiteral("Setup Com Port"))
{
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    RadioGroup1 = new QGroupBox(QStringLiteral("Com Port"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* pl = new QGridLayout(RadioGroup1);
    PortItems = new QButtonGroup(this);
    for (int i = 0; i < 10; ++i) {
        PortSlots[i] = new QRadioButton(RadioGroup1);
        PortItems->addButton(PortSlots[i], i);
        pl->addWidget(PortSlots[i], i % 5, i / 5);
    }
    groups->addWidget(RadioGroup1, 2);
    RadioGroup2 = new QGroupBox(QStringLiteral("Baud Rate"), this);
    RadioGroup2->setObjectName(QStringLiteral("RadioGroup2"));
    auto* bl = new QVBoxLayout(RadioGroup2);
    BaudItems = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::number(baudRates[i]), RadioGroup2);
        BaudItems->addButton(b, i);
        bl->addWidget(b);
    }
    bl->addStretch();
    groups->addWidget(RadioGroup2, 1);
    layout->addLayout(groups);
    addBackNext(layout, BitBtn1, BitBtn2);
    connect(PortItems, &QButtonGroup::idClicked, this, [] { QCoreApplication::processEvents(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
}

TCommunicate1* TCommunicate1::create(TMainForm& main)
{
    auto* page = new TCommunicate1(main);
    page->showPage(QSize(380, 270));
    page->FormShow();
    return page;
}

void TCommunicate1::FormShow()
{
    const auto& s = state();
    for (int i = 0; i < 10; ++i) {
        PortSlots[i]->setText(i < s.PortList.size() ? s.PortList[i] : QString());
        PortSlots[i]->setVisible(PortSlots[i]->text().contains(QLatin1String("COM")));
    }
    QCoreApplication::processEvents();
    PortSlots[0]->setChecked(true);
    const QString wanted = QStringLiteral("COM%1").arg(s.ComPortNumber);
    for (int i = 0; i < 10; ++i)
        if (PortSlots[i]->text() == wanted) PortSlots[i]->setChecked(true);
    QCoreApplication::processEvents();
    BaudItems->button(baudItemForFamily(s.InstrumentFamily))->setChecked(true);
    QCoreApplication::processEvents();
}

void TCommunicate1::BitBtn1Click()
{
    auto& s = state();
    const int slot = PortItems->checkedId();
    const QString text = slot >= 0 ? PortSlots[slot]->text() : QString();
    bool ok = false;
    const int number = text.mid(3).toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid port: no serial port was found on this computer.").arg(text));
    s.ComPortNumber = number;
    const int baud = BaudItems->checkedId();
    if (baud >= 0) s.BaudRate = baudRates[baud];
    main_.uploader().configurePort(s.ComPortNumber, s.BaudRate);
    QCoreApplication::processEvents();
    TCommunicate2::create(main_);
    closePage();
}

void TCommunicate1::BitBtn2Click()
{
    TSelection1::create(main_);
    closePage();
}

}  // namespace kvr::ui
