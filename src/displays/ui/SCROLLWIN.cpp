/*
 * Shows the sample buffer as a read-only table. ScrollTableModel holds a ScrollTable that fill()
 * replaces whole from the buffer and the ticked channel slots, and TMDIScroll wraps the view, its
 * popup menu and its column widths. RebuildDisplay runs after each channel toggle: it recomputes
 * the headers, takes widths from fittedWidth and the column-size file, fills, then applies the
 * widths. followBuffer and flagsToggled only refill. widths_ is the window's list of column
 * widths: applyWidths pushes it to the view, a hand-dragged border writes back into it, and the
 * view's widths are saved when a header drag ends or the window closes.
 */
#include "displays/ui/SCROLLWIN.h"

#include <QAbstractTableModel>
#include <QCloseEvent>
#include <QColorDialog>
#include <QFontDialog>
#include <QHeaderView>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "core/AppState.h"
#include "core/ui/Frame.h"
#include "core/ui/KvrApplication.h"
#include "core/ui/VclColor.h"
#include "displays/ColumnSizes.h"
#include "displays/Contrast.h"
#include "displays/QcDisplay.h"
#include "displays/ui/DisplayPlacement.h"

namespace kvr::ui {

// The grid's contents: a ScrollTable swapped in whole at every fill.
class ScrollTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    const ScrollTable& table() const { return table_; }
    void setTable(ScrollTable table)
    {
        // The reset brackets the swap so the view drops its indexes and asks again for both
        // counts, which can change together: a rebuild can add columns while a refill adds rows.
        beginResetModel();
        table_ = std::move(table);
        endResetModel();
    }

    // A valid parent gets no rows, so the model stays a flat table and never a tree.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : table_.rowCount(); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : table_.columnCount();
    }
    // The grid's own colours, which a flagged cell's colours are chosen against.
    void setGridColours(const QColor& background, const QColor& text)
    {
        // Only red, green and blue are kept, as Rgb, because flagCellColours works on Rgb; any
        // alpha is dropped.
        background_ = {background.red(), background.green(), background.blue()};
        text_ = {text.red(), text.green(), text.blue()};
        // Flagged cells take their colours from background_ and text_, so they must repaint. An
        // empty table is skipped because index(-1, -1) would be no cell.
        if (rowCount() > 0 && columnCount() > 0)
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                               {Qt::BackgroundRole, Qt::ForegroundRole});
    }
    // Flag 0 gives nullopt, and the view then paints the cell with its palette. Any other flag
    // gives that flag's colours, chosen against the grid's own colours.
    std::optional<CellColours> cellColours(int row, int column) const
    {
        const quint8 flag = table_.flag(row, column);
        return flag ? flagCellColours(flag, background_, text_) : std::nullopt;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid()) return {};
        switch (role) {
            case Qt::DisplayRole: return table_.cell(index.row(), index.column());
            case Qt::BackgroundRole:
            case Qt::ForegroundRole: {
                const std::optional<CellColours> c = cellColours(index.row(), index.column());
                if (!c) return {};
                // Both roles come from one CellColours, so a flagged cell's text and background
                // are always chosen as a pair.
                const Rgb rgb = role == Qt::BackgroundRole ? c->background : c->text;
                return QBrush(QColor(rgb.r, rgb.g, rgb.b));
            }
            case Qt::ToolTipRole: {
                const QString said = table_.flagText(index.row(), index.column());
                // An empty flag text returns an invalid QVariant rather than an empty string, so
                // an unflagged cell offers no tool tip of its own.
                return said.isEmpty() ? QVariant() : QVariant(said);
            }
        }
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only column headers carry text; the row header is hidden in the constructor.
        if (orientation != Qt::Horizontal) return {};
        if (role == Qt::DisplayRole) return table_.header(section);
        if (role == Qt::TextAlignmentRole) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return {};
    }

private:
    ScrollTable table_;
    // White on black holds until the constructor's first setGridColours.
    Rgb background_{255, 255, 255};
    Rgb text_{0, 0, 0};
};

namespace {
// Row height the grid starts with. applyLayout never sets rows below it, but FontEdit1Accept can.
constexpr int defaultRowHeight = 21;
// Column 0's width until a stored width replaces it or RebuildDisplay fits it to "Date".
constexpr int firstColumnWidth = 44;
// Added to the wider of header and sample text in fittedWidth.
constexpr int cellPadding = 12;

// Arial 8pt for cells and, made bold, for the header. RebuildDisplay compares the current font's
// height against this one's.
QFont gridDefaultFont()
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    return f;
}
}  // namespace

