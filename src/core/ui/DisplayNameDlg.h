#pragma once
#include <QDialog>
#include <QLineEdit>

namespace kvr::ui {

// "Display Name Dialog": renames the user display UserDisplayIndex; does not block the frame.
class TDisplayNameDlg : public QDialog {
    Q_OBJECT
public:
    explicit TDisplayNameDlg(QWidget* parent = nullptr);
    void showFor(const QString& currentName);
    void OKBtnClick();

    QLineEdit* Edit1 = nullptr;
};

}  // namespace kvr::ui
