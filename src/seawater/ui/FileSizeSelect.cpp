#include "seawater/ui/FileSizeSelect.h"

namespace kvr::ui {

TSelectFileSize::TSelectFileSize(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectFileSize"));
    setWindowTitle(QStringLiteral("Select File Size"));
}

void TSelectFileSize::showAndWait() {}

}  // namespace kvr::ui