TMDIScroll::TMDIScroll(Frame& frame) : gridColor_(clWindow), fontColor_(clWindowText)
{
    setObjectName(frame.uniqueChildName(QStringLiteral("MDIScroll")));
    setWindowTitle(QStringLiteral("Scroll Window"));
    setFont(gridDefaultFont());
    resize(312, 206);

    // The model exists before the view, so setModel and setGridColours below always have it.
    model_ = new ScrollTableModel(this);
    AdvStringGrid1 = new QTableView(this);
    AdvStringGrid1->setObjectName(QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setModel(model_);
    AdvStringGrid1->setToolTip(QStringLiteral("Right Click for sensor list."));
    AdvStringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    AdvStringGrid1->setSelectionMode(QAbstractItemView::NoSelection);
    AdvStringGrid1->setFocusPolicy(Qt::NoFocus);
    AdvStringGrid1->setShowGrid(true);
    AdvStringGrid1->setWordWrap(false);
    AdvStringGrid1->setCornerButtonEnabled(false);
    AdvStringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AdvStringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    AdvStringGrid1->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* rows = AdvStringGrid1->verticalHeader();
    rows->hide();  // no fixed column
    // Fixed sections make every row take the default size that setRowHeight sets. A minimum of 1
    // stops a small font's row height from being raised to Qt's default minimum.
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    QHeaderView* header = AdvStringGrid1->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setMinimumSectionSize(8);
    QFont bold = gridDefaultFont();
    bold.setBold(true);
    header->setFont(bold);
    setRowHeight(defaultRowHeight);

    AdvStringGrid1->setFont(gridDefaultFont());
    QPalette pal = AdvStringGrid1->palette();
    // The palette colours every unflagged cell. The model gets the same pair so that flagged cells
    // are chosen against them.
    pal.setColor(QPalette::Base, toQColor(gridColor_));
    pal.setColor(QPalette::Text, toQColor(fontColor_));
    AdvStringGrid1->setPalette(pal);
    model_->setGridColours(toQColor(gridColor_), toQColor(fontColor_));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(AdvStringGrid1);

    FontEdit1 = new QAction(QStringLiteral("Select &Font..."), this);
    FontEdit1->setObjectName(QStringLiteral("FontEdit1"));
    FontEdit1->setStatusTip(QStringLiteral("Font Select"));
    ColorSelect1 = new QAction(QStringLiteral("Select &Color..."), this);
    ColorSelect1->setObjectName(QStringLiteral("ColorSelect1"));
    ColorSelect1->setStatusTip(QStringLiteral("Color Select"));
    // PopupActionBar1 comes from the SensorWindow constructor, which runs first, so these menus
    // follow the Sensor List menus and the Flags entry.
    QMenu* background = PopupActionBar1->addMenu(QStringLiteral("Background"));
    background->setObjectName(QStringLiteral("Background1"));
    background->addAction(ColorSelect1);
    TextColorSelect1 = new QAction(QStringLiteral("Select &Text Colour..."), this);
    TextColorSelect1->setObjectName(QStringLiteral("TextColorSelect1"));
    TextColorSelect1->setStatusTip(QStringLiteral("Text Colour Select"));
    background->addAction(TextColorSelect1);
    QMenu* fontMenu = PopupActionBar1->addMenu(QStringLiteral("Font"));
    fontMenu->setObjectName(QStringLiteral("Font1"));
    fontMenu->addAction(FontEdit1);
    connect(FontEdit1, &QAction::triggered, this, [this] {
        guard([this] {
            bool ok = false;
            const QFont f = QFontDialog::getFont(&ok, AdvStringGrid1->font(), this, QStringLiteral("Font"));
            // The current text colour is passed along, because FontEdit1Accept always sets the
            // text colour as well as the font.
            if (ok) FontEdit1Accept(f, toQColor(fontColor_));
        });
    });
    connect(ColorSelect1, &QAction::triggered, this, [this] {
        guard([this] {
            const QColor c = QColorDialog::getColor(toQColor(gridColor_), this, QStringLiteral("Color"));
            // QColorDialog returns an invalid colour on Cancel, so a cancelled dialog changes
            // nothing.
            if (c.isValid()) ColorSelect1Accept(c);
        });
    });

    connect(TextColorSelect1, &QAction::triggered, this, [this] {
        guard([this] {
            const QColor c = QColorDialog::getColor(toQColor(fontColor_), this, QStringLiteral("Text Colour"));
            if (c.isValid()) TextColorSelect1Accept(c);
        });
    });

    // With a custom context menu, a right click anywhere in the grid opens the shared popup at the
    // click point.
    AdvStringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(AdvStringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { popup(AdvStringGrid1, pos); });

    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int newSize) {
        // Resizes made by applyWidths are ignored, as are columns beyond widths_. Only a drag by
        // hand marks the widths for saving. It sets hasWidths_ so that even a window that never
        // showed a channel saves them.
        if (applyingWidths_ || column < 0 || column >= widths_.size()) return;
        widths_[column] = newSize;
        widthsChanged_ = true;
        hasWidths_ = true;
    });
    // The header's viewport sees the mouse release that ends a border drag; eventFilter saves the
    // widths then.
    header->viewport()->installEventFilter(this);

    // The grid reads the stored widths when it is created; a file that cannot be written
    // is reported by the first rebuild, not here.
    widths_ = {firstColumnWidth};
    // A negative entry means no width is stored and the default stays. A stored one clears
    // firstWidthIsDefault_, so RebuildDisplay will not refit column 0 to "Date".
    try {
        const QList<int> stored = readColumnWidths(1);
        if (stored[0] >= 0) {
            widths_[0] = stored[0];
            firstWidthIsDefault_ = false;
        }
    } catch (const Error&) {
    }
    // Any column the model has so far takes widths_ now; RebuildDisplay applies them again once
    // real columns exist.
    applyWidths();
}

