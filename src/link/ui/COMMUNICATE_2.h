#pragma once
#include <QPushButton>

#include "link/ui/WizardPage.h"

namespace kvr::ui {

// "Communicate": how to prepare the unit; "Next" starts the upload.
class TCommunicate2 : public WizardPage {
    Q_OBJECT
public:
    static TCommunicate2* create(Frame& frame);
    void BitBtn1Click();  // Next
    void BitBtn2Click();  // Back

    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;

private:
    explicit TCommunicate2(Frame& frame);
};

}  // namespace kvr::ui
