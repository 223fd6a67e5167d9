#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "core/ComPorts.h"
#include "link/ui/WizardPage.h"

namespace kvr::ui {

// "Setup Com Port": one of the ports found at start-up and the line speed.
class TCommunicate1 : public WizardPage {
    Q_OBJECT
public:
    static TCommunicate1* create(Frame& frame);
    void FormShow();
    void BitBtn1Click();  // Next
    void BitBtn2Click();  // Back
    // Probes the ports again, so that an adapter plugged in since start-up is offered.
    void RefreshClick();

    QGroupBox* RadioGroup1 = nullptr;  // "Com Port", ten slots
    QRadioButton* PortSlots[10] = {};
    QLabel* PortDetails[10] = {};  // device and adapter beside each slot
    QLabel* PortNotes = nullptr;   // ports that exist but cannot be used, and why
    QPushButton* RefreshBtn = nullptr;
    QButtonGroup* PortItems = nullptr;
    QGroupBox* RadioGroup2 = nullptr;  // "Baud Rate"
    QButtonGroup* BaudItems = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

private:
    explicit TCommunicate1(Frame& frame);
};

// What the port page shows beside a listed port: "— /dev/ttyUSB0 — FTDI FT232R USB UART".
QString portDetail(const QString& name, const QList<PortInfo>& probe);
// The ports that exist but cannot be opened, with the reason and, for permissions, the fix.
QString unusablePortsText(const QList<PortInfo>& probe);

// The family's preselected line speed item: 0 = 4800, 1 = 9600, 2 = 19200.
int baudItemForFamily(int family);

}  // namespace kvr::ui