TMDIScroll::~TMDIScroll() = default;

ChildWindowInfo TMDIScroll::windowInfo() const
{
    ChildWindowInfo info;
    info.kind = ChildWindowInfo::Scroll;
    // The fields gathered here are the ones applyLayout and setFlagsShown take back when a layout
    // is restored.
    info.screenNumber = ScreenNumber;
    const QFont f = AdvStringGrid1->font();
    info.layout.Color = gridColor_;
    info.layout.FontName = f.family();
    info.layout.FontCharset = fontCharset_;
    info.layout.FontColor = fontColor_;
    info.layout.FontSize = f.pointSize();
    info.layout.FontStyle = fontStyleBits(f);
    info.layout.ShowFlags = flagsShown();
    return info;
}

// One more than the data rows, for the header row: five buffered rows give 6.
int TMDIScroll::RowCount() const { return model_->table().rowCount() + 1; }
int TMDIScroll::ColCount() const { return model_->table().columnCount(); }

QString TMDIScroll::Cells(int col, int row) const
{
    // Row 0 reads the header and row r reads data row r - 1, so Cells(2, 1) is column 2 of the
    // first data row.
    return row == 0 ? model_->table().header(col) : model_->table().cell(row - 1, col);
}

int TMDIScroll::ColWidth(int col) const { return AdvStringGrid1->columnWidth(col); }

void TMDIScroll::setRowHeight(int height) { AdvStringGrid1->verticalHeader()->setDefaultSectionSize(height); }

int TMDIScroll::fittedWidth(int column, const QString& header) const
{
    const QFontMetrics cells(AdvStringGrid1->font());
    const QFontMetrics heads(AdvStringGrid1->horizontalHeader()->font());
    static const QString samples[] = {QStringLiteral("00/00/0000"), QStringLiteral("00:00:00"),
                                      QStringLiteral("-0000.000")};
    // Column 0 is measured against a date sample, column 1 against a time sample, and every later
    // column against the number sample: column 5 takes samples[qMin(5, 2)] = samples[2].
    const QString& sample = samples[qMin(column, 2)];
    return qMax(heads.horizontalAdvance(header), cells.horizontalAdvance(sample)) + cellPadding;
}

void TMDIScroll::applyWidths()
{
    // The flag keeps the sectionResized handler from treating these widths as a hand drag.
    applyingWidths_ = true;
    // Only columns that are both in widths_ and in the model are set, so either list may be the
    // longer one.
    for (int c = 0; c < widths_.size() && c < model_->columnCount(); ++c) AdvStringGrid1->setColumnWidth(c, widths_[c]);
    applyingWidths_ = false;
}

