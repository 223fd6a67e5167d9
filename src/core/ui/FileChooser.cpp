/*
 * A file open/save dialog built from Qt widgets: a folder line, a list of places, a sortable list
 * of the folder's entries, a name line and a type list. setFolder resolves and checks a folder,
 * and refresh then lists it through listFolder. refresh shows folders and only those files
 * matching the chosen type or a typed wildcard pattern, and it keeps every raw entry name in
 * entryNames_. accept maps the typed text back to a raw name, adds the type's extension on save,
 * and leaves the final decision to choose. chooseOpenFile and chooseSaveFile run the dialog
 * modally and return the chosen path, or an empty string when it is cancelled.
 */
#include "core/ui/FileChooser.h"

#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "core/FolderListing.h"
#include "core/Paths.h"
#include "core/Platform.h"
#include "core/ui/KvrApplication.h"

namespace kvr::ui {

namespace {
// Column numbers of the entry list; every piece of item data is kept on the name column under the
// roles below.
enum Column { NameColumn, SizeColumn, ModifiedColumn };
// Roles start at Qt::UserRole so they never collide with Qt's own display, icon and tooltip roles.
enum Role { NameRole = Qt::UserRole, FolderRole, OrderRole, SizeRole, ModifiedRole };

// "/a/b" gives "/a". "/a", or a path with no slash at all, gives "/".
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// Text after the last slash, or the whole string when there is none, since -1 + 1 is 0.
QString lastPart(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// Folders stay above files whichever way a column sorts; names sort as the listing has them.
class EntryItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // A descending sort reverses the result of this comparison. Returning `folder` when ascending
    // and `otherFolder` when descending therefore keeps folders on top both ways.
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const bool folder = data(NameColumn, FolderRole).toBool();
        const bool otherFolder = other.data(NameColumn, FolderRole).toBool();
        // An item not yet in a tree compares as if the name column were sorted ascending.
        const Qt::SortOrder order = treeWidget() ? treeWidget()->header()->sortIndicatorOrder() : Qt::AscendingOrder;
        if (folder != otherFolder) return order == Qt::AscendingOrder ? folder : otherFolder;
        const int column = treeWidget() ? treeWidget()->sortColumn() : NameColumn;
        // Size and modification time compare as numbers. The name column compares the listing
        // position, so names keep the order listFolder gave them.
        const int role = column == SizeColumn ? SizeRole : column == ModifiedColumn ? ModifiedRole : OrderRole;
        const qint64 a = data(NameColumn, role).toLongLong(), b = other.data(NameColumn, role).toLongLong();
        if (a != b) return a < b;
        // Equal sizes or times fall back to the listing position, which keeps equal rows in a
        // fixed order.
        return data(NameColumn, OrderRole).toLongLong() < other.data(NameColumn, OrderRole).toLongLong();
    }
};
}  // namespace

