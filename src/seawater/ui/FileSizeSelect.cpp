#include "seawater/ui/FileSizeSelect.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>

#include "core/AppState.h"
#include "core/Error.h"
#include "core/WindowPlacement.h"
#include "core/ui/KvrApplication.h"

namespace kvr::ui {

namespace {
// The field's text as a whole number, or the conversion error the operator sees.
int linesFromText(const QString& text)
{
    bool ok = false;
    const int lines = text.toInt(&ok);
    if (!ok) throw Error(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return lines;
}
}  // namespace

TSelectFileSize::TSelectFileSize(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("SelectFileSize"));
    setWindowTitle(QStringLiteral("Select File Size"));
    setModal(false);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(9);
    setFont(font);
    fitTitle(this, QSize(342, 114));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 342, 114);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    Panel1->setAutoFillBackground(true);
    QPalette silver = Panel1->palette();
    silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    Panel1->setPalette(silver);

    Label1 = new QLabel(QStringLiteral("Spreadsheet lines"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(16, 20, 96, 16);

    // Up to five digits; whatever else would be typed never reaches the text.
    MaskEdit1 = new QLineEdit(QStringLiteral("16360"), Panel1);
    MaskEdit1->setObjectName(QStringLiteral("MaskEdit1"));
    MaskEdit1->setGeometry(16, 40, 80, 21);
    MaskEdit1->setMaxLength(5);
    MaskEdit1->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), MaskEdit1));
    MaskEdit1->setToolTip(QStringLiteral("Enter Required Number Of Spreadsheet Lines"));

    GroupBox1 = new QGroupBox(QStringLiteral("For full spreadsheet"), Panel1);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(112, 10, 130, 90);
    Label2 = new QLabel(QStringLiteral("Time, Seconds"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(12, 24, 100, 16);
    Panel2 = new QLabel(GroupBox1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setGeometry(12, 46, 106, 24);
    Panel2->setFrameShape(QFrame::Panel);
    Panel2->setFrameShadow(QFrame::Sunken);
    Panel2->setAlignment(Qt::AlignCenter);
    Panel2->setToolTip(
        QStringLiteral("Displays Estimated Time Span In Seconds For Selected Number Of Spreadsheet Lines"));

    const QIcon ok = style()->standardIcon(QStyle::SP_DialogOkButton);
    BitBtn1 = new QPushButton(ok, QStringLiteral("OK"), Panel1);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(256, 24, 75, 25);
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(ok, QStringLiteral("Set"), Panel1);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(256, 64, 75, 25);
    BitBtn2->setAutoDefault(false);

    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
}

void TSelectFileSize::showAndWait()
{
    QPointer<TSelectFileSize> self(this);
    // Asked at the end of an upload, over the "Start Upload" window: the question is modal
    // there (over a modal dialog a plain one would sit without taking a click; over the plain
    // upload window the translation still waits for the answer) and stands clear of it, so
    // that "Finished" stays in sight.
    QWidget* holder = QApplication::activeModalWidget();
    if (!holder || holder == this) {
        holder = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && qobject_cast<QDialog*>(w)) holder = w;
    }
    if (holder) {
        setWindowModality(Qt::ApplicationModal);
        const QScreen* screen = holder->screen();
        const QRect bounds =
            screen ? screen->availableGeometry() : holder->frameGeometry().adjusted(-400, -400, 400, 400);
        // The title bar the window manager adds is not part of the dialog's size.
        const int titleBar = holder->frameGeometry().height() - holder->height();
        move(placeClearOf(holder->frameGeometry(), size() + QSize(0, titleBar), bounds));
    }
    const auto nonModalAgain = qScopeGuard([&] {
        if (self && holder) self->setWindowModality(Qt::NonModal);
    });
    show();
    raise();
    activateWindow();
    BitBtn1->setFocus();
    while (self && self->isVisible()) WaitMilliseconds(50);
}

void TSelectFileSize::updateEstimate()
{
    // 64 bits: 99999 lines of a long record interval do not fit 32.
    const qint64 seconds = qint64(linesFromText(MaskEdit1->text())) * state().RecordInterval;
    Panel2->setText(QString::number(seconds));
}

void TSelectFileSize::FormShow() { updateEstimate(); }
void TSelectFileSize::BitBtn2Click() { updateEstimate(); }

void TSelectFileSize::BitBtn1Click()
{
    state().LinesPerFile = linesFromText(MaskEdit1->text());
    hide();
}

void TSelectFileSize::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) guard([this] { FormShow(); });
}

void TSelectFileSize::closeEvent(QCloseEvent* event) { event->ignore(); }

}  // namespace kvr::ui