void TMDIScroll::RebuildDisplay()
{
    // DataUpdateFlag is 1 when mask() is at least 1, and only then do fills happen.
    DataUpdateFlag = mask() >= 1 ? 1 : 0;

    // Columns: "Date", "Time" and the shown channels in slot order; three when none is shown.
    const QList<int> slots = choice().ticked();
    QStringList headers = {QStringLiteral("Date"), QStringLiteral("Time")};
    for (int s : slots) headers.append(channelTitle(s));
    if (DataUpdateFlag != 1) {
        // With no channel shown, the table is cleared and keeps three columns, the last one with
        // no header.
        headers = {QStringLiteral("Date"), QStringLiteral("Time"), QString()};
        model_->setTable(ScrollTable::cleared());
    }
    const int columns = int(headers.size());
    // From here on a window laid out by a rebuild saves its widths, even with no drag.
    hasWidths_ = true;
    while (widths_.size() < columns) widths_.append(fittedWidth(int(widths_.size()), headers[widths_.size()]));
    widths_.resize(columns);

    // The widths file failing must not leave the table unfilled: fill, then report.
    std::exception_ptr failure;
    try {
        const QList<int> stored = readColumnWidths(columns);
        // A stored width wins over the fitted one column by column; negative entries keep the
        // fitted one.
        for (int c = 0; c < columns; ++c)
            if (stored[c] >= 0) widths_[c] = stored[c];
        // The empty grid's narrow column would cut the date short: it is sized for "Date".
        if (firstWidthIsDefault_ && stored[0] < 0) widths_[0] = fittedWidth(0, headers[0]);
        // Cleared after the first read that succeeds, so column 0 is refitted only once.
        firstWidthIsDefault_ = false;
    } catch (...) {
        failure = std::current_exception();
    }
    // InitialUpdate fills only when a channel is shown. The applyWidths after it also covers the
    // cleared three-column table.
    InitialUpdate();
    applyWidths();
    // Stored widths suit the default font; a larger one (a restored layout) must not clip.
    if (QFontMetrics(AdvStringGrid1->font()).height() > QFontMetrics(gridDefaultFont()).height()) growColumnsToFont();
    host().processMessages();
    // The table and widths are already in place, so the read error reaches the caller only after
    // the window is usable.
    if (failure) std::rethrow_exception(failure);
}

void TMDIScroll::InitialUpdate()
{
    if (DataUpdateFlag == 1) {
        fill();
        applyWidths();
    }
    host().processMessages();
}

void TMDIScroll::followBuffer()
{
    // Each call rebuilds the whole table from the buffer; column widths are left alone.
    if (DataUpdateFlag == 1) fill();
}

void TMDIScroll::fill()
{
    const QList<int> slots = choice().ticked();
    static const std::vector<qc::ChannelFlags> none;
    const auto& s = state();
    const std::vector<qc::ChannelFlags>& flags =
        flagsShown() && !slots.isEmpty() ? bufferFlags_.check(s.Samples, slots.last() + 1, s.ChannelNames) : none;
    model_->setTable(ScrollTable::filled(s.Samples, slots, flags));
}

void TMDIScroll::flagsToggled()
{
    if (DataUpdateFlag == 1) fill();
}

QColor TMDIScroll::CellColor(int col, int row) const
{
    // Grid row r is table row r - 1, because row 0 is the header.
    const std::optional<CellColours> c = model_->cellColours(row - 1, col);
    // An unflagged cell reports the grid colour, the colour the palette paints it with.
    return c ? QColor(c->background.r, c->background.g, c->background.b) : toQColor(gridColor_);
}

QColor TMDIScroll::CellTextColor(int col, int row) const
{
    const std::optional<CellColours> c = model_->cellColours(row - 1, col);
    return c ? QColor(c->text.r, c->text.g, c->text.b) : toQColor(fontColor_);
}

QString TMDIScroll::CellFlagText(int col, int row) const { return model_->table().flagText(row - 1, col); }

void TMDIScroll::applyLayout(const WindowLayout& layout)
{
    gridColor_ = layout.Color;
    fontColor_ = layout.FontColor;
    fontCharset_ = layout.FontCharset;
    const QFont f = toQFont(layout.FontName, layout.FontSize, layout.FontStyle);
    AdvStringGrid1->setFont(f);
    // The header takes the layout's font as it is, so a restored header is not bold.
    AdvStringGrid1->horizontalHeader()->setFont(f);
    QPalette pal = AdvStringGrid1->palette();
    pal.setColor(QPalette::Base, toQColor(gridColor_));
    pal.setColor(QPalette::Text, toQColor(fontColor_));
    AdvStringGrid1->setPalette(pal);
    model_->setGridColours(toQColor(gridColor_), toQColor(fontColor_));
    // Rows keep their height unless the saved font would not fit in it.
    setRowHeight(qMax(defaultRowHeight, QFontMetrics(f).height() + 2));
    QHeaderView* header = AdvStringGrid1->horizontalHeader();
    // A minimum height, unlike FontEdit1Accept's fixed one, lets the header still grow with its
    // contents.
    header->setMinimumHeight(QFontMetrics(f).height() + 6);
    growColumnsToFont();
}