// Builds and connects the widgets, then chooses the start folder and a suggested file name from
// `start`.
FileChooser::FileChooser(QWidget* parent, const QString& caption, Mode mode, const QString& start,
                         const QString& filters)
    : QDialog(parent), mode_(mode)
{
    setObjectName(QStringLiteral("FileChooser"));
    setWindowTitle(caption);
    setSizeGripEnabled(true);

    auto* lookIn = new QLabel(mode == Mode::Open ? QStringLiteral("Look &in:") : QStringLiteral("Save &in:"), this);
    folderEdit_ = new QLineEdit(this);
    folderEdit_->setObjectName(QStringLiteral("folderEdit"));
    folderEdit_->setToolTip(QStringLiteral("The folder shown; type another and press Enter to go there"));
    lookIn->setBuddy(folderEdit_);
    parentButton_ = new QToolButton(this);
    parentButton_->setObjectName(QStringLiteral("parentButton"));
    parentButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogToParent));
    parentButton_->setToolTip(QStringLiteral("Parent Folder (Backspace)"));
    auto* newFolderButton = new QToolButton(this);
    newFolderButton->setObjectName(QStringLiteral("newFolderButton"));
    newFolderButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    newFolderButton->setToolTip(QStringLiteral("New Folder"));
    auto* top = new QHBoxLayout;
    top->addWidget(lookIn);
    top->addWidget(folderEdit_, 1);
    top->addWidget(parentButton_);
    top->addWidget(newFolderButton);

    places_ = new QListWidget(this);
    places_->setObjectName(QStringLiteral("placesList"));
    // Each place keeps its raw path in Qt::UserRole; a click or Enter on it goes to that folder.
    const auto place = [this](QStyle::StandardPixmap icon, const QString& text, const QString& path) {
        auto* item = new QListWidgetItem(style()->standardIcon(icon), text, places_);
        item->setData(Qt::UserRole, path);
        item->setToolTip(platform::fileNameForDisplay(path));
    };
    place(QStyle::SP_DirIcon, QStringLiteral("Data Files"), paths::dataDir());
    place(QStyle::SP_DirHomeIcon, QStringLiteral("Home"), platform::homeFolder());
    place(QStyle::SP_DriveHDIcon, QStringLiteral("Computer"), QStringLiteral("/"));
    places_->setIconSize(QSize(16, 16));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("fileList"));
    list_->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Modified")});
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSortingEnabled(true);
    list_->sortByColumn(NameColumn, Qt::AscendingOrder);
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
    list_->header()->setSectionResizeMode(ModifiedColumn, QHeaderView::ResizeToContents);
    // The list's Return, Backspace and F5 keys are handled in eventFilter.
    list_->installEventFilter(this);
    auto* split = new QSplitter(this);
    split->addWidget(places_);
    split->addWidget(list_);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    // The places pane gets its widest entry plus frame and 16 pixels. The oversized second value
    // hands all remaining width to the entry list.
    split->setSizes({places_->sizeHintForColumn(0) + 2 * places_->frameWidth() + 16, 10000});

    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problemLabel"));
    problem_->setWordWrap(true);
    // Hidden until setFolder or refresh has something to report.
    problem_->hide();

    nameEdit_ = new QLineEdit(this);
    nameEdit_->setObjectName(QStringLiteral("fileNameEdit"));
    auto* nameLabel = new QLabel(QStringLiteral("File &name:"), this);
    nameLabel->setBuddy(nameEdit_);
    types_ = new QComboBox(this);
    types_->setObjectName(QStringLiteral("fileTypeCombo"));
    // One type entry per filter produced by splitFilters; the current one drives the file filter
    // in refresh.
    types_->addItems(splitFilters(filters));
    auto* typeLabel = new QLabel(QStringLiteral("Files of &type:"), this);
    typeLabel->setBuddy(types_);
    acceptButton_ = new QPushButton(mode == Mode::Open ? QStringLiteral("&Open") : QStringLiteral("&Save"), this);
    acceptButton_->setObjectName(QStringLiteral("acceptButton"));
    acceptButton_->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* bottom = new QGridLayout;
    bottom->addWidget(nameLabel, 0, 0);
    bottom->addWidget(nameEdit_, 0, 1);
    bottom->addWidget(acceptButton_, 0, 2);
    bottom->addWidget(typeLabel, 1, 0);
    bottom->addWidget(types_, 1, 1);
    bottom->addWidget(cancel, 1, 2);
    bottom->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addWidget(problem_);
    layout->addLayout(bottom);

    folderEdit_->installEventFilter(this);  // Enter there goes to the folder, and opens nothing
    // The parent of the root is the root itself; the button is disabled there anyway.
    connect(parentButton_, &QToolButton::clicked, this, [this] { guard([this] { setFolder(folderOf(folder_)); }); });
    connect(newFolderButton, &QToolButton::clicked, this, [this] { guard([this] { newFolder(); }); });
    connect(places_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { guard([&] { setFolder(item->data(Qt::UserRole).toString()); }); });
    // Picking a file copies its shown name into the name line, while picking a folder leaves the
    // line as it is.
    connect(list_, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* item) { guard([&] { showNameOf(item); }); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { guard([&] { activate(item); }); });
    connect(types_, &QComboBox::currentIndexChanged, this, [this](int index) { guard([&] { filterChosen(index); }); });
    // This connects to FileChooser::accept, which checks the name first, not straight to
    // QDialog::accept.
    connect(acceptButton_, &QPushButton::clicked, this, &FileChooser::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    places_->installEventFilter(this);
    // From the folder down to the buttons, as the eye reads the dialog.
    setTabOrder(folderEdit_, parentButton_);
    setTabOrder(parentButton_, newFolderButton);
    setTabOrder(newFolderButton, places_);
    setTabOrder(places_, list_);
    setTabOrder(list_, nameEdit_);
    setTabOrder(nameEdit_, types_);
    setTabOrder(types_, acceptButton_);
    setTabOrder(acceptButton_, cancel);

    // The start: a folder, or a file in one (the name a save suggests).
    QString folder = start;
    // A start that is not a folder counts as a file. The dialog opens in its folder, with its last
    // part as the suggested name, kept raw in suggested_.
    if (!start.isEmpty() && !platform::entryStatus(start).folder) {
        folder = folderOf(platform::absoluteFileName(start));
        suggested_ = lastPart(start);
        nameEdit_->setText(platform::fileNameForDisplay(suggested_));
    }
    // An empty start, or one whose folder does not exist, falls back to the current folder.
    if (folder.isEmpty() || !platform::entryStatus(folder).folder) folder = platform::currentFolder();
    // folder_ is still empty here, so a relative start resolves against the current folder.
    setFolder(folder);
    nameEdit_->setFocus();
    nameEdit_->selectAll();
    // The dialog is at least 780 by 480, or larger if its contents need it.
    resize(QSize(780, 480).expandedTo(sizeHint()));
    fitTitle(this, size());
}

