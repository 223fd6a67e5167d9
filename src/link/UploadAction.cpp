/*
 * Renders one upload action as a short line of text for tests and traces: a fixed word per kind,
 * followed by its text, byte or count. For StoreLine the stored bytes follow, with the unprintable
 * ones escaped.
 */
#include "link/UploadAction.h"

namespace kvr {

namespace {
// Printable bytes as they are, the others as \xHH.
QString escaped(const QByteArray& bytes)
{
    QString out;
    for (char c : bytes) {
        const auto u = quint8(c);
        // A backslash is escaped as well, so data cannot look like an escape; e.g. CR becomes
        // "\x0d" and '\\' becomes "\x5c".
        if (u >= 0x20 && u < 0x7F && c != '\\')
            out += QLatin1Char(c);
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return out;
}
}  // namespace

QString describe(const UploadAction& a)
{
    using A = UploadAction;
    switch (a.kind) {
        case A::Status: return QStringLiteral("status ") + a.text;
        case A::Notice: return QStringLiteral("notice ") + a.text;
        case A::FileNotice: return QStringLiteral("file notice ") + a.text;
        case A::Accepted: return QStringLiteral("accepted");
        case A::Fail: return QStringLiteral("fail ") + a.text;
        // Two lowercase hex digits, e.g. ACK (6) reads "send 06".
        case A::SendByte: return QStringLiteral("send %1").arg(a.number, 2, 16, QLatin1Char('0'));
        case A::Pause: return QStringLiteral("pause");
        case A::Arm: return QStringLiteral("arm %1").arg(a.number);
        case A::Disarm: return QStringLiteral("disarm %1").arg(a.number);
        case A::Flush: return QStringLiteral("flush");
        case A::LetMessagesRun: return QStringLiteral("let messages run");
        case A::NewTransfer: return QStringLiteral("new transfer");
        case A::OpenFile: return QStringLiteral("open file %1").arg(a.number);
        case A::StoreBlock: return QStringLiteral("store %1 bytes").arg(a.bytes.size());
        case A::BlockRejected: return QStringLiteral("block rejected");
        case A::CloseFile: return QStringLiteral("close file");
        case A::EndOfTransfer:
            // number 0 means a file was cut off.
            return a.number ? QStringLiteral("end of transfer") : QStringLiteral("end of transfer, cut off");
        case A::Cancelled: return QStringLiteral("cancelled");
        case A::Silent: return QStringLiteral("silent");
        case A::NextCaptureFile: return QStringLiteral("capture file %1").arg(a.number);
        // number 1 marks the piece that ends a line.
        case A::StoreLine: return (a.number ? QStringLiteral("line ") : QStringLiteral("piece ")) + escaped(a.bytes);
        case A::TakeBackLine: return QStringLiteral("take back %1 bytes").arg(a.number);
        case A::CaptureEnded: return QStringLiteral("capture ended");
    }
    // Reached only for a value outside the enum, since every listed kind returns.
    return QStringLiteral("?");
}

}  // namespace kvr
