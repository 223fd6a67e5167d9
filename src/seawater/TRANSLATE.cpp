/*
 * Translates a binary log into Header.Txt and one or more tab-separated text outputs, keeping each
 * under a temporary name until the whole translation commits. Translation::run sets the order: it
 * checks and resolves the output names, creates Header.Txt and the first output, and opens the log
 * through LogReader. readHeader then writes the header lines both to Header.Txt and to a saved
 * copy that opens every output. translateRecords decodes fixed-width big-endian fields, formats
 * each record into TextOut's buffer and starts a numbered output after each linesPerFile records.
 * Files wait in pending_ until commit() puts them in place, and the destructor drops whatever was
 * not committed.
 */
#include "seawater/TRANSLATE.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtNumeric>
#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include "core/AppState.h"
#include "core/Cp1252.h"
#include "core/DateTimeFormat.h"
#include "core/Error.h"
#include "core/Host.h"
#include "core/OutputFile.h"
#include "core/ParameterSets.h"
#include "core/Platform.h"
#include "seawater/CALCULATIONS.h"
#include "seawater/LogNames.h"
#include "seawater/LogText.h"

namespace kvr {

namespace {

using enum LogField;

// Builds the caption row: "Date / Time", one caption per installed field in the set's order, then
// the derived captions when the set has them, all joined by tabs.
QString headingLine(const ParameterSetInfo& set)
{
    QStringList captions{QStringLiteral("Date / Time")};
    for (LogField f : set.fields) captions << QString::fromLatin1(logFieldInfo(f).heading);
    if (set.derived())
        for (const DerivedInfo& d : derivedQuantities()) captions << QString::fromLatin1(d.heading);
    return captions.join(QLatin1Char('\t'));
}

// The binary log, read in large blocks. Bytes past its end read as 0.
class LogReader {
public:
    // Opens the file at path; a failure names it as shown.
    FileResult open(const QString& path)
    {
        // The buffer is made only after the first successful open; a later open keeps it.
        const FileResult r = openForRead(file_, path);
        if (r.ok() && !buf_) buf_.reset(new quint8[Capacity]);
        return r;
    }
    qint64 size() const { return file_.size(); }
    // Refills only when the buffer is used up, so this may read the file and throw on a read
    // error; once eof_ is set it stays false.
    bool hasMore()
    {
        if (pos_ < end_) return true;
        refill();
        return pos_ < end_;
    }
    // Reads up to n bytes into dst, zero-filling what is missing; returns the count read.
    int read(quint8* dst, int n)
    {
        // Fast path: the whole request is already buffered. Otherwise bytes are taken one at a
        // time across refills, e.g. 4 asked with 1 left copies 1, refills, then copies 3.
        if (end_ - pos_ >= n) {
            std::memcpy(dst, buf_.get() + pos_, size_t(n));
            pos_ += n;
            return n;
        }
        int got = 0;
        while (got < n && hasMore()) dst[got++] = buf_[pos_++];
        // Callers decode the zero-filled tail and compare the returned count with n to tell that a
        // field was cut short.
        for (int i = got; i < n; ++i) dst[i] = 0;
        return got;
    }
    int byte()
    {
        quint8 b = 0;
        read(&b, 1);
        return b;
    }
    // Big-endian: bytes 0x01 0x02 give 258; past the end it gives 0.
    int word()
    {
        quint8 b[2];
        read(b, 2);
        return b[0] << 8 | b[1];
    }
    // Drops the buffered bytes and sets eof_, so refill never reads again and hasMore is false
    // from here on.
    void skipToEnd()
    {
        pos_ = end_;
        eof_ = true;
    }
    void close() { file_.close(); }

private:
    void refill()
    {
        if (eof_) return;
        // A count of 0 is end of file and sets eof_; a negative count is a read error.
        const qint64 got = file_.read(reinterpret_cast<char*>(buf_.get()), Capacity);
        if (got < 0) throw Error(QStringLiteral("cannot read %1: %2").arg(file_.fileName(), file_.errorString()));
        eof_ = got == 0;
        pos_ = 0;
        end_ = got;
    }

    static constexpr qint64 Capacity = 1 << 16;
    QFile file_;
    std::unique_ptr<quint8[]> buf_;  // made on open: a translation that stops early needs none
    qint64 pos_ = 0;
    qint64 end_ = 0;
    bool eof_ = false;
};

// An 8-bit text file written through one large buffer, under a temporary name beside the
// name it is meant to have.
class TextOut {
public:
    static constexpr qint64 Capacity = 1 << 18;

