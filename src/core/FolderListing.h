#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <vector>

// What a file chooser lists of a folder, read through the system's own bytes: a name that is
// not UTF-8 is listed as the program holds it (see platform::fileNameFromBytes), so it can be
// chosen and opened like any other.
namespace kvr {

struct FolderEntry {
    QString name;         // as the program holds names
    bool folder = false;  // a folder, or a link to one
    qint64 size = -1;     // bytes of a file; -1 for a folder or what cannot be looked at
    qint64 modified = 0;  // milliseconds since 1970 UTC; 0 when unknown
};

// The entries of folder, folders first, then by name as a person sorts them (case aside, digits
// by value). "." and ".." are left out, and so are hidden names (a leading dot) unless asked.
// Links are followed; a dangling one is listed as a file without size. Empty when the folder
// cannot be read.
std::vector<FolderEntry> listFolder(const QString& folder, bool hidden = false);

// One entry of a chooser's filter list, "PNG image (*.png)": the name patterns in its
// parentheses (or the whole text when it has none), matched case aside. No pattern, or "*",
// lets every name through.
class NameFilter {
public:
    explicit NameFilter(const QString& filter = {});
    bool matches(const QString& name) const;
    const QStringList& patterns() const { return patterns_; }
    // The extension of the first pattern of the form "*.ext" ("png"), empty when there is none.
    QString extension() const;

private:
    QStringList patterns_;
    std::vector<QRegularExpression> expressions_;
};

// The entries of a filter list as a chooser takes it: "A (*.a);;B (*.b)".
QStringList splitFilters(const QString& filters);

// name with its extension changed to extension when it has one of from's, else name as it is:
// a save chooser's name follows the type the operator picks.
QString withExtensionOf(const QString& name, const NameFilter& from, const NameFilter& to);

}  // namespace kvr
