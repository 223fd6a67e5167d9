/*
 * Builds the "Setup Com Port" wizard page, which offers the ports in the state's port list and
 * three line speeds. FormShow fills the ten port slots from PortList and PortProbe, then checks
 * the stored port and the family's default speed. "Next" reads the checked slot and speed back
 * into the state, hands them to the uploader, saves the settings and opens the Communicate page.
 * "Refresh" probes the ports again and keeps the operator's choice. "Back" returns to the
 * selection page.
 */
#include "link/ui/COMMUNICATE_1.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/ComPorts.h"
#include "core/Error.h"
#include "core/Families.h"
#include "core/Settings.h"
#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "link/Uploader.h"
#include "link/ui/COMMUNICATE_2.h"
#include "link/ui/SELECTION_1.h"

namespace kvr::ui {

namespace {
// Index i here is the id of the i-th baud button, and baudItemForFamily returns such an index, so
// BitBtn1Click can map the checked id straight to a rate.
const int baudRates[3] = {4800, 9600, 19200};
}

// Matches the probe entry by port number, not by name, and cuts as many characters off the front
// of its line as the name has. A name whose number comNumber cannot read (n ≤ 0) gets no detail.
QString portDetail(const QString& name, const QList<PortInfo>& probe)
{
    const int n = comNumber(name);
    for (const PortInfo& p : probe)
        if (p.number == n) return portLine(p).mid(name.size()).trimmed();
    // A list that no probe made (set by hand): the device from the port map.
    return n > 0 ? QStringLiteral("\u2014 ") + comDevice(n) : QString();
}

// Busy ports are listed first, then ports without permission with the dialout advice, one line
// each. The result is empty when every probed port is usable, and FormShow then hides the notes
// label.
QString unusablePortsText(const QList<PortInfo>& probe)
{
    QList<PortInfo> denied, busy;
    for (const PortInfo& p : probe) {
        if (p.state == PortState::NoAccess) denied.append(p);
        if (p.state == PortState::Busy) busy.append(p);
    }
    QStringList parts;
    if (!busy.isEmpty())
        parts.append(QStringLiteral("In use by another program: ") + portNamesText(busy) + QLatin1Char('.'));
    if (!denied.isEmpty())
        parts.append(QStringLiteral("No permission to open: ") + portNamesText(denied) + QStringLiteral(". ") +
                     dialoutAdvice() + QLatin1Char('.'));
    return parts.join(QLatin1Char('\n'));
}

// An unknown family falls back to 19200, and a default speed outside the table falls back to item
// 2. For example, a family default of 9600 gives item 1, while 57600 would give item 2.
int baudItemForFamily(int family)
{
    const int baud = isValidFamily(family) ? familyInfo(family).defaultBaud : 19200;
    for (int i = 0; i < 3; ++i)
        if (baudRates[i] == baud) return i;
    return 2;
}

// Each slot's radio button and detail label share grid row i. The notes label takes row 10 and
// Refresh takes row 11. Button ids equal slot indices, so checkedId() indexes PortSlots directly.
TCommunicate1::TCommunicate1(Frame& frame)
    : WizardPage(frame, QStringLiteral("Communicate1"), QStringLiteral("Setup Com Port"))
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
        pl->addWidget(PortSlots[i], i, 0);
        PortDetails[i] = new QLabel(RadioGroup1);
        PortDetails[i]->setObjectName(QStringLiteral("PortDetail%1").arg(i));
        PortDetails[i]->setBuddy(PortSlots[i]);
        pl->addWidget(PortDetails[i], i, 1);
    }
    pl->setColumnStretch(1, 1);
    PortNotes = new QLabel(RadioGroup1);
    PortNotes->setObjectName(QStringLiteral("PortNotes"));
    PortNotes->setWordWrap(true);
    PortNotes->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pl->addWidget(PortNotes, 10, 0, 1, 2);
    RefreshBtn = new QPushButton(QStringLiteral("Refresh"), RadioGroup1);
    RefreshBtn->setObjectName(QStringLiteral("RefreshBtn"));
    RefreshBtn->setToolTip(QStringLiteral("Looks for serial ports again"));
    pl->addWidget(RefreshBtn, 11, 0, 1, 1);
    groups->addWidget(RadioGroup1, 3);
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
    // The clicks run inside guard, so the Error that BitBtn1Click throws for an invalid port is
    // shown to the operator instead of escaping the slot.
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { guard([this] { RefreshClick(); }); });
}

