/*
 * The opening page, where the operator picks an instrument family from radio buttons, one for each
 * family from 1 to FamilyCount. A click on a radio button writes that family into the shared
 * application state. Next saves the settings, opens the Selection1 page and closes this one.
 * create shows the page and then calls FormShow, which checks the radio button of the family
 * already held in the state.
 */
#include "link/ui/SELECTION_4.h"

#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/Families.h"
#include "core/Settings.h"
#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "link/ui/SELECTION_1.h"

namespace kvr::ui {

TSelection4::TSelection4(Frame& frame)
    : WizardPage(frame, QStringLiteral("Selection4"), QStringLiteral("Welcome to KVR Studio"))
{
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("Choose the family of the instrument you are working with."), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    RadioGroup1 = new QGroupBox(QStringLiteral("Select Instrument Family"), this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    auto* gl = new QVBoxLayout(RadioGroup1);
    RadioGroup1Items = new QButtonGroup(this);
    // Families count from 1 but button ids from 0, so family 3 gets id 2. FormShow and
    // RadioGroup1Click undo this offset.
    for (int f = 1; f <= FamilyCount; ++f) {
        auto* b = new QRadioButton(QString::fromLatin1(familyInfo(f).caption), RadioGroup1);
        RadioGroup1Items->addButton(b, f - 1);
        gl->addWidget(b);
    }
    layout->addWidget(RadioGroup1);
    BitBtn1 = new QPushButton(QStringLiteral("Next"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(BitBtn1);
    layout->addLayout(row);
    // idClicked passes on the id that addButton gave, not the family number.
    connect(RadioGroup1Items, &QButtonGroup::idClicked, this,
            [this](int id) { guard([this, id] { RadioGroup1Click(id); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
}

TSelection4* TSelection4::create(Frame& frame)
{
    auto* page = new TSelection4(frame);
    page->showPage(QSize(360, 340));
    // FormShow runs after the buttons exist, because it looks them up by id.
    page->FormShow();
    return page;
}

void TSelection4::FormShow()
{
    // button() gives null for an id that has no button. A stored family of 0, or one above
    // FamilyCount, therefore checks nothing and leaves the state as it is.
    if (auto* b = RadioGroup1Items->button(state().InstrumentFamily - 1)) b->setChecked(true);
}

// Id 0 becomes family 1.
void TSelection4::RadioGroup1Click(int index) { state().InstrumentFamily = index + 1; }

void TSelection4::BitBtn1Click()
{
    // Stored now, as the port page's Next stores the port: a data file opened from the start
    // page reads the family back from the settings file.
    WriteIniFile();
    // The next page is shown before this one closes.
    TSelection1::create(frame_);
    closePage();
}

}  // namespace kvr::ui
