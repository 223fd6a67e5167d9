/*
 * Keeps a data file's operator overrides editable with undo: the editor reads the list, problem
 * lines and unread lines once, and each edit goes through change(), which writes the new list with
 * keep() and then pushes an OverrideStep holding the lists before and after. Undo and redo call
 * keep() again with the stored list, so the file, overrides_ and the changed() signal always move
 * together. askOverride() and editOverrides() are the dialog entry points that build the next list
 * and hand it to the editor.
 */
#include "qc/ui/OverrideEditor.h"

#include <QUndoStack>
#include <algorithm>

#include "core/ui/KvrApplication.h"
#include "datafiles/DeploymentData.h"
#include "qc/ui/OverrideDlg.h"

namespace kvr::ui {

// One change of the list, as the lists before and after it.
class OverrideStep : public QUndoCommand {
public:
    OverrideStep(OverrideEditor& editor, std::vector<qc::Override> before, std::vector<qc::Override> after,
                 const QString& text)
        : QUndoCommand(text), editor_(editor), before_(std::move(before)), after_(std::move(after))
    {
    }
    // The first redo is the change itself, already kept when the step is pushed.
    void redo() override
    {
        // QUndoStack::push() calls redo() at once; skipping that first call keeps the file from
        // being written twice for one change.
        if (std::exchange(first_, false)) return;
        guard([&] { editor_.keep(after_); });
    }
    void undo() override
    {
        guard([&] { editor_.keep(before_); });
    }

private:
    OverrideEditor& editor_;
    std::vector<qc::Override> before_, after_;
    bool first_ = true;
};

OverrideEditor::OverrideEditor(const QString& dataFile, QObject* parent)
    : QObject(parent), dataFile_(dataFile), history_(new QUndoStack(this))
{
    qc::OverridesRead read = qc::readOverrides(dataFile);
    overrides_ = std::move(read.overrides);
    problems_ = std::move(read.problems);
    unread_ = std::move(read.unread);
}

void OverrideEditor::keep(const std::vector<qc::Override>& overrides)
{
    // The file is written before overrides_ is updated, so if the write throws, the list in memory
    // and the signal stay as they were.
    qc::writeOverrides(dataFile_, overrides, unread_);
    overrides_ = overrides;
    Q_EMIT changed();
}

void OverrideEditor::change(std::vector<qc::Override> next, const QString& text)
{
    std::vector<qc::Override> before = overrides_;
    // Writing comes before the push, so a write that throws leaves no step in the history for a
    // change that never reached the file.
    keep(next);
    history_->push(new OverrideStep(*this, std::move(before), std::move(next), text));
}

void OverrideEditor::add(const qc::Override& o)
{
    std::vector<qc::Override> next = overrides_;
    next.push_back(o);
    change(std::move(next),
           QStringLiteral("Flag %1 %2").arg(o.channels.join(QLatin1String(", ")), qc::overrideFlagWord(o.flag)));
}

bool askOverride(QWidget* parent, OverrideEditor& editor, const DeploymentData& data, const QList<int>& ticked,
                 double from, double to)
{
    // Dragging from right to left gives from > to; swapping lets both directions select the same
    // range.
    if (to < from) std::swap(from, to);
    // The range is that of the samples dragged over, so that it reads as the data's times.
    qsizetype rows = 0;
    // Starting first at the top and last at the bottom lets min/max close in on the samples; e.g.
    // 10.2..12.7 over times 10, 11, 12, 13 gives rows 2, first 11, last 12.
    double first = to, last = from;
    for (double t : data.times)
        if (t >= from && t <= to) {
            ++rows;
            first = std::min(first, t);
            last = std::max(last, t);
        }
    // With no sample inside the drag, the dragged bounds are kept as they were.
    if (rows > 0) {
        from = first;
        to = last;
    }
    TFlagRangeDlg dlg(parent, data.captions, ticked, from, to, rows);
    if (dlg.exec() != QDialog::Accepted) return false;
    editor.add(dlg.result());
    return true;
}

void editOverrides(QWidget* parent, OverrideEditor& editor)
{
    TFlagListDlg dlg(parent, editor.dataFile(), editor.overrides());
    // A cancelled dialog or an unchanged list adds no step and writes nothing.
    if (dlg.exec() != QDialog::Accepted || dlg.overrides() == editor.overrides()) return;
    // The list dialog only removes entries, so the size difference is the count removed; 5 before
    // and 3 after reads "Remove 2 flags".
    const qsizetype removed = qsizetype(editor.overrides().size()) - qsizetype(dlg.overrides().size());
    editor.change(dlg.overrides(), QStringLiteral("Remove %1 %2")
                                       .arg(removed)
                                       .arg(removed == 1 ? QStringLiteral("flag") : QStringLiteral("flags")));
}

}  // namespace kvr::ui
