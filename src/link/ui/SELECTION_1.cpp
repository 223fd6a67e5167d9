/*
 * A menu page with four choices, each a button with its description beside it: Communicate, Open
 * File, About and Exit. A click on any button goes through guard to its handler. Communicate opens
 * the communications page and then closes this one. Open File asks the frame to open a data file
 * and closes the page afterwards. About only shows the frame's about box, and Exit closes the
 * whole frame. The constructor is private, so a page is made only through create, which also
 * places it in the frame.
 */
#include "link/ui/SELECTION_1.h"

#include <QGridLayout>
#include <QLabel>
#include <QScopeGuard>

#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "link/ui/COMMUNICATE_1.h"

namespace kvr::ui {

TSelection1::TSelection1(Frame& frame)
    : WizardPage(frame, QStringLiteral("Selection1"), QStringLiteral("What Would You Like To Do?"))
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    int row = 0;
    // Adds one grid row: the button in column 0, aligned to the top, and the texts joined by line
    // breaks as a wrapping label in column 1. Rows follow the order of the calls, so Communicate
    // is row 0 and Exit is row 3, even though Exit is BitBtn2.
    auto add = [&](QPushButton*& button, const char* name, const char* caption, QStringList texts) {
        button = new QPushButton(QString::fromLatin1(caption), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setMinimumWidth(110);
        grid->addWidget(button, row, 0, Qt::AlignTop);
        auto* label = new QLabel(texts.join(QLatin1Char('\n')), this);
        label->setWordWrap(true);
        grid->addWidget(label, row, 1);
        ++row;
    };
    add(BitBtn1, "BitBtn1", "Communicate",
        {QStringLiteral("Click this button to establish communications with your instrument."),
         QStringLiteral("Use this to extract / translate data.")});
    add(BitBtn3, "BitBtn3", "Open File",
        {QStringLiteral("Click this button to open data files you have previously uploaded.")});
    add(BitBtn4, "BitBtn4", "About", {QStringLiteral("Click this button to see the software version number.")});
    add(BitBtn2, "BitBtn2", "Exit", {QStringLiteral("Click this button to exit KVR Studio now.")});
    // Enter presses Communicate.
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
    connect(BitBtn3, &QPushButton::clicked, this, [this] { guard([this] { BitBtn3Click(); }); });
    connect(BitBtn4, &QPushButton::clicked, this, [this] { guard([this] { BitBtn4Click(); }); });
}

TSelection1* TSelection1::create(Frame& frame)
{
    auto* page = new TSelection1(frame);
    // Shown at 460 by 300 in the frame's child area once construction has finished.
    page->showPage(QSize(460, 300));
    return page;
}

void TSelection1::BitBtn1Click()
{
    // The next page is made and shown before this one closes, and closePage is the last step.
    TCommunicate1::create(frame_);
    closePage();
}

// Closes the frame itself, not just this page.
void TSelection1::BitBtn2Click() { frame_.closeFrame(); }

void TSelection1::BitBtn3Click()
{
    // The page closes itself whatever the read did.
    const auto close = qScopeGuard([this] { closePage(); });
    frame_.openFile();
}

// The page stays open behind the about box.
void TSelection1::BitBtn4Click() { frame_.showAbout(); }

}  // namespace kvr::ui
