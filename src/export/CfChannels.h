#pragma once
#include <QString>

namespace kvr {

// How a channel is described in a CF file: a variable name, UDUNITS units and a CF standard
// name only where one exactly fits the quantity (empty otherwise).
struct CfChannel {
    QString name;
    QString units;
    QString standardName;
    QString longName;
};

// From the channel's caption and unit as the program shows them.
CfChannel cfChannel(const QString& caption, const QString& unit);

}  // namespace kvr
