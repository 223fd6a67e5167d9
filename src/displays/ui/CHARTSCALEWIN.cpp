#include "displays/ui/CHARTSCALEWIN.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/ui/KvrApplication.h"

namespace kvr::ui {

namespace {
QLineEdit* numEdit(QWidget* parent, const char* name, int value)
{
    auto* e = new QLineEdit(QString::number(value), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new QIntValidator(-9999, 9999, e));
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Qt::white);
    e->setPalette(pal);
    return e;
}
}  // namespace

int scaleValueOf(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok) throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

TChartScaleDlg::TChartScaleDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartScaleDlg"));
    setWindowTitle(QStringLiteral("Chart Scale"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    VrNumEdit1 = numEdit(bevel, "VrNumEdit1", -9999);
    VrNumEdit2 = numEdit(bevel, "VrNumEdit2", 25);
    auto* inner = new QVBoxLayout(bevel);
    inner->setContentsMargins(12, 8, 12, 10);
    inner->setSpacing(3);
    auto* label1 = new QLabel(QStringLiteral("Minimum Value"), bevel);
    label1->setBuddy(VrNumEdit1);
    auto* label2 = new QLabel(QStringLiteral("Maximum Value"), bevel);
    label2->setBuddy(VrNumEdit2);
    inner->addWidget(label1);
    inner->addWidget(VrNumEdit1);
    inner->addSpacing(6);
    inner->addWidget(label2);
    inner->addWidget(VrNumEdit2);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Auto"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(bevel);
    layout->addLayout(buttons);
    setFixedSize(QSize(168, 152).expandedTo(sizeHint()));

    // The dialog's result is set before the handler runs, so it closes even when the handler
    // fails on a text that is not a number.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        accept();
        guard([this] { OKBtnClick(); });
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] {
        reject();
        CancelBtnClick();
    });
}

void TChartScaleDlg::showEvent(QShowEvent* event)
{
    VrNumEdit1->setText(QStringLiteral("0"));
    QDialog::showEvent(event);
}

void TChartScaleDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape answers as the "Auto" button; the close box runs neither handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CancelBtn->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TChartScaleDlg::OKBtnClick()
{
    auto& s = state();
    s.ChartScaleMin = scaleValueOf(VrNumEdit1->text());
    s.ChartScaleMax = scaleValueOf(VrNumEdit2->text());
    s.ChartScaleAuto = 0;
}

void TChartScaleDlg::CancelBtnClick() { state().ChartScaleAuto = 1; }

}  // namespace kvr::ui
