#pragma once
#include <QDialog>
#include <QLabel>
#include <QListWidget>

#include "datafiles/DataReader.h"

namespace kvr::ui {

// "Rejected Lines": which lines of the last opened file the reader refused, and why.
class TRejectedLinesDlg : public QDialog {
    Q_OBJECT
public:
    TRejectedLinesDlg(const QString& fileName, const QString& summary, const DataReadReport& report,
                      QWidget* parent = nullptr);

    QLabel* Summary = nullptr;
    QListWidget* Lines = nullptr;
};

}  // namespace kvr::ui
