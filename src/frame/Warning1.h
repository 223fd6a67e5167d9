#pragma once
#include <QDialog>

namespace kvr::ui {

class TMainForm;

// "Exit Display Screen Warning!": leaving the displays for the comms wizard clears the data.
class TWarning1 : public QDialog {
    Q_OBJECT
public:
    explicit TWarning1(TMainForm& frame);
    void NextClick();

private:
    TMainForm& frame_;
};

}  // namespace kvr::ui
