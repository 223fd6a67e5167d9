#pragma once
#include <QDialog>

namespace kvr::ui {

// "Exit Display Screen Warning!": leaving the displays for the comms wizard clears the data.
class TWarning1 : public QDialog {
    Q_OBJECT
public:
    explicit TWarning1(QWidget* parent = nullptr);
    void NextClick();
};

}  // namespace kvr::ui
