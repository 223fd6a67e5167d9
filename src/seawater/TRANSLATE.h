#pragma once
#include <QString>
#include <QStringList>

namespace kvr {

// How a translation ended. The GUI has already shown a failure in status panel 0; the console
// turns it into an exit code.
struct TranslateResult {
    enum Outcome { Done, Cancelled, Failed };
    TranslateResult(Outcome o = Done, QString m = {}, QStringList w = {})
        : outcome(o), message(std::move(m)), written(std::move(w))
    {
    }
    Outcome outcome = Done;
    QString message;      // why it was cancelled or failed
    QStringList written;  // the files put in place: Header.Txt, then the outputs in order
    QStringList removed;  // numbered outputs of an earlier translation that it removed
    bool ok() const { return outcome == Done; }
};

// "Header.Txt, 0_KVR_0471_134001.000 and 0_KVR_0471_134001.001" (at most ten names).
QString fileNameList(const QStringList& names);

// "The log was translated into ...", and what it removed of an earlier translation.
QString translatedText(const TranslateResult& result);

// What happens to output files that exist already.
enum class OutputPolicy {
    AskForFirst,      // the overwrite question for the first output; later ones are replaced
    RefuseExisting,   // nothing is written when any output exists (Cancelled, naming them)
    ReplaceExisting,  // every output is replaced
};

// Translates binary log number `index` (named from CurrentFileName) into Header.Txt and the
// numbered output files in the current directory. Index 0 asks the host for LinesPerFile
// first. Every file is written under a temporary name beside it and put in place only when
// the whole translation has succeeded, so a failure leaves no empty or partial file and the
// files that were there stay as they were. A failure shows "Translation failed: " and the
// reason in status panel 0; a cancelled overwrite question opens no file. A name that is a
// symbolic link or not a regular file is never written (Failed, naming it). The host sees the
// progress of a long translation and may stop it: the output files that were complete are put
// in place and named (Cancelled), the one being written is dropped.
TranslateResult TranslateLog(int index, OutputPolicy policy = OutputPolicy::AskForFirst);

}  // namespace kvr