    // Writes to file from now on, already open for the file shown as finalName.
    void create(OutputFile& file, const QString& finalName)
    {
        finalName_ = finalName;
        file_ = &file;
        if (!buf_) buf_.reset(new char[Capacity]);
    }
    // Room for n more bytes at the returned pointer; hand the end back through commit().
    char* reserve(qint64 n)
    {
        if (used_ + n > Capacity) flush();
        return buf_.get() + used_;
    }
    // end must lie inside the region the last reserve returned, since used_ is measured from buf_.
    void commit(char* end) { used_ = end - buf_.get(); }
    void write(const QByteArray& bytes)
    {
        // A block bigger than the whole buffer goes straight to the device, after what was already
        // buffered, so the byte order is kept.
        if (bytes.size() > Capacity) {
            flush();
            writeRaw(bytes.constData(), bytes.size());
            return;
        }
        char* p = reserve(bytes.size());
        std::memcpy(p, bytes.constData(), size_t(bytes.size()));
        commit(p + bytes.size());
    }
    void flush()
    {
        writeRaw(buf_.get(), used_);
        used_ = 0;
    }
    // Everything written to the file; it is put in place later.
    void close()
    {
        if (!file_) return;
        flush();
        if (!file_->flush()) failed();
        file_ = nullptr;
    }
    // After a failure: whatever fails here is ignored.
    void closeQuietly() noexcept
    {
        // close can throw from writeRaw or failed(); the error is swallowed because a failure is
        // already under way.
        try {
            close();
        } catch (...) {
        }
        // Buffered bytes are dropped and file_ cleared, so a later close does nothing.
        used_ = 0;
        file_ = nullptr;
    }

private:
    void writeRaw(const char* data, qint64 n)
    {
        // A short write fails just as an error does.
        if (n > 0 && file_->device().write(data, n) != n) failed();
    }
    [[noreturn]] void failed()
    {
        throw Error(QStringLiteral("cannot write %1: %2").arg(finalName_, file_->writeError()));
    }

