#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

#include "link/ui/WizardPage.h"

namespace kvr::ui {

// "Setup Com Port": one of the ports found at start-up and the line speed.
class TCommunicate1 : public WizardPage {
    Q_OBJECT
public:
    static TCommunicate1* create(TMainForm& main);
    void FormShow();
    void BitBtn1Click();  // Next
    void BitBtn2Click();  // Back

    QGroupBox* RadioGroup1 = nullptr;  // "Com Port", ten slots
    QRadioButton* PortSlots[10] = {};
    QButtonGroup* PortItems = nullptr;
    QGroupBox* RadioGroup2 = nullptr;  // "Baud Rate"
    QButtonGroup* BaudItems = nullptr;
    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

private:
    explicit TCommunicate1(TMainForm& main);
};

// The family's preselected line speed item: 0 = 4800, 1 = 9600, 2 = 19200.
int baudItemForFamily(int family);

}  // namespace kvr::ui
