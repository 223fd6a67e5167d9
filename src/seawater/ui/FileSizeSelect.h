#pragma once
#include <QDialog>

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvr::ui {

// "Select File Size": the operator's lines per translated output file, with the seconds of
// logged data one full file covers.
class TSelectFileSize : public QDialog {
    Q_OBJECT
public:
    explicit TSelectFileSize(QWidget* parent = nullptr);
    // Shows the dialog without blocking other windows, focus on OK, and waits (letting
    // messages run) until OK has hidden it; OK stores LinesPerFile.
    void showAndWait();

    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* MaskEdit1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Panel2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void FormShow();
    void BitBtn1Click();
    void BitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

public Q_SLOTS:
    // No close box and no Cancel: only OK hides the dialog.
    void reject() override {}

private:
    void updateEstimate();
};

}  // namespace kvr::ui