void TMDIScroll::growColumnsToFont()
{
    for (int c = 0; c < widths_.size() && c < model_->columnCount(); ++c)
        widths_[c] =
            qMax(widths_[c], fittedWidth(c, model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()));
    applyWidths();
}

void TMDIScroll::setTextColour(const QColor& color)
{
    // fontColor_ is what windowInfo saves; the palette paints unflagged text, and the model
    // re-chooses flagged colours against the new text colour.
    fontColor_ = fromQColor(color);
    QPalette pal = AdvStringGrid1->palette();
    pal.setColor(QPalette::Text, color);
    AdvStringGrid1->setPalette(pal);
    model_->setGridColours(toQColor(gridColor_), color);
}

void TMDIScroll::TextColorSelect1Accept(const QColor& color) { setTextColour(color); }

void TMDIScroll::FontEdit1Accept(const QFont& font, const QColor& color)
{
    setTextColour(color);
    AdvStringGrid1->setFont(font);
    QHeaderView* header = AdvStringGrid1->horizontalHeader();
    header->setFont(font);
    QPalette headerPal = header->palette();
    // Header text is set to black whatever text colour was chosen.
    headerPal.setColor(QPalette::ButtonText, Qt::black);
    headerPal.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(headerPal);
    host().processMessages();
    // Every row, the header row included, fitted to its text.
    setRowHeight(QFontMetrics(font).height() + 2);
    header->setFixedHeight(QFontMetrics(font).height() + 6);
    growColumnsToFont();
}

void TMDIScroll::ColorSelect1Accept(const QColor& color)
{
    gridColor_ = fromQColor(color);
    QPalette pal = AdvStringGrid1->palette();
    pal.setColor(QPalette::Base, color);
    AdvStringGrid1->setPalette(pal);
    // The model gets the new background at once, so flagged cells are re-chosen before any text
    // change below.
    model_->setGridColours(color, toQColor(fontColor_));
    // A background that would swallow the text takes black or white text with it.
    const QColor text = toQColor(fontColor_);
    const Rgb readable =
        readableTextOn({color.red(), color.green(), color.blue()}, {text.red(), text.green(), text.blue()});
    // The text colour is replaced only when readableTextOn returns a different colour, so a
    // readable text colour is kept as chosen.
    if (readable != Rgb{text.red(), text.green(), text.blue()})
        setTextColour(QColor(readable.r, readable.g, readable.b));
}

void TMDIScroll::AdvStringGrid1ColumnSize()
{
    // The single empty column of a window that never showed a channel holds no width the
    // operator chose; stored, it would cut the date short in every scroll window after it.
    if (!hasWidths_) return;
    QList<int> current;
    // The widths are read from the view rather than from widths_, so they match what is on screen.
    for (int c = 0; c < model_->columnCount(); ++c) current.append(AdvStringGrid1->columnWidth(c));
    widthsChanged_ = false;
    writeColumnWidths(current);
}

bool TMDIScroll::eventFilter(QObject* watched, QEvent* event)
{
    // A column border dragged in the header row is stored when the drag ends.
    if (watched == AdvStringGrid1->horizontalHeader()->viewport() && event->type() == QEvent::MouseButtonRelease &&
        widthsChanged_)
        guard([this] { AdvStringGrid1ColumnSize(); });
    // The release is passed on to the base filter in every case; saving the widths does not
    // consume it.
    return SensorWindow::eventFilter(watched, event);
}

void TMDIScroll::closeEvent(QCloseEvent* event)
{
    // Closing saves the widths even when no drag changed them, as long as hasWidths_ is set.
    guard([this] { AdvStringGrid1ColumnSize(); });
    SensorWindow::closeEvent(event);
}

TMDIScroll* openScrollWindow(Frame& frame, const DisplayPlacement& placement)
{
    auto* w = new TMDIScroll(frame);
    QMdiSubWindow* sub = frame.addChild(w);
    // Placed before it shows: in a work area whose windows are maximised it shows maximised,
    // and this is the size it is restored to.
    if (!placeDisplayWindow(sub, placement)) w->applyLayout(*placement.layout);
    // Setting the flags here refills nothing, because DataUpdateFlag stays 0 until startUp
    // switches channels on.
    if (placement.layout) w->setFlagsShown(placement.layout->ShowFlags);
    frame.showChild(sub);
    // startUp numbers the window and replays the placement's channels, and each one triggers a
    // RebuildDisplay.
    w->startUp(placement.channels());
    return w;
}

}  // namespace kvr::ui
