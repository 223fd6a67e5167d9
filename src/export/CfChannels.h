#pragma once
#include <QString>

namespace kvr {

// The CF standard name table whose names cfChannel gives; the files say so in
// standard_name_vocabulary.
inline QString cfStandardNameTable() { return QStringLiteral("CF Standard Name Table v77"); }

// How a channel is described in a CF file: a variable name, UDUNITS units, a CF standard name
// (empty only for an instrument's own counts that no standard name describes), and what the
// file needs besides to say what the numbers are.
struct CfChannel {
    QString name;
    QString units;
    QString standardName;
    QString longName;
    QString comment;      // how the values were derived, when not as recorded
    QString cellMethods;  // CF cell_methods, for a value that is a mean
    // The caption of the quantity this channel qualifies (the impeller counts behind a speed,
    // a fluorometer's gain): the file names it among that quantity's ancillary variables.
    QString qualifies;
    // Added to every value as written: the density anomaly becomes the in-situ density.
    double offset = 0;
};

// From the channel's caption and unit as the program shows them.
CfChannel cfChannel(const QString& caption, const QString& unit);

}  // namespace kvr
