#pragma once
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace kvr::ui {

class Frame;

// A page of the comms wizard: a child window of the frame that frees itself when closed.
class WizardPage : public QWidget {
    Q_OBJECT
public:
    WizardPage(Frame& frame, const QString& name, const QString& caption);
    // Closes the page's child window.
    void closePage();

protected:
    // Adds the page to the frame and shows it.
    void showPage(const QSize& size);
    // The "Back" / "Next" row at the foot of a page; Next (BitBtn1) is the default button.
    void addBackNext(QVBoxLayout* layout, QPushButton*& next, QPushButton*& back);
    Frame& frame_;
};

}  // namespace kvr::ui
