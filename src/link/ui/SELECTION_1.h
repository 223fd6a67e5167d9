#pragma once
#include <QPushButton>

#include "link/ui/WizardPage.h"

namespace kvr::ui {

// "What Would You Like To Do?": communicate, open a file, about, exit.
class TSelection1 : public WizardPage {
    Q_OBJECT
public:
    static TSelection1* create(Frame& frame);
    void BitBtn1Click();  // Communicate
    void BitBtn2Click();  // Exit
    void BitBtn3Click();  // Open File
    void BitBtn4Click();  // About

    QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;

private:
    explicit TSelection1(Frame& frame);
};

}  // namespace kvr::ui
