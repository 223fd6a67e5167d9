/*
 * Declares the About dialog; its constructor builds all of its content.
 */
#pragma once
#include <QDialog>

namespace kvr::ui {

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TAboutBox(QWidget* parent = nullptr);
};

}  // namespace kvr::ui
