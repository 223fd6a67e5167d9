#pragma once
#include <QTableView>

#include "displays/QcDisplay.h"
#include "displays/ScrollTable.h"
#include "displays/ui/SensorWindow.h"

namespace kvr::ui {

class Frame;
struct DisplayPlacement;
class ScrollTableModel;

// "Scroll Window": the buffered rows as a table, newest first, with "Date", "Time" and one
// column per channel switched on in this window.
class TMDIScroll : public SensorWindow {
    Q_OBJECT
public:
    explicit TMDIScroll(Frame& frame);
    ~TMDIScroll() override;
    ChildWindowInfo windowInfo() const override;

    QTableView* AdvStringGrid1 = nullptr;
    QAction* FontEdit1 = nullptr;
    QAction* ColorSelect1 = nullptr;
    QAction* TextColorSelect1 = nullptr;  // "Select Text Colour...", beside the background

    // The table as the grid holds it: row 0 is the header row, data rows follow.
    int RowCount() const;
    int ColCount() const;
    QString Cells(int col, int row) const;
    int ColWidth(int col) const;
    // A cell's colours as drawn: its flag's where its value is suspect, failed or missing (and
    // flags are shown), the grid's otherwise; and what its tool tip says of its flag.
    QColor CellColor(int col, int row) const;
    QColor CellTextColor(int col, int row) const;
    QString CellFlagText(int col, int row) const;

    // Fills the table from the whole buffer (when a channel is switched on).
    void InitialUpdate();
    void followBuffer() override;
    // The look of a stored layout: grid colour, font and header font.
    void applyLayout(const WindowLayout& layout);

    // The font and colour dialogs' OK.
    void FontEdit1Accept(const QFont& font, const QColor& color);
    void ColorSelect1Accept(const QColor& color);
    void TextColorSelect1Accept(const QColor& color);
    // Stores this window's column widths in the column-size file.
    void AdvStringGrid1ColumnSize();

protected:
    void RebuildDisplay() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void flagsToggled() override;

private:
    // The table from the buffer, with the shown channels' flags while they are shown.
    void fill();
    void applyWidths();
    // Columns widened, never narrowed, to what the current font needs.
    void growColumnsToFont();
    void setTextColour(const QColor& color);
    int fittedWidth(int column, const QString& header) const;
    void setRowHeight(int height);

    ScrollTableModel* model_ = nullptr;
    QList<int> widths_;
    bool applyingWidths_ = false;
    bool widthsChanged_ = false;
    bool firstWidthIsDefault_ = true;  // column 0 still has the empty grid's width
    bool hasWidths_ = false;           // laid out for channels, or a column resized by hand
    qint32 gridColor_;
    qint32 fontColor_;
    quint8 fontCharset_ = 1;
    BufferFlags bufferFlags_;
};

// OpenScroll1Execute: creates, places, numbers and fills a scroll window.
TMDIScroll* openScrollWindow(Frame& frame, const DisplayPlacement& placement);

}  // namespace kvr::ui