TCommunicate1* TCommunicate1::create(Frame& frame)
{
    auto* page = new TCommunicate1(frame);
    // The page is at least 380×270 but grows to its size hint. It must already be shown when
    // FormShow fills it.
    page->showPage(QSize(380, 270).expandedTo(page->sizeHint()));
    page->FormShow();
    return page;
}

void TCommunicate1::FormShow()
{
    const auto& s = state();
    for (int i = 0; i < 10; ++i) {
        // Only the first ten list entries get a slot. A slot without "COM" in its text (an empty
        // one) is hidden together with its detail label.
        PortSlots[i]->setText(i < s.PortList.size() ? s.PortList[i] : QString());
        PortSlots[i]->setVisible(PortSlots[i]->text().contains(QLatin1String("COM")));
        PortDetails[i]->setText(PortSlots[i]->isVisible() ? portDetail(PortSlots[i]->text(), s.PortProbe) : QString());
        PortDetails[i]->setVisible(PortSlots[i]->isVisible());
    }
    PortNotes->setText(unusablePortsText(s.PortProbe));
    PortNotes->setVisible(!PortNotes->text().isEmpty());
    // Wide enough for the longest adapter name and the notes, so that none is cut off.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        layout()->activate();
        sub->resize(sub->size().expandedTo(sub->sizeHint()));
    }
    QCoreApplication::processEvents();
    // Slot 0 is checked as a fallback, and a slot matching the stored port (ComPortNumber 3 gives
    // "COM3") overrides it. With an empty list, slot 0 is checked but hidden and empty, so "Next"
    // throws.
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
    // Drops the "COM" prefix: "COM12" gives 12. An empty or non-numeric text fails the parse.
    const int number = text.mid(3).toInt(&ok);
    if (!ok)
        throw Error(QStringLiteral("'%1' is not a valid port: no serial port was found on this computer.").arg(text));
    s.ComPortNumber = number;
    const int baud = BaudItems->checkedId();
    // With no speed checked, the BaudRate from before stays.
    if (baud >= 0) s.BaudRate = baudRates[baud];
    frame_.uploader().configurePort(s.ComPortNumber, s.BaudRate);
    // Stored now: every file read, user display load and wizard restart reads the family and
    // the port back from the settings file, which until the exit would still hold the old ones.
    WriteIniFile();
    QCoreApplication::processEvents();
    TCommunicate2::create(frame_);
    closePage();
}

void TCommunicate1::RefreshClick()
{
    auto& s = state();
    frame_.setBusy(true);
    const auto idle = qScopeGuard([this] { frame_.setBusy(false); });
    // setBusy(false) runs through the scope guard, even when probing throws.
    s.PortProbe = probeComPorts();
    s.PortList = freePortNames(s.PortProbe);
    // The operator's choice survives a refresh when the port is still there.
    const int slot = PortItems->checkedId();
    // Read before FormShow, which rechecks slot 0 or the stored port. If the chosen port has gone,
    // FormShow's choice stands.
    const QString chosen = slot >= 0 ? PortSlots[slot]->text() : QString();
    FormShow();
    for (int i = 0; i < 10; ++i)
        if (!chosen.isEmpty() && PortSlots[i]->text() == chosen) PortSlots[i]->setChecked(true);
}

void TCommunicate1::BitBtn2Click()
{
    TSelection1::create(frame_);
    closePage();
}

}  // namespace kvr::ui