QString FileChooser::selectedFilter() const { return types_->currentText(); }

// An unknown filter text changes nothing. A match changes the index, which runs filterChosen and
// so may change the name's extension in a save.
void FileChooser::selectFilter(const QString& filter)
{
    const int index = types_->findText(filter);
    if (index >= 0) types_->setCurrentIndex(index);
}

// A relative folder resolves against the folder shown, or the current folder before there is one.
// A failure keeps the old folder and its listing, reports the problem and puts the old folder's
// name back in the line.
void FileChooser::setFolder(const QString& folder)
{
    const QString path = platform::absoluteFileName(folder, folder_.isEmpty() ? platform::currentFolder() : folder_);
    if (!platform::entryStatus(path).folder) {
        problem_->setText(QStringLiteral("There is no folder \"%1\".").arg(platform::fileNameForDisplay(path)));
        problem_->show();
        folderEdit_->setText(platform::fileNameForDisplay(folder_));
        return;
    }
    folder_ = path;
    refresh();
}

void FileChooser::refresh()
{
    // Relists folder_. entryNames_ takes every raw name, including those the filter hides, so
    // realName can still map a typed name to a real entry.
    const std::vector<FolderEntry> entries = listFolder(folder_);
    entryNames_.clear();
    entryNames_.reserve(qsizetype(entries.size()));
    // A typed wildcard pattern takes the place of the chosen type until another type is picked,
    // because filterChosen clears pattern_.
    const NameFilter filter(pattern_.isEmpty() ? types_->currentText() : pattern_);
    const QLocale locale;
    const QIcon folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    list_->setUpdatesEnabled(false);
    // Sorting is off while the items go in, and turning it back on sorts them all once by the
    // current column and direction.
    list_->setSortingEnabled(false);
    list_->clear();
    QList<QTreeWidgetItem*> items;
    qint64 order = 0;
    for (const FolderEntry& e : entries) {
        entryNames_.append(e.name);
        const QString shown = platform::fileNameForDisplay(e.name);
        // Folders are always shown. Files are matched on the name as displayed, which is the text
        // the user sees and types.
        if (!e.folder && !filter.matches(shown)) continue;
        auto* item = new EntryItem;
        item->setText(NameColumn, shown);
        item->setIcon(NameColumn, e.folder ? folderIcon : fileIcon);
        item->setData(NameColumn, NameRole, e.name);
        item->setData(NameColumn, FolderRole, e.folder);
        // The position counts only the entries shown, in listing order, and is the name column's
        // sort key.
        item->setData(NameColumn, OrderRole, order++);
        item->setData(NameColumn, SizeRole, e.size);
        item->setData(NameColumn, ModifiedRole, e.modified);
        // A negative size leaves the size cell empty, and a time of 0 does the same for the
        // modified cell.
        if (e.size >= 0)
            item->setText(SizeColumn, locale.formattedDataSize(e.size, 1, QLocale::DataSizeTraditionalFormat));
        item->setTextAlignment(SizeColumn, Qt::AlignRight | Qt::AlignVCenter);
        if (e.modified != 0)
            item->setText(ModifiedColumn,
                          locale.toString(QDateTime::fromMSecsSinceEpoch(e.modified), QLocale::ShortFormat));
        // The tooltip is added only where the displayed name differs from the raw one.
        if (shown != e.name)
            item->setToolTip(NameColumn, QStringLiteral("This name is not written in UTF-8; its letters are shown "
                                                        "as Latin-1"));
        items.append(item);
    }
    list_->addTopLevelItems(items);
    list_->setSortingEnabled(true);
    list_->setUpdatesEnabled(true);

    folderEdit_->setText(platform::fileNameForDisplay(folder_));
    // The root has no parent, so the parent button and Backspace have nowhere to go from there.
    parentButton_->setEnabled(folder_ != QLatin1String("/"));
    // An empty listing of a folder that accessDenied reports shows a warning. Any other listing
    // clears and hides the label, including an earlier "no folder" message.
    const bool unreadable = entries.empty() && platform::accessDenied(folder_);
    problem_->setText(unreadable ? QStringLiteral("This folder may not be read by you.") : QString());
    problem_->setVisible(unreadable);
}

