#pragma once
#include <QByteArray>
#include <QString>

namespace kvr {

// The writers' texts of times and numbers, without a calendar object or a stream per value:
// exports write millions of them.

// "2023-02-01T12:00:00Z", with ".zzz" when the time has milliseconds.
void appendIsoUtc(QByteArray& out, double seconds);
// "2023-02-01T12:00:00.000": always with milliseconds and without a zone, as ODV reads it.
void appendIsoMilliseconds(QByteArray& out, double seconds);
// The shortest text that reads back as v.
void appendNumber(QByteArray& out, double v);

class DeploymentRecord;

// What an export with this record leaves out that a data centre requires, in one line:
// "A data centre will miss: creator_name, creator_email (give them with --deployment FILE)."
// with how to give them in the brackets (none when remedy is empty); empty when the record
// has every required key.
QString missingAttributesText(const DeploymentRecord& record, const QString& remedy = QString());

}  // namespace kvr
