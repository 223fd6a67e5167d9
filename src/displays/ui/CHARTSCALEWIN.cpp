/*
 * Lets the operator fix a chart axis's range or give it back to automatic scaling, writing the
 * answer into the process-wide state. OK stores both edited values and clears ChartScaleAuto;
 * Auto, also reached by Escape, sets it. ScaleValidator accepts a decimal point or comma while
 * typing, and scaleValueOf reads the text the same way. showForAxis names the axis in the title
 * and runs the dialog modally.
 */
#include "displays/ui/CHARTSCALEWIN.h"

#include <QDoubleValidator>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/ui/KvrApplication.h"

namespace kvr::ui {

namespace {
const QString chartScaleCaption = QStringLiteral("Chart Scale");

// A decimal point or a decimal comma, whatever the desktop's locale; never a thousands
// separator, so that a comma typed as the decimal separator is not dropped ("45,5" is 45.5).
class ScaleValidator : public QValidator {
public:
    // Values from -9999 to 9999 with at most four decimals; the C locale with RejectGroupSeparator
    // never reads a comma as a thousands separator.
    explicit ScaleValidator(QObject* parent) : QValidator(parent), number_(-9999, 9999, 4, this)
    {
        number_.setNotation(QDoubleValidator::StandardNotation);
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        number_.setLocale(c);
    }
    State validate(QString& text, int& pos) const override
    {
        QString asPoint = text;
        // Only a copy is changed, so "45,5" is checked as "45.5" while the box keeps what was
        // typed.
        asPoint.replace(QLatin1Char(','), QLatin1Char('.'));
        return number_.validate(asPoint, pos);
    }

private:
    QDoubleValidator number_;
};

QLineEdit* numEdit(QWidget* parent, const char* name, double value)
{
    auto* e = new QLineEdit(scaleValueText(value), parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new ScaleValidator(e));
    e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QPalette pal = e->palette();
    pal.setColor(QPalette::Base, Qt::white);
    e->setPalette(pal);
    return e;
}
}  // namespace

double scaleValueOf(const QString& text)
{
    QString t = text.trimmed();
    // The same swap as in the validator: " 2,5 " trims and reads as 2.5.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = QLocale::c().toDouble(t, &ok);
    // Empty text, text left over after the number, or a value that is not finite throws, quoting
    // the text as typed.
    if (!ok || !std::isfinite(v)) throw Error(QStringLiteral("'%1' is not a valid number").arg(text));
    return v;
}

// Ten significant digits in 'g' form: 25 shows as "25" and 0.5 as "0.5".
QString scaleValueText(double value) { return QLocale::c().toString(value, 'g', 10); }

TChartScaleDlg::TChartScaleDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartScaleDlg"));
    setWindowTitle(chartScaleCaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);

    auto* bevel = new QFrame(this);
    bevel->setObjectName(QStringLiteral("Bevel1"));
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // These starting texts are -9999 and 25, but showEvent sets the minimum to "0" on every show.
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
    // The larger of 168 by 152 and the layout's hint in each direction, kept so that fitTitle
    // starts from it again for each new title.
    baseSize_ = QSize(168, 152).expandedTo(sizeHint());
    fitTitle(this, baseSize_);

    // The dialog's result is set before the handler runs, so it closes even when the handler
    // fails on a text that is not a number.
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        accept();
        // OKBtnClick writes the minimum before it parses the maximum, so a maximum that fails to
        // parse leaves a new minimum and the old ChartScaleAuto.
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

void TChartScaleDlg::showForAxis(const QString& axisLabel)
{
    setWindowTitle(axisLabel.isEmpty() ? chartScaleCaption : chartScaleCaption + QStringLiteral(" - ") + axisLabel);
    fitTitle(this, baseSize_);
    exec();
}

void TChartScaleDlg::keyPressEvent(QKeyEvent* event)
{
    // Escape answers as the "Auto" button; the close box runs neither handler.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // click() emits clicked, so Escape takes the same path as the button: reject, then Auto.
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
    // Reached only after both texts have parsed.
    s.ChartScaleAuto = 0;
}

void TChartScaleDlg::CancelBtnClick() { state().ChartScaleAuto = 1; }

}  // namespace kvr::ui