// A null item, as when the list is cleared, leaves the name line alone.
void FileChooser::showNameOf(QTreeWidgetItem* item)
{
    if (item && !item->data(NameColumn, FolderRole).toBool()) nameEdit_->setText(item->text(NameColumn));
}

// Folders are entered by their raw name, not the shown text. Files go through FileChooser::accept,
// which maps the shown name back to the raw one.
void FileChooser::activate(QTreeWidgetItem* item)
{
    if (!item) return;
    if (item->data(NameColumn, FolderRole).toBool()) {
        setFolder(platform::absoluteFileName(item->data(NameColumn, NameRole).toString(), folder_));
        return;
    }
    nameEdit_->setText(item->text(NameColumn));
    accept();
}

void FileChooser::filterChosen(int index)
{
    // `before` is the type chosen until now, since filterIndex_ still holds its index.
    const NameFilter before(types_->itemText(filterIndex_)), after(types_->itemText(index));
    filterIndex_ = index;
    pattern_.clear();
    // In a save, an untouched suggestion is re-extended from its raw form and shown again, so a
    // non-UTF-8 suggestion survives. Otherwise the typed text is re-extended. Both go through
    // withExtensionOf with the old and new filters.
    if (mode_ == Mode::Save) {
        const QString typed = nameEdit_->text();
        const bool wasSuggested = !suggested_.isEmpty() && typed == platform::fileNameForDisplay(suggested_);
        if (!suggested_.isEmpty()) suggested_ = withExtensionOf(suggested_, before, after);
        nameEdit_->setText(wasSuggested ? platform::fileNameForDisplay(suggested_)
                                        : withExtensionOf(typed, before, after));
    }
    refresh();
}

// Asks for a name, then makes the folder inside the shown one.
void FileChooser::newFolder()
{
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, QStringLiteral("New Folder"), QStringLiteral("Name of the new folder:"),
                              QLineEdit::Normal, QStringLiteral("New Folder"), &ok);
    // Cancelling the question, or giving only spaces, makes nothing.
    if (!ok || name.trimmed().isEmpty()) return;
    const QString path = platform::absoluteFileName(name.trimmed(), folder_);
    // Any entry already at that path, of whatever kind, blocks the new folder with a warning.
    if (platform::entryKind(path) != platform::EntryKind::Missing) {
        QMessageBox::warning(this, QStringLiteral("New Folder"),
                             QStringLiteral("\"%1\" already exists.").arg(platform::fileNameForDisplay(path)));
        return;
    }
    if (!platform::makeFolders(path)) {
        QMessageBox::warning(
            this, QStringLiteral("New Folder"),
            QStringLiteral("The folder \"%1\" could not be made.").arg(platform::fileNameForDisplay(path)));
        return;
    }
    // refresh always shows folders, so the new one is listed whatever the filter. It is selected
    // when found by its shown name.
    refresh();
    const QList<QTreeWidgetItem*> made =
        list_->findItems(platform::fileNameForDisplay(lastPart(path)), Qt::MatchExactly);
    if (!made.isEmpty()) list_->setCurrentItem(made.first());
}

// Maps typed text back to a raw name. Text with a slash is a path and is used as typed, as is an
// exact raw name. Next comes the first entry whose shown name matches, then the suggestion, and
// finally the text as it is.
QString FileChooser::realName(const QString& typed) const
{
    if (typed.contains(QLatin1Char('/'))) return typed;
    if (entryNames_.contains(typed)) return typed;
    for (const QString& name : entryNames_)
        if (platform::fileNameForDisplay(name) == typed) return name;
    if (!suggested_.isEmpty() && platform::fileNameForDisplay(suggested_) == typed) return suggested_;
    return typed;
}

