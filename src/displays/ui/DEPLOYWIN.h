#pragma once
#include <QLabel>
#include <QMenu>
#include <QWidget>
#include <memory>

#include "core/ui/DisplayWindow.h"
#include "displays/plot/DeploymentChart.h"

namespace kvr::ui {

class Frame;
struct DisplayPlacement;
class OverrideEditor;

// "Deployment Graph": the whole of one data file, every ticked channel on its own axis, drawn
// from per-pixel minima and maxima at any zoom; an overview strip of the whole deployment
// with the range in view, and a cursor line that reads out the pixel column under it.
class TMDIDeployment : public QWidget, public DisplayWindow {
    Q_OBJECT
public:
    TMDIDeployment(Frame& frame, std::shared_ptr<const DeploymentData> data);
    ChildWindowInfo windowInfo() const override;

    DeploymentChart& plot() { return *plot_; }
    QCustomPlot* Chart1 = nullptr;
    QCustomPlot* Overview = nullptr;
    QLabel* Readout = nullptr;
    QList<QAction*> ChannelActions;
    QAction* ChartActionLanes1 = nullptr;
    QAction* ChartActionOverlay1 = nullptr;
    QAction* ChartActionCopy1 = nullptr;
    QAction* ChartActionSave1 = nullptr;
    QAction* ChartActionFlags1 = nullptr;  // "Flags": the marks of suspect and failed samples
    // The operator's judgement: "Flag Range..." (the next drag picks the range; a drag with
    // Shift held does so at once), "Flags Set by Hand...", and undo and redo of either.
    QAction* FlagRange1 = nullptr;
    QAction* FlagList1 = nullptr;
    QAction* UndoFlag1 = nullptr;
    QAction* RedoFlag1 = nullptr;
    // The flags set by hand for the data file; null when they could not be read (the window
    // said why, and flagging is off).
    OverrideEditor* overrides() const { return overrides_; }
    // Asks for a judgement of the range from..to of the ticked channels and keeps it.
    void flagRange(double from, double to);

    // Ticks channel k (0-based) on or off and draws again.
    void setChannel(int k, bool on);
    // Channel mask: bit k set when channel k is drawn.
    qint32 channelMask() const;
    // The cursor at the pixel column of time t, or at a spike within a few pixels of it: the
    // line, and the readout of the column's span and its samples' extremes.
    void moveCursor(double t);
    void ChartActionSave1Accept(const QString& fileName);
    // The channels in lanes or over one another; the window stores the choice.
    void setArrangement(DeploymentChart::Arrangement arrangement);
    // Rows were appended to the data shown (a live capture): the chart takes them in and
    // follows the end as it does, the overview strip shows the whole series again, and a
    // cursor reads out its column anew. Costs the new rows and the drawing, not the series.
    void followData();
    // Checks the data again against Setup/qc.ini and the operator's flags set by hand (as
    // overrides() holds them), and draws the marks and the readout anew; an override made,
    // undone or redone does this. Limits that cannot be read flag nothing, said in the status bar.
    void refreshFlags();
    const DeploymentFlags& flags() const { return flags_; }
    // The marks shown or hidden, as the "Flags" entry toggles them; the window stores the choice.
    void setFlagsShown(bool shown);

protected:
    // Arrows pan by a tenth of the view, + and - zoom about the pointer, Home shows the whole
    // deployment, Escape cancels a rectangle being drawn.
    void keyPressEvent(QKeyEvent* e) override;

private:
    void zoomAbout(double t, double factor);
    void drawOverview();
    void showViewInOverview();

    // Before the chart, which draws from it, so that it outlives the chart.
    DeploymentFlags flags_;
    std::unique_ptr<DeploymentChart> plot_;
    OverrideEditor* overrides_ = nullptr;
    bool pickingRange_ = false;  // the next drag picks a range to flag
    QCPItemRect* view_ = nullptr;
    QMenu* popup_ = nullptr;
    double cursorAt_ = 0;         // where the pointer last put the cursor
    qsizetype overviewRows_ = 0;  // the rows the overview was drawn for
};

// "Deployment Graph...": reads fileName whole and opens a window on it with the channels of
// mask ticked (all when mask is -1), placed as the other display windows are (by default
// larger, 800 x 480). Throws kvr::Error when the file cannot be read.
TMDIDeployment* openDeploymentWindow(Frame& frame, const DisplayPlacement& placement, const QString& fileName,
                                     qint32 mask,
                                     DeploymentChart::Arrangement arrangement = DeploymentChart::Arrangement::Lanes);

// The files of one deployment (a translated log's numbered files, in order) read as one series
// and shown in one window, every channel ticked; a set of one file is openDeploymentWindow's.
// Throws kvr::Error when a file cannot be read or the files do not follow one another.
TMDIDeployment* openDeploymentSetWindow(Frame& frame, const DisplayPlacement& placement, const QStringList& files);

}  // namespace kvr::ui
