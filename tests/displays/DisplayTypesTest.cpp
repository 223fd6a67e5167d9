#include <QClipboard>
#include <QGuiApplication>
#include <QImageReader>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTimer>
#include "core/ui/FileChooser.h"

#include "DisplayFixture.h"
#include "core/ui/VclColor.h"
#include "displays/plot/QCustomPlotInclude.h"
#include "displays/ui/DEPLOYWIN.h"
#include "displays/ui/DisplayPlacement.h"
#include "frame/DisplayTypes.h"

namespace kvr::test {
namespace {

// While it lives, every file dialog that comes up is answered with path.
class FileDialogAnswer {
public:
    explicit FileDialogAnswer(const QString& path)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [path] {
            auto* d = qobject_cast<kvr::ui::FileChooser*>(QApplication::activeModalWidget());
            auto* name = d ? d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
            if (!name) return;
            name->setText(path);
            QMetaObject::invokeMethod(d, "accept");
        });
        timer_.start();
    }

private:
    QTimer timer_;
};

class DisplayTypes : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        labels(7, 4);
        fill(5, 8);
        dataFile = writeDeployment(home(), 200, 50);
        state().PendingLayoutFile = dataFile;
        // A stored layout unlike the default placement in every field that one sets.
        WindowLayout& p = state().PendingLayout;
        p.Left = 50, p.Top = 40, p.Width = 400, p.Height = 300;
        p.Color = 0x80FFFF;
        p.FontName = "Courier New", p.FontCharset = 0, p.FontColor = 0x0000FF, p.FontSize = 10, p.FontStyle = 1;
    }

    QMdiSubWindow* newest()
    {
        const auto subs = frame().mdiArea()->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : subs.last();
    }
    static ChildWindowInfo info(QMdiSubWindow* sub)
    {
        auto* dw = dynamic_cast<ui::DisplayWindow*>(sub->widget());
        return dw ? dw->windowInfo() : ChildWindowInfo();
    }

    QString dataFile;
};

// The "Display Type" menu: every entry opens its kind at the frame's top left corner in the
// window's own look, whatever layout a restore left behind, and without DefaultPlacement.
TEST_F(DisplayTypes, MenuEntriesOpenAtTheDefaultPlaceWhateverTheStoredLayout)
{
    const struct {
        const char* menuEntry;
        const char* name;
        ChildWindowInfo::Kind kind;
        QRect geometry;
    } cases[] = {
        {"ScrollDisplay1", "MDIScroll", ChildWindowInfo::Scroll, QRect(0, 0, 320, 240)},
        {"GraphDisplay1", "MDIGraph", ChildWindowInfo::Graph, QRect(0, 0, 320, 240)},
        {"DeploymentGraph1", "MDIDeployment", ChildWindowInfo::Deployment, QRect(0, 0, 800, 480)},
    };
    auto* menu = frame().findChild<QMenu*>("DisplayType1");
    ASSERT_TRUE(menu);
    const FileDialogAnswer answer(dataFile);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.menuEntry);
        QAction* entry = frame().findChild<QAction*>(c.menuEntry);
        ASSERT_TRUE(entry);
        EXPECT_TRUE(menu->actions().contains(entry));
        QMdiSubWindow* before = newest();
        entry->trigger();
        QMdiSubWindow* sub = newest();
        ASSERT_TRUE(sub && sub != before);
        EXPECT_EQ(sub->widget()->objectName(), c.name);
        EXPECT_EQ(info(sub).kind, c.kind);
        EXPECT_EQ(sub->geometry(), c.geometry);
        EXPECT_EQ(state().DefaultPlacement, 0);
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    // The scroll window keeps its default look: neither the stored grid colour nor its font.
    const auto* scroll = frame().findChild<ui::TMDIScroll*>("MDIScroll");
    ASSERT_TRUE(scroll);
    EXPECT_EQ(scroll->windowInfo().layout.Color, ui::clWindow);
    EXPECT_EQ(scroll->AdvStringGrid1->font().family(), "Arial");
}