// True when `path` may be taken. A folder is entered and the name line cleared, which returns
// false. An open needs an existing entry. A save needs an existing parent folder, and takes a
// missing name at once or asks, defaulting to No, before replacing an existing one.
bool FileChooser::choose(const QString& path)
{
    const platform::EntryStatus s = platform::entryStatus(path);
    const QString shown = platform::fileNameForDisplay(path);
    if (s.folder) {
        setFolder(path);
        nameEdit_->clear();
        return false;
    }
    if (mode_ == Mode::Open) {
        if (s.exists) return true;
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1\nFile not found.\nCheck the file name and try again.").arg(shown));
        return false;
    }
    if (!platform::entryStatus(folderOf(path)).folder) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1\nThe folder \"%2\" does not exist.")
                                 .arg(shown, platform::fileNameForDisplay(folderOf(path))));
        return false;
    }
    if (platform::entryKind(path) == platform::EntryKind::Missing) return true;
    QMessageBox ask(QMessageBox::Question, windowTitle(),
                    QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(lastPart(shown)),
                    QMessageBox::Yes | QMessageBox::No, this);
    ask.setObjectName(QStringLiteral("ReplaceQuestion"));
    ask.setDefaultButton(QMessageBox::No);
    return ask.exec() == QMessageBox::Yes;
}

void FileChooser::accept()
{
    const QString typed = nameEdit_->text();
    // With an empty name, Open or Enter goes into the selected folder, if one is selected, and
    // otherwise does nothing.
    if (typed.isEmpty()) {
        if (QTreeWidgetItem* item = list_->currentItem(); item && item->data(NameColumn, FolderRole).toBool())
            activate(item);
        return;
    }
    // A name with * or ? is used as a filter pattern for the listing, not as a file.
    if (typed.contains(QLatin1Char('*')) || typed.contains(QLatin1Char('?'))) {
        pattern_ = typed;
        refresh();
        return;
    }
    QString path = platform::absoluteFileName(realName(typed), folder_);
    // A save takes the extension of the type picked when none is typed, before it looks
    // whether the name is taken: "chart" is saved as "chart.png", and asks first if that exists.
    const QString extension = NameFilter(types_->currentText()).extension();
    // Only a last part with no dot gets the extension, so "data.v2" stays as typed.
    if (mode_ == Mode::Save && !extension.isEmpty() && !lastPart(path).contains(QLatin1Char('.')))
        path += QLatin1Char('.') + extension;
    // selected_ is set only once choose agrees, so a refused or entered folder leaves the dialog
    // open.
    if (!choose(path)) return;
    selected_ = path;
    QDialog::accept();
}

void FileChooser::goToTypedFolder()
{
    const QString typed = folderEdit_->text();
    // Enter on the unchanged folder name just relists it. Any other text resolves against the
    // shown folder.
    if (typed == platform::fileNameForDisplay(folder_)) return refresh();
    setFolder(platform::absoluteFileName(typed, folder_));
}

// Key handling for three children. The keys used here are consumed, so Enter in the folder line,
// places or list never reaches the default Open button.
bool FileChooser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == folderEdit_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guard([this] { goToTypedFolder(); });
            return true;
        }
    }
    if (watched == places_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && places_->currentItem()) {
            guard([this] { setFolder(places_->currentItem()->data(Qt::UserRole).toString()); });
            return true;
        }
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guard([this] { activate(list_->currentItem()); });
            return true;
        }
        // Backspace in the list goes up one folder, and F5 relists it.
        if (key == Qt::Key_Backspace) {
            guard([this] { setFolder(folderOf(folder_)); });
            return true;
        }
        if (key == Qt::Key_F5) {
            guard([this] { refresh(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Returns an empty string when the dialog is cancelled.
QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& start, const QString& filters)
{
    FileChooser chooser(parent, caption, FileChooser::Mode::Open, start, filters);
    return chooser.exec() == QDialog::Accepted ? chooser.selectedFile() : QString();
}

// `selectedFilter` is both in and out: a non-empty value picks the starting type, and on
// acceptance it receives the type in use. A cancel leaves it unchanged and returns an empty
// string.
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filters,
                       QString* selectedFilter)
{
    FileChooser chooser(parent, caption, FileChooser::Mode::Save, start, filters);
    if (selectedFilter && !selectedFilter->isEmpty()) chooser.selectFilter(*selectedFilter);
    if (chooser.exec() != QDialog::Accepted) return {};
    if (selectedFilter) *selectedFilter = chooser.selectedFilter();
    return chooser.selectedFile();
}

}  // namespace kvr::ui
