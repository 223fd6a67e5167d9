/*
 * Declares the family page. Its constructor is private, so create is the only way to make one, and
 * FormShow matches the radio buttons to the stored family.
 */
#pragma once
#include <QButtonGroup>
#include <QGroupBox>
#include <QPushButton>

#include "link/ui/WizardPage.h"

namespace kvr::ui {

// "Welcome to KVR Studio": picks the instrument family.
class TSelection4 : public WizardPage {
    Q_OBJECT
public:
    static TSelection4* create(Frame& frame);
    void FormShow();
    void RadioGroup1Click(int index);
    void BitBtn1Click();

    QGroupBox* RadioGroup1 = nullptr;
    QButtonGroup* RadioGroup1Items = nullptr;
    QPushButton* BitBtn1 = nullptr;

private:
    explicit TSelection4(Frame& frame);
};

}  // namespace kvr::ui
