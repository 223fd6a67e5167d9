#pragma once
#include <QDialog>

namespace kvr::ui {

// "Select File Size": the operator's lines per translated output file.
class TSelectFileSize : public QDialog {
    Q_OBJECT
public:
    explicit TSelectFileSize(QWidget* parent = nullptr);
    // Shows the dialog without blocking other windows, focus on OK, and waits (letting
    // messages run) until OK has hidden it; OK stores LinesPerFile.
    void showAndWait();
};

}  // namespace kvr::ui
