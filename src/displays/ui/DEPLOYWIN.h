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
    // Checks the data again against Setup/qc.ini and the operator's overrides kept beside the
    // file, and draws the marks and the readout anew (after an override was made or undone).
    // A limits or overrides file that cannot be read flags nothing and says so in the status bar.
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
