/*
 * Builds the warning shown before leaving the display screens and acts on its answer. Next reads
 * the settings with a reset, clears the reset-on-read flag, opens the selection window on the
 * frame and closes with accept. Back closes with reject.
 */
#include "frame/Warning1.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/Settings.h"
#include "core/ui/KvrApplication.h"
#include "frame/MAINROUTINE.h"
#include "link/ui/SELECTION_1.h"

namespace kvr::ui {

TWarning1::TWarning1(TMainForm& frame) : QDialog(&frame), frame_(frame)
{
    setObjectName(QStringLiteral("Warning1"));
    setWindowTitle(QStringLiteral("Exit Display Screen Warning!"));
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* pl = new QVBoxLayout(panel);
    auto* text = new QLabel(
        QStringLiteral("Are you sure you wish to leave the display screens? All data values will be cleared."), panel);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    pl->addWidget(text);
    layout->addWidget(panel);
    auto* buttons = new QHBoxLayout;
    auto* next = new QPushButton(QStringLiteral("Next"), this);
    next->setObjectName(QStringLiteral("NextBtn"));
    next->setDefault(true);
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("BackBtn"));
    buttons->addStretch();
    buttons->addWidget(next);
    buttons->addWidget(back);
    layout->addLayout(buttons);
    connect(next, &QPushButton::clicked, this, [this] { guard([this] { NextClick(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);  // Escape does the same
    fitTitle(this, QSize(380, 150));
}

void TWarning1::NextClick()
{
    {
        // From now on a user display is loaded over the data without a reset.
        const auto noMoreResets = qScopeGuard([] { state().ResetOnRead = 0; });
        // The scope guard sets ResetOnRead to 0 when this inner block ends, whether readSettings
        // returns or throws. So the flag is already 0 when the selection window is created below.
        readSettings({.reset = true});
    }
    // The selection window is made before accept() closes this dialog, so the caller sees the
    // dialog accepted only after the window exists.
    TSelection1::create(frame_);
    accept();
}

}  // namespace kvr::ui
