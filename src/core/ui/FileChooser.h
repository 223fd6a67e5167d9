#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace kvr::ui {

// The program's open and save dialog. It lists a folder through the system's own bytes, so a
// data file whose name is not UTF-8 (written in Latin-1 by an older program, say) is listed,
// shown with its Latin-1 letters, and chosen by its real name; Qt's own dialog leaves such
// names out.
class FileChooser : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Open, Save };
    // start is a folder, or a file whose folder is shown with its name in the name field.
    // filters as "PNG image (*.png);;PDF document (*.pdf)"; empty lists every file.
    FileChooser(QWidget* parent, const QString& caption, Mode mode, const QString& start, const QString& filters = {});

    Mode mode() const { return mode_; }
    QString folder() const { return folder_; }
    void setFolder(const QString& folder);
    // The chosen file, absolute, as the program holds names; empty until accepted.
    QString selectedFile() const { return selected_; }
    QString selectedFilter() const;
    void selectFilter(const QString& filter);

public Q_SLOTS:
    // Takes what the name field says: a folder is opened, a file chosen (a save over an
    // existing file asks first), a pattern becomes the filter.
    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showNameOf(QTreeWidgetItem* item);
    void activate(QTreeWidgetItem* item);
    void filterChosen(int index);
    void newFolder();
    void goToTypedFolder();
    QString realName(const QString& typed) const;
    bool choose(const QString& path);

    Mode mode_;
    QString folder_;
    QString selected_;
    QString suggested_;       // the name the chooser started with, as the program holds it
    QStringList entryNames_;  // every entry of the folder, filtered out or not
    QString pattern_;         // a pattern typed into the name field, over the chosen filter
    int filterIndex_ = 0;
    QLineEdit* folderEdit_ = nullptr;
    QToolButton* parentButton_ = nullptr;
    QListWidget* places_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QComboBox* types_ = nullptr;
    QPushButton* acceptButton_ = nullptr;
    QLabel* problem_ = nullptr;
};

// The dialogs as the program asks: the chosen file's absolute name, empty when cancelled.
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filters = {});
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filters = {},
                       QString* selectedFilter = nullptr);

}  // namespace kvr::ui