    OutputFile* file_ = nullptr;
    QString finalName_;
    std::unique_ptr<char[]> buf_;  // made on create
    qint64 used_ = 0;
};

// "dd/MM/yyyy" of whole days since 30/12/1899, made once per day.
class DateCache {
public:
    // Formats only when the day changes, so records of one day copy the cached bytes; day_ starts
    // at LLONG_MIN so the first call always formats, and text longer than text_ is cut to 16
    // bytes.
    char* append(char* out, qint64 day)
    {
        if (day != day_) {
            const QByteArray text = dateText(double(day)).toLatin1();
            len_ = std::min<qsizetype>(text.size(), sizeof text_);
            std::memcpy(text_, text.constData(), size_t(len_));
            day_ = day;
        }
        std::memcpy(out, text_, size_t(len_));
        return out + len_;
    }

private:
    qint64 day_ = LLONG_MIN;
    char text_[16];
    qsizetype len_ = 0;
};

// Also matched against shown names in commit, so Header.Txt never counts as an existing output
// under RefuseExisting.
const QString HeaderName = QStringLiteral("Header.Txt");

// A file of the translation: the name the operator knows it by and where it is.
struct Place {
    QString shown;
    QString path;
};

// The core names a file by the path it was given; the operator is shown the name.
void orThrow(FileResult r, std::initializer_list<const Place*> places)
{
    // Each place's native path in the message is replaced by its shown name, so the operator reads
    // the name that was given rather than the resolved path.
    if (r.ok()) return;
    for (const Place* p : places)
        r.message.replace(QDir::toNativeSeparators(p->path), QDir::toNativeSeparators(p->shown));
    throw Error(r.message);
}

// A file written under a temporary name, waiting to be put in place.
struct Pending {
    Place place;
    OutputFile file;
};

// The operator stopped the translation at its progress report.
struct Stopped {};
}  // namespace

// "a, b and c", at most ten names.
QString fileNameList(const QStringList& names)
{
    // With 12 names: the first ten, then "2 more", giving "a, b, … , j and 2 more"; a single name
    // comes back as it is.
    constexpr int Shown = 10;
    QStringList shown = names.mid(0, Shown);
    if (names.size() > Shown) shown.append(QStringLiteral("%1 more").arg(names.size() - Shown));
    if (shown.size() == 1) return shown.first();
    const QString last = shown.takeLast();
    return shown.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

QString translatedText(const TranslateResult& result)
{
    QString text = QStringLiteral("The log was translated into %1.").arg(fileNameList(result.written));
    if (!result.removed.isEmpty())
        text += QStringLiteral(" Removed from an earlier translation: %1.").arg(fileNameList(result.removed));
    return text;
}

namespace {

class Translation {
public:
    // The first output is the log's name with the extension "000".
    Translation(const TranslateJob& job, TranslateObserver& observer)
        : job_(job), observer_(observer), output_(withExtension(job.log, QStringLiteral("000")))
    {
    }
    // Runs on every exit from run: the log closes and both buffers are dropped quietly, then
    // pending_ is destroyed with the files that were not committed.
    ~Translation()
    {
        log_.close();
        out_.closeQuietly();
        header_.closeQuietly();
        // Whatever was not put in place goes (OutputFile's destructor): a failed translation
        // leaves nothing behind.
    }

    TranslateResult run();

private:
    // The shown name is kept as given; the path is resolved against the output folder, so a
    // relative name lands there.
    Place place(const QString& shown) const { return {shown, platform::absoluteFileName(shown, job_.outputFolder)}; }
    void setOutput(const QString& name);
    std::optional<TranslateResult> resolveOutputName();
    std::optional<TranslateResult> commit();
    QStringList removeEarlierOutputs();
    TranslateResult stopped();
    void reportProgress(qint64 records);
    void createOutput();
    void create(TextOut& out, const QString& name);
    void readHeader();
    void headerLine(const QString& line);
    void translateRecords();
    void startNextFile();
    void calculationError();

    const TranslateJob& job_;
    TranslateObserver& observer_;
    // Initialised from job_, which is declared above it; the same holds for logPlace_, which
    // place() builds from job_, so moving these declarations above job_ would read it before it is
    // bound.
    const OutputPolicy policy_ = job_.policy;
    // Header.Txt first, then the outputs in order.
    std::deque<std::unique_ptr<Pending>> pending_;
    AppState& st_ = state();
    QString output_;  // as shown
    LogReader log_;
    TextOut out_;
    TextOut header_;
    QByteArray headerBytes_;
    const Place logPlace_ = place(job_.log);
    const QString& logName_ = logPlace_.shown;
    const ParameterSetInfo* set_ = nullptr;  // nullptr: the code installs no field
    int code_ = 0;
    qint64 startMs_ = 0;
    // Starts at 1: the first continuation gets sequenceExtension(1), and progress reports
    // sequence_ - 1 files finished.
    int sequence_ = 1;
    QStringList written_;
    // The first output was there before and is replaced: the numbered outputs of that earlier
    // translation that this one does not write again would look like part of it.
    bool replacesFirst_ = false;
    QString firstOutput_;
    int linesPerFile_ = 0;
    bool calculationErrorShown_ = false;
};

// Header.Txt is checked before any question, so a name that may not be replaced fails before the
// operator is asked anything.
TranslateResult Translation::run()
{
    setOutput(output_);
    const Place header = place(HeaderName);
    orThrow(checkReplaceable(header.path), {&header});
    if (auto cancelled = resolveOutputName()) return *cancelled;
    firstOutput_ = output_;

    observer_.setStatus(1, output_);
    create(header_, HeaderName);
    createOutput();
    // The outputs are already pending; if the log cannot be opened, the destructor drops them.
    orThrow(log_.open(logPlace_.path), {&logPlace_});
    observer_.setStatus(0, QString::number(log_.size()));

    readHeader();
    // Header.Txt is complete once readHeader has run; the same bytes begin the first output.
    header_.close();
    out_.write(headerBytes_);

    // Nothing has been committed, so returning here leaves neither Header.Txt nor the first output
    // behind.
    if (!set_)
        return {TranslateResult::Failed,
                QStringLiteral("%1 has the parameter set code %2, which installs no field: nothing was written")
                    .arg(logName_)
                    .arg(code_),
                {}};
    if (job_.linesPerFile) {
        linesPerFile_ = *job_.linesPerFile;
    } else {
        observer_.setBusy(false);
        const qint64 interval = st_.RecordInterval;
        // The interval is clamped into int range before the dialog gets it.
        linesPerFile_ = observer_.askLinesPerFile(int(std::clamp<qint64>(interval, INT_MIN, INT_MAX)));
        observer_.setBusy(true);
    }
    // Only reportProgress throws Stopped; every other error reaches translateLog.
    try {
        translateRecords();
    } catch (const Stopped&) {
        return stopped();
    }
    log_.close();
    out_.close();
    // Earlier outputs are looked for only after every file of this translation is in place.
    if (auto cancelled = commit()) return *cancelled;
    TranslateResult done{TranslateResult::Done, QString(), written_};
    done.removed = removeEarlierOutputs();
    return done;
}

void Translation::setOutput(const QString& name)
{
    output_ = name;
    observer_.outputStarted(name);
}

// Named to the operator, and removed once agreed to (or at once when every output is to be
// replaced). Only regular files of the first output's folder are looked at.
QStringList Translation::removeEarlierOutputs()
{
    // Only when the first output's name was replaced. Names that this translation wrote again are
    // kept, so only leftovers are offered.
    if (!replacesFirst_) return {};
    const QFileInfo first(place(firstOutput_).path);
    const QString folder = first.path() + QLatin1Char('/');
    QStringList files;
    for (const QString& name : platform::folderEntries(first.path()))
        if (platform::entryKind(folder + name) == platform::EntryKind::Regular) files.append(name);
    QStringList earlier = numberedOutputs(first.fileName(), files);
    for (const QString& name : written_) earlier.removeAll(name);
    if (earlier.isEmpty()) return {};
    // AskForFirst asks first; ReplaceExisting removes them without a question.
    if (policy_ == OutputPolicy::AskForFirst) {
        const QString question =
            earlier.size() == 1
                ? QStringLiteral("%1 remains from an earlier translation and was not written again. Remove it?")
                : QStringLiteral("%1 remain from an earlier translation and were not written again. Remove them?");
        if (!observer_.confirm(question.arg(fileNameList(earlier)))) return {};
    }
    QStringList removed, failed;
    for (const QString& name : earlier) {
        // An empty error means the file was removed; otherwise the error is shown next to the
        // name.
        const QString error = platform::removeFile(folder + name);
        if (error.isEmpty())
            removed.append(name);
        else
            failed.append(name + QStringLiteral(" (") + error + QLatin1Char(')'));
    }
    if (!failed.isEmpty()) observer_.setStatus(0, QStringLiteral("Not removed: ") + failed.join(QStringLiteral(", ")));
    return removed;
}

// Stopped by the operator: the files that were complete go in place, the one being written
// does not.
TranslateResult Translation::stopped()
{
    // The partial output's buffered bytes are dropped, and popping the last pending entry drops
    // the file being written.
    out_.closeQuietly();
    if (!pending_.empty()) pending_.pop_back();
    if (auto refused = commit()) return *refused;
    return {TranslateResult::Cancelled,
            written_.isEmpty() ? QStringLiteral("Translation cancelled: no file was complete")
                               : QStringLiteral("Translation cancelled; complete: ") + fileNameList(written_),
            written_};
}

// The estimate is the log size divided by the bytes of one record, and never less than the count
// already done, e.g. 1,000,000 bytes of 10-byte records gives 100,000.
void Translation::reportProgress(qint64 records)
{
    qint64 recordBytes = 0;
    for (LogField f : set_->fields) recordBytes += logFieldInfo(f).width;
    const qint64 estimate = std::max(records, log_.size() / std::max<qint64>(1, recordBytes));
    // A false answer from the observer unwinds translateRecords through Stopped.
    if (!observer_.progress(logName_, records, estimate, sequence_ - 1)) throw Stopped();
}

// The overwrite question for the first output. Cancelled when the operator declined to
// overwrite and cancelled the save dialog; a name that may not be written fails.
std::optional<TranslateResult> Translation::resolveOutputName()
{
    // Each picked name goes through the checks again, so a picked name that also exists is asked
    // about in its turn.
    for (;;) {
        const Place output = place(output_);
        orThrow(checkReplaceable(output.path), {&output});
        const bool exists = platform::entryKind(output.path) != platform::EntryKind::Missing;
        // Under ReplaceExisting an existing first output marks its earlier numbered outputs for
        // removal; under AskForFirst only a yes marks them.
        replacesFirst_ = exists && policy_ == OutputPolicy::ReplaceExisting;
        if (policy_ != OutputPolicy::AskForFirst || !exists) return std::nullopt;
        const QString question = QStringLiteral("Do you really want to overwrite %1?").arg(fileNameOnly(output_));
        if (observer_.confirm(question)) {
            replacesFirst_ = true;  // once the translation is complete
            return std::nullopt;
        }
        const std::optional<QString> picked = observer_.askSaveName(job_.saveFolder);
        if (!picked)
            return TranslateResult{TranslateResult::Cancelled,
                                   QStringLiteral("%1 exists and was not overwritten").arg(fileNameOnly(output_)),
                                   {}};
        setOutput(*picked);
    }
}

// Opens the file shown as name for out, made from the binary log.
void Translation::create(TextOut& out, const QString& name)
{
    // TextOut keeps a pointer to p.file, so each Pending is held through unique_ptr and its
    // address does not change while the deque grows or shrinks.
    Pending& p = *pending_.emplace_back(std::make_unique<Pending>());
    p.place = place(name);
    // The error may name either the output or the log, so both paths are mapped to their shown
    // names.
    orThrow(p.file.open(p.place.path, {true, {logPlace_.path}}), {&p.place, &logPlace_});
    out.create(p.file, name);
}

void Translation::createOutput() { create(out_, output_); }

// Puts every file in place once all of their names have been checked, so that a refusal
// writes none of them.
std::optional<TranslateResult> Translation::commit()
{
    // A name that resolves to the log itself is refused rather than replaced; names with no file
    // yet are skipped.
    const platform::FileIdentity log = platform::fileIdentity(logPlace_.path);
    QStringList existing;
    for (const auto& p : pending_) {
        orThrow(checkReplaceable(p->place.path), {&p->place});
        const platform::FileIdentity output = platform::fileIdentity(p->place.path);
        if (!output.valid) continue;
        if (output.sameFile(log))
            throw Error(QStringLiteral("%1 is the binary log itself: it was not overwritten").arg(p->place.shown));
        if (p->place.shown != HeaderName) existing.append(fileNameOnly(p->place.shown));
    }
    if (policy_ == OutputPolicy::RefuseExisting && !existing.isEmpty())
        return TranslateResult{TranslateResult::Cancelled,
                               fileNameList(existing) + (existing.size() == 1 ? QStringLiteral(" exists and was not "
                                                                                               "overwritten")
                                                                              : QStringLiteral(" exist and were not "
                                                                                               "overwritten")),
                               {}};
    // Header.Txt goes first, then the outputs in order; each name is added to written_ only after
    // its own commit succeeds.
    while (!pending_.empty()) {
        Pending& p = *pending_.front();
        orThrow(p.file.commit(), {&p.place, &logPlace_});
        written_.append(fileNameOnly(p.place.shown));
        pending_.pop_front();
    }
    return std::nullopt;
}

void Translation::headerLine(const QString& line)
{
    // Once the log has no more bytes nothing is written, so an empty log gives empty header files.
    if (!log_.hasMore()) return;
    QByteArray bytes = text::toCp1252(line);
    bytes += "\r\n";
    header_.write(bytes);
    headerBytes_ += bytes;
}

void Translation::readHeader()
{
    headerLine(QStringLiteral("DOS file : ") + output_);
    // A file number of 255 is shown as 0.
    int fileNumber = log_.byte();
    if (fileNumber == 255) fileNumber = 0;
    headerLine(QStringLiteral("Instrument file No : %1").arg(fileNumber));

    // The parameter set code, then the averaging count and the sample period, each a big-endian
    // word.
    code_ = log_.word();
    set_ = parameterSetByCode(code_);
    st_.LogChannels.fill(0);
    if (set_)
        for (LogField f : set_->fields) st_.LogChannels[size_t(f)] = 1;

    const qint64 count = log_.word();
    qint64 period = log_.word();
    if (job_.family == 7) period *= 5;
    // Seconds per record, e.g. count 10 and period 6 give 60; it is used for the record times and
    // passed to the dialog.
    st_.RecordInterval = count * period;
    headerLine(QStringLiteral("Sample period : %1 seconds").arg(period));
    headerLine(QStringLiteral("Average period : %1 samples, %2 seconds").arg(count).arg(count * period));
    headerLine(QStringLiteral("Parameters installed : ") + (set_ ? QString::fromLatin1(set_->text) : QString()));
    headerLine(QStringLiteral("Calibrated ascii data"));
    headerLine(set_ ? headingLine(*set_) : QString());

    // Day, month, an unused byte, year, hour, minute and second; each 255 is read as 0.
    int b[7];
    for (int& v : b) {
        v = log_.byte();
        if (v == 255) v = 0;
    }
    const int day = b[0], month = b[1], hour = b[4], minute = b[5], second = b[6];
    int year = b[3];
    // A two-digit year is expanded relative to the current year.
    if (year < 100) year = expandTwoDigitYear(year, QDate::currentDate().year());
    const QDate date(year, month, day);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        throw Error(QStringLiteral("the start time of %1 is not a valid date and time "
                                   "(day %2, month %3, year %4, %5:%6:%7)")
                        .arg(logName_)
                        .arg(day)
                        .arg(month)
                        .arg(year)
                        .arg(hour, 2, 10, QLatin1Char('0'))
                        .arg(minute, 2, 10, QLatin1Char('0'))
                        .arg(second, 2, 10, QLatin1Char('0')));
    // The start becomes a millisecond count, from which each record's day and time of day are
    // derived.
    startMs_ = toMilliseconds(encodeDateTime(date, (hour * 3600 + minute * 60 + second) * qint64(1000)));
}

void Translation::translateRecords()
{
    const std::span<const LogField> fields = set_->fields;
    const bool derived = set_->derived();
    int decimals[LogFieldCount];
    double scales[LogFieldCount];
    // Decimals and scales are worked out once per field for the whole log rather than per record.
    for (int f = 0; f < LogFieldCount; ++f) {
        decimals[f] = logFieldDecimals(LogField(f), job_.family);
        scales[f] = decimalScale(decimals[f]);
    }
    const qint64 stepMs = st_.RecordInterval * 1000;
    const qint64 linesPerFile = linesPerFile_;
    auto& record = st_.LogRecord;
    // A record line: date, time, five raw values and three derived ones, each with a tab.
    constexpr qint64 MaxLine = 64 + 8 * (MaxLogNumberChars + 1);
    DateCache dates;
    qint64 recordMs = startMs_;
    qint64 inFile = 0;
    qint64 records = 0;

    while (log_.hasMore()) {
        // Progress goes out every 1024 records, when the low ten bits of the count are zero.
        if ((++records & 1023) == 0) reportProgress(records);
        st_.Samples.forgetRows();
        const qint64 timeMs = recordMs;
        // A corrupt header with the longest interval would run the clock out of 64 bits.
        if (qAddOverflow(recordMs, stepMs, &recordMs))
            throw Error(QStringLiteral("the record times of %1 run past the calendar").arg(logName_));
        char* p = nullptr;

        // Fields are read in the set's order; a field cut short ends the line, and since the log
        // is then empty the outer loop ends too.
        for (LogField f : fields) {
            if (!log_.hasMore()) break;
            quint8 b[4];
            const int width = logFieldInfo(f).width;
            const bool complete = log_.read(b, width) == width;
            qint64 raw;
            // Two-byte fields are signed except Direction, e.g. 0xFF 0xFE gives -2, or 65534 for
            // Direction; four-byte fields are signed 32-bit.
            if (width == 2)
                raw = f == Direction ? qint64(quint16(b[0] << 8 | b[1])) : qint64(qint16(b[0] << 8 | b[1]));
            else
                raw = qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | b[3]);
            // A complete Speed of -1 ends the data; an incomplete one only ends this record.
            if (f == Speed && complete && raw == -1) {
                log_.skipToEnd();  // the end marker: whatever follows is not data
                break;
            }
            if (!complete) break;

            // The line is started at the first complete field, so a record with no data writes no
            // line.
            if (!p) {
                p = out_.reserve(MaxLine);
                // Floor division keeps times before the epoch on the right day: -1 ms gives day -1
                // and msOfDay MsPerDay - 1. A time exactly at midnight writes the date alone.
                const qint64 day = timeMs >= 0 ? timeMs / MsPerDay : -((-timeMs + MsPerDay - 1) / MsPerDay);
                const qint64 msOfDay = timeMs - day * MsPerDay;
                p = dates.append(p, day);
                if (msOfDay != 0) {
                    *p++ = ' ';
                    p = appendTimeOfDay(p, msOfDay);
                }
                *p++ = '\t';
            }
            // The record keeps the scaled double for the calculations, while the text is formatted
            // from the raw integer and its decimals.
            record[size_t(f)] = double(raw) / scales[size_t(f)];
            p = appendScaledLogNumber(p, raw, decimals[size_t(f)]);
            *p++ = '\t';
            // Derived values follow the conductivity column, in the order of slots 5, 7, then 6;
            // they are still written when the calculation fails.
            if (f == Conductivity && derived) {
                if (!deriveQuantities(record)) calculationError();
                for (double v : {record[5], record[7], record[6]}) {
                    p = appendLogNumber(p, v);
                    *p++ = '\t';
                }
            }
        }
        if (p) {
            *p++ = '\r';
            *p++ = '\n';
            out_.commit(p);
        }
        // Every pass of the loop counts, including a record that wrote no line.
        if (++inFile >= linesPerFile) {
            startNextFile();
            inFile = 0;
        }
    }
}

// Once is enough when a whole log of records fails the same way.
void Translation::calculationError()
{
    // calculationErrorShown_ holds the message to one showing per translation.
    if (calculationErrorShown_) return;
    calculationErrorShown_ = true;
    observer_.setStatus(0, QStringLiteral("Calculation Error"));
}

// The finished output stays pending; the next name swaps the extension of the current one for the
// next sequence number, and it opens with the saved header.
void Translation::startNextFile()
{
    out_.close();
    setOutput(withExtension(output_, sequenceExtension(sequence_++)));
    createOutput();
    out_.write(headerBytes_);
}

}  // namespace

// The Translation lives in its own block, so its destructor drops uncommitted files before busy is
// cleared and a failure is shown.
TranslateResult translateLog(const TranslateJob& job, TranslateObserver& observer)
{
    observer.setBusy(true);
    TranslateResult result;
    {
        Translation translation(job, observer);
        try {
            result = translation.run();
        } catch (const Error& e) {
            // Error and std::exception both become Failed with their text; Stopped is handled
            // inside run.
            result = {TranslateResult::Failed, e.text(), {}};
        } catch (const std::exception& e) {
            result = {TranslateResult::Failed, QString::fromLocal8Bit(e.what()), {}};
        }
    }
    observer.setBusy(false);
    if (result.outcome == TranslateResult::Failed)
        observer.setStatus(0, QStringLiteral("Translation failed: ") + result.message);
    return result;
}

void HostTranslateObserver::setStatus(int panel, const QString& text) { host().setStatus(panel, text); }
void HostTranslateObserver::setBusy(bool busy) { host().setBusy(busy); }
bool HostTranslateObserver::confirm(const QString& question) { return host().confirm(question); }
std::optional<QString> HostTranslateObserver::askSaveName(const QString& folder) { return host().askSaveName(folder); }

int HostTranslateObserver::askLinesPerFile(int recordInterval)
{
    // The answer is stored in LinesPerFile, so later jobs with a nonzero index reuse it without
    // asking.
    return state().LinesPerFile = host().askLinesPerFile(recordInterval);
}

bool HostTranslateObserver::progress(const QString& log, qint64 done, qint64 records, int filesDone)
{
    return host().translationProgress(log, done, records, filesDone);
}

// CurrentFileName follows each output as it starts.
void HostTranslateObserver::outputStarted(const QString& name) { state().CurrentFileName = name; }

TranslateJob translateJob(int index, OutputPolicy policy, const QString& outputFolder)
{
    const AppState& s = state();
    TranslateJob job;
    job.log = logFileName(s.CurrentFileName, index);
    job.outputFolder = outputFolder;
    job.family = s.InstrumentFamily;
    // Index 0 leaves linesPerFile empty, so the operator is asked once the header is read.
    if (index != 0) job.linesPerFile = s.LinesPerFile;
    job.policy = policy;
    job.saveFolder = s.DataFolder;
    return job;
}

TranslateResult TranslateLog(int index, OutputPolicy policy, const QString& outputFolder)
{
    HostTranslateObserver observer;
    return translateLog(translateJob(index, policy, outputFolder), observer);
}

TranslateResult TranslateLog(int index, OutputPolicy policy)
{
    // Relative names are resolved against the process's current folder.
    return TranslateLog(index, policy, platform::currentFolder());
}

}  // namespace kvr
