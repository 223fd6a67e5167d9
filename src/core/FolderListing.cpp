/*
 * Lists a folder's entries through the platform layer and orders them folders first, then by a
 * numeric, case-insensitive collation of each name's display form, with the held name as the tie
 * break. NameFilter turns one chooser filter entry into whole-name wildcard expressions.
 * splitFilters breaks a full filter string into those entries. withExtensionOf uses the patterns
 * of two filters to swap a save name's extension when the operator changes the file type.
 */
#include "core/FolderListing.h"

#include <QCollator>
#include <algorithm>

#include "core/Platform.h"

namespace kvr {

std::vector<FolderEntry> listFolder(const QString& folder, bool hidden)
{
    std::vector<FolderEntry> entries;
    const QStringList names = platform::folderEntries(folder);
    entries.reserve(size_t(names.size()));
    // Names are joined with exactly one slash, so "/data" and "/data/" both give "/data/x".
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    for (const QString& name : names) {
        if (!hidden && name.startsWith(QLatin1Char('.'))) continue;
        const platform::EntryStatus s = platform::entryStatus(base + name);
        entries.push_back({name, s.folder, s.size, s.modified});
    }
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // The keys are made once: a comparison through the collator on every step would cost more
    // than the listing's system calls.
    std::vector<std::pair<QCollatorSortKey, size_t>> keys;
    keys.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i)
        keys.emplace_back(collator.sortKey(platform::fileNameForDisplay(entries[i].name)), i);
    // The final comparison on the raw name gives a fixed order to names that collate the same,
    // such as "a1" and "A1". Numeric mode puts "file2" before "file10".
    std::stable_sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        const bool fa = entries[a.second].folder, fb = entries[b.second].folder;
        if (fa != fb) return fa;
        const int c = a.first.compare(b.first);
        return c != 0 ? c < 0 : entries[a.second].name < entries[b.second].name;
    });
    std::vector<FolderEntry> sorted;
    sorted.reserve(entries.size());
    // Entries are moved out by index; the unsorted vector is not used after this.
    for (const auto& k : keys) sorted.push_back(std::move(entries[k.second]));
    return sorted;
}

NameFilter::NameFilter(const QString& filter)
{
    // The last pair of parentheses is taken, so "Data (v2) (*.txt)" gives "*.txt".
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const qsizetype close = filter.lastIndexOf(QLatin1Char(')'));
    const QString list = open >= 0 && close > open ? filter.mid(open + 1, close - open - 1) : filter;
    patterns_ = list.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& p : std::as_const(patterns_)) {
        // A lone "*" also clears the expressions already added, so the filter passes every name,
        // while patterns_ keeps all the patterns for extension().
        if (p == QLatin1String("*")) {
            expressions_.clear();
            return;
        }
        expressions_.push_back(QRegularExpression::fromWildcard(p, Qt::CaseInsensitive));  // the whole name
    }
}

bool NameFilter::matches(const QString& name) const
{
    if (expressions_.empty()) return true;
    return std::any_of(expressions_.begin(), expressions_.end(),
                       [&](const QRegularExpression& e) { return e.match(name).hasMatch(); });
}

QString NameFilter::extension() const
{
    // "*.png" gives "png"; "*.*" and "*.t?t" are passed over in favour of a later plain pattern.
    for (const QString& p : patterns_)
        if (p.startsWith(QLatin1String("*.")) && p.size() > 2 && !p.mid(2).contains(QLatin1Char('*')) &&
            !p.mid(2).contains(QLatin1Char('?')))
            return p.mid(2);
    return {};
}

QStringList splitFilters(const QString& filters)
{
    QStringList out = filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts);
    // An empty string, or one of separators only, still yields a single entry that passes every
    // name.
    if (out.isEmpty()) out.append(QStringLiteral("All Files (*)"));
    return out;
}

QString withExtensionOf(const QString& name, const NameFilter& from, const NameFilter& to)
{
    const QString next = to.extension();
    if (next.isEmpty()) return name;
    for (const QString& p : from.patterns()) {
        if (!p.startsWith(QLatin1String("*.")) || p.size() <= 2) continue;
        const QString old = p.mid(1);  // ".ext"
        // The name must be longer than the old extension, so a bare ".txt" is kept. Example:
        // "run.TXT" with from "*.txt" and to "*.bin" becomes "run.bin".
        if (name.size() > old.size() && name.endsWith(old, Qt::CaseInsensitive))
            return name.chopped(old.size()) + QLatin1Char('.') + next;
    }
    return name;
}

}  // namespace kvr