// The documented actions read DefaultPlacement: 1 gives the default place, 0 the stored one.
TEST_F(DisplayTypes, OpenActionsTakeThePlacementTheStateNames)
{
    for (QAction* action : {frame().OpenScroll1, frame().OpenGraph1}) {
        for (const int byDefault : {1, 0}) {
            SCOPED_TRACE(action->objectName().toStdString() + " " + std::to_string(byDefault));
            state().DefaultPlacement = byDefault;
            action->trigger();
            EXPECT_EQ(newest()->geometry(), byDefault ? QRect(0, 0, 320, 240) : QRect(50, 40, 400, 300));
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// The kinds a stored name restores: its kind's name anywhere in it; a name that holds two
// (only a hand-edited file has one) opens the graph first, as the documented order has it.
TEST_F(DisplayTypes, AStoredNameFindsTheKindsItHolds)
{
    const struct {
        const char* stored;
        QStringList kinds;
    } cases[] = {
        {"MDIScroll", {"MDIScroll"}},
        {"MDIScroll_3", {"MDIScroll"}},
        {"MDIGraph_12", {"MDIGraph"}},
        {"MDIDeployment_1", {"MDIDeployment"}},
        {"Selection1", {}},
        {"", {}},
        {"mdiscroll", {}},
        {"MDIScrollMDIGraph", {"MDIGraph", "MDIScroll"}},
        {"MDIDeploymentMDIScrollMDIGraph", {"MDIGraph", "MDIScroll", "MDIDeployment"}},
    };
    for (const auto& c : cases) {
        QStringList found;
        for (const ui::DisplayType* t : ui::displayTypesNamed(c.stored)) found.append(t->storedName);
        EXPECT_EQ(found, c.kinds) << c.stored;
    }
}

// Restored by its stored name, every kind opens where the layout says and reports what a user
// display stores of it: the scroll window its own colour and font, the others the frame's
// font and no colour; a data file's window its file and channels.
TEST_F(DisplayTypes, EveryKindRestoresAtItsStoredPlaceAndStoresWhatItsRowSays)
{
    for (const ui::DisplayType& type : ui::displayTypes()) {
        SCOPED_TRACE(type.storedName);
        state().PendingLayout.ActionFlag = 0x2;
        frame().OpenWindowByName(QString::fromLatin1(type.storedName) + "_4");
        QMdiSubWindow* sub = newest();
        ASSERT_TRUE(sub);
        EXPECT_TRUE(sub->widget()->objectName().startsWith(type.storedName));
        EXPECT_EQ(sub->geometry(), QRect(50, 40, 400, 300));
        EXPECT_EQ(state().PendingLayout.ActionFlag, 0);
        const ChildWindowInfo stored = info(sub);
        EXPECT_EQ(stored.kind, type.stores);
        const bool ownLook = type.stores == ChildWindowInfo::Scroll;
        EXPECT_EQ(stored.layout.Color, ownLook ? 0x80FFFF : 0);
        EXPECT_EQ(stored.layout.FontName, ownLook ? "Courier New" : "Arial");
        EXPECT_EQ(stored.layout.FontColor, ownLook ? 0x0000FF : ui::clWindowText);
        EXPECT_EQ(stored.layout.FontSize, ownLook ? 10 : 8);
        EXPECT_EQ(stored.layout.FontStyle, ownLook ? 1 : 0);
        if (type.stores == ChildWindowInfo::Deployment) {
            EXPECT_EQ(stored.filePath, dataFile);
            EXPECT_EQ(stored.layout.ActionFlag, 0x2);
        } else {
            EXPECT_EQ(state().ActionFlags[stored.screenNumber - 1], 0x2);
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A name holding two kinds opens both, the graph first.
    frame().mdiArea()->closeAllSubWindows();
    QApplication::processEvents();
    frame().OpenWindowByName("MDIScrollMDIGraph");
    QStringList opened;
    for (QMdiSubWindow* sub : frame().mdiArea()->subWindowList(QMdiArea::CreationOrder))
        opened.append(sub->widget()->objectName());
    EXPECT_EQ(opened, (QStringList{"MDIGraph", "MDIScroll"}));
}

// "Copy" and "Save..." of both chart windows: the chart on the clipboard at its size, and a
// name without an extension saved as a PNG picture.
TEST_F(DisplayTypes, ChartCopyAndSaveOfBothChartWindows)
{
    frame().resize(1000, 700);
    frame().show();
    QApplication::processEvents();
    struct Chart {
        const char* what;
        QWidget* window;
        QCustomPlot* chart;
    };
    ui::TMDIGraph* graph = openGraph(0x1);
    ui::TMDIDeployment* deployment = ui::openDeploymentWindow(frame(), ui::DisplayPlacement::byDefault(), dataFile, -1);
    ASSERT_TRUE(graph && deployment);
    QApplication::processEvents();
    for (const Chart& c : {Chart{"graph", graph, graph->Chart1}, Chart{"deployment", deployment, deployment->Chart1}}) {
        SCOPED_TRACE(c.what);
        QAction* copy = c.window->findChild<QAction*>("ChartActionCopy1");
        QAction* save = c.window->findChild<QAction*>("ChartActionSave1");
        ASSERT_TRUE(copy && save);
        EXPECT_EQ(copy->text(), "&Copy");
        EXPECT_EQ(save->text(), "&Save...");
        bool inChartMenu = false;
        for (const QMenu* m : c.window->findChildren<QMenu*>())
            inChartMenu |=
                m->title() == "Chart" && m->actions().mid(m->actions().size() - 2) == QList<QAction*>{copy, save};
        EXPECT_TRUE(inChartMenu);
        QGuiApplication::clipboard()->clear();
        copy->trigger();
        EXPECT_EQ(QGuiApplication::clipboard()->pixmap().size(), c.chart->size());

        const QString name = home() + "/" + c.what;
        {
            const FileDialogAnswer answer(name);
            save->trigger();
        }
        QImageReader picture(name + ".png");
        EXPECT_EQ(picture.format(), "png");
        EXPECT_EQ(picture.size(), c.chart->size());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

}  // namespace
}  // namespace kvr::test
