#pragma once
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace kvr::ui {

class Frame;

// "Start Upload": shown while the unit uploads; "Finished" ends the upload.
class TCommunicate4 : public QDialog {
    Q_OBJECT
public:
    explicit TCommunicate4(Frame& frame, QWidget* parent = nullptr);
    void OKButtonClick();
    // Closing the window is "Finished": in the middle of a block file it asks first.
    void reject() override;

    QPushButton* OKButton = nullptr;
    // Beside the documented labels: how far the upload has come, and at its end what it did.
    QLabel* Progress = nullptr;
    QPlainTextEdit* Summary = nullptr;
    // At the end: the newest data file (or its first translation) into the windows, and the
    // upload's folder in the desktop's file manager.
    QPushButton* OpenButton = nullptr;
    QPushButton* OpenFolderButton = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // In the middle of a block file: whether the operator really ends the upload now.
    bool stopAgreed();
    void finishUpload();
    void showEndButtons(bool ended);
    void updateProgress();
    // Slots, not lambdas: a unique connection (the dialog is shown again and again) takes only
    // a member function.
    void showNotice(const QString& text);
    void showSummary();
    Frame& frame_;
    QTimer progressTimer_;
};

}  // namespace kvr::ui
