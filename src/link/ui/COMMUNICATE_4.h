#pragma once
#include <QDialog>
#include <QPushButton>

namespace kvr::ui {

// "Start Upload": shown while the unit uploads; "Finished" ends the upload.
class TCommunicate4 : public QDialog {
    Q_OBJECT
public:
    explicit TCommunicate4(QWidget* parent = nullptr);
    void OKButtonClick();

    QPushButton* OKButton = nullptr;
};

}  // namespace kvr::ui
