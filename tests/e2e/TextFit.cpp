#include "TextFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTableView>
#include <QTextDocument>

#include "displays/plot/QCustomPlotInclude.h"

namespace kvr::e2e {

namespace {

QString describe(const QWidget* w, const QString& what, const QString& text)
{
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return QStringLiteral("%1 %2: \"%3\"").arg(name, what, text);
}

bool inStatusBar(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (qobject_cast<const QStatusBar*>(p)) return true;
    return false;
}

// Where the text, laid out as the label lays it out, is larger than the label's room: what it
// needs and what it has; empty when it fits.
QString labelUnfit(const QLabel* label)
{
    QString text = label->text();
    if (text.isEmpty() || Qt::mightBeRichText(text) || label->textFormat() == Qt::RichText) return {};
    if (label->buddy()) text.remove(QLatin1Char('&'));
    const int m = label->margin();
    QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    if (label->indent() > 0) room.adjust(label->indent(), 0, 0, 0);
    const QFontMetrics fm(label->font());
    const int flags = Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect need = fm.boundingRect(QRect(0, 0, room.width(), 1 << 20), flags, text);
    // The last line's leading is blank space.
    const int height = need.height() - fm.leading();
    if (need.width() <= room.width() && height <= room.height()) return {};
    return QStringLiteral("needs %1x%2, has %3x%4").arg(need.width()).arg(height).arg(room.width()).arg(room.height());
}

// The width a button's text and icon take with the style's margins.
int buttonNeeds(const QAbstractButton* button)
{
    QString text = button->text();
    text.remove(QLatin1Char('&'));
    const QStyle* style = button->style();
    const int textWidth = QFontMetrics(button->font()).horizontalAdvance(text);
    if (qobject_cast<const QRadioButton*>(button))
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, button) + textWidth;
    if (qobject_cast<const QCheckBox*>(button))
        return style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, button) +
               style->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, button) + textWidth;
    const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    return textWidth + icon + 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
}

void checkTable(const QTableView* table, QStringList& out)
{
    const QAbstractItemModel* model = table->model();
    if (!model) return;
    const QHeaderView* header = table->horizontalHeader();
    const int textMargin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    const int headerMargin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const QFontMetrics cells(table->font());
    const QFontMetrics heads(header->font());
    const int firstRow = qMax(0, table->rowAt(0));
    int lastRow = table->rowAt(table->viewport()->height() - 1);
    if (lastRow < 0) lastRow = model->rowCount() - 1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (table->isColumnHidden(c) || header->sectionSize(c) <= 0) continue;
        const int width = header->sectionSize(c);
        const QString title = model->headerData(c, Qt::Horizontal).toString();
        if (header->isVisible() && heads.horizontalAdvance(title) + 2 * headerMargin > width)
            out << describe(table, QStringLiteral("header %1").arg(c), title);
        for (int r = firstRow; r <= lastRow && r < model->rowCount(); ++r) {
            const QString text = model->data(model->index(r, c)).toString();
            if (cells.horizontalAdvance(text) + 2 * textMargin > width) {
                out << describe(table, QStringLiteral("row %1 column %2").arg(r).arg(c), text);
                break;  // one cell names the column
            }
        }
    }
}

// The room a multi-document child's title bar leaves for its title, as the style draws it.
bool subWindowTitleFits(const QMdiSubWindow* sub)
{
    if (sub->isMinimized() || sub->isMaximized() || sub->windowTitle().isEmpty()) return true;
    QStyleOptionTitleBar opt;
    opt.initFrom(sub);
    opt.text = sub->windowTitle();
    opt.titleBarFlags = sub->windowFlags();
    opt.titleBarState = int(sub->windowState());
    opt.subControls = QStyle::SC_All;
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &opt, sub);
    opt.rect = QRect(0, 0, sub->width(), height);
    const QRect label = sub->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarLabel, sub);
    QFont font = QApplication::font("QMdiSubWindowTitleBar");
    font.setBold(true);  // as the style draws it
    return QFontMetrics(font).horizontalAdvance(sub->windowTitle()) <= label.width();
}

// Texts drawn into a chart (its notices) lie wholly inside the chart.
void checkChart(QCustomPlot* chart, QStringList& out)
{
    chart->replot(QCustomPlot::rpImmediateRefresh);
    for (QCPItemText* item : chart->findChildren<QCPItemText*>()) {
        if (!item->visible() || item->text().isEmpty()) continue;
        const QRectF drawn = QRectF(item->topLeft->pixelPosition(), item->bottomRight->pixelPosition()).normalized();
        if (!QRectF(chart->rect()).contains(drawn)) out << describe(chart, QStringLiteral("text"), item->text());
    }
}

}  // namespace

int windowManagerTitleWidth(const QString& title)
{
    QFont font(QStringLiteral("Sans"));
    font.setPointSize(8);
    font.setBold(true);
    // The title is centred between the icon and the iconify, maximise and close buttons, so
    // both sides give up the width of the three buttons (about 50 px each), and the theme pads.
    constexpr int decoration = 130;
    return QFontMetrics(font).horizontalAdvance(title) + decoration;
}

QStringList unfitTexts(QWidget* window)
{
    QStringList out;
    if (window->isWindow() && !window->windowTitle().isEmpty()) {
        // The window system is given the title with the program's name after it.
        QString shown = window->windowTitle();
        const QString program = QGuiApplication::applicationDisplayName();
        if (!program.isEmpty() && !shown.contains(program)) shown += QString::fromUtf8(" \u2014 ") + program;
        const int needs = windowManagerTitleWidth(shown);
        // On a loaded machine the frame's extents may not be known yet (Qt then gives a frame a
        // pixel wide): the title bar is then taken as wide as the window, which it at least is.
        const int has = window->frameGeometry().width() > 1 ? window->frameGeometry().width() : window->width();
        if (needs > has)
            out << describe(window, QStringLiteral("title"), shown) +
                       QStringLiteral(" needs %1, has %2").arg(needs).arg(has);
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && !subWindowTitleFits(sub))
        out << describe(sub, QStringLiteral("title"), sub->windowTitle());
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        if (!w->isVisible() || inStatusBar(w)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString unfit = labelUnfit(label);
            if (!unfit.isEmpty())
                out << describe(label, QStringLiteral("label"), label->text()) + QLatin1Char(' ') + unfit;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (!button->text().isEmpty() && buttonNeeds(button) > button->width())
                out << describe(button, QStringLiteral("button"), button->text());
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            QString title = group->title();
            title.remove(QLatin1Char('&'));
            if (QFontMetrics(group->font()).horizontalAdvance(title) + 16 > group->width())
                out << describe(group, QStringLiteral("group title"), group->title());
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            checkTable(table, out);
        } else if (auto* chart = qobject_cast<QCustomPlot*>(w)) {
            checkChart(chart, out);
        }
    }
    return out;
}

}  // namespace kvr::e2e
