#pragma once
#include <QString>
#include <QStringList>
#include <optional>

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

// What a translation tells the operator's side and asks of it.
class TranslateObserver {
public:
    virtual ~TranslateObserver() = default;
    // Status panel 0: the log's size, failures, "Calculation Error", outputs not removed; panel 1:
    // the output's name.
    virtual void setStatus(int panel, const QString& text) = 0;
    virtual void setBusy(bool busy) = 0;
    virtual bool confirm(const QString& question) = 0;
    // Save dialog starting in folder; nullopt when cancelled.
    virtual std::optional<QString> askSaveName(const QString& folder) = 0;
    // The Select File Size dialog, once the log's record interval is known.
    virtual int askLinesPerFile(int recordInterval) = 0;
    // Every 1024 records: records done of about `records` in all, output files finished.
    // False stops the translation.
    virtual bool progress(const QString& log, qint64 done, qint64 records, int filesDone) = 0;
    // The output the translation is at, named as the job names it: the first one before the
    // overwrite question, a name picked in the save dialog, then each numbered one as it starts.
    virtual void outputStarted(const QString& name) = 0;
};

// The operator's side through host(), keeping what the documented translation leaves in the
// state: CurrentFileName follows the outputs, LinesPerFile takes the dialog's answer.
class HostTranslateObserver final : public TranslateObserver {
public:
    void setStatus(int panel, const QString& text) override;
    void setBusy(bool busy) override;
    bool confirm(const QString& question) override;
    std::optional<QString> askSaveName(const QString& folder) override;
    int askLinesPerFile(int recordInterval) override;
    bool progress(const QString& log, qint64 done, qint64 records, int filesDone) override;
    void outputStarted(const QString& name) override;
};

// One binary log to translate. Names are shown to the operator as the job gives them; a
// relative one is found in outputFolder.
struct TranslateJob {
    QString log;                      // the binary log; the first output is its name with the extension "000"
    QString outputFolder;             // absolute: Header.Txt and the outputs are written here
    int family = 0;                   // InstrumentFamily: family 7 scales periods and directions its own way
    std::optional<int> linesPerFile;  // none: the observer is asked once the header is read
    OutputPolicy policy = OutputPolicy::AskForFirst;
    QString saveFolder;  // where the save dialog of the overwrite question starts
};

// Translates job.log into Header.Txt and the numbered output files in job.outputFolder, whatever
// the process's current directory. Every file is written under a temporary name beside it and
// put in place only when the whole translation has succeeded, so a failure leaves no empty or
// partial file and the files that were there stay as they were. A failure shows "Translation
// failed: " and the reason in status panel 0; a cancelled overwrite question opens no file. A
// name that is a symbolic link or not a regular file is never written (Failed, naming it). The
// observer sees the progress of a long translation and may stop it: the output files that were
// complete are put in place and named (Cancelled), the one being written is dropped. Sets the
// values the translation shares with the calculations and the Select File Size dialog
// (LogChannels, LogRecord, RecordInterval) and leaves the sample buffer empty.
TranslateResult translateLog(const TranslateJob& job, TranslateObserver& observer);

// The job of binary log number `index` as the state names it: the log from CurrentFileName, the
// family, LinesPerFile (index 0 asks), the save dialog in DataFolder.
TranslateJob translateJob(int index, OutputPolicy policy, const QString& outputFolder);

// translateLog of translateJob(index, policy, outputFolder) through HostTranslateObserver.
TranslateResult TranslateLog(int index, OutputPolicy policy, const QString& outputFolder);
// The same in the process's current folder, where the documented translation finds a log that
// is named without one.
TranslateResult TranslateLog(int index, OutputPolicy policy = OutputPolicy::AskForFirst);

}  // namespace kvr
